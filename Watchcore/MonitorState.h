// CMonitorState: the monitor's root state ("Monitor"). It keeps the wizard and a second monitor
// out (two named mutexes), creates the main window and hands it to the host, keeps one entry per
// monitored router (its family monitor state and its window), carries out the router list's
// commands, runs the login dialog for a child state and tells the user why a connection failed.
// Closing the main window ends the host through it.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/Handle.h"
#include "Watchcore/MonitorBaseState.h"
#include "Window/Frame.h"

#include <memory>
#include <vector>

class CMainFrame;
class CMonitorChildFrame;
struct _ROUTER_ITEM;

// A mutex by name, taken for as long as the holder lives.
class CNamedMutex {
public:
    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;
    // Creates the mutex and waits 100 ms for it; E_FAIL when it cannot be had.
    HRESULT Acquire(const char* name);
    // Takes the pairs in order; the first failure stops.
    static HRESULT AcquireAll(CNamedMutex& first, const char* firstName, CNamedMutex& second, const char* secondName);

private:
    HANDLE m_handle = nullptr;
    bool m_owned = false;
};

// A bus message of a router that is not the current state, carried to the user-interface thread.
struct ROUTER_MESSAGE {
    DWORD group;
    DWORD msg;
    LPARAM param;
};

class CMonitorEntry {
public:
    virtual ~CMonitorEntry();
    CMonitorChildFrame* pChildFrame = nullptr;
    ITLState* pChildState = nullptr;
    DWORD group = 0;
    // Hands the router's bus messages to the root (not counted in the tree's own delivery).
    std::unique_ptr<CMessageTarget> listener;
};

class CMonitorState : public CMonitorStateImpl<CState, IMonitorState> {
public:
    CMonitorState();
    ~CMonitorState() override;

    // ---- IMonitorState ----
    HRESULT OnChildFrameActivated(CMonitorChildFrame* frame) override;
    HRESULT OnChildFrameClosed(CMonitorChildFrame* frame) override;
    HRESULT GetUserInfo(CModel* model) override;
    HRESULT get_Frame(IUnknown** frame) override;
    HRESULT ExitMonitor() override;

    HRESULT OnCommand(DWORD id) override;
    HRESULT OnUpdateCommandUI(CCmdUI* cmdUI) override;

    // A router's message that the host's delivery did not bring to its state.
    void DeliverRouterMessage(const ROUTER_MESSAGE& message);

    CMainFrame* MainFrame() const { return m_pMainFrame; }
    const std::vector<CMonitorEntry*>& Entries() const { return m_entries; }
    BOOL IsRouterConnected() const { return m_bRouterConnected; }

    // Whether the root is still there for a router message posted to it.
    struct Token {
        CMonitorState* root;
    };

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    HRESULT MonitorRouter();
    HRESULT NewRouter();
    HRESULT RouterProperties();
    HRESULT RemoveRouter();
    HRESULT StopMonitoring();
    HRESULT ActivateRouterWindow(ITLState* child);
    void ReportNotConnected(LPARAM reason);
    HRESULT SelectedRouter(_ROUTER_ITEM** item);
    CMonitorEntry* EntryOf(ITLState* child) const;
    CMonitorEntry* EntryOfGroup(DWORD group) const;
    CMonitorEntry* EntryOfModel(CModel* model) const;
    // The main window's current router becomes the entry's when that router is connected.
    void FollowRouterInFront(CMonitorEntry* entry);
    bool IsCurrent(ITLState* state) const;
    void CloseEntryWindow(CMonitorEntry* entry);

    CMainFrame* m_pMainFrame = nullptr;
    IMonitorFrame* m_pFrame = nullptr;
    std::vector<CMonitorEntry*> m_entries;
    std::unique_ptr<CNamedMutex> m_pSetupMutex;
    std::unique_ptr<CNamedMutex> m_pMonitorMutex;
    BOOL m_bRouterConnected = FALSE;
    int m_nForwarding = 0;
    std::shared_ptr<Token> m_token;
    // The routers' document templates, kept until the windows made from them are gone.
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
};
