/*
 * Lets the user pick a router or a package from a list and hands the wizard to a setup root made
 * for that choice. OnInit builds the page and notes the package count; OnEnterState then shows the
 * page, or passes over it when OnOKToSkip leaves nothing to choose. OnExitState turns the
 * selection into an RTR_INFO and keeps the old root, replaces it, applies the auto-load file or
 * leaves the choice in SelectedRouterInfo for the service provider page. m_RtrInfo and
 * m_szSetupStateName hold the last hand-over, and the shared root names tie it to the neighbouring
 * states. OnMessage takes back failed connections and saves or restores the choice.
 */
#include "Stagemain/SelectRouterState.h"

#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Platform/Path.h"
#include "Stagemain/AutoLoad.h"
#include "Stagemain/WizardArchive.h"
#include "Localsys/ProductManager.h"
#include "Widgetry/WizardFrame.h"
#include "Window/App.h"

#include <cstring>

// ---- the list ----

BEGIN_MESSAGE_MAP(CSetupRouterListCtrl, CRouterListCtrl)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CSetupRouterListCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // A double click moves the wizard on only when it lands inside the selected item's bounds; one
    // on empty space just goes to the control.
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    CRect bounds;
    if (selected >= 0 && GetItemRect(selected, &bounds, LVIR_BOUNDS) && bounds.PtInRect(point))
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
    Default();
}

// The parent hears of a click on an icon or label before Default() lets the control handle it, so
// a handler that reads the selection at that moment still sees the old one.
void CSetupRouterListCtrl::OnLButtonDown(UINT, CPoint point)
{
    UINT flags = 0;
    if (HitTest(point, &flags) >= 0 && (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)))
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_FIELD_CLICK, 0, 0);
    Default();
}

// ---- the page ----

SelectRouterDlg::SelectRouterDlg(CWnd* parent) : CWizardTopic(parent)
{
    // Set before Create, because creating the dialog sends WM_INITDIALOG, and so runs
    // OnInitDialog, before Create returns.
    m_nHelpPaneID = kHelpPaneId;
    Create(IDD_SELECT_ROUTER, parent);
}

SelectRouterDlg::~SelectRouterDlg()
{
    // Destroys the list window while m_list is still a whole object; the test covers a page whose
    // list was never created.
    if (::IsWindow(m_list.m_hWnd))
        m_list.DestroyWindow();
}

// The dialog template holds only a marker control for the list: its rectangle is taken over and
// the marker hidden. Without the marker the list gets an empty rectangle.
BOOL SelectRouterDlg::OnInitDialog()
{
    m_list.SetToolTextIds(8017, 8004, 8005, 8006, 2002, 2003, 2004, 2001);
    CRect place(0, 0, 0, 0);
    if (CWnd* marker = GetDlgItem(kListPlaceId)) {
        marker->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
        // client coordinates.
        ScreenToClient(&place);
        marker->ShowWindow(SW_HIDE);
    }
    // A failed Init is reported but does not stop the dialog, so the methods below must test the
    // list's window before they use it.
    if (FAILED(m_list.Init(WS_TABSTOP, &place, this, CRouterListCtrl::kIconView)))
        MessageBox(stagemain::ResourceText(IDS_ROUTER_LIST_FAILED).GetString());
    SetHelpID(CRouterListCtrl::kControlId, 8006, 2001, -1);
    SetHelpID(IDH_SELECT_ROUTER);
    m_nWinHelpID = 1000;
    CWizardTopic::OnInitDialog();
    return TRUE;
}

void SelectRouterDlg::Refresh()
{
    DisplayHelpText(IDH_SELECT_ROUTER, 0, 1);
    if (::IsWindow(m_list.m_hWnd)) {
        m_list.Refresh();
        m_list.SetFocus();
    }
}

// Fails without a list window; OnExitState treats any failure here as nothing selected.
HRESULT SelectRouterDlg::GetSelType(int* type)
{
    if (!type)
        return E_POINTER;
    return ::IsWindow(m_list.m_hWnd) ? m_list.GetSelType(type) : E_FAIL;
}

// Copies the record out of the list item, so the caller's copy does not depend on the item staying
// in the list.
HRESULT SelectRouterDlg::GetSelRouter(_ROUTER_INFO* router)
{
    if (!router)
        return E_POINTER;
    CRouterInfo* item = nullptr;
    if (!::IsWindow(m_list.m_hWnd) || FAILED(m_list.GetSelRouter(&item)) || !item)
        return E_UNEXPECTED;
    *router = item->m_info;
    return S_OK;
}

// Hands out the package pointer the item holds, not a copy. createFile tells the item that makes a
// file from the one that sets up a new router of the same package.
HRESULT SelectRouterDlg::GetSelPackage(const _PACKAGE_INFO** package, BOOL* createFile)
{
    if (!package || !createFile)
        return E_POINTER;
    CPackageInfo* item = nullptr;
    if (!::IsWindow(m_list.m_hWnd) || FAILED(m_list.GetSelPackage(&item)) || !item)
        return E_UNEXPECTED;
    *package = item->m_pInfo;
    *createFile = item->m_bCreateFile;
    return S_OK;
}

// Selects the item that stands for the given choice and returns false when the list has none. The
// list must be filled first, so OnEnterState calls this after Refresh.
bool SelectRouterDlg::SelectChoice(const RTR_INFO& choice)
{
    if (!::IsWindow(m_list.m_hWnd))
        return false;
    // An existing router is found by name; a new router or a file target has no router item and is
    // found by its package. For example, a router target with bNewRouter set gives false here and
    // matches the package item whose m_bCreateFile is FALSE.
    const bool recorded = choice.dwTargetKind == RTR_TARGET_ROUTER && !choice.bNewRouter;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const auto* item = reinterpret_cast<const CRouterListItem*>(m_list.GetItemData(i));
        if (!item)
            continue;
        bool match = false;
        if (item->m_nType == ROUTER_LIST_ROUTER) {
            match = recorded && platform::EqualNoCase(static_cast<const CRouterInfo*>(item)->m_info.szName,
                                                      choice.szRouterName);
        } else if (item->m_nType == ROUTER_LIST_PACKAGE) {
            const auto* package = static_cast<const CPackageInfo*>(item);
            // Packages are compared by address, so the choice must point at the same record as the
            // list item. Comparing with FALSE first turns any nonzero BOOL into true, so a value
            // such as 2 still matches a file target.
            match = !recorded && choice.pPackage && package->m_pInfo == choice.pPackage &&
                    (package->m_bCreateFile != FALSE) == (choice.dwTargetKind == RTR_TARGET_FILE);
        }
        if (match) {
            m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // FALSE means partly visible is not enough: the list scrolls until the whole item
            // shows.
            m_list.EnsureVisible(i, FALSE);
            return true;
        }
    }
    return false;
}

// ---- the state ----

CSelectRouterState::CSelectRouterState() : CTaskListedState(IDS_ROUTER_SELECTION)
{
    // Start with no known setup root and no unlisted provider; OnOKToSkip and OnExitState decide
    // by these values.
    SplashSetupRootName.Empty();
    SelectionSetupRootName.Empty();
    CHostPC::bWrenUnListed = 0;
}

CSelectRouterState::~CSelectRouterState()
{
    delete m_pPage;
    m_pPage = nullptr;
}

HRESULT CSelectRouterState::GetName(CString& name)
{
    name = stagemain::ResourceText(IDS_ROUTER_SELECTION);
    return S_OK;
}

// Without a page the text is left as the caller passed it.
HRESULT CSelectRouterState::OnGetDisplayName(CString& text)
{
    if (m_pPage)
        m_pPage->GetTitle(text);
    return S_OK;
}

void CSelectRouterState::ShowHelp(UINT id)
{
    if (m_pPage)
        m_pPage->DisplayHelpText(id, 1, 1);
}

// The conditions are tested from left to right, so the file is looked for only when service
// selection is on and there are at least two packages, one of them a Wren package.
int CSelectRouterState::IsAutoLoadExists()
{
    return stagemain::ServiceSelectionEnabled() && stagemain::PackageCount() >= 2 && stagemain::HasWrenPackage() &&
                   stagemain::AutoLoadFileExists()
               ? 1
               : 0;
}

HRESULT CSelectRouterState::OnInit(DWORD)
{
    CWizardFrame* frame = nullptr;
    GetWizardFrame(frame);
    m_pPage = new (std::nothrow) SelectRouterDlg(frame);
    if (!m_pPage)
        return E_OUTOFMEMORY;
    // The page's constructor cannot return an error, so a failed Create shows up only here. The
    // page object stays with the state, whose destructor deletes it.
    if (!::IsWindow(m_pPage->m_hWnd))
        return E_FAIL;
    m_pPage->SetTitle(stagemain::ResourceText(IDS_SELECT_ROUTER_TITLE));
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return E_FAIL;
    const int routers = stagemain::RouterCount();
    m_nPackages = stagemain::PackageCount();
    // One package and no router leave a new router of that package as the ready-made choice, which
    // OnEnterState uses when the page is skipped.
    if (m_nPackages == 1 && routers == 0) {
        m_DefaultRtrInfo = RTR_INFO{};
        m_DefaultRtrInfo.dwTargetKind = RTR_TARGET_ROUTER;
        m_DefaultRtrInfo.bNewRouter = TRUE;
        m_DefaultRtrInfo.pPackage = stagemain::Package(0);
    }
    m_bAutoLoad = IsAutoLoadExists();
    return S_OK;
}

// Returns 1 when the page can be skipped, which needs exactly one package. OnEnterState calls it
// again on each entry, so a change of bWrenUnListed or of the router count takes effect at once.
HRESULT CSelectRouterState::OnOKToSkip()
{
    CHostPC* host = nullptr;
    if (m_nPackages != 1 || FAILED(CHostPC::Instance(&host)) || !host)
        return 0;
    if (stagemain::ServiceSelectionEnabled())
        return stagemain::IsWrenPackage(stagemain::Package(0)) && CHostPC::bWrenUnListed == 0 ? 1 : 0;
    // Without service selection the page is skipped only if it offers a single choice. One
    // package, no routers and no file support give 1; a recorded router or a package that can
    // create a file gives 0.
    const _PACKAGE_INFO* package = m_DefaultRtrInfo.pPackage;
    if (stagemain::RouterCount() != 0 || !package || !package->pProductManager)
        return 0;
    BOOL supported = FALSE;
    // A failed query counts as no file support, so the page is then skipped.
    if (FAILED(package->pProductManager->get_CreateFileSupported(&supported)))
        supported = FALSE;
    return supported ? 0 : 1;
}

HRESULT CSelectRouterState::OnEnterState(DWORD flags, ITLState** next)
{
    *next = nullptr;
    if (OnOKToSkip()) {
        // Going back over a skipped page creates nothing.
        if (!(flags & TRANSITION_FORWARD))
            return STATE_PASS_OVER;
        CHostPC* host = nullptr;
        // With service selection on, OnOKToSkip agrees only while bWrenUnListed is 0, so a skipped
        // page makes a setup root of its own only when service selection is off.
        if (FAILED(CHostPC::Instance(&host)) || (stagemain::ServiceSelectionEnabled() && CHostPC::bWrenUnListed == 0))
            return STATE_PASS_OVER;
        // The root was handed over on an earlier pass; without this flag, going back and forward
        // again would create another one.
        if (m_bSkipHandedOver)
            return STATE_PASS_OVER;
        ITLStateMachine* machine = StateMachine();
        ITLState* root = nullptr;
        CString name;
        CWaitCursor wait;
        HRESULT hr = stagemain::CreateSetupRoot(machine, m_DefaultRtrInfo.pPackage, name, &root);
        if (FAILED(hr))
            return hr;
        m_szSetupStateName = name;
        stagemain::StartSetupRoot(root, m_DefaultRtrInfo, m_RtrInfo, next);
        m_bSkipHandedOver = TRUE;
        return STATE_PASS_OVER;
    }
    CWizardFrame* frame = nullptr;
    if (!m_pPage)
        return E_FAIL;
    m_pPage->Refresh();
    // After a restore the list shows the choice the kept setup was made for.
    if (m_bShowRestoredChoice) {
        // Cleared at once, so later entries do not put the restored choice back over what the user
        // has picked since.
        m_bShowRestoredChoice = FALSE;
        m_pPage->SelectChoice(m_RtrInfo);
    }
    if (SUCCEEDED(GetWizardFrame(frame)) && frame) {
        // NewTopic wants the address of a CWizardTopic pointer, which a SelectRouterDlg pointer
        // cannot supply; the local also keeps m_pPage out of its reach.
        CWizardTopic* page = m_pPage;
        HRESULT hr = frame->NewTopic(&page);
        if (FAILED(hr))
            return hr;
    }
    // Claim stored the reason when a connection failed. Its text is shown last because Refresh has
    // already put up the page's normal help.
    if (m_nReturnReason == MT_CONNECT_VERSION_TOO_OLD)
        m_pPage->DisplayHelpText(IDH_VERSION_TOO_OLD, 1, 1);
    else if (m_nReturnReason == MT_CONNECT_MODEL_NOT_SUPPORTED)
        m_pPage->DisplayHelpText(IDH_MODEL_NOT_SUPPORTED, 1, 1);
    return STATE_SHOW;
}

// Going back only clears the return reason. Going forward reads the selection, and every missing
// or unusable one gives help and STATE_STAY before any root or shared value is touched.
HRESULT CSelectRouterState::OnExitState(DWORD flags, ITLState** next)
{
    *next = nullptr;
    if (!(flags & TRANSITION_FORWARD)) {
        m_nReturnReason = 0;
        return STATE_SHOW;
    }
    if (!m_pPage)
        return E_FAIL;
    int type = 0;
    if (FAILED(m_pPage->GetSelType(&type))) {
        ShowHelp(IDH_NO_SELECTION);
        return STATE_STAY;
    }
    RTR_INFO chosen{};
    if (type == ROUTER_LIST_ROUTER) {
        _ROUTER_INFO router{};
        if (FAILED(m_pPage->GetSelRouter(&router))) {
            ShowHelp(IDH_NO_SELECTION);
            return STATE_STAY;
        }
        // A router without a package is refused, since the setup root is made from the package.
        if (!router.pPackage) {
            ShowHelp(IDH_NO_PACKAGE);
            return STATE_STAY;
        }
        chosen = stagemain::RouterChoice(router);
    } else {
        const _PACKAGE_INFO* package = nullptr;
        BOOL createFile = FALSE;
        if (FAILED(m_pPage->GetSelPackage(&package, &createFile))) {
            ShowHelp(IDH_NO_SELECTION);
            return STATE_STAY;
        }
        // A package whose name cannot name a file gets no file target.
        if (!package || (createFile && !stagemain::IsSafeFileName(package->szName))) {
            ShowHelp(IDH_NO_PACKAGE);
            return STATE_STAY;
        }
        chosen = stagemain::PackageChoice(package, createFile != FALSE);
    }

    // While an auto-load file is in use these values are left alone here; ApplyAutoLoad resets
    // them itself once the file has been read.
    if (!m_bAutoLoad) {
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName.Empty();
        SelectedRouterInfo = chosen;
    }
    ITLStateMachine* machine = StateMachine();
    const int serviceSelection = stagemain::ServiceSelectionEnabled();
    const int packages = stagemain::PackageCount();
    if (serviceSelection && stagemain::IsWrenPackage(chosen.pPackage)) {
        if (packages == 1) {
            // Takes over the root recorded for the single Wren package, so the same-choice test
            // below can keep it. An empty name fails that test and leads to a new root.
            m_szSetupStateName = SplashSetupRootName;
        } else if (packages > 1) {
            // With several packages a root this state made earlier is dropped, unless it came from
            // the auto-load file. The name is emptied even if the removal fails.
            if (!m_szSetupStateName.IsEmpty() && !m_bAutoLoadApplied) {
                if (FAILED(machine->RemoveStateByName(stagemain::Wide(m_szSetupStateName).c_str())))
                    ShowHelp(IDH_HAND_OVER_FAILED);
                m_szSetupStateName.Empty();
            }
            // With no file to apply, or with one already applied, no root is made here: next stays
            // null and the service provider page works from SelectedRouterInfo.
            if (!m_bAutoLoad || m_bAutoLoadApplied) {
                SelectedRouterInfo = chosen;
                m_nReturnReason = 0;
                CHostPC::bWren_HeronUnListed = 0;
                return STATE_SHOW;
            }
            return ApplyAutoLoad(chosen, next);
        }
    }

    // The same choice as the last hand-over keeps its setup root.
    if (!m_szSetupStateName.IsEmpty() && platform::EqualNoCase(chosen.szIPAddress, m_RtrInfo.szIPAddress) &&
        platform::EqualNoCase(chosen.szRouterName, m_RtrInfo.szRouterName) &&
        chosen.dwTargetKind == m_RtrInfo.dwTargetKind && m_nReturnReason == 0) {
        // Nothing is created and next stays null; the lookup only confirms that the root is still
        // in the machine. A pending return reason rules this path out, so a router that has just
        // failed to connect gets a fresh root even when the choice is unchanged.
        CString name;
        HRESULT hr = stagemain::SetupRootName(m_RtrInfo.pPackage, name);
        ITLState* existing = nullptr;
        if (SUCCEEDED(hr))
            hr = machine ? machine->FindState(stagemain::Wide(name).c_str(), &existing) : E_UNEXPECTED;
        if (FAILED(hr))
            ShowHelp(IDH_HAND_OVER_FAILED);
        return hr;
    }

    // A new choice replaces the setup root made before.
    m_bAutoLoadApplied = FALSE;
    // Old roots go before the new one is created. A failed removal is told to the user but does
    // not stop the hand-over.
    if (!SelectionSetupRootName.IsEmpty()) {
        if (FAILED(stagemain::RemoveNamedState(machine, SelectionSetupRootName)))
            ShowHelp(IDH_HAND_OVER_FAILED);
    }
    if (!m_szSetupStateName.IsEmpty()) {
        if (FAILED(stagemain::RemoveNamedState(machine, m_szSetupStateName)))
            ShowHelp(IDH_HAND_OVER_FAILED);
        SplashSetupRootName.Empty();
    }
    ITLState* root = nullptr;
    CString name;
    HRESULT hr;
    {
        CWaitCursor wait;
        hr = stagemain::CreateSetupRoot(machine, chosen.pPackage, name, &root);
    }
    if (FAILED(hr)) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        return hr;
    }
    m_szSetupStateName = name;
    // Recorded only in the case in which the next forward exit reads it back into
    // m_szSetupStateName.
    if (serviceSelection && m_nPackages == 1 && stagemain::IsWrenPackage(chosen.pPackage))
        SplashSetupRootName = name;
    stagemain::StartSetupRoot(root, chosen, m_RtrInfo, next);
    m_nReturnReason = 0;
    return STATE_SHOW;
}

// Returns STATE_SHOW rather than an error, so an unusable file does not hold the user on this
// page.
HRESULT CSelectRouterState::AutoLoadFailed()
{
    // The file is dropped for the rest of the run and the user's own choice stands.
    m_bAutoLoad = FALSE;
    BroadcastMessage(MT_SETUP_AUTOLOAD_CFG_INVALID, 0);
    CHostPC::bWren_HeronUnListed = 0;
    return STATE_SHOW;
}

// Makes the setup root from the auto-load file instead of the plain selection. An unusable file, a
// root that cannot be created and unreadable skipped pages end in AutoLoadFailed; other errors go
// back to the caller after the help text.
HRESULT CSelectRouterState::ApplyAutoLoad(const RTR_INFO& chosen, ITLState** next)
{
    m_nReturnReason = 0;
    SelectedRouterInfo = chosen;
    m_RtrInfo = chosen;
    RTR_INFO info{};
    const HRESULT read = ReadAutoLoad(chosen.pPackage, info);
    if (read == E_AUTOLOAD_UNUSABLE)
        return AutoLoadFailed();
    // Any other failure is the hand-over's: the user is told and the file is not tried again.
    if (FAILED(read)) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        m_bAutoLoad = FALSE;
        return read;
    }
    ITLStateMachine* machine = StateMachine();
    ITLState* top = nullptr;
    HRESULT hr = machine ? machine->GetRootState(&top) : E_UNEXPECTED;
    if (FAILED(hr)) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        m_bAutoLoad = FALSE;
        return hr;
    }
    CWaitCursor wait;
    // Country, service file and root names of an earlier choice are cleared before the file's own
    // values take their place.
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
    CHostPC::bWren_HeronUnListed = 0;
    SplashSetupRootName.Empty();
    SelectionSetupRootName.Empty();
    ITLState* root = nullptr;
    CString name;
    if (FAILED(stagemain::CreateSetupRoot(machine, info.pPackage, name, &root))) {
        m_szSetupStateName.Empty();
        return AutoLoadFailed();
    }
    m_szSetupStateName = name;
    // The root is recorded under both names: as this state's own and as the one OnExitState
    // removes when a new choice replaces it.
    SelectionSetupRootName = name;
    CHostPC::strCFG_FileName = kAutoLoadFile;
    m_bAutoLoadApplied = TRUE;
    SelectedRouterInfo = info;
    stagemain::StartSetupRoot(root, info, m_RtrInfo, next);
    // Comes after the hand-over because the skipped pages are read into the root of that name. On
    // failure the root is removed and next is reset, or the wizard would be sent to a state that
    // is gone.
    if (FAILED(ReadAutoLoadSkippedDialogs(machine, m_szSetupStateName))) {
        stagemain::RemoveNamedState(machine, SelectionSetupRootName);
        m_szSetupStateName.Empty();
        *next = nullptr;
        return AutoLoadFailed();
    }
    return STATE_SHOW;
}

// Answers the sender with this state as the place to return to and keeps the message as the
// reason, which OnEnterState turns into help. A zero param is allowed.
HRESULT CSelectRouterState::Claim(DWORD msg, LPARAM param)
{
    if (param)
        *reinterpret_cast<ITLState**>(param) = GetStateInterface();
    m_nReturnReason = msg;
    return 1;
}

// The type behind param depends on the message: a window for the back button, an ITLState pointer
// to fill for the connect messages, an archiver for the stream messages. A sender must pass the
// matching one.
HRESULT CSelectRouterState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_GUI_BACK_BUTTON: {
        CHostPC* host = nullptr;
        // Back is disabled when at least one router is recorded, except with service selection on
        // and fewer than two packages.
        if (param && SUCCEEDED(CHostPC::Instance(&host)) &&
            (!stagemain::ServiceSelectionEnabled() || m_nPackages >= 2) && stagemain::RouterCount() >= 1)
            reinterpret_cast<CWnd*>(param)->EnableWindow(FALSE);
        return 0;
    }
    case MT_CONNECT_VERSION_TOO_OLD:
    case MT_CONNECT_MODEL_NOT_SUPPORTED: {
        if (m_bAutoLoad) {
            // m_bAutoLoad stays set, so the next forward exit drops the old root and applies the
            // file again.
            m_bAutoLoadApplied = FALSE;
            return Claim(msg, param);
        }
        if (CHostPC::bWrenUnListed == 1)
            return Claim(msg, param);
        CHostPC* host = nullptr;
        HRESULT hr = CHostPC::Instance(&host);
        if (FAILED(hr))
            return hr;
        // For the single Wren package the message is not claimed here: param and the return reason
        // stay as they were.
        if (stagemain::ServiceSelectionEnabled() && stagemain::PackageCount() == 1 &&
            platform::EqualNoCase(m_RtrInfo.szRouterName, kWrenPackageName))
            return 1;
        return Claim(msg, param);
    }
    case MT_CONNECT_RETRY_PROVIDER:
        if (m_bAutoLoad) {
            // Clearing both flags gives up the file: with several packages, the next forward exit
            // with a Wren choice drops the root and leaves that choice to the service provider
            // page.
            m_bAutoLoad = FALSE;
            m_bAutoLoadApplied = FALSE;
            return Claim(msg, param);
        }
        return 1;
    case MT_SETUP_STREAM_OUT:
        if (param)
            WriteRecord(*reinterpret_cast<CArchiver*>(param));
        return 1;
    case MT_SETUP_STREAM_IN:
        return param ? ReadRecord(*reinterpret_cast<CArchiver*>(param)) : 1;
    default:
        return 1;
    }
}

// The order and types of the fields must match ReadRecord. The fifth field is 0 for this state's
// own root and 1 when the name comes from SelectionSetupRootName.
void CSelectRouterState::WriteRecord(CArchiver& ar)
{
    const bool own = !m_szSetupStateName.IsEmpty();
    const CString& name = own ? m_szSetupStateName : SelectionSetupRootName;
    ar << static_cast<int>(m_bAutoLoad) << CHostPC::bWrenUnListed << CHostPC::bRenewDHCPLease << stagemain::Wide(name)
       << (own ? 0 : 1);
    // The service provider page made the setup root: the router chosen here is the one it took.
    const RTR_INFO& router = own ? m_RtrInfo : SelectedRouterInfo;
    // An empty name ends the record after five fields, and ReadRecord stops at the same point.
    if (!name.IsEmpty())
        ar << router.szRouterName << static_cast<long>(router.dwTargetKind) << static_cast<int>(router.bNewRouter)
           << router.strFileName;
}

HRESULT CSelectRouterState::ReadRecord(CArchiver& ar)
{
    int autoLoad = 0, shared = 0;
    std::u16string name;
    ar >> autoLoad >> CHostPC::bWrenUnListed >> CHostPC::bRenewDHCPLease;
    // The length is limited while reading, so a damaged record cannot ask for a name of any size.
    ReadBoundedText(ar, name, kSetupRootNameMax);
    ar >> shared;
    m_bAutoLoad = autoLoad;
    m_szSetupStateName = platform::Utf16ToUtf8(name);
    if (m_szSetupStateName.IsEmpty())
        return 1;
    // A setup root of the service provider page (shared 1) is not this state's own: choosing the
    // same router again must not remove it.
    const bool own = shared == 0;
    std::string routerName, fileName;
    long kind = 0;
    int newRouter = 0;
    ar >> routerName >> kind >> newRouter >> fileName;
    // A name as long as the field is refused too, because the terminating null needs the last
    // byte.
    if (routerName.size() >= sizeof m_RtrInfo.szRouterName)
        throw CArchiveException(CArchiveException::badLength, "router name too long");
    // A file target's name becomes a path.
    if (kind == static_cast<long>(RTR_TARGET_FILE) && !stagemain::IsSafeFileName(fileName))
        throw CArchiveException(CArchiveException::badLength, "unusable file name");
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    const int packages = stagemain::PackageCount();
    // OnExitState overwrites m_szSetupStateName with this shared name for a single Wren package;
    // if it were left empty, the restored root would be forgotten and a second one made.
    if (own && stagemain::ServiceSelectionEnabled() && packages == 1 && CHostPC::bWrenUnListed == 1)
        SplashSetupRootName = m_szSetupStateName;
    if (!own)
        m_szSetupStateName.Empty();
    _ROUTER_INFO router{};
    // For a router the host still knows, connection data comes from the host's present record;
    // only target kind, new-router mark and file name come from the archive.
    if (SUCCEEDED(host->GetRouter(routerName.c_str(), &router))) {
        RTR_INFO info{};
        info.SetRouterInfo(router);
        info.dwTargetKind = static_cast<DWORD>(kind);
        info.bNewRouter = newRouter;
        info.strFileName = fileName;
        m_RtrInfo = info;
        SelectedRouterInfo = m_RtrInfo;
        m_bShowRestoredChoice = TRUE;
        return 1;
    }
    const _PACKAGE_INFO* package = nullptr;
    for (int i = 0; i < packages; ++i) {
        const _PACKAGE_INFO* p = stagemain::Package(i);
        // The name must match exactly, case included; if two packages shared it, the later one
        // would be taken.
        if (p && routerName == p->szName)
            package = p;
    }
    // A new router of a package is recorded by the package's name.
    if (package) {
        // There is no host record to copy for a new router, so its fields are filled by hand; 23
        // is the standard Telnet port.
        RTR_INFO info{};
        info.cbRouterInfo = 68;
        stagemain::CopyField(info.szRouterName, sizeof info.szRouterName, routerName.c_str());
        info.dwConnectionType = 2;
        info.nCOMPortNumber = -1;
        info.nTelnetPortNumber = 23;
        info.pPackage = package;
        info.dwTargetKind = static_cast<DWORD>(kind);
        info.bNewRouter = newRouter;
        info.strFileName = fileName;
        m_RtrInfo = info;
        m_bShowRestoredChoice = TRUE;
        // The service provider page reads the router chosen here.
        if (!own)
            SelectedRouterInfo = m_RtrInfo;
    }
    // A name that fits neither a router nor a package leaves m_RtrInfo and the restored-choice
    // flag unchanged, and the restore still returns 1.
    return 1;
}
