// ITLStateMachine: the host's state machine. It creates states by registered name (the class id
// under the product key's "States" key), owns them (one reference each), moves between them and
// routes bus messages to them. State pointers it answers are borrowed.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

struct ITLState;

struct ITLStateMachine : IUnknown {
    // Leaves the current state and enters target (a state of the tree); S_FALSE when the current
    // state stays. E_INVALIDARG for a target outside the tree.
    virtual HRESULT GotoStateEx(ITLState* target, DWORD transitionFlags) = 0;
    // Creates the registered state, gives it its name and this machine, runs Init(initFlags);
    // the machine keeps the reference. parent is where it will be placed (null for a root).
    // REGDB_E_CLASSNOTREG when the name is not registered; Init's failure (the state is dropped).
    virtual HRESULT CreateState(LPCWSTR name, ITLState* parent, ITLState** state, DWORD initFlags) = 0;
    // Removes the first state of that name with its subtree. S_FALSE when there is none.
    virtual HRESULT RemoveStateByName(LPCWSTR name) = 0;
    // Removes the state with its subtree and takes it out of its parent's children.
    virtual HRESULT RemoveState(ITLState* state) = 0;
    // The state being shown. E_FAIL when there is none.
    virtual HRESULT GetCurrentState(ITLState** state) = 0;
    // E_FAIL when there is none.
    virtual HRESULT GetRootState(ITLState** state) = 0;
    // First state of the tree (depth first) with that name, compared without regard to case.
    // E_FAIL when none.
    virtual HRESULT FindState(LPCWSTR name, ITLState** state) = 0;
    // The state at the place an earlier GetStateId named (depth-first position). E_INVALIDARG.
    virtual HRESULT GetStateFromId(LONG id, ITLState** state) = 0;
    virtual HRESULT GetStateId(ITLState* state, LONG* id) = 0;
    // The application object (ITLApplication), with a reference for the caller.
    virtual HRESULT get_Application(IUnknown** application) = 0;
    // S_OK when state lies below ancestor, else S_FALSE.
    virtual HRESULT IsDescendantState(ITLState* state, ITLState* ancestor) = 0;
    // Skip names collected from the states' RegisterStateForSkipping and from
    // RegisterSkippableStateName.
    virtual HRESULT get_SkippableStateCount(int* count) = 0;
    // A new BSTR; E_INVALIDARG outside 0..count-1.
    virtual HRESULT GetSkippableStateName(int index, BSTR* name) = 0;
    // Takes the BSTR (the caller frees nothing of it).
    virtual HRESULT RegisterSkippableStateName(BSTR name, BOOL registered) = 0;
};
