// The router window's document (no data) and view: the view keeps the watched interfaces current
// once the router is connected and builds the window's pages in the order of their list. Each
// watched interface is read once every period by a request of one reading, renewed when it ends,
// so that each reading's result is known: when readings keep failing, or the session is lost under
// a reading, the router is unreachable (the page shows it, the error log and the critical mail
// tell it, and the dead session is closed, which asks the user whether to reconnect).
#pragma once

#include "Heronwatch/HeronPages.h"
#include "Watchcore/MonitorChildFrame.h"

#include <memory>
#include <vector>

class CMessageTarget;
class CRouterStatusPage;
class CUsagePage;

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
    CUsagePage* UsagePage() const;
    int PageCount() const { return m_nPageCount; }
    // The handles of the refresh readings under way.
    std::vector<DWORD> RefreshRequests() const;

    // Readings failed in a row that make the router unreachable.
    static constexpr int kFailedReadings = 2;

protected:
    // The session was lost: the router is shown and reported unreachable (unless it is already),
    // and the refresh requests end.
    afx_msg LRESULT OnRouterNotReady(WPARAM, LPARAM);
    // A request of the router's group ended (wParam: its handle).
    afx_msg LRESULT OnRequestDone(WPARAM, LPARAM);
    // The router's session was closed: no reading is renewed until the next login.
    afx_msg LRESULT OnSessionClosed(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Reading {
        DWORD handle;
        CInterface* item;
    };
    void CancelRefreshRequests();
    // One reading of the interface after the period: E_PENDING when it was queued.
    HRESULT StartReading(CInterface* item);
    // Shows and reports the router unreachable and, with closeSession, asks for its session to be
    // closed: false when the model refused that.
    bool MarkUnreachable(bool closeSession);
    // Makes the list's pages of one time (with the window or once connected) and adds them on.
    HRESULT AddPages(const HeronPageContext& context, bool withWindow);

    BOOL m_bPagesBuilt = FALSE;
    int m_nPageCount = 0;
    std::vector<Reading> m_readings;
    DWORD m_dwPeriod = 0;
    DWORD m_dwGroup = 0;
    int m_nFailedReadings = 0;
    BOOL m_bUnreachable = FALSE;
    BOOL m_bSessionClosed = FALSE;
    // Hears the router's group and hands request ends and the session's close to the view.
    std::unique_ptr<CMessageTarget> m_listener;
    std::vector<HeronPage> m_list;  // the pages of this window, taken when it is made
    std::vector<CWnd*> m_pages;     // made pages, by list entry (null: not made)
};
