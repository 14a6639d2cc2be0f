// The monitor's state bases.
//
// _CMonitorBaseState: the part of every monitor state that the main frame and the root talk to:
// the router model (owned), the router's window and view, the link back to the root; it asks the
// root for the login, asks whether to reconnect and closes the router's window.
//
// CMonitorStateImpl<Base, Iface>: a state (Base, a CState) joined with _CMonitorBaseState that
// answers ITLState and Iface (IMonitorChildState or IMonitorState). CMonitorStateBase is the
// default monitor child state: Init makes the router model, MT_MODEL_ROUTER_INFO connects it, and
// the model's connection messages become window messages for the view.
#pragma once

#include "Platform/Com.h"
#include "Watchcore/MonitorInterfaces.h"
#include "Wizcore/State.h"

#include <type_traits>

class CModel;
class CWnd;

class _CMonitorBaseState {
public:
    _CMonitorBaseState() = default;
    _CMonitorBaseState(const _CMonitorBaseState& other) = default;
    _CMonitorBaseState& operator=(const _CMonitorBaseState& other) = default;
    // Deletes the model; a router window that still exists is closed without a question.
    virtual ~_CMonitorBaseState();

    virtual HRESULT OnCommand(DWORD id);
    virtual HRESULT OnUpdateCommandUI(CCmdUI* cmdUI);
    virtual HRESULT OnGetStateInfo(CMultiDocTemplate** templ, DWORD* group);
    virtual HRESULT OnSetState(DWORD_PTR frame, DWORD_PTR view);
    virtual HRESULT OnGetMinimumQorvVersion(DWORD* major, DWORD* minor, DWORD* release);
    virtual BOOL IsConnected();

    // The root's login for the model: S_OK connected, S_FALSE cancelled; E_UNEXPECTED without
    // root or model.
    HRESULT GetUserInfoFromMainState();
    // 0: reconnect (or not connected at all); 1: the user said No.
    HRESULT AskForReconnect();
    // Has the main window close the router's window and remove the state.
    HRESULT AbortState();

    CModel* GetModel() const { return m_pModel; }
    CWnd* GetView() const { return m_pView; }
    CWnd* GetChildFrame() const { return m_pChildFrame; }

protected:
    IMonitorState* m_pMainState = nullptr;  // not counted
    CModel* m_pModel = nullptr;             // owned
    CWnd* m_pView = nullptr;
    CWnd* m_pChildFrame = nullptr;
    BOOL m_bConnected = FALSE;
};

// ITLState's operations answered by Base (Iface's copy of them forwards there).
#define MONITOR_FORWARD_ITLSTATE(Base)                                                                           \
    HRESULT get_DisplayName(BSTR* t) override { return Base::get_DisplayName(t); }                              \
    HRESULT get_StateName(BSTR* n) override { return Base::get_StateName(n); }                                  \
    HRESULT put_StateName(LPCWSTR n) override { return Base::put_StateName(n); }                                \
    HRESULT get_Parent(ITLState** p) override { return Base::get_Parent(p); }                                   \
    HRESULT put_Parent(ITLState* p) override { return Base::put_Parent(p); }                                    \
    HRESULT get_Completed(DWORD* c) override { return Base::get_Completed(c); }                                 \
    HRESULT put_Completed(DWORD c) override { return Base::put_Completed(c); }                                  \
    HRESULT IsCurrentState(BOOL* c) override { return Base::IsCurrentState(c); }                                \
    HRESULT GetChildState(int i, ITLState** c) override { return Base::GetChildState(i, c); }                   \
    HRESULT RemoveChildState(ITLState* c) override { return Base::RemoveChildState(c); }                        \
    HRESULT get_ChildCount(int* c) override { return Base::get_ChildCount(c); }                                 \
    HRESULT get_CurrentChild(int* i) override { return Base::get_CurrentChild(i); }                             \
    HRESULT put_CurrentChild(int i) override { return Base::put_CurrentChild(i); }                              \
    HRESULT GetData(DWORD k, DWORD_PTR* v) override { return Base::GetData(k, v); }                             \
    HRESULT SetData(DWORD k, DWORD_PTR v) override { return Base::SetData(k, v); }                              \
    HRESULT get_StateMachine(ITLStateMachine** m) override { return Base::get_StateMachine(m); }                \
    HRESULT put_StateMachine(ITLStateMachine* m) override { return Base::put_StateMachine(m); }                 \
    HRESULT EnterState(DWORD f, ITLState** n) override { return Base::EnterState(f, n); }                       \
    HRESULT ExitState(DWORD f, ITLState** n) override { return Base::ExitState(f, n); }                         \
    HRESULT ProcessMessage(DWORD g, DWORD m, LPARAM p, BOOL b) override { return Base::ProcessMessage(g, m, p, b); } \
    HRESULT Init(DWORD f) override { return Base::Init(f); }                                                    \
    HRESULT AddChildState(LPCWSTR n, ITLState** c, DWORD f) override { return Base::AddChildState(n, c, f); }   \
    HRESULT InsertChildState(LPCWSTR n, ITLState* b, ITLState** c, DWORD f) override                            \
    {                                                                                                           \
        return Base::InsertChildState(n, b, c, f);                                                              \
    }                                                                                                           \
    HRESULT get_Skippable(int* s) override { return Base::get_Skippable(s); }                                   \
    HRESULT SetStateUnskippable() override { return Base::SetStateUnskippable(); }                              \
    HRESULT RegisterStateForSkipping(BSTR* n, int* r) override { return Base::RegisterStateForSkipping(n, r); }

template <class Base, class Iface>
class CMonitorStateImpl : public Base, public _CMonitorBaseState, public Iface {
public:
    static const _INT_ENTRY* GetInterfaceMap()
    {
        using Self = CMonitorStateImpl<Base, Iface>;
        static const _INT_ENTRY entries[] = {
            {&IID_ITLState, _INTMAP_OFFSET,
             platform::OffsetOfBase<CState, Self>() + platform::OffsetOfBase<ITLState, CState>()},
            {&IID_IMonitorChildState, _INTMAP_OFFSET, platform::OffsetOfBase<IMonitorChildState, Self>()},
            {&IID_IMonitorState, _INTMAP_OFFSET,
             std::is_base_of_v<IMonitorState, Iface> ? platform::OffsetOfBase<Iface, Self>() : 0},
            {nullptr, nullptr, 0}};
        return std::is_base_of_v<IMonitorState, Iface> ? entries : ChildEntries();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        return InternalQueryInterface(static_cast<void*>(this), GetInterfaceMap(), riid, ppv);
    }
    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override
    {
        ULONG n = this->InternalRelease();
        if (n == 0)
            delete this;
        return n;
    }
    MONITOR_FORWARD_ITLSTATE(Base)

    // ---- IMonitorChildState ----
    HRESULT OnCommand(DWORD id) override { return _CMonitorBaseState::OnCommand(id); }
    HRESULT OnUpdateCommandUI(CCmdUI* cmdUI) override { return _CMonitorBaseState::OnUpdateCommandUI(cmdUI); }
    HRESULT GetStateInfo(CMultiDocTemplate** templ, DWORD* group) override
    {
        if (!templ || !group)
            return E_POINTER;
        return OnGetStateInfo(templ, group);
    }
    HRESULT SetState(DWORD_PTR frame, DWORD_PTR view) override { return OnSetState(frame, view); }
    HRESULT get_Connected(BOOL* connected) override
    {
        if (!connected)
            return E_POINTER;
        *connected = IsConnected();
        return S_OK;
    }

    // The state's ITLState (the one the host knows).
    ITLState* StateInterface() { return CState::GetStateInterface(); }

private:
    static const _INT_ENTRY* ChildEntries()
    {
        using Self = CMonitorStateImpl<Base, Iface>;
        static const _INT_ENTRY entries[] = {
            {&IID_ITLState, _INTMAP_OFFSET,
             platform::OffsetOfBase<CState, Self>() + platform::OffsetOfBase<ITLState, CState>()},
            {&IID_IMonitorChildState, _INTMAP_OFFSET, platform::OffsetOfBase<IMonitorChildState, Self>()},
            {nullptr, nullptr, 0}};
        return entries;
    }
};

// The default monitor child state.
class CMonitorStateBase : public CMonitorStateImpl<CState, IMonitorChildState> {
protected:
    // Makes the router model of the state's own message group.
    HRESULT OnInit(DWORD initFlags) override;
    // 5001 (login), 5004, 5006 (to the view, then the root), 15035 (reconnect or close).
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    // Asks the root for the login and closes the window when it is refused.
    void Login();
    // Asks whether to reconnect: No closes the window, Yes logs in again.
    void HandleLostSession();
    // HandleLostSession after the message being handled.
    void PostLostSession();

private:
    // A lost session is being handled (asked, logging in again) until the next 5004: further
    // losses reported by other requests meanwhile ask nothing.
    BOOL m_bHandlingLoss = FALSE;
    // The lost session's requests are still ending (the model cancelled them all and announces
    // MT_MODEL_ALL_REQUESTS_COMPLETE): until then the model refuses new requests and a request
    // still running may try the line again, so a login waits for that message.
    BOOL m_bSessionEnding = FALSE;
    BOOL m_bLoginWaiting = FALSE;
    // The login's dialogs are under way: a lost session is asked about once they have returned
    // (closing the window meanwhile would delete the model they work on).
    BOOL m_bInLogin = FALSE;
    BOOL m_bLossWaiting = FALSE;
};
