/*
 * Moves the router name, the login password and the enable password between the router data and
 * the page. OnEnterState loads them; OnExitState, when going forward, reads them back, checks
 * them, stores them and then prepares the virtual terminal lines. A failed check goes through
 * Refuse, whose 1 keeps the user on the page. Between the two calls the texts typed live in the
 * page's fields, and the local copies of the passwords are wiped however the method is left.
 */
#include "Stageextras/RouterSecurity.h"

#include "Devstore/ModelErrors.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Devstore/Interface.h"
#include "Devstore/Line.h"
#include "Hubcore/Model.h"
#include "Stageextras/RouterSecurityDlg.h"
#include "Platform/Trace.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include "Platform/WipeText.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned long kTextSize = 129;  // up to 128 characters and the end

// A text field of the router data; wiped when it goes.
struct Secret {
    char text[kTextSize] = {};
    // explicit_bzero rather than memset, because an optimiser may drop the clearing of a buffer
    // that is about to go.
    ~Secret() { ::explicit_bzero(text, sizeof text); }
};

}  // namespace

HRESULT CRouterSecurity::OnInit(DWORD)
{
    // A failure other than E_OUTOFMEMORY still answers S_OK, so m_pPage can be null later;
    // OnEnterState and OnExitState test for that.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CRouterSecurity::OnEnterState(DWORD, ITLState**)
{
    const HRESULT skip = OnOKToSkip();
    if (skip != 0)
        return 1;
    CRouterData* data = nullptr;
    if (m_pPage && SUCCEEDED(GetRouterData(data)) && data) {
        // The getters' results are not tested: the buffers start out empty, so a value that is not
        // delivered shows as an empty field.
        Secret name, password, enable;
        data->GetRouterName(name.text, sizeof name.text);
        data->GetPassword(password.text, sizeof password.text);
        data->GetEnablePassword(enable.text, sizeof enable.text);
        m_pPage->SetRouterName(name.text);
        m_pPage->SetPassword(password.text);
        m_pPage->SetEnablePassword(enable.text);
        m_pPage->ClearErrorIndicator();
        m_pPage->EnableRouterName(NameLocked(*data) ? FALSE : TRUE);
    }
    ShowTopic(true);
    return 0;
}

// Counts the nodes of the BRI interface and, among them, the PPP nodes with a central name. Two
// nodes of which one is named lock the router name; a single named node does not, nor do two
// without a name. A missing interface or a failed count leaves the name open.
bool CRouterSecurity::NameLocked(CRouterData& data)
{
    CInterface* bri = nullptr;
    if (FAILED(data.GetInterface(&bri, INTERFACE_BRI, -1, -1)) || !bri)
        return false;
    int count = 0;
    if (FAILED(bri->GetNumberOfLayer2Nodes(&count)))
        return false;
    int named = 0;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        LAYER_2_TYPE type = LAYER_2_UNKNOWN;
        // A node skipped here still belongs to count, so it helps to reach the two that locking
        // needs.
        if (FAILED(bri->GetLayer2Node(i, &node)) || !node || FAILED(node->GetType(&type)) || type != LAYER_2_PPP)
            continue;
        char central[66] = {};
        if (auto* ppp = dynamic_cast<CPPPNode*>(node); ppp && SUCCEEDED(ppp->GetCentralName(central, sizeof central)) &&
                                                       central[0] != '\0')
            ++named;
    }
    return count >= 2 && named >= 1;
}

// Needs m_pPage set, which OnExitState makes sure of first. The answer 1 is a success code that
// FAILED does not catch; the caller has to look at the value itself.
HRESULT CRouterSecurity::Refuse(int control, UINT help)
{
    HRESULT hr = m_pPage->SetErrorIndicator(control, 1);
    if (FAILED(hr))
        return hr;
    hr = m_pPage->DisplayHelpText(help, 1, 1);
    return FAILED(hr) ? hr : 1;
}

HRESULT CRouterSecurity::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    // Shown alone for a template (its folder's other pages have nothing to ask): Back goes on from
    // the page before the folder, Next to the apply.
    CModel* model = nullptr;
    CTemplateFileParser* parser = nullptr;
    const bool alone = SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetTFP(&parser));
    // Going back reads, checks and stores nothing, so a half-filled page can be left and a missing
    // page is no error.
    if (!(flags & TRANSITION_FORWARD)) {
        if (alone && next && StateMachine())
            StateMachine()->FindState(u"SetupType\\QueryModel", next);
        return 0;
    }
    if (!m_pPage)
        return E_FAIL;
    CString name, password, enable;
    // Set up before the passwords are read, so that the early returns below wipe them as well.
    platform::WipeOnExit wipePassword{password}, wipeEnable{enable};
    if (FAILED(m_pPage->GetRouterName(name)) || FAILED(m_pPage->GetPassword(password)) ||
        FAILED(m_pPage->GetEnablePassword(enable)))
        return E_FAIL;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;

    if (name.IsEmpty())
        return Refuse(CRouterSecurityDlg::kRouterName, 8514);
    if (FAILED(CRouterData::ValidateRouterName(name)))
        return Refuse(CRouterSecurityDlg::kRouterName, 8515);
    if (password.IsEmpty())
        return Refuse(CRouterSecurityDlg::kPassword, 8516);
    if (FAILED(CRouterData::ValidatePassword(password)))
        return Refuse(CRouterSecurityDlg::kPassword, 8517);
    if (enable.IsEmpty())
        return Refuse(CRouterSecurityDlg::kEnablePassword, 8518);
    if (FAILED(CRouterData::ValidatePassword(enable)))
        return Refuse(CRouterSecurityDlg::kEnablePassword, 8519);

    // ValidatePPPNames takes no argument and works on the stored data, so the new name has to be
    // in place before the call. After a refusal with 8528 the three values therefore remain
    // stored, and the next attempt overwrites them.
    data->SetRouterName(name);
    data->SetPassword(password);
    data->SetEnablePassword(enable);
    hr = data->ValidatePPPNames();
    if (hr == E_PPP_CENTRAL_NAME_IS_ROUTER_NAME)
        return Refuse(CRouterSecurityDlg::kRouterName, 8528);
    if (FAILED(hr))
        return hr;

    int demo = 0;
    CRouterData::CheckDemoMode(&demo);
    if (!demo) {
        CLine* vty = nullptr;
        // A missing VTY line is no error yet: AddLines is asked to make the lines and the lookup
        // is repeated. Only the second lookup's failure ends the method.
        if (FAILED(data->GetLine(&vty, LINE_VTY)) || !vty) {
            if (FAILED(hr = data->AddLines()))
                return hr;
            if (FAILED(hr = data->GetLine(&vty, LINE_VTY)))
                return hr;
            if (!vty)
                return E_FAIL;
        }
        if (FAILED(hr = vty->SetLoginType(3)))
            return hr;
    } else {
        TRACE0("Router security: demo mode, the VTY login type is left unchanged\n");
    }
    if (alone && next && StateMachine())
        StateMachine()->FindState(u"SetupTest\\SetupTestSS", next);
    return 0;
}

HRESULT CRouterSecurity::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(5500);
    return S_OK;
}

HRESULT CRouterSecurity::GetName(CString& name)
{
    name = widgetry::LoadText(5511);
    return S_OK;
}
