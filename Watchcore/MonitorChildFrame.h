// CMonitorChildFrame: one router's window inside the monitor's main window; CMonitorView, the
// base view that receives the router model once the router is connected; CTabView, a view with a
// strip of page buttons at its top and one page (a modeless dialog) below it.
#pragma once

#include "Widgetry/ToolCtrl.h"
#include "Window/Frame.h"
#include "Window/ImageList.h"

#include <memory>

class CModel;

class CMonitorChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CMonitorChildFrame)
public:
    CMonitorChildFrame();
    ~CMonitorChildFrame() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnUpdateFrameMenu(BOOL activate, CWnd* activeWnd, HMENU alternate) override;
    using CMDIChildWnd::OnUpdateFrameMenu;
    // The main frame's menu merged with childMenu; the "&Router" pop-up when no window menu.
    void MergeMenus(HMENU childMenu);
    // Merges source into dest item by item: ids match items, texts (any case) match pop-ups.
    static void CopyMenu(HMENU dest, HMENU source);
    HMENU MergedMenu() const { return m_hMergedMenu; }
    // The user said Yes to closing it (the main window closes it on WM_MON_CLOSE_CHILD).
    bool CloseRequested() const { return m_bCloseRequested; }

protected:
    afx_msg void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    afx_msg void OnClose();
    afx_msg LRESULT OnForceClose(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bOwnsMergedMenu = FALSE;
    HMENU m_hMergedMenu = nullptr;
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

class CTabView : public CMonitorView {
    DECLARE_DYNCREATE(CTabView)
public:
    static constexpr int kStripHeight = 110;
    static constexpr UINT kStripId = 1005;  // the page strip's child id

    CTabView();
    ~CTabView() override;
    void OnDraw(CDC*) override {}
    // Adopts page as the strip's item at index; the first page is shown. The router window grows
    // to fit the largest page. E_POINTER for a null title or page, E_FAIL when the strip refuses.
    HRESULT AddPage(int index, const char* title, HWND page, HICON icon);
    HWND CurrentPage() const { return m_hCurrentPage; }
    CToolCtrl& Strip() { return m_strip; }
    CSize LargestPage() const { return m_LargestPage; }

    // Shows the page of a strip item.
    LRESULT OnSelect(WPARAM item, LPARAM = 0);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    void FixUpPages();

    CSize m_LargestPage{0, 0};
    HWND m_hCurrentPage = nullptr;
    CImageList m_images;
    CToolCtrl m_strip;
};
