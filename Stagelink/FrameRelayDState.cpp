/*
 * Asks for the DLCI of a Frame Relay connection, checks it and stores it in the connection's node.
 * AppliesTest lets only Frame Relay connections reach the page. LoadPage then fills the field from
 * the node and picks the prompt, and SavePage reads the field back, tests its range and its
 * uniqueness within the interface, and writes the DLCI and the LMI type. OnInit has to create the
 * page first, because LoadPage and SavePage fail without it.
 */
#include "Stagelink/FrameRelayDState.h"

#include "Devstore/FrameRelayNode.h"
#include "Localsys/ProductManager.h"
#include "Stagelink/FrameRelayDlg.h"
#include "Stagelink/LinkCodes.h"
#include "Wizcore/StateTypes.h"

// The getters run in one short-circuit chain, so a null node or the first failing getter gives
// base + 6 at once. For a new network the node number picks the text: number 0 with base 5050
// gives 5053 when additional is 1 and 5052 otherwise.
UINT ConnectionPrompt(CLayer2Node* node, int additional, UINT base)
{
    DEST_TYPE dest{};
    RCN_TYPE rcn{};
    int number = 0;
    if (!node || FAILED(node->GetDestinationType(&dest)) || FAILED(node->GetRCNType(&rcn)) ||
        FAILED(node->GetNodeNumber(&number)))
        return base + 6;
    if (dest == DEST_ISP)
        return base;
    if (rcn == RCN_EXISTING_NETWORK && dest == DEST_RCN)
        return base + 1;
    if (rcn == RCN_NEW_NETWORK) {
        if (number == 0)
            return base + (additional == 1 ? 3 : 2);
        if (number == 1)
            return base + 4;
        if (number == 2)
            return base + 5;
    }
    return base + 6;
}

UINT CFrameRelayDState::PromptFor(CLayer2Node* node, int additional)
{
    return ConnectionPrompt(node, additional, 5050);
}

bool CFrameRelayDState::Claims(DWORD code) const { return code == MT_TEST_DLCI_INACTIVE; }

HRESULT CFrameRelayDState::OnInit(DWORD)
{
    CString title;
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    return CreateTopic(&m_pPage);
}

HRESULT CFrameRelayDState::AppliesTest()
{
    CLayer2Node* node = nullptr;
    HRESULT hr = Connection(node);
    if (FAILED(hr))
        return hr;
    LAYER_2_TYPE type{};
    if (FAILED(hr = node->GetType(&type)))
        return hr;
    // 0 means the page applies, 1 that it is passed over.
    return type == LAYER_2_FRAME_RELAY ? 0 : 1;
}

HRESULT CFrameRelayDState::LoadPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    HRESULT hr = Connection(node);
    auto* fr = dynamic_cast<CFrameRelayNode*>(node);
    if (SUCCEEDED(hr)) {
        int dlci = -1;
        if (!fr)
            hr = E_FAIL;
        else if (SUCCEEDED(hr = fr->GetDLCI(&dlci)))
            hr = m_pPage->SetDLCI(dlci);
    }
    // The test's result is shown on the DLCI field once its value is in place. hr changes only if
    // showing it fails, so the connection's own prompt still appears.
    if (SUCCEEDED(hr) && ClaimedCode() == MT_TEST_DLCI_INACTIVE) {
        const HRESULT shown = Refuse(CFrameRelayDlg::kDlci, 8072);
        if (FAILED(shown))
            hr = shown;
    }
    DWORD_PTR additional = 0;
    if (FAILED(GetData(STATE_DATA_ADDITIONAL_CONNECTION, &additional)))
        additional = 0;
    // The prompt is set after a failure too, with 5056, the text for anything else.
    m_pPage->SetPrompt(FAILED(hr) ? 5056 : PromptFor(node, static_cast<int>(additional)));
    return FAILED(hr) ? hr : S_OK;
}

UINT CFrameRelayDState::BackPanelPicture(CLayer2Node* node, CInterface* itf)
{
    int index = 0;
    itf->GetLayer2NodesIndex(node, &index);
    return index == 1 ? PR_WAN_PORT2_PICTURE : PR_WAN_PORT_PICTURE;
}

HRESULT CFrameRelayDState::SavePage()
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
    auto* fr = dynamic_cast<CFrameRelayNode*>(node);
    if (!fr)
        return E_FAIL;
    int dlci = 0;
    hr = m_pPage->GetDLCI(&dlci);
    if (hr == CFrameRelayDlg::kEmpty)
        return Refuse(CFrameRelayDlg::kDlci, 8074);
    if (FAILED(hr))
        return hr;
    // Checked first: a new connection holds -1 ("none"), which a typed "-1" must not match.
    if (dlci < CFrameRelayNode::kMinDLCI || dlci > CFrameRelayNode::kMaxDLCI)
        return Refuse(CFrameRelayDlg::kDlci, 8073);
    int old = -1;
    if (FAILED(hr = fr->GetDLCI(&old)))
        return hr;
    // An unchanged DLCI needs no scan. Past this point the node's own stored value differs from
    // the typed one, so the loop below can visit this very node without reporting a clash with
    // itself.
    if (dlci == old)
        return fr->SetLMIType(LMI_TYPE_5);
    int count = 0;
    if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* other = nullptr;
        LAYER_2_TYPE type{};
        if (FAILED(hr = itf->GetLayer2Node(i, &other)) || !other || FAILED(hr = other->GetType(&type)))
            return FAILED(hr) ? hr : E_POINTER;
        // One connection of another type on the interface ends the save with E_FAIL before
        // anything is written.
        if (type != LAYER_2_FRAME_RELAY)
            return E_FAIL;
        int used = -1;
        if (auto* otherFr = dynamic_cast<CFrameRelayNode*>(other); otherFr && SUCCEEDED(otherFr->GetDLCI(&used)) &&
                                                                     used == dlci)
            return Refuse(CFrameRelayDlg::kDlci, 8075);
    }
    if (FAILED(fr->SetDLCI(dlci)))
        return Refuse(CFrameRelayDlg::kDlci, 8073);
    return fr->SetLMIType(LMI_TYPE_5);
}
