/*
 * Lets the user choose the WAN interface that carries a connection, and moves the connection
 * there. The shared base state drives entry, exit and skipping, while the derived states fill
 * their page, name the target and show a refusal: one from a list of interfaces, the other from an
 * onboard and card pair. Entry fills the page from the router data; exit passes the choice through
 * ApplyChoice, which moves the node and stores its pointer in the parent folder again. An
 * interface-down message sets m_claimed, which forces the page to appear with an error until the
 * next exit clears it.
 */
#include "Stagewide/SelectWANIFStates.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Stagewide/WanConnections.h"
#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <cstring>

namespace {

constexpr DWORD kInterfaceDown = 500013;  // the connection test's "interface down"

CString DisplayName(CInterface* itf)
{
    // The zeroed buffer gives an empty name if the call writes nothing.
    char name[65] = {};
    itf->GetInterfaceString(name, sizeof name);
    return CString(name);
}

bool Serves(CRouterData& data, CInterface* itf)
{
    // A failed query counts as not being a backup.
    int backup = 0;
    return SUCCEEDED(data.IsInterfaceBackup(itf, backup)) && backup;
}

}  // namespace

// ---- list page ----

CSelectWANIFDlg::CSelectWANIFDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2000;
}

BOOL CSelectWANIFDlg::OnInitDialog()
{
    SetHelpID(7510);
    SetHelpID(kList, 4514, 7511, kLabel);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

HRESULT CSelectWANIFDlg::AddEntry(const CString& text, CInterface* itf, BOOL select)
{
    auto* list = ::IsWindow(m_hWnd) ? static_cast<CComboBox*>(GetDlgItem(kList)) : nullptr;
    if (!list)
        return E_FAIL;
    // AddString returns the position the text really took, which in a sorted list need not be the
    // end. The pointer and the selection must both use that index.
    const int at = list->AddString(text);
    // Tested before the general check, because CB_ERRSPACE is negative too and would otherwise be
    // reported as E_FAIL.
    if (at == CB_ERRSPACE)
        return E_OUTOFMEMORY;
    if (at < 0)
        return E_FAIL;
    list->SetItemDataPtr(at, itf);
    if (select)
        list->SetCurSel(at);
    return S_OK;
}

void CSelectWANIFDlg::Clear()
{
    if (auto* list = ::IsWindow(m_hWnd) ? static_cast<CComboBox*>(GetDlgItem(kList)) : nullptr)
        list->ResetContent();
}

HRESULT CSelectWANIFDlg::GetSelected(CInterface** itf)
{
    auto* list = ::IsWindow(m_hWnd) ? static_cast<CComboBox*>(GetDlgItem(kList)) : nullptr;
    // A missing list gives -1, the same value as no selection, so one test covers both.
    const int at = list ? list->GetCurSel() : -1;
    if (at < 0)
        return E_FAIL;
    *itf = static_cast<CInterface*>(list->GetItemDataPtr(at));
    return *itf ? S_OK : E_FAIL;
}

// ---- Heron page ----

CHeronSelectWANIFDlg::CHeronSelectWANIFDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2000;
}

BOOL CHeronSelectWANIFDlg::OnInitDialog()
{
    SetHelpID(5500);
    SetHelpID(kOnboard, 3017, 5501, 1005);
    SetHelpID(kCard, 3018, 5502, 1006);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

HRESULT CHeronSelectWANIFDlg::SetChoice(int choice)
{
    // 0 stands for the onboard interface and 1 for the card, in the radio buttons and in m_labels
    // alike.
    if (choice != 0 && choice != 1)
        return E_INVALIDARG;
    CWnd* name = ::IsWindow(m_hWnd) ? GetDlgItem(kName) : nullptr;
    if (!name || !GetDlgItem(kOnboard))
        return E_FAIL;
    CheckRadioButton(kOnboard, kCard, choice == 0 ? kOnboard : kCard);
    // The name control takes its text from m_labels at this moment, so labels have to be set
    // before the choice.
    name->SetWindowText(m_labels[choice]);
    return S_OK;
}

HRESULT CHeronSelectWANIFDlg::GetChoice(int* choice)
{
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kCard))
        return E_FAIL;
    *choice = IsDlgButtonChecked(kCard) ? 1 : 0;
    return S_OK;
}

HRESULT CHeronSelectWANIFDlg::SetLabel(int choice, const char* text)
{
    // -1 addresses both choices. The text is only stored here, and null clears it.
    if (choice < -1 || choice > 1)
        return E_INVALIDARG;
    for (int c = 0; c < 2; ++c)
        if (choice == -1 || choice == c)
            m_labels[c] = text ? text : "";
    return S_OK;
}

HRESULT CHeronSelectWANIFDlg::EnableChoice(int choice, BOOL enable)
{
    if (choice < -1 || choice > 1)
        return E_INVALIDARG;
    for (int c = 0; c < 2; ++c) {
        if (choice != -1 && choice != c)
            continue;
        // Choice 0 maps to the onboard button and 1 to the card button. A missing button ends the
        // call, so with -1 the first may already have been changed.
        CWnd* radio = ::IsWindow(m_hWnd) ? GetDlgItem(c == 0 ? kOnboard : kCard) : nullptr;
        if (!radio)
            return E_FAIL;
        radio->EnableWindow(enable);
    }
    return S_OK;
}

// ---- shared ----

HRESULT CSelectWANIFBase::OnInit(DWORD)
{
    // Checks early that the title exists, as OnGetDisplayName later loads the same text without a
    // test.
    if (widgetry::LoadText(TitleId()).IsEmpty())
        return E_FAIL;
    const struct {
        DWORD key;
        int* field;
    } limits[] = {{STATE_DATA_MAX_FR_NODES, &m_maxFR},
                  {STATE_DATA_MAX_BRI_PPP_NODES, &m_maxBRIPPP},
                  {STATE_DATA_MAX_WAN_CONNECTIONS, &m_maxWAN}};
    for (const auto& l : limits) {
        DWORD_PTR value = 0;
        const HRESULT hr = GetData(l.key, &value);
        if (FAILED(hr))
            return hr;
        *l.field = static_cast<int>(value);
    }
    // Errors other than lack of memory are let through, so the derived states test m_pPage before
    // using the page.
    return CreatePage() == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

CLayer2Node* CSelectWANIFBase::Connection()
{
    // The key is held by the connection's folder, and ApplyChoice writes it back there after a
    // move. Fetch the pointer anew rather than keeping it across an exit.
    DWORD_PTR value = 0;
    return SUCCEEDED(GetData(STATE_DATA_LAYER2_NODE, &value)) ? reinterpret_cast<CLayer2Node*>(value) : nullptr;
}

HRESULT CSelectWANIFBase::CheckSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    int wans = 0;
    const HRESULT hr = data->get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    // One interface leaves nothing to choose, so the page is passed over. With m_claimed set it
    // appears even then, to show the error; with 2 interfaces it appears in either case.
    return wans == 1 && m_claimed == 0 ? 1 : 0;
}

HRESULT CSelectWANIFBase::OnEnterState(DWORD, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    const HRESULT skip = CheckSkip();
    if (FAILED(skip) || skip == 1)
        return skip;
    // Filled again on each entry that shows the page, since the connection's interface or the
    // claim may have changed since the last one.
    const HRESULT hr = FillPage();
    if (FAILED(hr))
        return hr;
    ShowTopic(true);
    return 0;
}

HRESULT CSelectWANIFBase::OnExitState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // Cleared before the flags are looked at, so that leaving backward also ends the claim and a
    // single-interface page can be skipped again.
    m_claimed = 0;
    if (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK))
        return 0;
    const HRESULT hr = ApplyChoice();
    // A result of 1 means the choice was refused. It passes SUCCEEDED, so it needs its own test to
    // keep the page from being marked completed.
    if (SUCCEEDED(hr) && hr != 1)
        put_Completed(1);
    return hr;
}

HRESULT CSelectWANIFBase::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    if (msg != kInterfaceDown)
        return 1;
    // Hands this state's interface back to the sender, so that it learns which state took the
    // message. Other messages return 1 and leave both param and m_claimed alone.
    if (param)
        *reinterpret_cast<ITLState**>(param) = GetStateInterface();
    m_claimed = kInterfaceDown;
    return 0;
}

HRESULT CSelectWANIFBase::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (!text || !isCurrent || !completed)
        return E_INVALIDARG;
    // CheckSkip also looks at m_claimed, so a page with one interface gains its task entry while a
    // claim is pending.
    const HRESULT skip = KeepsTaskEntry() ? 0 : CheckSkip();
    if (skip == 1)
        return E_FAIL;
    if (FAILED(skip))
        return skip;
    return CTopicState::get_TaskListDlg(text, isCurrent, completed);
}

HRESULT CSelectWANIFBase::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(TitleId());
    return S_OK;
}

HRESULT CSelectWANIFBase::ApplyChoice()
{
    if (GetTopic())
        GetTopic()->ClearErrorIndicator();
    CLayer2Node* connection = Connection();
    if (connection == nullptr)
        return E_POINTER;
    CInterface* target = nullptr;
    HRESULT hr = ChooseTarget(connection, &target);
    // Success with a null target means the present interface is kept, which the Heron state uses.
    // It ends here without a move or a rebuild.
    if (FAILED(hr) || hr == 1 || target == nullptr)
        return hr;
    CInterface* current = nullptr;
    connection->GetParent(&current);
    // The list returns the current interface when the selection was not changed, and that needs no
    // move either.
    if (target == current)
        return S_OK;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    // A target that serves as a backup or is full is refused before anything is changed. If the
    // capacity query itself fails, full does not count and the move is tried.
    BOOL full = 0;
    if (Serves(*data, target) || (SUCCEEDED(wan::IsInterfaceFull(target, &full, m_maxFR, m_maxBRIPPP)) && full)) {
        Refuse(target);
        return 1;
    }
    // The NAT service outside it follows the moved or re-created connection with every other
    // reference.
    if (FAILED(hr = wan::MoveLayer2Node(&connection, target)))
        return hr;
    // The move may have replaced the node, so the folder must receive the updated pointer;
    // otherwise states that read the key would still find the old one.
    ITLState* folder = nullptr;
    if (FAILED(get_Parent(&folder)) || folder == nullptr)
        return E_POINTER;
    hr = folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(connection));
    ITLState* root = nullptr;
    // The rebuild is sent whatever SetData returned, because the connection has already moved. hr
    // still carries that result to the caller.
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root)
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    return hr;
}

// ---- list state ----

HRESULT CSelectWANIFDState::FillPage()
{
    if (!m_pPage)
        return E_FAIL;
    // Empties the list first, or a second visit would show each interface twice.
    m_pPage->Clear();
    m_pPage->ClearErrorIndicator();
    CLayer2Node* connection = Connection();
    if (connection == nullptr)
        return E_POINTER;
    CInterface* current = nullptr;
    connection->GetParent(&current);
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    int wans = 0;
    data->get_NumberOfWANInterfaces(&wans);
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        // An unreadable interface is left out without failing the page. Each entry carries its
        // pointer, so gaps do not upset the selection.
        if (FAILED(data->GetWANInterface(i, &itf)) || itf == nullptr)
            continue;
        const HRESULT hr = m_pPage->AddEntry(DisplayName(itf), itf, itf == current);
        if (FAILED(hr))
            return hr;
    }
    // A pending claim shows the same indicator and help text as Refuse.
    if (m_claimed) {
        m_pPage->SetErrorIndicator(CSelectWANIFDlg::kList, 1);
        m_pPage->DisplayHelpText(7512, 1, 1);
    }
    return S_OK;
}

HRESULT CSelectWANIFDState::ChooseTarget(CLayer2Node*, CInterface** target)
{
    return m_pPage ? m_pPage->GetSelected(target) : E_FAIL;
}

void CSelectWANIFDState::Refuse(CInterface*)
{
    m_pPage->SetErrorIndicator(CSelectWANIFDlg::kList, 1);
    m_pPage->DisplayHelpText(7512, 1, 1);
}

// ---- Heron state ----

HRESULT CHeronSelectWANIFDState::IsOnboardInterface(CRouterData& data, CInterface* itf, BOOL* onboard)
{
    if (onboard == nullptr || itf == nullptr)
        return E_INVALIDARG;
    *onboard = 0;
    // Number 1 is never onboard, and higher numbers are an error. Number 0, or a number left at
    // -1, goes on to the model check.
    int number = -1;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    itf->GetInterfaceNumber(&number);
    itf->GetType(&type);
    if (number == 1)
        return S_OK;
    if (number > 1)
        return E_INVALIDARG;
    char model[66] = {};
    data.GetRouterModel(model, sizeof model);
    // Entry i belongs to the model text 3011 + i, so the order must match the resources. A serial
    // interface is onboard on the model named by 3011, but not on the one named by 3012, which
    // needs INTERFACE_CSUDSU.
    const INTERFACE_TYPE onboardType[] = {INTERFACE_SERIAL, INTERFACE_CSUDSU, INTERFACE_BRI, INTERFACE_BRI};
    for (UINT i = 0; i < 4; ++i) {
        const CString name = widgetry::LoadText(3011 + i);
        if (name.IsEmpty())
            return E_FAIL;
        // The whole model name must match, case included. An unlisted model leaves onboard at 0
        // and still returns S_OK.
        if (std::strcmp(model, name) == 0 && type == onboardType[i])
            *onboard = 1;
    }
    return S_OK;
}

HRESULT CHeronSelectWANIFDState::FindInterfaceByKind(CRouterData& data, CInterface** out, BOOL onboard)
{
    if (out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    int wans = 0;
    data.get_NumberOfWANInterfaces(&wans);
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        BOOL on = 0;
        // Takes the first interface of the wanted kind and passes over those that cannot be read
        // or classified. Comparing both flags with 0 makes any nonzero BOOL count as true.
        if (SUCCEEDED(data.GetWANInterface(i, &itf)) && itf && SUCCEEDED(IsOnboardInterface(data, itf, &on)) &&
            (on != 0) == (onboard != 0)) {
            *out = itf;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CHeronSelectWANIFDState::FillPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    // Undoes the disabling and the labels of an earlier visit, as the code below only disables and
    // sets what applies now.
    m_pPage->EnableChoice(-1, TRUE);
    m_pPage->SetLabel(-1, nullptr);
    CLayer2Node* connection = Connection();
    CInterface* current = nullptr;
    if (connection == nullptr || FAILED(connection->GetParent(&current)) || current == nullptr)
        return E_POINTER;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    BOOL on = 0;
    HRESULT hr = IsOnboardInterface(*data, current, &on);
    if (FAILED(hr))
        return hr;
    // mine is the button of the current interface and 1 - mine the other one: for a connection on
    // the card, mine is 1 and the onboard button is 0.
    const int mine = on ? 0 : 1;
    m_pPage->SetLabel(mine, DisplayName(current));
    int wans = 0;
    data->get_NumberOfWANInterfaces(&wans);
    CInterface* other = nullptr;
    // With no second interface of the opposite kind, the other button is disabled and its label
    // stays empty.
    if (wans < 2 || FAILED(FindInterfaceByKind(*data, &other, !on)) || other == nullptr) {
        m_pPage->EnableChoice(1 - mine, FALSE);
    } else {
        // An interface that is full or serves as a backup cannot be picked, yet its name is still
        // stored as a label. ApplyChoice repeats the same test on exit.
        BOOL full = 0;
        if (Serves(*data, other) || (SUCCEEDED(wan::IsInterfaceFull(other, &full, m_maxFR, m_maxBRIPPP)) && full))
            m_pPage->EnableChoice(1 - mine, FALSE);
        m_pPage->SetLabel(1 - mine, DisplayName(other));
    }
    // Comes after the labels, because SetChoice copies the stored text to the page.
    m_pPage->SetChoice(mine);
    // The claim concerns the interface in use, so the indicator goes on its own button rather than
    // the other.
    if (m_claimed) {
        m_pPage->SetErrorIndicator(on ? CHeronSelectWANIFDlg::kOnboard : CHeronSelectWANIFDlg::kCard, 1);
        m_pPage->DisplayHelpText(on ? 5503 : 5504, 1, 1);
    }
    return S_OK;
}

HRESULT CHeronSelectWANIFDState::ChooseTarget(CLayer2Node* connection, CInterface** target)
{
    int choice = 0;
    HRESULT hr = m_pPage ? m_pPage->GetChoice(&choice) : E_FAIL;
    if (FAILED(hr))
        return hr;
    CRouterData* data = nullptr;
    CInterface* current = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr || FAILED(connection->GetParent(&current)))
        return E_POINTER;
    BOOL on = 0;
    if (FAILED(hr = IsOnboardInterface(*data, current, &on)))
        return hr;
    // Choosing the kind already in use leaves target null, which ApplyChoice reads as no change.
    // With on 1, choice 0 stops here, while choice 1 goes on to look for an interface that is not
    // onboard.
    if ((choice == 0) == (on != 0))
        return S_OK;
    return FindInterfaceByKind(*data, target, choice == 0);
}

void CHeronSelectWANIFDState::Refuse(CInterface*)
{
    // Reads the button again instead of using the refused interface. Both agree, since
    // ChooseTarget picked the target by that same choice.
    int choice = 0;
    m_pPage->GetChoice(&choice);
    m_pPage->SetErrorIndicator(choice == 0 ? CHeronSelectWANIFDlg::kOnboard : CHeronSelectWANIFDlg::kCard, 1);
    m_pPage->DisplayHelpText(choice == 0 ? 5503 : 5504, 1, 1);
}

HRESULT CHeronSelectWANIFDState::GetName(CString& name)
{
    name = widgetry::LoadText(3033);
    return S_OK;
}
