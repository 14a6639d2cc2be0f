#include "Watchcore/MonitorChildFrame.h"

#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorInterfaces.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

IMPLEMENT_DYNCREATE(CMonitorChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CMonitorChildFrame, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_MON_FORCE_CLOSE, OnForceClose)
END_MESSAGE_MAP()

CMonitorChildFrame::CMonitorChildFrame() { watchcore::UseResourceModule(); }

BOOL CMonitorChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~WS_SYSMENU;
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CMonitorChildFrame::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
{
    if (activate) {
        ITLStateMachine* machine = nullptr;
        CMessageTarget::SendMessageEx("MonitorChildFrame", __LINE__, MT_GET_STATE_MACHINE,
                                      reinterpret_cast<LPARAM>(&machine), 0);
        if (machine) {
            ITLState* root = nullptr;
            IMonitorState* state = nullptr;
            if (SUCCEEDED(machine->GetRootState(&root)) && root &&
                SUCCEEDED(root->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&state))) && state) {
                state->OnChildFrameActivated(this);
                state->Release();
            }
            machine->Release();
        }
    }
    CMDIChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
}

void CMonitorChildFrame::OnClose()
{
    if (watchcore::MessageBoxIds(nullptr, 3700, 57344, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_bCloseRequested = true;
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_MON_CLOSE_CHILD, reinterpret_cast<WPARAM>(this), 0);
}

LRESULT CMonitorChildFrame::OnForceClose(WPARAM, LPARAM)
{
    CMDIChildWnd::OnClose();
    return 0;
}

IMPLEMENT_DYNCREATE(CMonitorView, CView)

BEGIN_MESSAGE_MAP(CMonitorView, CView)
    ON_MESSAGE(WM_MON_ROUTER_READY, OnRouterReady)
END_MESSAGE_MAP()

HRESULT CMonitorView::OnInit(CModel* model)
{
    m_pModel = model;
    return S_OK;
}

LRESULT CMonitorView::OnRouterReady(WPARAM wParam, LPARAM)
{
    OnInit(reinterpret_cast<CModel*>(wParam));
    return 0;
}
