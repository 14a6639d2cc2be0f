/*
 * Drives two wizard states that show a provider page, take its choice on leaving and turn it into
 * a setup root state. OnOKToSkip decides whether the page is shown, OnEnterState prepares it, and
 * OnExitState checks the service file, then creates a new root or keeps the old one when the
 * choice is unchanged. The choice is shared through static members of CHostPC, which
 * ReadSkippedDialogs reads back. m_nReturnReason notes why the user was sent back or a try failed,
 * and while set it rules out keeping the old root. Both states also write and read their choice as
 * an archive record.
 */
#include "Stagemain/ProviderStates.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/SkippedDialogs.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/Country.h"
#include "Localsys/IniFile.h"
#include "Platform/Path.h"
#include "Stagemain/WizardArchive.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Window/App.h"
#include "Wizcore/StateTypes.h"

#include <memory>

namespace {

inline constexpr UINT IDH_HAND_OVER_FAILED = 2101;
inline constexpr UINT IDH_MODEL_NOT_SUPPORTED = 2103;
inline constexpr UINT IDH_NO_PACKAGE = 2104;
inline constexpr UINT IDH_VERSION_TOO_OLD = 2105;

// Lowers the file name alone, so what must be given in lower case. The text may stand anywhere in
// the name, not just at its end.
bool Contains(const CString& file, const char* what)
{
    CString lower = file;
    lower.MakeLower();
    return lower.Find(what) >= 0;
}

}  // namespace

// ---- shared ----

CProviderStateBase::~CProviderStateBase()
{
    // The state owns the page from InitPage on.
    delete m_pPage;
    m_pPage = nullptr;
}

HRESULT CProviderStateBase::OnGetDisplayName(CString& text)
{
    if (m_pPage)
        m_pPage->GetTitle(text);
    return S_OK;
}

HRESULT CProviderStateBase::GetName(CString& name)
{
    name = stagemain::ResourceText(IDS_SERVICE_SELECTION);
    return S_OK;
}

// The pointer is stored before the tests, so the destructor also frees a page that fails them. A
// null page is a failed nothrow allocation in OnInit; a page without a window is one whose Create,
// called in its constructor, did not succeed.
HRESULT CProviderStateBase::InitPage(CProviderTopic* page)
{
    m_pPage = page;
    if (!m_pPage)
        return E_OUTOFMEMORY;
    if (!::IsWindow(m_pPage->m_hWnd))
        return E_FAIL;
    m_pPage->SetTitle(stagemain::ResourceText(IDS_SERVICE_SELECTION_TITLE));
    m_bAutoLoad = stagemain::AutoLoadFileExists() ? TRUE : FALSE;
    return S_OK;
}

HRESULT CProviderStateBase::ShowPage()
{
    if (!m_pPage)
        return E_FAIL;
    CWizardFrame* frame = nullptr;
    if (SUCCEEDED(GetWizardFrame(frame)) && frame) {
        // NewTopic gets the address of a local copy, so m_pPage, which the destructor deletes,
        // keeps its value whatever is written there. Without a frame the page is still refreshed.
        CWizardTopic* page = m_pPage;
        HRESULT hr = frame->NewTopic(&page);
        if (FAILED(hr))
            return hr;
    }
    m_pPage->RefreshPage();
    return S_OK;
}

void CProviderStateBase::ShowHelp(UINT id)
{
    if (m_pPage)
        m_pPage->DisplayHelpText(id, 1, 1);
}

void CProviderStateBase::Refuse(const CString& file, const std::string& why)
{
    ShowHelp(IDH_SERVICE_FILE_UNUSABLE);
    if (m_pPage)
        m_pPage->MessageBox(ServiceFileMessage(IDS_SERVICE_FILE_UNUSABLE, file.Str(), why).GetString(), nullptr,
                            MB_OK | MB_ICONEXCLAMATION);
}

void CProviderStateBase::DropRoot(CString& name)
{
    // A failed removal shows a help text and no more; the callers go on.
    if (FAILED(stagemain::RemoveNamedState(StateMachine(), name)))
        ShowHelp(IDH_HAND_OVER_FAILED);
}

// Finds the setup root by m_szSetupStateName and takes the model out of its state data. A root
// that yields no model data gives S_OK with a null model, so callers have to test both the result
// and the pointer.
HRESULT CProviderStateBase::RootModel(CModel** model)
{
    *model = nullptr;
    ITLStateMachine* machine = StateMachine();
    ITLState* root = nullptr;
    if (!machine || m_szSetupStateName.IsEmpty())
        return E_UNEXPECTED;
    HRESULT hr = machine->FindState(stagemain::Wide(m_szSetupStateName).c_str(), &root);
    if (FAILED(hr) || !root)
        return FAILED(hr) ? hr : E_FAIL;
    DWORD_PTR value = 0;
    if (SUCCEEDED(root->GetData(STATE_DATA_MODEL, &value)))
        *model = reinterpret_cast<CModel*>(value);
    return S_OK;
}

// Refuses the file, with the reason shown, when it cannot be read or its switch type is not
// offered. On false the caller has to keep the wizard on the page.
bool CProviderStateBase::CheckServiceFile(const CString& country, const CString& file, stagemain::ServiceFileFacts& facts)
{
    std::string why;
    if (!stagemain::ReadServiceFile(country, file, facts, why)) {
        Refuse(file, why);
        return false;
    }
    // Raised here but not lowered, so a later file that asks for no renewal leaves it set.
    if (facts.renewLease)
        CHostPC::bRenewDHCPLease = 1;
    if (!facts.switchOffered) {
        Refuse(file, "its ISDN switch type is not one of the country's");
        return false;
    }
    return true;
}

// Passes the chosen .cfg to the skipped dialogs of the root's model. m_szSetupStateName must
// already name the new root, as RootModel looks it up. An unlisted choice, whose names are empty,
// auto load and a .tpl leave nothing to do and give S_OK.
HRESULT CProviderStateBase::ReadSkippedDialogs()
{
    const CString& file = CHostPC::strCFG_FileName;
    if (file.IsEmpty() || CHostPC::strCountryName.IsEmpty() || m_bAutoLoad || !Contains(file, ".cfg"))
        return S_OK;
    const std::string path = stagemain::ServiceFilePath(CHostPC::strCountryName, file);
    if (path.empty())
        return E_INVALIDARG;
    CModel* model = nullptr;
    HRESULT hr = RootModel(&model);
    // hr may be a success here with a null model; nothing is read then, and the caller goes on.
    if (FAILED(hr) || !model)
        return hr;
    CRouterData* data = nullptr;
    hr = model->GetRouterData(&data);
    if (FAILED(hr) || !data)
        return hr;
    CSkippedDialogs* skipped = nullptr;
    hr = data->GetSkippedDialogs(&skipped);
    if (FAILED(hr) || !skipped)
        return hr;
    CIniFile ini(path.c_str());
    CFG_TYPE type = CFG_2_3_FORMAT;
    skipped->ReadConfigFile(ini, type);
    return hr;
}

void CProviderStateBase::WriteRouterFields(CArchiver& ar)
{
    // ReadRouterFields must take these six in the same order and with matching types. Port numbers
    // are not written; the reader gets them elsewhere.
    ar << m_RtrInfo.szRouterName << m_RtrInfo.szIPAddress << static_cast<int>(m_RtrInfo.dwConnectionType)
       << static_cast<long>(m_RtrInfo.dwTargetKind) << static_cast<int>(m_RtrInfo.bNewRouter) << m_RtrInfo.strFileName;
}

// Returns true when info was filled; otherwise info is left as it was. The six fields are read in
// one go before the tests, so the archive stands behind them even when no router is found.
bool CProviderStateBase::ReadRouterFields(CArchiver& ar, RTR_INFO& info, bool& noPackage, bool stopAtMissingPackage)
{
    std::string routerName, address, fileName;
    int connection = 0, newRouter = 0;
    long kind = 0;
    ar >> routerName >> address >> connection >> kind >> newRouter >> fileName;
    // The terminator needs room too: a field of 32 bytes would take at most 31 characters.
    if (routerName.size() >= sizeof info.szRouterName || address.size() >= sizeof info.szIPAddress)
        throw CArchiveException(CArchiveException::badLength, "router field too long");
    // A file target's name becomes a path.
    if (kind == static_cast<long>(RTR_TARGET_FILE) && !stagemain::IsSafeFileName(fileName))
        throw CArchiveException(CArchiveException::badLength, "unusable file name");
    noPackage = false;
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return false;
    _ROUTER_INFO router{};
    bool found = false;
    // A router under this package name is not looked up at the host but built from the archive,
    // with COM port -1 and telnet port 23.
    if (routerName == kWrenPackageName) {
        router.cbSize = 68;
        stagemain::CopyField(router.szName, sizeof router.szName, routerName.c_str());
        stagemain::CopyField(router.szAddress, sizeof router.szAddress, address.c_str());
        router.dwConnect = static_cast<DWORD>(connection);
        router.dwCOMPort = static_cast<DWORD>(-1);
        router.dwTelnetPort = 23;
        const int packages = stagemain::PackageCount();
        for (int i = 0; i < packages && !router.pPackage; ++i) {
            const _PACKAGE_INFO* package = stagemain::Package(i);
            // With stopAtMissingPackage a gap in the package list ends the search and is reported
            // through noPackage. Without it gaps are passed over, and a router with no matching
            // package still counts as found, with a null pPackage.
            if (!package && stopAtMissingPackage) {
                noPackage = true;
                return false;
            }
            if (package && routerName == package->szName)
                router.pPackage = package;
        }
        found = true;
    } else {
        found = SUCCEEDED(host->GetRouter(routerName.c_str(), &router));
    }
    if (!found)
        return false;
    info = RTR_INFO{};
    info.SetRouterInfo(router);
    // The archive's values go in after SetRouterInfo, so they stand over whatever it set.
    info.dwTargetKind = static_cast<DWORD>(kind);
    info.bNewRouter = newRouter;
    info.strFileName = fileName;
    return true;
}

// Reads the four fields that both records share. CISPSelectionState has the auto load flag behind
// them and CServiceProviderState in front, so the callers read that flag themselves.
void CProviderStateBase::ReadPageFields(CArchiver& ar, int& unlisted, CString& country, int& selection, CString& file)
{
    std::string countryText, fileText;
    ar >> unlisted >> countryText >> selection >> fileText;
    // Names from the archive become paths: anything but a plain name counts as none.
    country = stagemain::IsSafeFileName(countryText) ? CString(countryText) : CString();
    file = stagemain::IsSafeFileName(fileText) ? CString(fileText) : CString();
}

void CProviderStateBase::RestorePage(int unlisted, const CString& country, int selection, const CString& file)
{
    if (!m_pPage)
        return;
    // Brought to 0 or 1, because the page's OnAddServiceFile compares the member with 1. The
    // controls follow at the next RefreshPage.
    m_pPage->SetUnlisted(unlisted ? 1 : 0);
    m_pPage->SetCountryName(country);
    m_pPage->SetSelection(&selection);
    m_pPage->SetServiceFile(file);
}

// ---- ISP selection ----

CISPSelectionState::CISPSelectionState()
{
    CHostPC::bWrenUnListed = 0;
    SplashSetupRootName.Empty();
}

HRESULT CISPSelectionState::OnInit(DWORD)
{
    CWizardFrame* frame = nullptr;
    GetWizardFrame(frame);
    return InitPage(new (std::nothrow) ISPSelectionDlg(frame));
}

// Nonzero means pass over. This page is for exactly one package, which must pass IsWrenPackage;
// CServiceProviderState asks for more than one, so for a given count at most one of the two pages
// shows.
HRESULT CISPSelectionState::OnOKToSkip()
{
    CHostPC* host = nullptr;
    if (m_bAutoLoad || FAILED(CHostPC::Instance(&host)) || !host)
        return 1;
    int on = 1;
    host->IsServiceSelectionEnabled(&on);
    if (!on)
        return 1;
    int packages = 0;
    host->GetNumberOfPackages(&packages);
    return packages == 1 && stagemain::IsWrenPackage(stagemain::Package(0)) ? 0 : 1;
}

HRESULT CISPSelectionState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (OnOKToSkip())
        return STATE_PASS_OVER;
    // A fresh forward entry forgets the last choice, so OnExitState starts anew. After a failed
    // connection m_nReturnReason is set, and the choice is kept for the user to correct.
    if ((flags & TRANSITION_FORWARD) && m_nReturnReason == 0) {
        m_strLastCountry.Empty();
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName.Empty();
        CHostPC::bWrenUnListed = 0;
    }
    // CServiceProviderState::OnEnterState takes the empty name as the sign to forget its own setup
    // root.
    SelectionSetupRootName.Empty();
    HRESULT hr = ShowPage();
    if (FAILED(hr))
        return hr;
    if (m_nReturnReason == MT_CONNECT_VERSION_TOO_OLD)
        ShowHelp(IDH_VERSION_TOO_OLD);
    else if (m_nReturnReason == MT_CONNECT_MODEL_NOT_SUPPORTED)
        ShowHelp(IDH_MODEL_NOT_SUPPORTED);
    else if (m_nReturnReason == MT_CONNECT_RETRY_PROVIDER)
        ShowHelp(IDH_SERVICE_FILE_UNUSABLE);
    return STATE_SHOW;
}

// Keeps the existing setup root for an unchanged choice. A model that is already connected gets
// the service file applied again, then the package's root is looked up and the skipped dialogs are
// read once more.
HRESULT CISPSelectionState::SameChoice()
{
    const _PACKAGE_INFO* package = m_RtrInfo.pPackage;
    if (!package || !package->pProductManager) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        return E_UNEXPECTED;
    }
    ITLStateMachine* machine = StateMachine();
    if (m_RtrInfo.dwTargetKind == RTR_TARGET_ROUTER && !CHostPC::strCountryName.IsEmpty() &&
        !CHostPC::strCFG_FileName.IsEmpty()) {
        ITLState* root = nullptr;
        if (!machine || FAILED(machine->FindState(stagemain::Wide(m_szSetupStateName).c_str(), &root)) || !root)
            return STATE_STAY;
        CModel* model = nullptr;
        HRESULT hr = RootModel(&model);
        if (FAILED(hr))
            return hr;
        std::string why;
        if (model && model->IsConnected() == S_OK && !ApplyServiceFileToModel(why)) {
            // With a reason set, the next exit fails the same-choice test and goes the long way
            // through a new root.
            m_nReturnReason = kReturnServiceFileUnusable;
            Refuse(CHostPC::strCFG_FileName, why);
            return STATE_STAY;
        }
    }
    // This lookup is a check alone: found is not used, and a failure shows help without stopping
    // the exit.
    CString name;
    ITLState* found = nullptr;
    HRESULT hr = stagemain::SetupRootName(package, name);
    if (SUCCEEDED(hr))
        hr = machine ? machine->FindState(stagemain::Wide(name).c_str(), &found) : E_UNEXPECTED;
    if (FAILED(hr))
        ShowHelp(IDH_HAND_OVER_FAILED);
    return ReadSkippedDialogs();
}

HRESULT CISPSelectionState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (!m_pPage)
        return E_FAIL;
    // Saved before the direction is looked at, so going back keeps the choice on the page too.
    m_pPage->SaveSelection();
    if (!(flags & TRANSITION_FORWARD)) {
        // Going back ends a retry: the next forward entry starts with an empty choice.
        m_nReturnReason = 0;
        return STATE_SHOW;
    }
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return STATE_STAY;
    int unlisted = 0;
    m_pPage->GetUnlisted(&unlisted);
    CHostPC::bWrenUnListed = 0;
    CString file, country;
    if (FAILED(m_pPage->GetServiceFile(file)) || FAILED(m_pPage->GetCountryName(country)))
        return STATE_STAY;
    CCountry::m_strCountryName = country;

    if (unlisted) {
        DropRoot(m_szSetupStateName);
        // The splash root goes for a choice that came from auto load, which ReadRecord marks by an
        // empty country with kAutoLoadFile, and below when the country has changed.
        if (CHostPC::strCountryName.IsEmpty() && CHostPC::strCFG_FileName.Compare(kAutoLoadFile) == 0)
            DropRoot(SplashSetupRootName);
        if (country.Compare(m_strLastCountry) != 0) {
            m_strLastCountry = country;
            DropRoot(SplashSetupRootName);
        }
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName.Empty();
        CHostPC::bWrenUnListed = 1;
        return STATE_SHOW;
    }

    // OnOKToSkip lets the page show for a single package, so index 0 is that one.
    const _PACKAGE_INFO* package = stagemain::Package(0);
    if (!package) {
        ShowHelp(IDH_NO_PACKAGE);
        return STATE_STAY;
    }
    // Nothing chosen, or a name that cannot name a file of the country's folder.
    if (stagemain::ServiceFilePath(country, file).empty()) {
        Refuse(file, file.IsEmpty() ? "no service is chosen" : "its name is not a plain file name");
        return STATE_STAY;
    }
    DropRoot(SplashSetupRootName);

    // The root can be kept when country and file are the same, a root is still named and nothing
    // has failed since. m_nReturnReason matters because the names below are stored before the file
    // is checked; without it a refused file would pass as the same choice.
    if (!m_szSetupStateName.IsEmpty() && m_nReturnReason == 0 && CHostPC::strCountryName.Compare(country) == 0 &&
        CHostPC::strCFG_FileName.Compare(file) == 0)
        return SameChoice();

    m_strLastCountry = country;
    // Stored before HandOver, since ReadSkippedDialogs works from these two names.
    CHostPC::strCountryName = country;
    CHostPC::strCFG_FileName = file;
    RTR_INFO info{};
    // A file without .cfg in its name is not read for a connection type; it is handed over as a
    // new router under the package's name.
    if (!Contains(file, ".cfg")) {
        info.dwTargetKind = RTR_TARGET_ROUTER;
        info.bNewRouter = TRUE;
        info.pPackage = package;
        stagemain::CopyField(info.szRouterName, sizeof info.szRouterName, package->szName);
        return HandOver(info, package, next);
    }
    stagemain::ServiceFileFacts facts;
    if (!CheckServiceFile(country, file, facts)) {
        m_nReturnReason = kReturnServiceFileUnusable;
        return STATE_STAY;
    }
    // Without allRead the connection type is not used, and info is handed over as initialised.
    if (facts.allRead) {
        info.dwTargetKind = RTR_TARGET_ROUTER;
        info.bNewRouter = TRUE;
        info.nCOMPortNumber = -1;
        info.pPackage = package;
        stagemain::CopyField(info.szRouterName, sizeof info.szRouterName, package->szName);
        // Type 2 stays as it is, 3 marks a router that is not new, 4 makes the target a file, and
        // other values become 2, so a 7 is handed over as 2. For type 4 a package named Abc gives
        // Abc.CFG, which first has to pass as a plain file name.
        DWORD type = facts.connectionType;
        switch (type) {
        case 2:
            break;
        case 3:
            info.bNewRouter = FALSE;
            break;
        case 4:
            if (!stagemain::IsSafeFileName(CString(package->szName) + ".CFG")) {
                ShowHelp(IDH_NO_PACKAGE);
                return STATE_STAY;
            }
            info.dwTargetKind = RTR_TARGET_FILE;
            info.strFileName = CString(package->szName) + ".CFG";
            break;
        default:
            type = 2;
            break;
        }
        info.dwConnectionType = type;
    }
    return HandOver(info, package, next);
}

// Replaces the old setup root by a new one and starts it with info. The old one is dropped first,
// so a missing machine or a failed creation sets m_nReturnReason, lest the next exit take the
// dropped root for one to keep.
HRESULT CISPSelectionState::HandOver(const RTR_INFO& info, const _PACKAGE_INFO* package, ITLState** next)
{
    DropRoot(m_szSetupStateName);
    ITLStateMachine* machine = StateMachine();
    ITLState* top = nullptr;
    HRESULT hr = machine ? machine->GetRootState(&top) : E_UNEXPECTED;
    if (FAILED(hr)) {
        m_nReturnReason = kReturnServiceFileUnusable;
        ShowHelp(IDH_HAND_OVER_FAILED);
        return hr;
    }
    ITLState* root = nullptr;
    CString name;
    {
        // The block ends the wait cursor before help is shown.
        CWaitCursor wait;
        hr = stagemain::CreateSetupRoot(machine, package, name, &root);
    }
    if (FAILED(hr)) {
        m_nReturnReason = kReturnServiceFileUnusable;
        ShowHelp(IDH_HAND_OVER_FAILED);
        return hr;
    }
    // Has to be set before ReadSkippedDialogs, which finds the new root by this name.
    m_szSetupStateName = name;
    stagemain::StartSetupRoot(root, info, m_RtrInfo, next);
    hr = ReadSkippedDialogs();
    if (FAILED(hr))
        return hr;
    m_nReturnReason = 0;
    return STATE_SHOW;
}

HRESULT CISPSelectionState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_GUI_BACK_BUTTON: {
        CHostPC* host = nullptr;
        if (FAILED(CHostPC::Instance(&host)) || !host)
            return 1;
        if (param && stagemain::RouterCount() > 0)
            reinterpret_cast<CWnd*>(param)->EnableWindow(FALSE);
        return 0;
    }
    case MT_SETUP_AUTOLOAD_CFG_INVALID:
        m_bAutoLoad = FALSE;
        return 1;
    case MT_CONNECT_VERSION_TOO_OLD:
    case MT_CONNECT_MODEL_NOT_SUPPORTED:
        // With the unlisted choice there is no service file to correct here, so m_nReturnReason
        // stays as it was.
        if (CHostPC::bWrenUnListed == 1)
            return 1;
        [[fallthrough]];
    case MT_CONNECT_RETRY_PROVIDER:
        // The reason picks the help text in OnEnterState and rules out SameChoice. Auto load goes
        // off because OnOKToSkip would otherwise pass the page over. param, when given, points to
        // the slot that receives this state.
        m_nReturnReason = msg;
        m_bAutoLoad = FALSE;
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        return 0;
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

void CISPSelectionState::WriteRecord(CArchiver& ar)
{
    int unlisted = 0, selection = -1;
    CString country, file;
    if (m_pPage) {
        m_pPage->GetUnlisted(&unlisted);
        m_pPage->GetCountryName(country);
        m_pPage->GetSelection(&selection);
        m_pPage->GetServiceFile(file);
    }
    // ReadRecord must read in this order. Router fields follow a non-empty root name, and the
    // reader decides by that same name whether to expect them. Without a page the record holds 0,
    // no country, -1 and no file.
    ar << (unlisted ? 1 : 0) << country << selection << file << static_cast<int>(m_bAutoLoad)
       << stagemain::Wide(m_szSetupStateName);
    if (!m_szSetupStateName.IsEmpty())
        WriteRouterFields(ar);
}

HRESULT CISPSelectionState::ReadRecord(CArchiver& ar)
{
    int unlisted = 0, selection = -1, autoLoad = 0;
    CString country, file;
    ReadPageFields(ar, unlisted, country, selection, file);
    ar >> autoLoad;
    m_bAutoLoad = autoLoad ? TRUE : FALSE;
    // An auto load record stands for a fixed file without a country; the country and file read
    // from it go to the page alone.
    if (!m_bAutoLoad) {
        CCountry::m_strCountryName = country;
        m_strLastCountry = country;
    } else {
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName = kAutoLoadFile;
    }
    if (unlisted == 0 && !m_bAutoLoad) {
        CHostPC::strCountryName = country;
        CHostPC::strCFG_FileName = file;
    }
    RestorePage(unlisted, country, selection, file);
    std::u16string name;
    ReadBoundedText(ar, name, kSetupRootNameMax);
    m_szSetupStateName = platform::Utf16ToUtf8(name);
    if (m_szSetupStateName.IsEmpty())
        return 1;
    RTR_INFO info{};
    bool noPackage = false;
    // With false, a gap among the packages does not stop the restore.
    const bool found = ReadRouterFields(ar, info, noPackage, false);
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (found) {
        m_RtrInfo = info;
        // Also becomes the selected router, which CServiceProviderState compares with and builds
        // on.
        SelectedRouterInfo = m_RtrInfo;
    }
    return 1;
}

// ---- service provider ----

CServiceProviderState::CServiceProviderState()
{
    m_bDropEveryFilePots = true;
    m_bDropEveryModelPots = false;
    CHostPC::strCountryName.Empty();
    CHostPC::strCFG_FileName.Empty();
    CHostPC::bWren_HeronUnListed = 0;
}

HRESULT CServiceProviderState::OnInit(DWORD)
{
    CWizardFrame* frame = nullptr;
    GetWizardFrame(frame);
    return InitPage(new (std::nothrow) ServiceProviderDlg(frame));
}

// Shown with two or more packages when the selected router's package passes IsWrenPackage; nonzero
// means pass over here too.
HRESULT CServiceProviderState::OnOKToSkip()
{
    CHostPC* host = nullptr;
    if (m_bAutoLoad || FAILED(CHostPC::Instance(&host)) || !host)
        return 1;
    int on = 1;
    host->IsServiceSelectionEnabled(&on);
    if (!on)
        return 1;
    int packages = 0;
    host->GetNumberOfPackages(&packages);
    return packages > 1 && stagemain::IsWrenPackage(SelectedRouterInfo.pPackage) ? 0 : 1;
}

HRESULT CServiceProviderState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (OnOKToSkip())
        return STATE_PASS_OVER;
    // m_RtrInfo is the router this state last worked with, SelectedRouterInfo the present one.
    // Case does not count in address and name.
    const bool sameRouter = platform::EqualNoCase(m_RtrInfo.szIPAddress, SelectedRouterInfo.szIPAddress) &&
                            platform::EqualNoCase(m_RtrInfo.szRouterName, SelectedRouterInfo.szRouterName) &&
                            m_RtrInfo.dwTargetKind == SelectedRouterInfo.dwTargetKind;
    if ((flags & TRANSITION_FORWARD) && !sameRouter && m_pPage) {
        // A choice made for another router does not carry over: the page returns to the PC's
        // country with nothing selected. This comes before ShowPage, because RefreshPage draws
        // from the page's members.
        m_strCountry.Empty();
        m_strServiceFile.Empty();
        m_bUnlisted = FALSE;
        CHostPC::bWren_HeronUnListed = 0;
        m_pPage->SetUnlisted(0);
        m_pPage->SetCountryName(m_pPage->ReadCountryFile());
        const int none = -1;
        m_pPage->SetSelection(&none);
    }
    HRESULT hr = ShowPage();
    if (FAILED(hr))
        return hr;
    // The ISP state empties SelectionSetupRootName when it is entered and not passed over. Without
    // this line OnExitState could then take SameChoice for a root from before that.
    if (SelectionSetupRootName.IsEmpty())
        m_szSetupStateName.Empty();
    if (m_nReturnReason == MT_CONNECT_RETRY_PROVIDER)
        ShowHelp(IDH_SERVICE_FILE_UNUSABLE);
    return STATE_SHOW;
}

// Works like its namesake in the ISP state, except that a failed root or model lookup shows help,
// and a file that fails to apply sets no m_nReturnReason, so the same choice comes here again and
// is tried anew. An unlisted choice has empty names and skips the model part.
HRESULT CServiceProviderState::SameChoice()
{
    const _PACKAGE_INFO* package = m_RtrInfo.pPackage;
    if (!package || !package->pProductManager) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        return E_UNEXPECTED;
    }
    ITLStateMachine* machine = StateMachine();
    if (m_RtrInfo.dwTargetKind == RTR_TARGET_ROUTER && !CHostPC::strCountryName.IsEmpty() &&
        !CHostPC::strCFG_FileName.IsEmpty()) {
        ITLState* root = nullptr;
        if (!machine || FAILED(machine->FindState(stagemain::Wide(m_szSetupStateName).c_str(), &root)) || !root) {
            ShowHelp(IDH_HAND_OVER_FAILED);
            return STATE_STAY;
        }
        CModel* model = nullptr;
        HRESULT hr = RootModel(&model);
        if (FAILED(hr)) {
            ShowHelp(IDH_HAND_OVER_FAILED);
            return hr;
        }
        std::string why;
        if (model && model->IsConnected() == S_OK && !ApplyServiceFileToModel(why)) {
            Refuse(CHostPC::strCFG_FileName, why);
            return STATE_STAY;
        }
    }
    CString name;
    ITLState* found = nullptr;
    HRESULT hr = stagemain::SetupRootName(package, name);
    if (SUCCEEDED(hr))
        hr = machine ? machine->FindState(stagemain::Wide(name).c_str(), &found) : E_UNEXPECTED;
    if (FAILED(hr))
        ShowHelp(IDH_HAND_OVER_FAILED);
    return ReadSkippedDialogs();
}

HRESULT CServiceProviderState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (!m_pPage)
        return E_FAIL;
    m_pPage->SaveSelection();
    // Going back leaves m_nReturnReason as it is, unlike in the ISP state.
    if (!(flags & TRANSITION_FORWARD))
        return STATE_SHOW;
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return STATE_STAY;
    int unlisted = 0;
    m_pPage->GetUnlisted(&unlisted);
    CString file, country;
    if (FAILED(m_pPage->GetServiceFile(file)) || FAILED(m_pPage->GetCountryName(country)))
        return STATE_STAY;
    CCountry::m_strCountryName = country;
    if (!unlisted) {
        // Nothing chosen, or a name that cannot name a file of the country's folder.
        if (stagemain::ServiceFilePath(country, file).empty()) {
            Refuse(file, file.IsEmpty() ? "no service is chosen" : "its name is not a plain file name");
            return STATE_STAY;
        }
        // The shared names change after the file name has passed, so a choice refused above leaves
        // the earlier ones in place.
        CHostPC::bWren_HeronUnListed = 0;
        CHostPC::strCountryName = country;
        CHostPC::strCFG_FileName = file;
    } else {
        CHostPC::bWren_HeronUnListed = 1;
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName.Empty();
    }

    // The shared names already hold the new choice, so it is compared with the members, which
    // still hold the earlier one. Router, country, file and unlisted flag must agree, a root must
    // be named and no return reason may be open. Unlisted twice in a row for the same router
    // counts as the same choice too.
    if (!m_szSetupStateName.IsEmpty() &&
        platform::EqualNoCase(m_RtrInfo.szIPAddress, SelectedRouterInfo.szIPAddress) &&
        platform::EqualNoCase(m_RtrInfo.szRouterName, SelectedRouterInfo.szRouterName) &&
        m_RtrInfo.dwTargetKind == SelectedRouterInfo.dwTargetKind && m_strCountry.Compare(CHostPC::strCountryName) == 0 &&
        m_strServiceFile.Compare(CHostPC::strCFG_FileName) == 0 && m_bUnlisted == CHostPC::bWren_HeronUnListed &&
        m_nReturnReason == 0)
        return SameChoice();

    m_strCountry = CHostPC::strCountryName;
    m_strServiceFile = CHostPC::strCFG_FileName;
    m_bUnlisted = CHostPC::bWren_HeronUnListed;
    // Copied whole and then adjusted below, so SelectedRouterInfo itself stays as it was.
    m_RtrInfo = SelectedRouterInfo;
    if (CHostPC::bWren_HeronUnListed == 0 && Contains(CHostPC::strCFG_FileName, ".cfg") &&
        m_RtrInfo.dwTargetKind == RTR_TARGET_ROUTER && m_RtrInfo.bNewRouter == 1) {
        stagemain::ServiceFileFacts facts;
        if (!CheckServiceFile(CHostPC::strCountryName, CHostPC::strCFG_FileName, facts))
            return STATE_STAY;
        // Type 3 turns the entry into a router that is not new, with an empty address, COM port -1
        // and telnet port 23. Another type, say 2, leaves m_RtrInfo as it was selected.
        if (facts.allRead && facts.connectionType == 3) {
            m_RtrInfo.bNewRouter = FALSE;
            m_RtrInfo.dwConnectionType = 3;
            m_RtrInfo.nCOMPortNumber = -1;
            m_RtrInfo.szIPAddress[0] = '\0';
            m_RtrInfo.nTelnetPortNumber = 23;
        }
    }

    DropRoot(m_szSetupStateName);
    ITLStateMachine* machine = StateMachine();
    ITLState* root = nullptr;
    CString name;
    HRESULT hr;
    {
        CWaitCursor wait;
        hr = stagemain::CreateSetupRoot(machine, SelectedRouterInfo.pPackage, name, &root);
    }
    if (FAILED(hr)) {
        ShowHelp(IDH_HAND_OVER_FAILED);
        return hr;
    }
    m_szSetupStateName = name;
    // A non-empty name here makes OnEnterState keep m_szSetupStateName.
    SelectionSetupRootName = name;
    // A copy, because m_RtrInfo goes into the same call as a separate argument.
    RTR_INFO info = m_RtrInfo;
    stagemain::StartSetupRoot(root, info, m_RtrInfo, next);
    // Cleared before the skipped dialogs are read, so a failure there does not force a new root
    // next time; HandOver in the ISP state clears it afterwards.
    m_nReturnReason = 0;
    hr = ReadSkippedDialogs();
    return FAILED(hr) ? hr : STATE_SHOW;
}

HRESULT CServiceProviderState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_CONNECT_VERSION_TOO_OLD:
    case MT_CONNECT_MODEL_NOT_SUPPORTED:
        m_nReturnReason = msg;
        // The remembered choice is dropped and the reason set, so the next exit builds a new root.
        // Unlike in the ISP state, param receives no state here.
        m_strCountry.Empty();
        m_strServiceFile.Empty();
        return 1;
    case MT_CONNECT_RETRY_PROVIDER:
        // While auto load is on, a retry just switches it off, so that OnOKToSkip no longer passes
        // the page over for it. The next retry sets the reason and names this state in param.
        if (m_bAutoLoad) {
            m_bAutoLoad = FALSE;
            return 1;
        }
        m_nReturnReason = MT_CONNECT_RETRY_PROVIDER;
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        return 1;
    case MT_SETUP_AUTOLOAD_CFG_INVALID:
        m_bAutoLoad = FALSE;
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

void CServiceProviderState::WriteRecord(CArchiver& ar)
{
    int unlisted = 0, selection = -1;
    CString country, file;
    if (m_pPage) {
        m_pPage->GetUnlisted(&unlisted);
        m_pPage->GetCountryName(country);
        m_pPage->GetSelection(&selection);
        m_pPage->GetServiceFile(file);
    }
    // The auto load flag comes first here, not behind the page fields, so the two states cannot
    // read each other's records.
    ar << static_cast<int>(m_bAutoLoad) << (unlisted ? 1 : 0) << country << selection << file
       << stagemain::Wide(m_szSetupStateName);
    if (!m_szSetupStateName.IsEmpty())
        WriteRouterFields(ar);
}

HRESULT CServiceProviderState::ReadRecord(CArchiver& ar)
{
    int autoLoad = 0, unlisted = 0, selection = -1;
    CString country, file;
    ar >> autoLoad;
    ReadPageFields(ar, unlisted, country, selection, file);
    m_bAutoLoad = autoLoad ? TRUE : FALSE;
    if (!m_bAutoLoad) {
        CCountry::m_strCountryName = country;
    } else {
        CHostPC::strCountryName.Empty();
        CHostPC::strCFG_FileName = kAutoLoadFile;
    }
    // A listed record supplies the shared names unless auto load has set them above; an unlisted
    // one changes just the flag.
    if (unlisted == 0) {
        CHostPC::bWren_HeronUnListed = 0;
        if (!m_bAutoLoad) {
            CHostPC::strCountryName = country;
            CHostPC::strCFG_FileName = file;
        }
    } else {
        CHostPC::bWren_HeronUnListed = 1;
    }
    RestorePage(unlisted, country, selection, file);
    std::u16string name;
    ReadBoundedText(ar, name, kSetupRootNameMax);
    m_szSetupStateName = platform::Utf16ToUtf8(name);
    // Set along with the member, as OnEnterState forgets the root name when SelectionSetupRootName
    // is empty.
    SelectionSetupRootName = m_szSetupStateName;
    if (m_szSetupStateName.IsEmpty())
        return 1;
    RTR_INFO info{};
    bool noPackage = false;
    // With true, a gap in the package list met before the match ends the restore with a help text,
    // and m_RtrInfo stays as it was.
    const bool found = ReadRouterFields(ar, info, noPackage, true);
    if (noPackage) {
        ShowHelp(IDH_NO_PACKAGE);
        return 1;
    }
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (found) {
        m_RtrInfo = info;
        // The restored hand-over is the last choice: the same choice again keeps its setup root.
        m_strCountry = CHostPC::strCountryName;
        m_strServiceFile = CHostPC::strCFG_FileName;
        m_bUnlisted = CHostPC::bWren_HeronUnListed;
    }
    return 1;
}
