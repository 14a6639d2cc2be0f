/*
 * Moves the names and password of a PPP connection between the model and the page, and judges them
 * on a forward exit. Loading suggests router names where the model has none and shows a claimed
 * test failure as marks. Saving checks which fields the interface needs, stores them in the node
 * and then has the router data validate the PPP names. That check comes after the store, and a
 * refusal there does not undo what was stored.
 */
#include "Stagelink/PPPDState.h"

#include "Devstore/KVTSettings.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Stagelink/LinkCodes.h"
#include "Stagelink/PPPDlg.h"

#include "Platform/WipeText.h"

#include <cstring>
#include <string>

namespace {

// A buffer the secret passes through; wiped when it goes.
struct SecretBuffer {
    char text[129] = {};
    // explicit_bzero is used because a plain memset on a dying object may be optimised away.
    ~SecretBuffer() { ::explicit_bzero(text, sizeof text); }
};

// The name of router n (1 to 3) of a new small-company network.
std::string RouterName(int n) { return "TLRouter" + std::to_string(n); }

bool IsLeased(INTERFACE_TYPE kind)
{
    return kind == INTERFACE_SERIAL || kind == INTERFACE_E1 || kind == INTERFACE_T1 || kind == INTERFACE_CSUDSU;
}

}  // namespace

bool CPPPDState::Claims(DWORD code) const { return code == MT_TEST_PPP_FAILED; }

void CPPPDState::ShowConnections(CRouterData* data, DEST_TYPE own)
{
    // Providers are kind 1, corporate networks kind 2, others none.
    auto kind = [](DEST_TYPE d) {
        return d == DEST_ISP || d == DEST_BACKUP_ISP ? 1 : d == DEST_RCN || d == DEST_BACKUP_RCN ? 2 : 0;
    };
    // The results of GetDestination are not tested: an entry still at DEST_NONE becomes kind 0 and
    // gets no bitmap.
    DEST_TYPE first = DEST_NONE, second = DEST_NONE;
    data->GetDestination(0, first);
    data->GetDestination(1, second);
    // With DEST_RCN first, DEST_ISP second and this page on DEST_ISP, the call is (2, 1, true):
    // the page draws 2422 for the first and 2424 for the second.
    m_pPage->ShowConnections(kind(first), kind(second), second == own);
}

HRESULT CPPPDState::OnInit(DWORD)
{
    CString title;
    // Without a title text the state fails here, before a page is created.
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    return CreateTopic(&m_pPage);
}

HRESULT CPPPDState::AppliesTest()
{
    CLayer2Node* node = nullptr;
    HRESULT hr = Connection(node);
    if (FAILED(hr))
        return hr;
    LAYER_2_TYPE type{};
    if (FAILED(hr = node->GetType(&type)))
        return hr;
    return type == LAYER_2_PPP ? 0 : 1;
}

HRESULT CPPPDState::LoadPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    m_pPage->EnableCentralName(TRUE);
    CLayer2Node* node = nullptr;
    HRESULT hr = Connection(node);
    if (FAILED(hr))
        return hr;
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    CRouterData* data = nullptr;
    if (!ppp)
        return E_FAIL;
    if (FAILED(hr = GetRouterData(data)))
        return hr;
    if (!data)
        return E_POINTER;
    DEST_TYPE dest{};
    if (FAILED(hr = node->GetDestinationType(&dest)))
        return hr;
    ShowConnections(data, dest);
    // This result and the node number's are ignored; if the network query leaves 0, no names are
    // suggested.
    int trellanNet = 0;
    data->IsTrellanNetwork(&trellanNet);
    int number = 0;
    node->GetNodeNumber(&number);

    char user[66] = {};
    if (FAILED(hr = ppp->GetUserName(user, sizeof user)))
        return hr;
    std::string userName = user;
    // Node number 0 suggests TLRouter1, 1 suggests TLRouter2 and any other TLRouter3. The name is
    // only put on the page; the model gets it when SavePage stores it.
    if (userName.empty() && trellanNet == 1 && dest == DEST_RCN)
        userName = RouterName(number == 0 ? 1 : number == 1 ? 2 : 3);
    if (FAILED(hr = m_pPage->SetUserName(userName.c_str())))
        return hr;
    {
        // The inner block ends the buffer's life early, so the secret is wiped before the rest of
        // the page loads, and on the error return too. The size 26 is the page's limit of 25
        // characters plus the terminator.
        SecretBuffer secret;
        if (FAILED(hr = ppp->GetCHAPSecret(secret.text, 26)) || FAILED(hr = m_pPage->SetPassword(secret.text)))
            return hr;
    }

    // Stays 0, which shows the field, when there are no settings or the destination is none of
    // those below.
    int hide = 0;
    CKVTSettings* kvt = nullptr;
    if (SUCCEEDED(data->GetKVTSettings(&kvt)) && kvt) {
        if (dest == DEST_ISP)
            kvt->GetHideCentralRouterNameISP(&hide);
        else if (dest == DEST_RCN)
            kvt->GetHideCentralRouterNameRCN(&hide);
        else if (dest == DEST_BACKUP_ISP || dest == DEST_BACKUP_RCN)
            kvt->GetHideCentralRouterNameISDNBackup(&hide);
    }
    if (FAILED(hr = m_pPage->HideCentralName(hide)))
        return hr;
    if (hide != 1) {
        char central[66] = {};
        if (FAILED(hr = ppp->GetCentralName(central, sizeof central)))
            return hr;
        std::string centralName = central;
        int first = 0;
        // Suggests the peer's name. Node number 0 gives TLRouter2 on the first such WAN connection
        // and TLRouter3 on another; number 1 gives TLRouter1. If the query fails, the name stays
        // empty.
        if (centralName.empty() && trellanNet == 1 && dest == DEST_RCN &&
            SUCCEEDED(data->IsFirstRcnWanLayer2(node, &first))) {
            // Router 1 calls routers 2 and 3; routers 2 and 3 call router 1.
            if (number == 0)
                centralName = RouterName(first ? 2 : 3);
            else
                centralName = RouterName(1);
        }
        if (FAILED(hr = m_pPage->SetCentralName(centralName.c_str())))
            return hr;
    }
    if (ClaimedCode() == MT_TEST_PPP_FAILED) {
        // The user name is marked last so that it ends up with the focus. ShowError's 1 is no
        // failure, so the load still returns S_OK.
        if (FAILED(hr = Mark(CPPPDlg::kPassword, true)) || FAILED(hr = Mark(CPPPDlg::kUserName, true)) ||
            FAILED(hr = ShowError(5030)))
            return hr;
    }
    return S_OK;
}

HRESULT CPPPDState::SavePage()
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
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    if (!ppp)
        return E_FAIL;
    CString user, password, central;
    // Declared after password, so it is destroyed first and wipes the text while the string still
    // exists, whichever return is taken.
    platform::WipeOnExit wipe{password};
    if (FAILED(hr = m_pPage->GetUserName(user)) || FAILED(hr = m_pPage->GetPassword(password)) ||
        FAILED(hr = m_pPage->GetCentralName(central)))
        return hr;

    // A BRI connection needs a user name and password in any case, other interfaces once one field
    // is filled. A serial connection with all three empty passes and is stored that way.
    const bool required = kind == INTERFACE_BRI || !user.IsEmpty() || !password.IsEmpty() || !central.IsEmpty();
    bool marked = false;
    if (required && user.IsEmpty()) {
        // Refuse answers 1 when it worked, so only a real failure leaves here and the remaining
        // fields are still checked.
        if (FAILED(hr = Refuse(CPPPDlg::kUserName, 8065)))
            return hr;
        marked = true;
    }
    if (required && password.IsEmpty()) {
        // Only the first refused field gets the help text and the focus. With both empty on BRI,
        // the user sees 8065 and the password is just marked.
        if (FAILED(hr = marked ? Mark(CPPPDlg::kPassword, false) : Refuse(CPPPDlg::kPassword, 8066)))
            return hr;
        marked = true;
    }
    // Asked only once user name and password are both present. T1 without a central name is
    // refused with 8069; BRI may leave it empty.
    if (!user.IsEmpty() && !password.IsEmpty() && central.IsEmpty() && IsLeased(kind)) {
        if (FAILED(hr = marked ? Mark(CPPPDlg::kCentral, false) : Refuse(CPPPDlg::kCentral, 8069)))
            return hr;
        marked = true;
    }
    if (marked)
        return 1;

    // BRI with user name and password gives CHAP_PAP even without a central name; a serial
    // connection with all fields empty gives UNKNOWN.
    const AUTHENTICATION_TYPE auth =
        required && (!central.IsEmpty() || kind == INTERFACE_BRI) ? AUTHENTICATION_CHAP_PAP : AUTHENTICATION_UNKNOWN;
    if (FAILED(hr = ppp->SetAuthenticationType(auth)))
        return hr;
    // A failed setter is shown as a refusal on its field, so the user stays on the page and the
    // original code is not passed on.
    if (FAILED(ppp->SetUserName(user)))
        return Refuse(CPPPDlg::kUserName, 8063);
    if (FAILED(ppp->SetCHAPSecret(password)) || FAILED(ppp->SetPAPPassword(password)))
        return Refuse(CPPPDlg::kPassword, 8064);
    CRouterData* data = nullptr;
    if (FAILED(hr = GetRouterData(data)))
        return hr;
    if (!data)
        return E_POINTER;
    // The router keeps the name the user gave it: the PPP user name reaches the peer on its own
    // (the connection's CHAP host name and PAP user name), and renaming the router would change its
    // host name and login user as a side effect.
    if (FAILED(ppp->SetCentralName(central)))
        return Refuse(CPPPDlg::kCentral, 8068);

    hr = data->ValidatePPPNames();
    if (SUCCEEDED(hr)) {
        ppp->SetMultiLink(0);
        // Another success code is passed through unchanged; a 1 would keep the user on the page.
        return hr == S_OK ? 0 : hr;
    }
    if (hr == E_PPP_CENTRAL_NAME_DUPLICATE)
        return Refuse(CPPPDlg::kCentral, 8120);
    if (hr == E_PPP_USER_NAMES_DIFFER)
        return Refuse(CPPPDlg::kUserName, 8121);
    if (hr == E_PPP_USER_NAME_IS_CENTRAL_NAME)
        return Refuse(CPPPDlg::kUserName, 8122);
    if (hr == E_PPP_CENTRAL_NAME_IS_ROUTER_NAME)
        return Refuse(CPPPDlg::kCentral, 8123);
    // Failures other than the four name conflicts leave as errors, with no field marked.
    return hr;
}
