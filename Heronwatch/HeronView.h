// The router window's document (no data) and view: the view keeps the watched interfaces current
// once the router is connected and builds the window's pages in the order of their list.
#pragma once

#include "Heronwatch/HeronPages.h"
#include "Watchcore/MonitorChildFrame.h"

#include <vector>

class CRouterStatusPage;

class CHeronDocument : public CDocument {
    DECLARE_DYNCREATE(CHeronDocument)
};

class CHeronView : public CTabView {
    DECLARE_DYNCREATE(CHeronView)
public:
    CHeronView();
    ~CHeronView() override;
    void OnInitialUpdate() override;
    // Places one refresh request per watched interface (those of an earlier connection are
    // cancelled first); the first time, also fills the pages.
    HRESULT OnInit(CModel* model) override;

    CRouterStatusPage* StatusPage() const;
    int PageCount() const { return m_nPageCount; }
    const std::vector<DWORD>& RefreshRequests() const { return m_requests; }

protected:
    // The session was lost: its refresh requests end.
    afx_msg LRESULT OnRouterNotReady(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void CancelRefreshRequests();
    // Makes the list's pages of one time (with the window or once connected) and adds them on.
    HRESULT AddPages(const HeronPageContext& context, bool withWindow);

    BOOL m_bPagesBuilt = FALSE;
    int m_nPageCount = 0;
    std::vector<DWORD> m_requests;
    std::vector<HeronPage> m_list;  // the pages of this window, taken when it is made
    std::vector<CWnd*> m_pages;     // made pages, by list entry (null: not made)
};
