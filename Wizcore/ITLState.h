// ITLState: the interface of every wizard and monitor state. The host's state machine creates a
// state by its registered name, owns it, and drives it only through this interface.
//
// Pointers handed out (parent, children, state machine) are borrowed: neither AddRef'd nor
// released by the receiver. Data values are pointer-sized (a key may carry an object).
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

struct ITLStateMachine;

struct ITLState : IUnknown {
    // Display name from the state's OnGetDisplayName; *text null first. E_POINTER for null.
    virtual HRESULT get_DisplayName(BSTR* text) = 0;
    // Registered name as a new BSTR. E_POINTER for null; E_OUTOFMEMORY.
    virtual HRESULT get_StateName(BSTR* name) = 0;
    // Set by the state machine when it creates the state. E_POINTER for null.
    virtual HRESULT put_StateName(LPCWSTR name) = 0;
    // Null at the root. E_POINTER for a null out.
    virtual HRESULT get_Parent(ITLState** parent) = 0;
    virtual HRESULT put_Parent(ITLState* parent) = 0;
    virtual HRESULT get_Completed(DWORD* completed) = 0;
    virtual HRESULT put_Completed(DWORD completed) = 0;
    // *current = 1 when the machine's current state is this one. E_UNEXPECTED without a machine.
    virtual HRESULT IsCurrentState(BOOL* current) = 0;
    // E_INVALIDARG outside 0..count-1; E_POINTER for a null out.
    virtual HRESULT GetChildState(int index, ITLState** child) = 0;
    // Takes the child out of the list (no Release; its parent link stays). E_INVALIDARG when it is
    // not a child. When the current index named the last child it falls by one; with no child left
    // it becomes -1.
    virtual HRESULT RemoveChildState(ITLState* child) = 0;
    virtual HRESULT get_ChildCount(int* count) = 0;
    // -1 = none.
    virtual HRESULT get_CurrentChild(int* index) = 0;
    // E_INVALIDARG outside 0..count-1 (so always without children).
    virtual HRESULT put_CurrentChild(int index) = 0;
    // The key's value on this state, else on the nearest ancestor holding it; E_FAIL when none does.
    virtual HRESULT GetData(DWORD key, DWORD_PTR* value) = 0;
    // Sets the key on this state only (replacing an earlier value).
    virtual HRESULT SetData(DWORD key, DWORD_PTR value) = 0;
    virtual HRESULT get_StateMachine(ITLStateMachine** machine) = 0;
    // E_POINTER for null.
    virtual HRESULT put_StateMachine(ITLStateMachine* machine) = 0;
    // 0 = show this state; 1 = pass over it (to *next when set); negative = error.
    // E_POINTER for a null next.
    virtual HRESULT EnterState(DWORD transitionFlags, ITLState** next) = 0;
    // 0 = leave (to *next when set); 1 = stay. E_POINTER for a null next.
    virtual HRESULT ExitState(DWORD transitionFlags, ITLState** next) = 0;
    // 0 = handled, 1 = not handled. A state of group g != 0 answers 0 unseen to another group != 0.
    // With bubble, an unhandled message climbs to the parent.
    virtual HRESULT ProcessMessage(DWORD group, DWORD msg, LPARAM param, BOOL bubble) = 0;
    virtual HRESULT Init(DWORD initFlags) = 0;
    // Has the machine create the named state and appends it; the first child becomes current.
    // E_POINTER for a null name; E_UNEXPECTED without a machine; the machine's failure unchanged.
    virtual HRESULT AddChildState(LPCWSTR name, ITLState** child, DWORD initFlags) = 0;
    // As AddChildState, inserted before `before` (E_INVALIDARG when that is no child, nothing is
    // created). The current index rises by one when the insert index is at or after it.
    virtual HRESULT InsertChildState(LPCWSTR name, ITLState* before, ITLState** child, DWORD initFlags) = 0;
    virtual HRESULT get_Skippable(int* skippable) = 0;
    virtual HRESULT SetStateUnskippable() = 0;
    virtual HRESULT RegisterStateForSkipping(BSTR* name, int* registered) = 0;
};
