// CStateMachine: the host's state machine. It creates states by registered name (class id under
// the product's "States" key, created through the component model), owns one reference to each,
// walks the tree on Next, Back and Jump, and hands bus messages to the states.
//
// Navigation: the tree is walked depth first. A state whose EnterState answers 0 and that has
// children is a folder: the walk goes on into its first child (its last child going back). A
// state without children that answers 0 is shown and becomes current. An answer of 1 passes the
// state over, to *next when it names a state of the tree. States the user marked skipped
// (get_Skippable) are passed over without being entered. Folders left on the way get ExitState
// and may redirect (*next); going forward, a folder that answers 1 or fails keeps the user on the
// state the move began from (going back it is left all the same). The shown state's ExitState can
// keep the wizard (1 or a failure) or redirect it (*next). Before a child is entered, its parent's
// current child is set to it. No move leaves the tree: Next on the last state and Back on the
// first leave it like any other move (its exit runs and may add what follows); when nothing
// follows, that state is entered again and stays current.
//
// Failures: a state whose EnterState fails is not passed over: the move stops there and the user
// is taken back to the state the move began from. That failure, a failed ExitState of the shown
// state and a failed forward exit of a folder on the way are handed to the failure handler once
// the user is back where the move began (so that the user can be told); the move answers the
// failure.
//
// Bus messages reach the states on the user-interface thread only, one at a time: 101, 102, 105,
// 20001 and 500007 go to the root (bubble 0), the rest to the current state with bubble (or the
// root before any state is current). 101, 102 and 105 then move the wizard; 20001 that the root
// does not handle ends the host. A message sent while the states are busy waits until they
// return. Removed states are released once the outermost call into the machine has returned.
// A GotoStateEx that a state makes while the wizard is moving is carried out after the move.
#pragma once

#include "Platform/Com.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/ITLStateMachine.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A move's failure, as the failure handler hears it.
struct MOVE_FAILURE {
    enum class Kind { Enter, Exit };
    Kind kind;
    ITLState* state;  // the state that failed (in the tree when the handler runs)
    HRESULT hr;
    DWORD flags;      // the move's transition flags
};

class CStateMachine : public CCOMObject, public ITLStateMachine {
public:
    // application: answered by get_Application (not counted; it owns the machine).
    explicit CStateMachine(ITLApplication* application);
    ~CStateMachine() override;

    BEGIN_INTERFACE_MAP(CStateMachine)
    INTERFACE_ENTRY(ITLStateMachine)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLStateMachine ----
    HRESULT GotoStateEx(ITLState* target, DWORD transitionFlags) override;
    HRESULT CreateState(LPCWSTR name, ITLState* parent, ITLState** state, DWORD initFlags) override;
    HRESULT RemoveStateByName(LPCWSTR name) override;
    HRESULT RemoveState(ITLState* state) override;
    HRESULT GetCurrentState(ITLState** state) override;
    HRESULT GetRootState(ITLState** state) override;
    HRESULT FindState(LPCWSTR name, ITLState** state) override;
    HRESULT GetStateFromId(LONG id, ITLState** state) override;
    HRESULT GetStateId(ITLState* state, LONG* id) override;
    HRESULT get_Application(IUnknown** application) override;
    HRESULT IsDescendantState(ITLState* state, ITLState* ancestor) override;
    HRESULT get_SkippableStateCount(int* count) override;
    HRESULT GetSkippableStateName(int index, BSTR* name) override;
    HRESULT RegisterSkippableStateName(BSTR name, BOOL registered) override;

    // ---- host operations ----
    // Creates the root state (INIT_NEW) and enters it. The creation's failure (nothing is kept);
    // E_UNEXPECTED while a tree exists.
    HRESULT Start(const char* rootName);
    // Releases every state (children first) and forgets the tree.
    void TearDown();
    // Next, Back: S_OK when another state became current, S_FALSE when the wizard stayed.
    HRESULT MoveNext();
    HRESULT MoveBack();
    // Routes a bus message (user-interface thread); waits while the states are busy.
    void Deliver(DWORD group, DWORD msg, LPARAM param);
    // Whether state is in the tree (compared by address; nothing is called on it).
    bool IsInTree(ITLState* state) const;
    // Called when 20001 reaches no handler.
    void SetExitHandler(void (*handler)(void* context), void* context);
    // Called when the outermost call into the machine returns after another state became current
    // (the new state is shown by then); null: none.
    void SetMoveHandler(std::function<void()> handler) { m_onMove = std::move(handler); }
    // Called when a move failed (above), after the user is back on the state it began from.
    void SetFailureHandler(std::function<void(const MOVE_FAILURE&)> handler) { m_onFailure = std::move(handler); }

private:
    class Busy;
    struct Message {
        DWORD group;
        DWORD msg;
        LPARAM param;
    };

    void Dispatch(const Message& m);
    void Leave();
    // Depth-first path from the root to state; empty when state is not in the tree.
    std::vector<ITLState*> PathTo(ITLState* state) const;
    // Appends the states from at down to wanted; false, with path as it was, when wanted is not at
    // or below at.
    bool FindPath(ITLState* at, ITLState* wanted, std::vector<ITLState*>& path, int depth) const;
    std::vector<ITLState*> Children(ITLState* state) const;
    ITLState* Sibling(ITLState* state, bool forward) const;
    void Preorder(std::vector<ITLState*>& out) const;
    void SetCurrentChild(ITLState* parent, ITLState* child);
    void MakeCurrent(ITLState* state);
    HRESULT Move(DWORD flags);
    // Enters candidate (or the neighbour of after) and goes on until a state is shown. S_FALSE
    // when the walk leaves the tree. forced: a state entered whatever its skipped mark.
    HRESULT Walk(ITLState* candidate, ITLState* after, DWORD flags, int& hops, ITLState* forced);
    // Leaves the entered states off target's path and enters those on it, then target.
    // asked: a state on the path that has answered its EnterState already (it is not asked again).
    HRESULT JumpInto(ITLState* target, DWORD flags, int& hops, ITLState* asked);
    ITLState* ValidNext(ITLState* next) const;
    void ExitFolder(ITLState* folder, DWORD flags);
    // a lies before b in the tree's order (depth first).
    bool Precedes(ITLState* a, ITLState* b) const;
    // Marks the state the user left completed when the move was forward with its checks and does
    // not go back to an earlier state.
    void CompleteLeft(ITLState* left, DWORD flags, ITLState* next);
    // Keeps the first failure of the move in progress.
    HRESULT Failed(MOVE_FAILURE::Kind kind, ITLState* state, HRESULT hr, DWORD flags);
    // Hands the failure kept to the handler (a state no longer in the tree is not named).
    void ReportFailure();
    void Detach(ITLState* state, std::vector<ITLState*>& released);
    void ReleaseLater(ITLState* state);
    bool Owns(ITLState* state) const;

    ITLApplication* m_pApplication;
    std::vector<ITLState*> m_owned;    // every state created, one reference each
    ITLState* m_pRoot = nullptr;
    ITLState* m_pCurrent = nullptr;    // the state shown
    std::vector<ITLState*> m_entered;  // root .. the state being shown: entered, not yet left
    std::vector<std::u16string> m_skipNames;
    std::deque<Message> m_pending;
    std::vector<ITLState*> m_released;  // removed, released when the machine is idle
    int m_depth = 0;
    int m_moving = 0;                    // moves in progress
    ITLState* m_pJump = nullptr;         // a jump asked for during a move
    DWORD m_jumpFlags = 0;
    bool m_changed = false;  // a new state became current during the outermost call
    void (*m_onExit)(void*) = nullptr;
    void* m_exitContext = nullptr;
    std::function<void()> m_onMove;
    std::function<void(const MOVE_FAILURE&)> m_onFailure;
    bool m_hasFailure = false;
    MOVE_FAILURE m_failure{};
};
