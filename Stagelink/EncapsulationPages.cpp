/*
 * Lets the user pick the encapsulation of a serial connection and carries the choice into the
 * connection node. In each state LoadPage turns the node's type into radio buttons, and SavePage
 * reads the buttons back and calls ReplaceConnection only if the type really changed and the
 * interface has a single connection. The two pages are joined by the encapsulation-unknown flag in
 * the state data: not sure on the first sets it, which makes the second apply, and an answer there
 * clears it. The dialogs hold only the button logic.
 */
#include "Stagelink/EncapsulationPages.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Stagelink/LinkCodes.h"
#include "Widgetry/WizardFrame.h"
#include "Window/Controls.h"
#include "Wizcore/StateTypes.h"

namespace {

bool IsBri(INTERFACE_TYPE kind) { return kind == INTERFACE_BRI || kind == INTERFACE_BRI_LEASED; }

LAYER_2_TYPE TypeOfChoice(int choice)
{
    switch (choice) {
    case ENCAPS_HDLC:
        return LAYER_2_HDLC;
    case ENCAPS_PPP:
        return LAYER_2_PPP;
    case ENCAPS_FRAME_RELAY:
        return LAYER_2_FRAME_RELAY;
    }
    // Not sure ends up here too; SavePage takes the unknown type as a sign to leave the node
    // alone.
    return LAYER_2_UNKNOWN;
}

HRESULT ChoiceOfType(LAYER_2_TYPE type, int* choice)
{
    switch (type) {
    case LAYER_2_UNKNOWN:
        *choice = ENCAPS_NOT_SURE;
        return S_OK;
    case LAYER_2_PPP:
        *choice = ENCAPS_PPP;
        return S_OK;
    case LAYER_2_HDLC:
        *choice = ENCAPS_HDLC;
        return S_OK;
    case LAYER_2_FRAME_RELAY:
        *choice = ENCAPS_FRAME_RELAY;
        return S_OK;
    // A type the page has no button for is an error, so LoadPage stops rather than show a wrong
    // choice.
    default:
        return E_INVALIDARG;
    }
}

// A missing control counts as not checked.
bool Checked(CWnd* page, int id)
{
    auto* button = static_cast<CButton*>(page->GetDlgItem(id));
    return button && button->GetCheck() == BST_CHECKED;
}

void SetChecked(CWnd* page, int id, bool on)
{
    if (auto* button = static_cast<CButton*>(page->GetDlgItem(id)))
        button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(CWnd* page, int id, bool on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on);
}

}  // namespace

// ---- CSelectEncapsulationDlg ----

BEGIN_MESSAGE_MAP(CSelectEncapsulationDlg, CWizardTopic)
ON_BN_CLICKED(CSelectEncapsulationDlg::kLeased, OnLeased)
ON_BN_CLICKED(CSelectEncapsulationDlg::kFrameRelay, OnOther)
ON_BN_CLICKED(CSelectEncapsulationDlg::kNotSure, OnOther)
END_MESSAGE_MAP()

CSelectEncapsulationDlg::CSelectEncapsulationDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2004;
}

BOOL CSelectEncapsulationDlg::OnInitDialog()
{
    SetHelpID(8020);
    SetHelpID(kLeased, 5018, 8021, -1);
    SetHelpID(kFrameRelay, 5019, 8024, kFrameIndicator);
    SetHelpID(kNotSure, 5020, 8025, -1);
    SetHelpID(kHdlc, 5021, 8022, kHdlcIndicator);
    SetHelpID(kPpp, 5022, 8023, kPppIndicator);
    return CWizardTopic::OnInitDialog();
}

HRESULT CSelectEncapsulationDlg::PutControls()
{
    // Without a window or its buttons there is nothing to set. The members keep the new choice
    // even then.
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kLeased) || !GetDlgItem(kHdlc))
        return E_FAIL;
    SetChecked(this, kLeased, m_type == 0);
    SetChecked(this, kFrameRelay, m_type == 1);
    SetChecked(this, kNotSure, m_type == 2);
    SetChecked(this, kHdlc, m_kind == 0);
    SetChecked(this, kPpp, m_kind == 1);
    return S_OK;
}

// Splits one choice into the two button groups, m_type for the connection and m_kind for the
// leased line protocol. The kind is set to HDLC for the other types as well, so a later click on
// leased line finds a protocol already checked.
HRESULT CSelectEncapsulationDlg::SetChoice(int choice)
{
    switch (choice) {
    case ENCAPS_NOT_SURE:
        m_type = 2, m_kind = 0;
        break;
    case ENCAPS_HDLC:
        m_type = 0, m_kind = 0;
        break;
    case ENCAPS_PPP:
        // Where PPP isn't allowed the choice falls back to HDLC: ENCAPS_PPP gives type 0 and kind
        // 0, and GetChoice then answers ENCAPS_HDLC. SetPPPAllowed therefore has to be called
        // first.
        m_type = 0, m_kind = m_pppAllowed ? 1 : 0;
        break;
    case ENCAPS_FRAME_RELAY:
        m_type = 1, m_kind = 0;
        break;
    default:
        return E_INVALIDARG;
    }
    const HRESULT hr = PutControls();
    if (SUCCEEDED(hr))
        EnableLeasedOptions(m_type == 0);
    return hr;
}

// Reads the buttons themselves, not m_type and m_kind, because no handler keeps m_kind up to date
// when HDLC or PPP is clicked. A leased line with neither protocol checked is an error.
HRESULT CSelectEncapsulationDlg::GetChoice(ENCAPSULATION_CHOICE* choice)
{
    if (!choice)
        return E_INVALIDARG;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kLeased))
        return E_FAIL;
    if (Checked(this, kLeased)) {
        if (Checked(this, kHdlc))
            *choice = ENCAPS_HDLC;
        else if (Checked(this, kPpp))
            *choice = ENCAPS_PPP;
        else
            return E_FAIL;
    } else if (Checked(this, kFrameRelay)) {
        *choice = ENCAPS_FRAME_RELAY;
    } else if (Checked(this, kNotSure)) {
        *choice = ENCAPS_NOT_SURE;
    } else {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CSelectEncapsulationDlg::EnableLeasedOptions(BOOL on)
{
    if (!GetDlgItem(kHdlc) || !GetDlgItem(kPpp))
        return E_FAIL;
    Enable(this, kHdlc, on != FALSE);
    // PPP needs both the leased line and a network that allows it.
    Enable(this, kPpp, on && m_pppAllowed);
    return S_OK;
}

// Works from m_type, so SetChoice must come first; before that m_type is -1 and the call fails.
// The current type stays selectable and the others are greyed when the interface has several
// connections. With Frame Relay and two connections, leased line, not sure, HDLC and PPP are all
// disabled.
HRESULT CSelectEncapsulationDlg::LockChoices(BOOL several)
{
    const bool many = several != FALSE;
    switch (m_type) {
    case 0:
        Enable(this, kLeased, true);
        Enable(this, kFrameRelay, !many);
        Enable(this, kNotSure, !many && !m_fileTarget);
        return EnableLeasedOptions(TRUE);
    case 1:
        Enable(this, kLeased, !many);
        Enable(this, kFrameRelay, true);
        Enable(this, kNotSure, !many && !m_fileTarget);
        return EnableLeasedOptions(FALSE);
    case 2:
        Enable(this, kLeased, !many);
        Enable(this, kFrameRelay, !many);
        // For a file target not sure is disabled even when it is the current choice.
        Enable(this, kNotSure, !m_fileTarget);
        return EnableLeasedOptions(FALSE);
    }
    return E_FAIL;
}

void CSelectEncapsulationDlg::OnLeased()
{
    m_type = 0;
    if (m_kind < 0)
        m_kind = 0;
    EnableLeasedOptions(TRUE);
}

void CSelectEncapsulationDlg::OnOther()
{
    // Both buttons share this handler, so the type is found from the button state: not Frame Relay
    // means not sure.
    m_type = Checked(this, kFrameRelay) ? 1 : 2;
    EnableLeasedOptions(FALSE);
}

// ---- CDunnoEncapsulationDlg ----

CDunnoEncapsulationDlg::CDunnoEncapsulationDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2005;
}

BOOL CDunnoEncapsulationDlg::OnInitDialog()
{
    SetHelpID(8030);
    SetHelpID(kDlci, 5024, 8031, -1);
    SetHelpID(kUserPassword, 5025, 8032, -1);
    SetHelpID(kNeither, 5026, 8033, -1);
    return CWizardTopic::OnInitDialog();
}

HRESULT CDunnoEncapsulationDlg::SetSelection(int index)
{
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kDlci))
        return E_FAIL;
    // Relies on the three button ids being consecutive, 1017 to 1019. An index outside 0 to 2
    // clears them all.
    for (int i = 0; i < 3; ++i)
        SetChecked(this, kDlci + i, i == index);
    return S_OK;
}

HRESULT CDunnoEncapsulationDlg::GetSelection(int* index)
{
    if (!index)
        return E_INVALIDARG;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kDlci))
        return E_FAIL;
    *index = -1;
    // With no button checked the result stays -1 and the call still succeeds, so the caller has to
    // check for it.
    for (int i = 0; i < 3; ++i)
        if (Checked(this, kDlci + i))
            *index = i;
    return S_OK;
}

HRESULT CDunnoEncapsulationDlg::EnableUserPassword(BOOL enable)
{
    if (!GetDlgItem(kUserPassword))
        return E_FAIL;
    Enable(this, kUserPassword, enable != FALSE);
    return S_OK;
}

// ---- CSelectEncapsulationDState ----

bool CSelectEncapsulationDState::Claims(DWORD code) const
{
    return code == MT_QORV_TEST_CONNECTION_FAIL || code == MT_QORV_ROUTER_DISCONNECTED || code == MT_TEST_INTERFACE_DOWN;
}

HRESULT CSelectEncapsulationDState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // Codes this page doesn't claim, and test reports, get 1, the answer for a message not
    // handled.
    if (!Claims(msg) || IsTestReport(param))
        return 1;
    // The parameter points to the sender's state pointer. Writing this page there is how the
    // sender learns where the wizard should go, as CAutoDetectingPState does on exit; a null
    // parameter is allowed.
    if (auto** slot = reinterpret_cast<ITLState**>(param))
        *slot = this;
    // The code is kept because AppliesTest and LoadPage behave differently after a claim.
    RememberClaim(msg);
    return 0;
}

HRESULT CSelectEncapsulationDState::OnInit(DWORD)
{
    CString title;
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    return CreateTopic(&m_pPage);
}

// A claimed failure always makes the page apply, so the user can correct the choice. Without one,
// BRI interfaces don't need it, and for others only the first connection does: index 0 gives 0,
// index 2 gives 1.
HRESULT CSelectEncapsulationDState::AppliesTest()
{
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    const bool claimed = ClaimedCode() != 0;
    if (IsBri(kind))
        return claimed ? 0 : 1;
    int index = 0;
    itf->GetLayer2NodesIndex(node, &index);
    return index == 0 || claimed ? 0 : 1;
}

HRESULT CSelectEncapsulationDState::OnEnterState(DWORD, ITLState** next)
{
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (SUCCEEDED(hr) && frame)
        frame->SetJumpButtonInfo(0, 0);
    if (!next)
        return E_INVALIDARG;
    if (FAILED(hr))
        return hr;
    *next = nullptr;
    hr = LoadPage();
    // An error, or 1 for nothing to show, leaves before the topic is displayed.
    if (hr != 0)
        return hr;
    ShowBackPanel();
    return ShowTopic(true);
}

HRESULT CSelectEncapsulationDState::LoadPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    // BRI connections are settled without the user. The choice has to be put in the buttons before
    // SavePage, which reads it from there, and the final 1 keeps the page from being shown.
    if (IsBri(kind)) {
        if (FAILED(hr = m_pPage->SetChoice(ENCAPS_PPP)))
            return hr;
        hr = SavePage();
        return FAILED(hr) ? hr : 1;
    }
    LAYER_2_TYPE type{};
    int choice = 0;
    int count = 0;
    if (FAILED(hr = node->GetType(&type)) || FAILED(hr = ChoiceOfType(type, &choice)) ||
        FAILED(hr = itf->GetNumberOfLayer2Nodes(&count)))
        return hr;
    DWORD_PTR unknown = 0;
    // The unknown flag counts only for a single connection. With two or more the encapsulation is
    // already fixed by the shared interface, so the flag is cleared.
    if (count < 2) {
        if (FAILED(GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown)))
            unknown = 0;
    } else {
        SetEncapsulationUnknown(false);
    }
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(hr = GetModel(model)) || FAILED(hr = GetRouterData(data)))
        return hr;
    if (!model || !data)
        return E_POINTER;
    DWORD device = 0;
    model->GetDeviceType(&device);
    // The file target and PPP settings must be in place before SetChoice and LockChoices below,
    // since both use them.
    m_pPage->SetFileTarget(device == DEVICE_TYPE_FILE);
    int trellanNet = 0;
    data->IsTrellanNetwork(&trellanNet);
    m_pPage->SetPPPAllowed(trellanNet != 1);
    // After not sure the node still has its old type, so the flag takes precedence: a node of type
    // HDLC with the flag set shows not sure.
    if (FAILED(hr = m_pPage->SetChoice(unknown ? ENCAPS_NOT_SURE : choice)) || FAILED(hr = m_pPage->LockChoices(count > 1)))
        return hr;
    // A page reached through a claim shows why. A failed test or a lost router gives message 2231;
    // an interface that is down gives 5100 for HDLC or PPP and 5150 for the other types, judged by
    // the node's type and not by the flag.
    const DWORD claimed = ClaimedCode();
    if (claimed == MT_QORV_TEST_CONNECTION_FAIL || claimed == MT_QORV_ROUTER_DISCONNECTED)
        hr = ShowError(2231);
    else if (claimed == MT_TEST_INTERFACE_DOWN)
        hr = ShowError(choice == ENCAPS_HDLC || choice == ENCAPS_PPP ? 5100 : 5150);
    if (FAILED(hr))
        return hr;
    // With several connections and no claim, the page is shown only for the first; later ones get
    // 1.
    if (count < 2 || claimed)
        return 0;
    int index = 0;
    itf->GetLayer2NodesIndex(node, &index);
    return index == 0 ? 0 : 1;
}

HRESULT CSelectEncapsulationDState::SavePage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    LAYER_2_TYPE old{};
    ENCAPSULATION_CHOICE choice = ENCAPS_NOT_SURE;
    if (FAILED(hr = node->GetType(&old)) || FAILED(hr = m_pPage->GetChoice(&choice)))
        return hr;
    const LAYER_2_TYPE type = TypeOfChoice(choice);
    // Set before the early return below, so not sure is remembered although the node doesn't
    // change.
    SetEncapsulationUnknown(type == LAYER_2_UNKNOWN);
    if (type == LAYER_2_UNKNOWN || type == old)
        return 0;
    int count = 0;
    if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&count)))
        return hr;
    if (count > 1)
        return 1;  // a shared interface keeps its encapsulation
    // Reached only when the type differs and this is the interface's only connection, so no other
    // connection is affected.
    return ReplaceConnection(node, type);
}

// ---- CDunnoEncapsulationDState ----

HRESULT CDunnoEncapsulationDState::OnInit(DWORD)
{
    CString title;
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    return CreateTopic(&m_pPage);
}

// Applies only while the flag set by the first page is on. If the flag can't be read, the error is
// passed on.
HRESULT CDunnoEncapsulationDState::AppliesTest()
{
    DWORD_PTR unknown = 0;
    const HRESULT hr = GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown);
    if (FAILED(hr))
        return hr;
    return unknown ? 0 : 1;
}

HRESULT CDunnoEncapsulationDState::LoadPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    HRESULT hr = Connection(node);
    if (FAILED(hr))
        return hr;
    LAYER_2_TYPE type{};
    if (FAILED(hr = node->GetType(&type)))
        return hr;
    // Preselects the answer that fits the node's present type: PPP gives 1, HDLC 2, Frame Relay 0.
    // Any other type ends with E_INVALIDARG and no selection.
    int selection = type == LAYER_2_PPP ? 1 : type == LAYER_2_HDLC ? 2 : type == LAYER_2_FRAME_RELAY ? 0 : -1;
    if (selection < 0)
        return E_INVALIDARG;
    if (FAILED(hr = m_pPage->SetSelection(selection)))
        return hr;
    CRouterData* data = nullptr;
    if (FAILED(hr = GetRouterData(data)))
        return hr;
    if (!data)
        return E_POINTER;
    int trellanNet = 0;
    data->IsTrellanNetwork(&trellanNet);
    // The user and password answer leads to PPP, so it is disabled where PPP isn't allowed.
    return m_pPage->EnableUserPassword(trellanNet != 1);
}

HRESULT CDunnoEncapsulationDState::SavePage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    LAYER_2_TYPE old{};
    int selection = -1;
    if (FAILED(hr = node->GetType(&old)) || FAILED(hr = m_pPage->GetSelection(&selection)))
        return hr;
    // Only the third answer, neither, records 1 on the node; this tells an HDLC guessed here from
    // one chosen outright.
    if (FAILED(hr = node->SetDunnoEncaps(selection == 2 ? 1 : 0)))
        return hr;
    // Turns what the provider gave into a type: a DLCI means Frame Relay, a user name and password
    // mean PPP, and neither means HDLC. No answer, -1, is refused below.
    const LAYER_2_TYPE type = selection == 0   ? LAYER_2_FRAME_RELAY
                              : selection == 1 ? LAYER_2_PPP
                              : selection == 2 ? LAYER_2_HDLC
                                               : LAYER_2_UNKNOWN;
    if (type == LAYER_2_UNKNOWN)
        return E_INVALIDARG;
    // The question is now answered, so this page stops applying and the first page shows the
    // node's real type again.
    SetEncapsulationUnknown(false);
    if (type == old)
        return 0;
    int count = 0;
    if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&count)))
        return hr;
    // As on the first page, a shared interface keeps its type; the flag stays cleared all the
    // same.
    if (count > 1)
        return 1;
    return ReplaceConnection(node, type);
}
