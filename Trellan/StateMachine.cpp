/*
 * Runs a wizard as a tree of states, one of them current, and moves through it in preorder.
 * MoveNext, MoveBack and GotoStateEx first ask the current state to leave; then Walk tries
 * neighbours and JumpInto goes to a named state, each calling the other when a state redirects or
 * passes itself over. They share m_entered, the chain of states entered from the root down. States
 * call back into the machine during all this, so messages, jumps and releases wait until the
 * outermost Busy ends. Messages have no effect until Start has set the root.
 */
#include "Trellan/StateMachine.h"

#include "Platform/Registry.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr int kMaxJumps = 64;      // jumps of one move (states naming each other in a circle)
constexpr int kMaxSteps = 100000;  // states tried by one move (a tree that grows while walked)

// A plain jump counts as forward too, so a folder it lands on is opened at its first child.
bool Forward(DWORD flags) { return (flags & TRANSITION_BACKWARD) == 0; }

// Walk's answer when a folder refused to be left forward: the user stays where the move began.
constexpr HRESULT kFolderStays = static_cast<HRESULT>(0x00040011);

// The class id registered for a state name under the "States" key.
HRESULT ClassOfState(const std::string& name, CLSID* clsid)
{
    if (name.empty())
        return REGDB_E_CLASSNOTREG;
    std::string keyName = std::string(kTrellanStatesKey) + "\\" + name;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    char text[64] = {};
    DWORD type = 0, size = sizeof text - 1;
    LONG rc = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ || !platform::GuidFromString(text, clsid))
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

}  // namespace

// Counts the calls into the machine; the outermost one, when it returns, hands over the messages
// that waited, tells the root to rebuild its task list and releases removed states.
class CStateMachine::Busy {
public:
    explicit Busy(CStateMachine& machine) : m_machine(machine) { ++m_machine.m_depth; }
    ~Busy() { m_machine.Leave(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CStateMachine& m_machine;
};

CStateMachine::CStateMachine(ITLApplication* application) : m_pApplication(application) {}

CStateMachine::~CStateMachine() { TearDown(); }

void CStateMachine::SetExitHandler(void (*handler)(void*), void* context)
{
    m_onExit = handler;
    m_exitContext = context;
}

// Each turn does one piece of work and looks again from the top, since a handler may queue more.
// Releases come last, when no message, jump or rebuild is waiting. The depth is raised around
// every call out, so that a nested Busy returns at once instead of starting a second loop.
void CStateMachine::Leave()
{
    if (--m_depth > 0)
        return;
    bool moved = false;
    for (;;) {
        if (!m_pending.empty()) {
            Message m = m_pending.front();
            m_pending.pop_front();
            ++m_depth;
            Dispatch(m);
            --m_depth;
        } else if (m_pJump) {
            ITLState* target = m_pJump;
            m_pJump = nullptr;
            ++m_depth;
            // The target may have been removed since the jump was recorded.
            if (IsInTree(target))
                GotoStateEx(target, m_jumpFlags);
            --m_depth;
        } else if (m_changed) {
            m_changed = false;
            moved = true;
            if (m_pRoot) {
                ++m_depth;
                m_pRoot->ProcessMessage(0, MT_WIZARD_TASK_LIST_REBUILD, 0, FALSE);
                --m_depth;
            }
        } else if (!m_released.empty()) {
            std::vector<ITLState*> batch;
            batch.swap(m_released);
            ++m_depth;
            for (ITLState* state : batch)
                state->Release();
            --m_depth;
        } else {
            break;
        }
    }
    // Called once however many moves this round made, and at depth zero, so a call the handler
    // makes into the machine runs as an outermost one.
    if (moved && m_onMove) {
        std::function<void()> onMove = m_onMove;  // the handler may replace itself
        onMove();
    }
}

// ---- the tree ----

std::vector<ITLState*> CStateMachine::Children(ITLState* state) const
{
    std::vector<ITLState*> children;
    int count = 0;
    if (!state || FAILED(state->get_ChildCount(&count)))
        return children;
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child)
            children.push_back(child);
    }
    return children;
}

// Keeps path equal to the chain from the root to the state being tried: pushed on entry, popped
// when nothing below matches. On success it holds both ends; on failure it is as it was.
bool CStateMachine::FindPath(ITLState* at, ITLState* wanted, std::vector<ITLState*>& path, int depth) const
{
    if (depth > 1000)
        return false;  // a child list that leads back up
    path.push_back(at);
    if (at == wanted)
        return true;
    for (ITLState* child : Children(at))
        if (FindPath(child, wanted, path, depth + 1))
            return true;
    path.pop_back();
    return false;
}

std::vector<ITLState*> CStateMachine::PathTo(ITLState* state) const
{
    std::vector<ITLState*> path;
    if (state && m_pRoot)
        FindPath(m_pRoot, state, path, 0);
    return path;
}

// Compares addresses along the tree without calling state, so it can be asked about a pointer
// whose state is gone or that came in a message.
bool CStateMachine::IsInTree(ITLState* state) const { return !PathTo(state).empty(); }

bool CStateMachine::Owns(ITLState* state) const
{
    return state && std::find(m_owned.begin(), m_owned.end(), state) != m_owned.end();
}

// Children are stacked in reverse so that the first is popped first: a root with F (holding A and
// B) and C gives root, F, A, B, C. The size limit ends the loop if a child list leads back up.
void CStateMachine::Preorder(std::vector<ITLState*>& out) const
{
    if (!m_pRoot)
        return;
    std::vector<ITLState*> stack{m_pRoot};
    while (!stack.empty() && out.size() < 100000) {
        ITLState* state = stack.back();
        stack.pop_back();
        out.push_back(state);
        std::vector<ITLState*> children = Children(state);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

ITLState* CStateMachine::Sibling(ITLState* state, bool forward) const
{
    ITLState* parent = nullptr;
    if (!state || FAILED(state->get_Parent(&parent)) || !parent)
        return nullptr;
    std::vector<ITLState*> siblings = Children(parent);
    auto it = std::find(siblings.begin(), siblings.end(), state);
    if (it == siblings.end())
        return nullptr;
    if (forward)
        return (it + 1 == siblings.end()) ? nullptr : *(it + 1);
    return it == siblings.begin() ? nullptr : *(it - 1);
}

void CStateMachine::SetCurrentChild(ITLState* parent, ITLState* child)
{
    std::vector<ITLState*> children = Children(parent);
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end())
        parent->put_CurrentChild(static_cast<int>(it - children.begin()));
}

void CStateMachine::MakeCurrent(ITLState* state)
{
    m_pCurrent = state;
    m_changed = true;
}

ITLState* CStateMachine::ValidNext(ITLState* next) const { return (next && IsInTree(next)) ? next : nullptr; }

// A folder precedes the pages in it. The search for b begins at a itself, hence the last test; a
// state outside the tree precedes nothing.
bool CStateMachine::Precedes(ITLState* a, ITLState* b) const
{
    std::vector<ITLState*> order;
    Preorder(order);
    auto at = std::find(order.begin(), order.end(), a);
    return at != order.end() && std::find(at, order.end(), b) != order.end() && a != b;
}

void CStateMachine::CompleteLeft(ITLState* left, DWORD flags, ITLState* next)
{
    // Left forward with its checks: the page has written what it took and its task is done. A
    // page that sends the user back to an earlier one (a failed test naming the page to mend) is
    // not.
    if (!(flags & TRANSITION_FORWARD) || (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)))
        return;
    // With pages A, B, C in order, leaving C with next naming A does not complete C; leaving A
    // with next naming C, or none, completes A.
    if (next && Precedes(next, left))
        return;
    left->put_Completed(1);
}

// The jump's target is already settled, so the folder can neither hold the user nor redirect: both
// its answers are dropped.
void CStateMachine::ExitFolder(ITLState* folder, DWORD flags)
{
    ITLState* ignored = nullptr;
    folder->ExitState(flags, &ignored);
}

// The first failure of a move is kept, as it names the state that caused it; the record without a
// state that Move and GotoStateEx add afterwards then changes nothing.
HRESULT CStateMachine::Failed(MOVE_FAILURE::Kind kind, ITLState* state, HRESULT hr, DWORD flags)
{
    if (!m_hasFailure) {
        m_hasFailure = true;
        m_failure = MOVE_FAILURE{kind, state, hr, flags};
    }
    return hr;
}

void CStateMachine::ReportFailure()
{
    if (!m_hasFailure)
        return;
    m_hasFailure = false;
    MOVE_FAILURE failure = m_failure;
    if (failure.state && !IsInTree(failure.state))
        failure.state = nullptr;
    if (m_onFailure) {
        std::function<void(const MOVE_FAILURE&)> report = m_onFailure;  // the handler may replace itself
        report(failure);
    }
}

// ---- navigation ----

HRESULT CStateMachine::Walk(ITLState* candidate, ITLState* after, DWORD flags, int& hops, ITLState* forced)
{
    const bool forward = Forward(flags);
    // Tries candidate or, when it is null, the neighbour of after, climbing out of folders that
    // have run out. With root holding F (A, B) and C, going forward from B leaves F and tries C;
    // going back from C enters F and starts at B. S_OK means a leaf is now current, S_FALSE that
    // the tree ended.
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        if (!candidate) {
            candidate = Sibling(after, forward);
            // The last entry of m_entered must be the folder holding after, so callers pop a page
            // they have left before they walk. The root is never popped: with one entry remaining,
            // the tree has ended.
            while (!candidate) {
                // The folder holding `after` is done: leave it.
                if (m_entered.size() <= 1)
                    return S_FALSE;
                ITLState* folder = m_entered.back();
                m_entered.pop_back();
                ITLState* next = nullptr;
                HRESULT hr = folder->ExitState(flags, &next);
                if (forward && hr != S_OK) {
                    // Stays (1) or failed: the folder is not left. Going back it always is.
                    m_entered.push_back(folder);
                    if (FAILED(hr))
                        Failed(MOVE_FAILURE::Kind::Exit, folder, hr, flags);
                    // This is a success code, so the callers add no failure of their own to the
                    // one recorded here, but still return to the page that was left.
                    return kFolderStays;
                }
                // A folder left forward after its last page: its task is done as theirs are.
                CompleteLeft(folder, flags, SUCCEEDED(hr) ? ValidNext(next) : nullptr);
                if (ITLState* target = SUCCEEDED(hr) ? ValidNext(next) : nullptr)
                    return JumpInto(target, flags | TRANSITION_JUMP, hops, nullptr);
                after = folder;
                candidate = Sibling(after, forward);
            }
        }
        if (!m_entered.empty())
            SetCurrentChild(m_entered.back(), candidate);
        int skipped = 0;
        // A skippable state is passed without EnterState, its children with it, and is not marked
        // as passed over. A jump's target is forced and so entered even when skippable.
        if (candidate != forced && SUCCEEDED(candidate->get_Skippable(&skipped)) && skipped) {
            after = candidate;
            candidate = nullptr;
            continue;
        }
        ITLState* next = nullptr;
        HRESULT hr = candidate->EnterState(flags, &next);
        DWORD done = STATE_NOT_DONE;
        candidate->get_Completed(&done);
        if (hr == S_OK) {
            // Shown on this road after all: its entry comes back, not yet done.
            if (done == STATE_PASSED_OVER)
                candidate->put_Completed(STATE_NOT_DONE);
            m_entered.push_back(candidate);
            std::vector<ITLState*> children = Children(candidate);
            if (children.empty()) {
                MakeCurrent(candidate);
                return S_OK;
            }
            after = nullptr;
            candidate = forward ? children.front() : children.back();
            continue;
        }
        // A failure is not a pass-over: the move stops here.
        if (FAILED(hr))
            return Failed(MOVE_FAILURE::Kind::Enter, candidate, hr, flags);
        // candidate goes along as asked in case it names a state inside itself: JumpInto then
        // counts it as entered instead of asking again and getting the same answer.
        if (ITLState* target = ValidNext(next))
            return JumpInto(target, flags | TRANSITION_JUMP, hops, candidate);
        // Passed over: on to its neighbour. Going forward the road leaves nothing to do there.
        if (forward)
            candidate->put_Completed(STATE_PASSED_OVER);
        after = candidate;
        candidate = nullptr;
    }
    return E_FAIL;
}

HRESULT CStateMachine::JumpInto(ITLState* target, DWORD flags, int& hops, ITLState* asked)
{
    // Walk and JumpInto hand on the same counter, so two states that keep naming each other end in
    // E_FAIL at the 65th jump instead of recursing without end.
    if (++hops > kMaxJumps)
        return E_FAIL;
    std::vector<ITLState*> path = PathTo(target);
    if (path.empty())
        return E_INVALIDARG;
    // Folders common to the chain and the new path stay entered. The target is not compared, so a
    // jump to a folder already entered leaves it and enters it anew. With root, F entered and a
    // path of root, G, C, common is 1: F is left, G is entered and Walk takes C.
    size_t common = 0;
    while (common < m_entered.size() && common + 1 < path.size() && m_entered[common] == path[common])
        ++common;
    while (m_entered.size() > common) {
        ITLState* left = m_entered.back();
        m_entered.pop_back();
        ExitFolder(left, flags);
    }
    for (size_t i = common; i + 1 < path.size(); ++i) {
        ITLState* folder = path[i];
        if (!m_entered.empty())
            SetCurrentChild(m_entered.back(), folder);
        if (folder == asked) {
            m_entered.push_back(folder);
            continue;
        }
        ITLState* next = nullptr;
        HRESULT hr = folder->EnterState(flags, &next);
        if (hr == S_OK) {
            m_entered.push_back(folder);
            continue;
        }
        if (FAILED(hr))
            return Failed(MOVE_FAILURE::Kind::Enter, folder, hr, flags);
        if (ITLState* redirect = ValidNext(next))
            return JumpInto(redirect, flags, hops, folder);
        // The folder holding the target is passed over: on past it.
        return Walk(nullptr, folder, flags, hops, nullptr);
    }
    return Walk(target, nullptr, flags, hops, target);
}

// Counts a move in progress.
namespace {
// While the count is above zero m_entered may be half changed, so GotoStateEx records a jump
// instead of running it.
struct Moving {
    explicit Moving(int& count) : m_count(count) { ++m_count; }
    ~Moving() { --m_count; }
    int& m_count;
};
}  // namespace

HRESULT CStateMachine::Move(DWORD flags)
{
    // Must be declared before Moving: destructors run in reverse, so the move count has dropped
    // when Leave runs a recorded jump. The other way round GotoStateEx would only record it again
    // and Leave would loop for ever.
    Busy busy(*this);
    Moving moving(m_moving);
    ITLState* left = m_pCurrent;
    // The root shown alone has nowhere to go. Any other state is left first, also when nothing
    // follows it: its exit may check, write, redirect or add the state that follows.
    if (!left || left == m_pRoot)
        return S_FALSE;
    m_hasFailure = false;
    ITLState* next = nullptr;
    HRESULT hr = left->ExitState(flags, &next);
    if (FAILED(hr)) {
        Failed(MOVE_FAILURE::Kind::Exit, left, hr, flags);
        ReportFailure();
        return hr;
    }
    if (hr != S_OK)
        return S_FALSE;
    // Its exit is done; left on the chain, it would get a second ExitState from JumpInto.
    if (!m_entered.empty() && m_entered.back() == left)
        m_entered.pop_back();
    int hops = 0;
    ITLState* target = ValidNext(next);
    CompleteLeft(left, flags, target);
    hr = target ? JumpInto(target, flags | TRANSITION_JUMP, hops, nullptr) : Walk(nullptr, left, flags, hops, nullptr);
    if (hr == S_OK)
        return S_OK;
    // Nothing could be shown that way, or a folder on the way stayed: back to the state that was
    // left.
    if (FAILED(hr))
        Failed(MOVE_FAILURE::Kind::Enter, nullptr, hr, flags);
    // The exit may have removed left itself. The return has its own counter because hops may be
    // used up, and it enters left again, along with any folder above it that was left on the way.
    if (IsInTree(left)) {
        int again = 0;
        JumpInto(left, flags | TRANSITION_NO_CHECK, again, nullptr);
    }
    ReportFailure();
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CStateMachine::MoveNext() { return Move(TRANSITION_FORWARD); }

HRESULT CStateMachine::MoveBack() { return Move(TRANSITION_BACKWARD); }

HRESULT CStateMachine::GotoStateEx(ITLState* target, DWORD transitionFlags)
{
    Busy busy(*this);
    if (!target)
        return E_POINTER;
    if (!IsInTree(target))
        return E_INVALIDARG;
    // Asked from inside a move, such as by a state's enter or exit. The latest request replaces an
    // earlier one, and S_OK says only that it was recorded, not that the jump was made.
    if (m_moving > 0) {
        m_pJump = target;
        m_jumpFlags = transitionFlags;
        return S_OK;
    }
    Moving moving(m_moving);
    m_hasFailure = false;
    ITLState* left = m_pCurrent;
    if (left) {
        ITLState* next = nullptr;
        HRESULT hr = left->ExitState(transitionFlags, &next);
        if (FAILED(hr)) {
            Failed(MOVE_FAILURE::Kind::Exit, left, hr, transitionFlags);
            ReportFailure();
            return hr;
        }
        if (hr != S_OK)
            return S_FALSE;
        ITLState* redirect = ValidNext(next);
        if (redirect)
            target = redirect;
        CompleteLeft(left, transitionFlags, redirect);
        if (!m_entered.empty() && m_entered.back() == left)
            m_entered.pop_back();
    }
    int hops = 0;
    HRESULT hr = JumpInto(target, transitionFlags, hops, nullptr);
    if (FAILED(hr))
        Failed(MOVE_FAILURE::Kind::Enter, nullptr, hr, transitionFlags);
    if (hr != S_OK && left && IsInTree(left)) {
        int again = 0;
        JumpInto(left, transitionFlags | TRANSITION_NO_CHECK, again, nullptr);
    }
    ReportFailure();
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : S_FALSE);
}

// ---- creation and removal ----

HRESULT CStateMachine::CreateState(LPCWSTR name, ITLState* parent, ITLState** state, DWORD initFlags)
{
    if (!name || !state)
        return E_POINTER;
    *state = nullptr;
    Busy busy(*this);
    CLSID clsid;
    HRESULT hr = ClassOfState(platform::Utf16ToUtf8(name), &clsid);
    if (FAILED(hr))
        return hr;
    ITLState* created = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITLState, reinterpret_cast<void**>(&created));
    if (FAILED(hr))
        return hr;
    if (!created)
        return E_UNEXPECTED;
    // From here the list holds the reference CoCreateInstance gave. The state is added before
    // Init, so that states Init creates stand after their parent, as TearDown's order needs.
    m_owned.push_back(created);
    created->put_StateName(name);
    created->put_StateMachine(this);
    // Placed before Init, so that the new state sees the data of its ancestors.
    if (parent)
        created->put_Parent(parent);
    hr = created->Init(initFlags);
    if (FAILED(hr)) {
        std::vector<ITLState*> released;
        Detach(created, released);
        m_released.insert(m_released.end(), released.begin(), released.end());
        return hr;
    }
    BSTR skipName = nullptr;
    int registered = 0;
    // The string is freed once on either way: by RegisterSkippableStateName when it is handed
    // over, else here.
    if (SUCCEEDED(created->RegisterStateForSkipping(&skipName, &registered)) && registered && skipName)
        RegisterSkippableStateName(skipName, TRUE);
    else
        SysFreeString(skipName);
    *state = created;
    return S_OK;
}

// Takes a subtree out of the machine's lists but releases nothing. Owned children go first and so
// precede their parent in released; a child the machine does not own is only unhooked. Children
// returns a copy, so removals do not disturb the loop.
void CStateMachine::Detach(ITLState* state, std::vector<ITLState*>& released)
{
    for (ITLState* child : Children(state)) {
        if (Owns(child) && std::find(released.begin(), released.end(), child) == released.end())
            Detach(child, released);
        state->RemoveChildState(child);
    }
    ITLState* parent = nullptr;
    if (SUCCEEDED(state->get_Parent(&parent)) && parent)
        parent->RemoveChildState(state);
    state->put_Parent(nullptr);
    auto owned = std::find(m_owned.begin(), m_owned.end(), state);
    if (owned != m_owned.end())
        m_owned.erase(owned);
    // Whatever follows the state was entered beneath it, so the chain is cut there: root, F, A
    // without F becomes root.
    auto entered = std::find(m_entered.begin(), m_entered.end(), state);
    if (entered != m_entered.end())
        m_entered.erase(entered, m_entered.end());
    if (state == m_pCurrent)
        m_pCurrent = nullptr;
    if (state == m_pRoot)
        m_pRoot = nullptr;
    released.push_back(state);
}

HRESULT CStateMachine::RemoveState(ITLState* state)
{
    if (!state)
        return E_POINTER;
    if (!Owns(state) || state == m_pRoot)
        return E_INVALIDARG;
    Busy busy(*this);
    // Told while the state is still in the tree and alive, as the message carries its address.
    if (m_pRoot && IsInTree(state))
        m_pRoot->ProcessMessage(0, MT_WIZARD_TASK_LIST_REMOVE, reinterpret_cast<LPARAM>(state), FALSE);
    // Worked out before Detach, which cuts the parent links and clears m_pCurrent.
    bool current = m_pCurrent && (m_pCurrent == state || IsDescendantState(m_pCurrent, state) == S_OK);
    std::vector<ITLState*> released;
    Detach(state, released);
    if (current) {
        // The nearest entered ancestor that remains becomes current.
        m_pCurrent = m_entered.empty() ? nullptr : m_entered.back();
        m_changed = true;
    }
    // The release waits because a state may ask for its own removal during a call the machine made
    // to it, and must outlive that call.
    m_released.insert(m_released.end(), released.begin(), released.end());
    return S_OK;
}

HRESULT CStateMachine::RemoveStateByName(LPCWSTR name)
{
    ITLState* state = nullptr;
    HRESULT hr = FindState(name, &state);
    if (hr == E_POINTER)
        return hr;
    if (FAILED(hr))
        return S_FALSE;
    return RemoveState(state);
}

// ---- queries ----

HRESULT CStateMachine::GetCurrentState(ITLState** state)
{
    if (!state)
        return E_POINTER;
    *state = m_pCurrent;
    // No AddRef is made: the machine's reference keeps the state alive, so the pointer must not be
    // relied on once the state is removed or the tree torn down.
    return m_pCurrent ? S_OK : E_FAIL;
}

HRESULT CStateMachine::GetRootState(ITLState** state)
{
    if (!state)
        return E_POINTER;
    *state = m_pRoot;
    return m_pRoot ? S_OK : E_FAIL;
}

HRESULT CStateMachine::FindState(LPCWSTR name, ITLState** state)
{
    if (!name || !state)
        return E_POINTER;
    *state = nullptr;
    std::string wanted = platform::Utf16ToUtf8(name);
    std::vector<ITLState*> all;
    Preorder(all);
    // When names are equal the first in preorder wins; a state created but not placed in the tree
    // is not found.
    for (ITLState* s : all) {
        if (::strcasecmp(StateNameText(s).c_str(), wanted.c_str()) == 0) {
            *state = s;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CStateMachine::GetStateFromId(LONG id, ITLState** state)
{
    if (!state)
        return E_POINTER;
    *state = nullptr;
    // An id is the state's place in the preorder, so it shifts when states before it come or go.
    // In root, F, A, B, C the id of B is 3.
    std::vector<ITLState*> all;
    Preorder(all);
    if (id < 0 || static_cast<size_t>(id) >= all.size())
        return E_INVALIDARG;
    *state = all[static_cast<size_t>(id)];
    return S_OK;
}

HRESULT CStateMachine::GetStateId(ITLState* state, LONG* id)
{
    if (!state || !id)
        return E_POINTER;
    std::vector<ITLState*> all;
    Preorder(all);
    auto it = std::find(all.begin(), all.end(), state);
    if (it == all.end())
        return E_INVALIDARG;
    *id = static_cast<LONG>(it - all.begin());
    return S_OK;
}

HRESULT CStateMachine::get_Application(IUnknown** application)
{
    if (!application)
        return E_POINTER;
    *application = nullptr;
    if (!m_pApplication)
        return E_UNEXPECTED;
    return m_pApplication->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(application));
}

HRESULT CStateMachine::IsDescendantState(ITLState* state, ITLState* ancestor)
{
    if (!state || !ancestor)
        return E_POINTER;
    std::vector<ITLState*> path = PathTo(state);
    if (path.size() < 2)
        return S_FALSE;
    // The path ends with state itself, which is left out: a state does not descend from itself.
    return std::find(path.begin(), path.end() - 1, ancestor) != path.end() - 1 ? S_OK : S_FALSE;
}

HRESULT CStateMachine::get_SkippableStateCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int>(m_skipNames.size());
    return S_OK;
}

HRESULT CStateMachine::GetSkippableStateName(int index, BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_skipNames.size())
        return E_INVALIDARG;
    *name = SysAllocString(m_skipNames[static_cast<size_t>(index)].c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CStateMachine::RegisterSkippableStateName(BSTR name, BOOL)
{
    if (!name)
        return E_POINTER;
    // Copied before the free: past the null check name is always consumed, so the caller must not
    // use it again. An empty or known name adds nothing but still answers S_OK.
    std::u16string text(name, SysStringLen(name));
    SysFreeString(name);
    if (!text.empty() && std::find(m_skipNames.begin(), m_skipNames.end(), text) == m_skipNames.end())
        m_skipNames.push_back(std::move(text));
    return S_OK;
}

// ---- start, end, messages ----

HRESULT CStateMachine::Start(const char* rootName)
{
    if (!rootName)
        return E_POINTER;
    if (m_pRoot || !m_owned.empty())
        return E_UNEXPECTED;
    Busy busy(*this);
    std::u16string name = platform::Utf8ToUtf16(rootName);
    ITLState* root = nullptr;
    HRESULT hr = CreateState(name.c_str(), nullptr, &root, INIT_NEW);
    if (FAILED(hr))
        return hr;
    // Set only now, so during the root's Init the tree counts as empty: lookups find nothing and
    // jumps are refused.
    m_pRoot = root;
    Moving moving(m_moving);
    m_hasFailure = false;
    int hops = 0;
    ITLState* next = nullptr;
    hr = root->EnterState(TRANSITION_FORWARD, &next);
    if (FAILED(hr))
        return hr;
    if (hr == S_OK) {
        m_entered.push_back(root);
        std::vector<ITLState*> children = Children(root);
        if (children.empty()) {
            MakeCurrent(root);
            return S_OK;
        }
        // The root is on the chain, so Walk stops there with S_FALSE when no page can be shown,
        // which becomes E_FAIL below.
        hr = Walk(children.front(), nullptr, TRANSITION_FORWARD, hops, nullptr);
    } else {
        // The root passes itself over to a state of its tree (a restored wizard).
        ITLState* target = ValidNext(next);
        // The root goes along as asked because it has just answered: it joins the chain without a
        // second EnterState.
        hr = target ? JumpInto(target, TRANSITION_FORWARD | TRANSITION_JUMP, hops, root) : E_FAIL;
    }
    // No state to stay on: the start fails, and the state that failed is told.
    ReportFailure();
    return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

void CStateMachine::TearDown()
{
    // The raised depth makes messages sent during the releases queue instead of run. The members
    // are emptied before any Release, so a state that calls back finds no tree and no owned
    // states.
    ++m_depth;
    m_pending.clear();
    std::vector<ITLState*> owned;
    owned.swap(m_owned);
    m_pRoot = nullptr;
    m_pCurrent = nullptr;
    m_entered.clear();
    m_changed = false;
    m_pJump = nullptr;
    // Children were created after their parents: the latest goes first.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        (*it)->Release();
    while (!m_released.empty()) {
        std::vector<ITLState*> batch;
        batch.swap(m_released);
        for (ITLState* state : batch)
            state->Release();
    }
    m_skipNames.clear();
    --m_depth;
}

void CStateMachine::Deliver(DWORD group, DWORD msg, LPARAM param)
{
    // A message sent during a call must not run on top of a half-done move; Leave hands the queue
    // out in order of arrival.
    if (m_depth > 0) {
        m_pending.push_back({group, msg, param});
        return;
    }
    Busy busy(*this);
    Dispatch({group, msg, param});
}

void CStateMachine::Dispatch(const Message& m)
{
    if (!m_pRoot)
        return;
    HRESULT hr = S_FALSE;
    // These five go to the root, the rest to the current state, or to the root when there is none.
    // The answer counts for the exit only: next, back and jump are carried out whatever the root
    // says.
    switch (m.msg) {
    case MT_WIZARD_NEXT:
    case MT_WIZARD_BACK:
    case MT_WIZARD_JUMP:
    case MT_WIZARD_EXIT:
    case MT_GUI_TASK_LIST_CLICKED:
        hr = m_pRoot->ProcessMessage(m.group, m.msg, m.param, FALSE);
        break;
    default:
        hr = (m_pCurrent ? m_pCurrent : m_pRoot)->ProcessMessage(m.group, m.msg, m.param, TRUE);
        break;
    }
    switch (m.msg) {
    case MT_WIZARD_NEXT:
        MoveNext();
        break;
    case MT_WIZARD_BACK:
        MoveBack();
        break;
    case MT_WIZARD_JUMP:
        // The parameter is checked before use: only a state of the tree is a target.
        if (ITLState* target = ValidNext(reinterpret_cast<ITLState*>(m.param)))
            GotoStateEx(target, TRANSITION_JUMP);
        break;
    case MT_WIZARD_EXIT:
        // Only S_FALSE from the root lets the exit handler run; S_OK or a failure holds it back.
        if (hr == S_FALSE && m_onExit)
            m_onExit(m_exitContext);
        break;
    default:
        break;
    }
}
