/*
 * Implements the tree node behind a wizard state: links to parent, children and machine, a keyed
 * data store, and message handling. Calls through ITLState check their arguments and then run
 * virtual On... hooks, whose defaults at the end let a derived state override only what it needs.
 * Data lookups and unhandled messages travel up the parent links, while broadcasts start at the
 * machine's root. The machine must be set before children are added or messages broadcast, since
 * those calls otherwise answer E_UNEXPECTED.
 */
#include "Wizcore/State.h"

#include "Wizcore/StateWalk.h"

#include <algorithm>

namespace {

HRESULT NewBstr(const CString& text, BSTR* out)
{
    *out = platform::AllocBstrFromUtf8(text.View());
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CState::~CState()
{
    // Only the pointers are dropped. The children are not released here because the machine holds
    // their references.
    m_children.clear();
    m_data.clear();
}

// ---- names, links, flags ----

HRESULT CState::get_DisplayName(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    CString display;
    HRESULT hr = OnGetDisplayName(display);
    if (FAILED(hr))
        return hr;
    HRESULT made = NewBstr(display, text);
    // The hook's own success code is kept, so an S_FALSE from OnGetDisplayName reaches the caller
    // along with the text.
    return FAILED(made) ? made : hr;
}

HRESULT CState::get_StateName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    return NewBstr(m_strName, name);
}

HRESULT CState::put_StateName(LPCWSTR name)
{
    if (!name)
        return E_POINTER;
    m_strName = platform::Utf16ToUtf8(name);
    return S_OK;
}

HRESULT CState::get_Parent(ITLState** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = m_pParent;
    return S_OK;
}

HRESULT CState::put_Parent(ITLState* parent)
{
    m_pParent = parent;
    return S_OK;
}

HRESULT CState::get_Completed(DWORD* completed)
{
    if (!completed)
        return E_POINTER;
    *completed = m_dwCompleted;
    return S_OK;
}

HRESULT CState::put_Completed(DWORD completed)
{
    m_dwCompleted = completed;
    return S_OK;
}

HRESULT CState::IsCurrentState(BOOL* current)
{
    if (!m_pStateMachine)
        return E_UNEXPECTED;
    if (!current)
        return E_POINTER;
    *current = FALSE;
    // The machine hands out ITLState pointers, so the comparison uses GetStateInterface rather
    // than this, whose address may differ in a class with several bases.
    ITLState* state = nullptr;
    HRESULT hr = m_pStateMachine->GetCurrentState(&state);
    if (FAILED(hr))
        return hr;
    *current = state == GetStateInterface() ? TRUE : FALSE;
    return S_OK;
}

HRESULT CState::get_StateMachine(ITLStateMachine** machine)
{
    if (!machine)
        return E_POINTER;
    *machine = m_pStateMachine;
    return S_OK;
}

HRESULT CState::put_StateMachine(ITLStateMachine* machine)
{
    if (!machine)
        return E_POINTER;
    // Stored without AddRef, so the machine has to outlive the state's use of it.
    m_pStateMachine = machine;
    return S_OK;
}

// ---- children ----

int CState::IndexOf(ITLState* child) const
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

HRESULT CState::GetChildState(int index, ITLState** child)
{
    if (!child)
        return E_POINTER;
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return E_INVALIDARG;
    *child = m_children[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT CState::RemoveChildState(ITLState* child)
{
    int index = child ? IndexOf(child) : -1;
    if (index < 0)
        return E_INVALIDARG;
    // The index falls only when it named the last child, whichever child goes.
    if (m_nCurrentChild == static_cast<int>(m_children.size()) - 1)
        --m_nCurrentChild;
    // With three children and index 2, removing the first leaves two children and index 1, which
    // still names the same child.
    m_children.erase(m_children.begin() + index);
    if (m_children.empty())
        m_nCurrentChild = -1;
    return S_OK;
}

HRESULT CState::get_ChildCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int>(m_children.size());
    return S_OK;
}

HRESULT CState::get_CurrentChild(int* index)
{
    if (!index)
        return E_POINTER;
    *index = m_nCurrentChild;
    return S_OK;
}

HRESULT CState::put_CurrentChild(int index)
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return E_INVALIDARG;
    m_nCurrentChild = index;
    return S_OK;
}

// Shared by AddChildState and InsertChildState, which check m_pStateMachine first because it is
// used here unchecked. The new state is not yet in m_children, so a failure leaves the list as
// Init left it.
HRESULT CState::CreateChild(LPCWSTR name, ITLState** created, DWORD initFlags)
{
    ITLState* state = nullptr;
    HRESULT hr = m_pStateMachine->CreateState(name, GetStateInterface(), &state, initFlags);
    if (FAILED(hr))
        return hr;
    if (!state)
        return E_UNEXPECTED;
    // CreateState has already run the new state's Init by now, so Init cannot rely on this call
    // for its parent link.
    hr = state->put_Parent(GetStateInterface());
    if (FAILED(hr))
        return hr;
    *created = state;
    return S_OK;
}

HRESULT CState::AddChildState(LPCWSTR name, ITLState** child, DWORD initFlags)
{
    if (!name)
        return E_POINTER;
    if (child)
        *child = nullptr;
    if (!m_pStateMachine)
        return E_UNEXPECTED;
    ITLState* state = nullptr;
    HRESULT hr = CreateChild(name, &state, initFlags);
    if (FAILED(hr))
        return hr;
    m_children.push_back(state);
    if (m_nCurrentChild == -1)
        m_nCurrentChild = 0;
    if (child)
        *child = state;
    return S_OK;
}

HRESULT CState::InsertChildState(LPCWSTR name, ITLState* before, ITLState** child, DWORD initFlags)
{
    if (!name || !before)
        return E_POINTER;
    if (child)
        *child = nullptr;
    if (!m_pStateMachine)
        return E_UNEXPECTED;
    if (IndexOf(before) < 0)
        return E_INVALIDARG;
    ITLState* state = nullptr;
    HRESULT hr = CreateChild(name, &state, initFlags);
    if (FAILED(hr))
        return hr;
    // Looked up again: the new state's Init may have changed the list.
    int index = IndexOf(before);
    // If Init took the reference child out of the list, the new state goes to the end instead of
    // failing, as it has already been created.
    if (index < 0)
        index = static_cast<int>(m_children.size());
    m_children.insert(m_children.begin() + index, state);
    // The index rises when the insert lands at or after it.
    if (index >= m_nCurrentChild)
        ++m_nCurrentChild;
    if (child)
        *child = state;
    return S_OK;
}

// ---- data ----

HRESULT CState::GetData(DWORD key, DWORD_PTR* value)
{
    if (!value)
        return E_POINTER;
    // The state's own entries come first, so a value here hides one set under the same key higher
    // up. The search then repeats in the parent and ends with E_FAIL at the root, leaving *value
    // untouched.
    for (const auto& [k, v] : m_data) {
        if (k == key) {
            *value = v;
            return S_OK;
        }
    }
    if (m_pParent)
        return m_pParent->GetData(key, value);
    return E_FAIL;
}

HRESULT CState::SetData(DWORD key, DWORD_PTR value)
{
    // Overwriting in place keeps one pair per key, which lets GetData stop at its first match.
    for (auto& [k, v] : m_data) {
        if (k == key) {
            v = value;
            return S_OK;
        }
    }
    m_data.emplace_back(key, value);
    return S_OK;
}

// ---- driving ----

HRESULT CState::EnterState(DWORD transitionFlags, ITLState** next)
{
    if (!next)
        return E_POINTER;
    return OnEnterState(transitionFlags, next);
}

HRESULT CState::ExitState(DWORD transitionFlags, ITLState** next)
{
    if (!next)
        return E_POINTER;
    return OnExitState(transitionFlags, next);
}

HRESULT CState::ProcessMessage(DWORD group, DWORD msg, LPARAM param, BOOL bubble)
{
    // A state of group 2 answers S_OK to a message of group 3, so the message counts as handled
    // and does not climb from here. Group 0 on either side lets it through.
    if (m_dwGroup != 0 && group != 0 && m_dwGroup != group)
        return S_OK;
    HRESULT hr = OnMessage(group, msg, param);
    // Only S_FALSE climbs; S_OK or a failure ends the trip. The parent applies its own group test
    // and may pass the message on in turn.
    if (bubble && hr == S_FALSE && m_pParent)
        return m_pParent->ProcessMessage(group, msg, param, bubble);
    return hr;
}

HRESULT CState::Init(DWORD initFlags) { return OnInit(initFlags); }

HRESULT CState::get_Skippable(int* skippable) { return IsSkippable(skippable); }

HRESULT CState::SetStateUnskippable() { return OnSetStateUnskippable(); }

HRESULT CState::RegisterStateForSkipping(BSTR* name, int* registered)
{
    return OnRegisterStateForSkipping(name, registered);
}

// ---- walkers ----

HRESULT CState::BroadcastMessage(DWORD msg, LPARAM param, BOOL stop)
{
    if (!m_pStateMachine)
        return E_UNEXPECTED;
    ITLState* root = nullptr;
    HRESULT hr = m_pStateMachine->GetRootState(&root);
    if (FAILED(hr))
        return hr;
    // The walker's success codes are folded into S_OK, so the caller learns of failures but not
    // whether a state handled the message.
    hr = ::BroadcastStateMessage(root, msg, param, m_dwGroup, stop);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CState::BroadcastStateMessage(ITLState* start, DWORD msg, LPARAM param)
{
    // The leading :: is needed: inside the class the plain name finds this member and hides the
    // free function of the same name.
    return ::BroadcastStateMessage(start, msg, param, m_dwGroup);
}

HRESULT CState::SendMessageBack(ITLState* from, DWORD msg, LPARAM param)
{
    return ::SendMessageBack(from, msg, param, m_dwGroup);
}

// ---- defaults of the virtual operations ----

HRESULT CState::OnInit(DWORD) { return S_OK; }

HRESULT CState::OnEnterState(DWORD, ITLState** next)
{
    *next = nullptr;
    return S_OK;
}

HRESULT CState::OnExitState(DWORD, ITLState** next)
{
    *next = nullptr;
    return S_OK;
}

// S_FALSE means not handled, which is what lets ProcessMessage offer the message to the parent.
HRESULT CState::OnMessage(DWORD, DWORD, LPARAM) { return S_FALSE; }

HRESULT CState::OnGetDisplayName(CString& text)
{
    text.Empty();
    // The failure makes get_DisplayName return early with a null text, so a state without an
    // override has no display name.
    return E_FAIL;
}

HRESULT CState::IsSkippable(int* skippable)
{
    if (!skippable)
        return E_POINTER;
    *skippable = 0;
    return S_OK;
}

HRESULT CState::OnRegisterStateForSkipping(BSTR*, int* registered)
{
    if (!registered)
        return E_POINTER;
    *registered = 0;
    return S_OK;
}

HRESULT CState::OnSetStateUnskippable() { return S_OK; }
