// CMonitorChildFrame: one router's window inside the monitor's main window, and CMonitorView,
// the base view that receives the router model once the router is connected.
#pragma once

#include "Window/Frame.h"

class CModel;

class CMonitorChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CMonitorChildFrame)
public:
    CMonitorChildFrame();
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The user said Yes to closing it (the main window closes it on WM_MON_CLOSE_CHILD).
    bool CloseRequested() const { return m_bCloseRequested; }

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    afx_msg void OnClose();
    afx_msg LRESULT OnForceClose(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bCloseRequested = false;
};

class CMonitorView : public CView {
    DECLARE_DYNCREATE(CMonitorView)
public:
    void OnDraw(CDC*) override {}
    virtual HRESULT OnInit(CModel* model);
    CModel* Model() const { return m_pModel; }

protected:
    afx_msg LRESULT OnRouterReady(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CModel* m_pModel = nullptr;
};
