// CState: the implementation of ITLState that every state derives from. It keeps the tree links
// (parent, children, current child), the completed flag, the message group and the state's own
// data, and forwards the host's calls to its virtual operations (OnInit, OnEnterState, ...).
//
// A concrete state overrides some of the virtual operations. One that answers interfaces beyond
// ITLState declares its own interface map (ITLState first) and DECLARE_COM_UNKNOWN().
// States live on the host's user-interface thread; only the reference count is interlocked.
#pragma once

#include "Platform/CString.h"
#include "Platform/Com.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <utility>
#include <vector>

class CState : public CCOMObject, public ITLState {
public:
    CState() = default;
    // Forgets children and data without releasing anything (the host owns the states).
    ~CState() override;

    BEGIN_INTERFACE_MAP(CState)
    INTERFACE_ENTRY(ITLState)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLState ----
    HRESULT get_DisplayName(BSTR* text) override;
    HRESULT get_StateName(BSTR* name) override;
    HRESULT put_StateName(LPCWSTR name) override;
    HRESULT get_Parent(ITLState** parent) override;
    HRESULT put_Parent(ITLState* parent) override;
    HRESULT get_Completed(DWORD* completed) override;
    HRESULT put_Completed(DWORD completed) override;
    HRESULT IsCurrentState(BOOL* current) override;
    HRESULT GetChildState(int index, ITLState** child) override;
    HRESULT RemoveChildState(ITLState* child) override;
    HRESULT get_ChildCount(int* count) override;
    HRESULT get_CurrentChild(int* index) override;
    HRESULT put_CurrentChild(int index) override;
    HRESULT GetData(DWORD key, DWORD_PTR* value) override;
    HRESULT SetData(DWORD key, DWORD_PTR value) override;
    HRESULT get_StateMachine(ITLStateMachine** machine) override;
    HRESULT put_StateMachine(ITLStateMachine* machine) override;
    HRESULT EnterState(DWORD transitionFlags, ITLState** next) override;
    HRESULT ExitState(DWORD transitionFlags, ITLState** next) override;
    HRESULT ProcessMessage(DWORD group, DWORD msg, LPARAM param, BOOL bubble) override;
    HRESULT Init(DWORD initFlags) override;
    HRESULT AddChildState(LPCWSTR name, ITLState** child, DWORD initFlags) override;
    HRESULT InsertChildState(LPCWSTR name, ITLState* before, ITLState** child, DWORD initFlags) override;
    HRESULT get_Skippable(int* skippable) override;
    HRESULT SetStateUnskippable() override;
    HRESULT RegisterStateForSkipping(BSTR* name, int* registered) override;

    // The object's own interface pointer: the one passed as parent and compared with the current
    // state. Null for a null object.
    ITLState* GetStateInterface() { return this; }
    static ITLState* GetStateInterface(CState* state) { return state; }

    // The state's registered name.
    const CString& GetRegisteredName() const { return m_strName; }
    // 0 = hears every group.
    DWORD GetMessageGroup() const { return m_dwGroup; }

    // Sends msg to every state of the tree but the root (depth first), with this state's group
    // and bubble 0. E_UNEXPECTED without a machine; a negative answer of a state ends the walk
    // with it. A non-zero stop ends the walk at the first state that answers 0.
    HRESULT BroadcastMessage(DWORD msg, LPARAM param, BOOL stop = 0);
    // The tree walkers of StateWalk.h with this state's group.
    HRESULT BroadcastStateMessage(ITLState* start, DWORD msg, LPARAM param);
    HRESULT SendMessageBack(ITLState* from, DWORD msg, LPARAM param);

protected:
    void SetMessageGroup(DWORD group) { m_dwGroup = group; }
    ITLStateMachine* StateMachine() const { return m_pStateMachine; }
    ITLState* Parent() const { return m_pParent; }

    // Virtual operations with their defaults.
    virtual HRESULT OnInit(DWORD initFlags);
    // 0 = show, 1 = pass over (to *next when set), negative = error. Default: *next = null, 0.
    virtual HRESULT OnEnterState(DWORD transitionFlags, ITLState** next);
    // 0 = leave, 1 = stay; *next = where to go instead. Default: *next = null, 0.
    virtual HRESULT OnExitState(DWORD transitionFlags, ITLState** next);
    // 0 = handled, 1 = not handled. Default 1.
    virtual HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param);
    // Default: empty text, E_FAIL.
    virtual HRESULT OnGetDisplayName(CString& text);
    // Default: *skippable = 0, S_OK.
    virtual HRESULT IsSkippable(int* skippable);
    // Default: *registered = 0, name untouched, S_OK.
    virtual HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered);
    virtual HRESULT OnSetStateUnskippable();

private:
    int IndexOf(ITLState* child) const;
    HRESULT CreateChild(LPCWSTR name, ITLState** created, DWORD initFlags);

    DWORD m_dwGroup = 0;
    DWORD m_dwCompleted = 0;
    CString m_strName;
    ITLStateMachine* m_pStateMachine = nullptr;
    ITLState* m_pParent = nullptr;
    int m_nCurrentChild = -1;
    std::vector<ITLState*> m_children;
    std::vector<std::pair<DWORD, DWORD_PTR>> m_data;
};
