/*
 * Asks what kind of network a connection leads to and writes the answer into its node. Entering
 * the page fills it from the node and from counts of the existing connections, closing a choice
 * that would exceed a limit; leaving it forward stores the choice and carries it over to a backup.
 * The node comes from the state data, so a connection must have been put there before the page is
 * entered. The visit counter is shared by the whole module, across the pages of different
 * connections, and selects the help text of the corporate choice.
 */
#include "Stagewide/WANDestinationDState.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Stagewide/WanConnections.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/PortPicture.h"
#include "Wizcore/StateTypes.h"

namespace {

// Destination visits of the module: up at each entry and exit, down instead on a way back.
int g_destinationVisits = 0;

}  // namespace

CWANDestinationDlg::CWANDestinationDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2001;
}

BOOL CWANDestinationDlg::OnInitDialog()
{
    SetHelpID(7500);
    SetHelpID(kProvider, 4511, 7501, -1);
    SetHelpID(kCorporate, 4512, 7502, -1);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

HRESULT CWANDestinationDlg::SetChoice(int choice)
{
    if (choice != 0 && choice != 1)
        return E_INVALIDARG;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kProvider) || !GetDlgItem(kCorporate))
        return E_FAIL;
    CheckRadioButton(kProvider, kCorporate, choice == 0 ? kProvider : kCorporate);
    return S_OK;
}

// Only the corporate button is asked, so a page with nothing checked reads as 0, the provider.
HRESULT CWANDestinationDlg::GetChoice(int* choice)
{
    if (choice == nullptr)
        return E_POINTER;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kCorporate))
        return E_FAIL;
    *choice = IsDlgButtonChecked(kCorporate) ? 1 : 0;
    return S_OK;
}

HRESULT CWANDestinationDlg::EnableChoice(int choice, BOOL enable)
{
    if (choice < -1 || choice > 1)
        return E_INVALIDARG;
    // A choice of 1 passes over c = 0 and touches only the corporate button; -1 passes over
    // neither. A missing button ends the loop at once.
    for (int c = 0; c < 2; ++c) {
        if (choice != -1 && choice != c)
            continue;
        CWnd* radio = ::IsWindow(m_hWnd) ? GetDlgItem(c == 0 ? kProvider : kCorporate) : nullptr;
        if (!radio)
            return E_FAIL;
        radio->EnableWindow(enable);
    }
    return S_OK;
}

HRESULT CWANDestinationDlg::SetSecondNetwork(BOOL second)
{
    return ChangeHelpID(kCorporate, second ? 4524 : 4512, second ? 7503 : 7502);
}

// Going forward, the first page counts 1 on entry and 2 on exit, so the second connection's page
// is entered at 3. Going back from there counts 2 on exit and 1 on entering the first page, the
// same value as on its first visit.
void CWANDestinationDState::StepCounter(DWORD flags)
{
    g_destinationVisits += (flags & TRANSITION_BACKWARD) ? -1 : 1;
}

HRESULT CWANDestinationDState::OnInit(DWORD)
{
    if (widgetry::LoadText(4504).IsEmpty())
        return E_FAIL;
    DWORD_PTR isp = 0, rcn = 0;
    // The limits are read once, at the start; a later change of these keys does not reach this
    // page. FillPage takes 0 as no limit.
    HRESULT hr = GetData(STATE_DATA_MAX_ISP_CONNECTIONS, &isp);
    if (FAILED(hr) || FAILED(hr = GetData(STATE_DATA_MAX_RCN_CONNECTIONS, &rcn)))
        return hr;
    m_maxISP = static_cast<int>(isp);
    m_maxRCN = static_cast<int>(rcn);
    LoadSkipName(9002);
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

CLayer2Node* CWANDestinationDState::Connection()
{
    DWORD_PTR value = 0;
    return SUCCEEDED(GetData(STATE_DATA_LAYER2_NODE, &value)) ? reinterpret_cast<CLayer2Node*>(value) : nullptr;
}

HRESULT CWANDestinationDState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // Counted before the page is looked at, since the test against 3 below needs this visit
    // included.
    StepCounter(flags);
    if (!m_pPage)
        return E_FAIL;
    RCN_TYPE kind = RCN_UNKNOWN;
    CLayer2Node* connection = Connection();
    // Below 3 this is still the first connection's page, and the corporate choice keeps its
    // ordinary help. From 3 on the node's own kind decides; if that cannot be read, the help stays
    // as it was.
    if (g_destinationVisits < 3)
        m_pPage->SetSecondNetwork(FALSE);
    else if (connection && SUCCEEDED(connection->GetRCNType(&kind)))
        m_pPage->SetSecondNetwork(kind == RCN_NEW_NETWORK);
    const HRESULT hr = FillPage();
    if (FAILED(hr))
        return hr;
    ShowTopic(true);
    return 0;
}

HRESULT CWANDestinationDState::FillPage()
{
    // The page is used again on each entry, so choices closed and errors shown last time are
    // undone first.
    m_pPage->EnableChoice(-1, TRUE);
    m_pPage->ClearErrorIndicator();
    CLayer2Node* connection = Connection();
    if (connection == nullptr)
        return E_POINTER;
    DEST_TYPE dest = DEST_NONE;
    connection->GetDestinationType(&dest);
    // Any other type, DEST_NONE included, has no button here and fails the entry.
    if (dest != DEST_ISP && dest != DEST_RCN)
        return E_INVALIDARG;
    m_pPage->SetChoice(dest == DEST_ISP ? 0 : 1);
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    RCN_TYPE lastKind = RCN_UNKNOWN;
    int n = 0;
    // Only the other kind is checked against its limit, as this connection is already counted in
    // its own. With m_maxISP at 1 and one provider connection, a corporate connection finds the
    // provider choice closed, while the provider connection itself keeps both its buttons. A full
    // corporate count still leaves that choice open when the kind reported is RCN_NEW_NETWORK.
    if (dest == DEST_ISP) {
        data->CountConnections(DEST_RCN, lastKind, n);
        if (m_maxRCN != 0 && n >= m_maxRCN && lastKind != RCN_NEW_NETWORK)
            m_pPage->EnableChoice(1, FALSE);
    } else {
        data->CountConnections(DEST_ISP, lastKind, n);
        if (m_maxISP != 0 && n >= m_maxISP)
            m_pPage->EnableChoice(0, FALSE);
    }
    int corporate = 0, network = 0, first = 0;
    data->CountConnections(DEST_RCN, lastKind, corporate);
    data->IsTrellanNetwork(&network);
    const HRESULT hr = data->IsFirstWanLayer2(connection, &first);
    if (FAILED(hr))
        return hr;
    // A later connection, with exactly two corporate ones counted and IsTrellanNetwork answering
    // no, is moved to the provider choice, even if it is one of the two. Only the page changes
    // here; the node follows in Apply.
    if (!first && !network && corporate == 2) {
        m_pPage->SetChoice(0);
        m_pPage->EnableChoice(1, FALSE);
    }
    // The port's picture: the second connection of an interface has a picture of its own.
    CInterface* itf = nullptr;
    // If the index cannot be found it stays -1, which selects the general picture, 503.
    int index = -1;
    if (SUCCEEDED(connection->GetParent(&itf)) && itf)
        itf->GetLayer2NodesIndex(connection, &index);
    ShowPortPicture(m_pPage, 1047, itf, index == 1 ? 511 : 503);
    return S_OK;
}

HRESULT CWANDestinationDState::OnExitState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    RecordSkipVisit(flags);
    // Stepped before the early return, so that backward and unchecked exits count too; otherwise
    // the count would no longer match the page's position.
    StepCounter(flags);
    if (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK))
        return 0;
    const HRESULT hr = Apply();
    if (SUCCEEDED(hr) && hr != 1)
        put_Completed(1);
    return hr;
}

// Writes the main connection first and then its backup, if it has one. Choice 1 gives DEST_RCN to
// the connection and DEST_BACKUP_RCN to the backup; choice 0 gives DEST_ISP and DEST_BACKUP_ISP.
HRESULT CWANDestinationDState::Apply()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* connection = Connection();
    if (connection == nullptr)
        return E_POINTER;
    int choice = 0;
    HRESULT hr = m_pPage->GetChoice(&choice);
    if (FAILED(hr))
        return hr;
    const DEST_TYPE dest = choice == 0 ? DEST_ISP : DEST_RCN;
    if (FAILED(hr = connection->SetDestinationType(dest)))
        return hr;
    CInterface* backupItf = nullptr;
    if (connection->GetBackupInterface(&backupItf) != S_OK || backupItf == nullptr)
        return 0;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    CLayer2Node* backup = nullptr;
    if (FAILED(hr = wan::FindBackupConnection(*data, connection, &backup)))
        return hr;
    // The backup keeps its own kind of destination: the backup of a provider or of a network.
    return backup->SetDestinationType(dest == DEST_ISP ? DEST_BACKUP_ISP : DEST_BACKUP_RCN);
}

HRESULT CWANDestinationDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4504);
    return S_OK;
}

HRESULT CWANDestinationDState::GetName(CString& name)
{
    name = widgetry::LoadText(4522);
    return S_OK;
}
