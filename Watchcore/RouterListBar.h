// The router list left of the monitor's MDI client area: a resizable pane (CClientSplitter) with
// a sizing strip at its right edge, holding a bar (CRouterListBar) with a caption tab over the
// list of recorded routers (CRouterListPane, one large icon per router). The MDI client
// (CMDIClientSplitterWnd) leaves room for the pane at its left. Each list record keeps the child
// state that monitors its router. User-interface thread only.
#pragma once

#include "Localsys/HostPC.h"
#include "Platform/CString.h"
#include "Widgetry/HeaderTab.h"
#include "Widgetry/ToolCtrl.h"
#include "Window/Gdi.h"
#include "Window/ImageList.h"
#include "Window/Wnd.h"

#include <vector>

struct ITLState;
class CFrameWnd;

struct _PACKAGE_ITEM {
    const _PACKAGE_INFO* pPackage = nullptr;
    int nImage = 0;
};

struct _ROUTER_ITEM {
    ITLState* pChildState = nullptr;  // the state monitoring the router; null when not monitored
    _PACKAGE_ITEM* pPackage = nullptr;
    _ROUTER_INFO info{};
};

class CRouterListPane : public CToolCtrl {
public:
    CRouterListPane() = default;
    ~CRouterListPane() override;

    HRESULT Create(const CRect& rect, CWnd* parent, UINT id);
    // Re-reads the recorded routers: records of the same name (case-blind) and their child states
    // stay; the items are rebuilt in record order.
    HRESULT Refresh();
    HRESULT SelectRouterByState(ITLState* state);
    HRESULT ClearRouterState(ITLState* state);

    // The router the list's commands act on (the item last clicked or right-clicked); the list
    // marks it.
    int GetContextItem() const { return m_nContextItem; }
    void SetContextItem(int item)
    {
        m_nContextItem = item;
        SetCurSel(item);
    }
    const std::vector<_ROUTER_ITEM*>& Routers() const { return m_aRouters; }
    const std::vector<_PACKAGE_ITEM*>& Packages() const { return m_aPackages; }

protected:
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<_ROUTER_ITEM*> m_aRouters;
    std::vector<_PACKAGE_ITEM*> m_aPackages;
    CImageList m_imlLarge;
    int m_nContextItem = -1;
    int m_nDefaultImage = 0;
};

class CRouterListHeader : public CHeaderTab {
protected:
    afx_msg LRESULT OnItemClick(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CRouterListBar : public CWnd {
public:
    static constexpr UINT kListId = 1001, kTabId = 1002;

    CRouterListBar();
    ~CRouterListBar() override;

    HRESULT GetSelectedIndex(int* index);
    // E_UNEXPECTED when no item is the context item.
    HRESULT GetSelectedRouter(_ROUTER_ITEM** item);
    // Forgets the router on the host PC and drops its item.
    HRESULT RemoveRouter(int item);
    CRouterListPane& Pane() { return m_list; }
    CRouterListHeader& Header() { return m_tab; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnItemClick(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CRouterListPane m_list;
    CRouterListHeader m_tab;
    CImageList m_imlSmall;
    CString m_strCaption;
    COLORREF m_crBk = 0;
};

class CClientSplitter : public CWnd {
public:
    static constexpr int kStripWidth = 5;

    CClientSplitter();
    ~CClientSplitter() override;

    void SetOwnerFrame(CFrameWnd* frame) { m_pOwnerFrame = frame; }
    void SetBar(CWnd* bar) { m_pBar = bar; }
    CWnd* Bar() const { return m_pBar; }
    BOOL CreatePens();
    bool IsDragging() const { return m_bDragging; }
    bool IsHovering() const { return m_bHover; }
    const CString& ClassName() const { return m_strClass; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnWindowPosChanging(WINDOWPOS* wp);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void DrawTracker(int x);
    void EraseTracker();

    CString m_strClass;
    CFrameWnd* m_pOwnerFrame = nullptr;
    CPen m_penHighlight;
    CPen m_penShadow;
    COLORREF m_crHighlight, m_crFace, m_crShadow;
    bool m_bDragging = false;
    CWnd* m_pBar = nullptr;
    CRect m_rectTracker;
    HCURSOR m_hSizeCursor = nullptr;
    bool m_bHover = false;
    bool m_bInMove = false;
};

class CMDIClientSplitterWnd : public CWnd {
public:
    CMDIClientSplitterWnd() = default;
    ~CMDIClientSplitterWnd() override;

    BOOL Create(CFrameWnd* frame, CRouterListBar* bar, int width, void* context, BOOL visible);
    void ShowPane();
    void HidePane();
    BOOL IsPaneVisible() const;
    CClientSplitter& Pane() { return m_pane; }

    BOOL m_bInitialVisible = TRUE;
    int m_nInitialWidth = 90;

protected:
    afx_msg void OnWindowPosChanging(WINDOWPOS* wp);
    afx_msg LRESULT OnMDIRefreshMenu(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CClientSplitter m_pane;
    CFrameWnd* m_pFrame = nullptr;
};
