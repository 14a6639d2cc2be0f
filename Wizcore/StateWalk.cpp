#include "Wizcore/StateWalk.h"

#include <algorithm>
#include <vector>

namespace {

struct Broadcast {
    DWORD msg;
    LPARAM param;
    DWORD group;
    BOOL stop;
    bool stopped = false;
};

// Visits state (unless it is where the walk started) and then its children, re-reading the list
// after each child. The states being walked and the children already visited are held with a
// reference, so a handler that removes them from the tree leaves no dangling pointer and no
// recycled address is taken for a visited child.
HRESULT Visit(ITLState* state, Broadcast& b, bool isStart)
{
    if (!state)
        return E_POINTER;
    state->AddRef();
    HRESULT result = S_OK;
    if (!isStart) {
        HRESULT hr = state->ProcessMessage(b.group, b.msg, b.param, FALSE);
        if (FAILED(hr) || (b.stop && hr == S_OK)) {
            b.stopped = SUCCEEDED(hr);
            state->Release();
            return FAILED(hr) ? hr : S_OK;
        }
    }
    std::vector<ITLState*> visited;
    visited.reserve(10);
    for (;;) {
        int count = 0;
        HRESULT hr = state->get_ChildCount(&count);
        ITLState* next = nullptr;
        for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
            ITLState* child = nullptr;
            hr = state->GetChildState(i, &child);
            if (SUCCEEDED(hr) && std::find(visited.begin(), visited.end(), child) == visited.end()) {
                next = child;
                break;
            }
        }
        if (FAILED(hr)) {
            result = hr;
            break;
        }
        if (!next)
            break;
        next->AddRef();
        visited.push_back(next);
        hr = Visit(next, b, false);
        if (FAILED(hr)) {
            result = hr;
            break;
        }
        if (b.stopped)
            break;
    }
    for (ITLState* v : visited)
        v->Release();
    state->Release();
    return result;
}

// Offers msg to the subtree of state: children from the last to the first, each asked before its
// own children. S_OK when one claimed it (and was made unskippable), S_FALSE when none did.
HRESULT OfferSubtree(ITLState* state, DWORD msg, LPARAM param, DWORD group)
{
    int count = 0;
    HRESULT hr = state->get_ChildCount(&count);
    if (FAILED(hr))
        return hr;
    for (int i = count - 1; i >= 0; --i) {
        ITLState* child = nullptr;
        hr = state->GetChildState(i, &child);
        if (FAILED(hr))
            return hr;
        if (!child)
            return E_POINTER;
        hr = child->ProcessMessage(group, msg, param, FALSE);
        if (FAILED(hr))
            return hr;
        if (hr == S_OK) {
            child->SetStateUnskippable();
            return S_OK;
        }
        hr = OfferSubtree(child, msg, param, group);
        if (hr != S_FALSE)
            return hr;
    }
    return S_FALSE;
}

}  // namespace

HRESULT BroadcastStateMessage(ITLState* start, DWORD msg, LPARAM param, DWORD group, BOOL stop)
{
    Broadcast b{msg, param, group, stop};
    return Visit(start, b, true);
}

HRESULT SendMessageBack(ITLState* from, DWORD msg, LPARAM param, DWORD group)
{
    if (!from)
        return E_POINTER;
    ITLState* parent = nullptr;
    HRESULT hr = from->get_Parent(&parent);
    if (FAILED(hr))
        return hr;
    if (!parent)
        return E_POINTER;
    for (;;) {
        int current = -1;
        hr = parent->get_CurrentChild(&current);
        if (FAILED(hr))
            return hr;
        for (int i = current - 1; i >= 0; --i) {
            ITLState* candidate = nullptr;
            hr = parent->GetChildState(i, &candidate);
            if (FAILED(hr))
                return hr;
            if (!candidate)
                return E_POINTER;
            // Bubbling: an unclaimed message also climbs the candidate's ancestors.
            hr = candidate->ProcessMessage(group, msg, param, TRUE);
            if (FAILED(hr))
                return hr;
            if (hr == S_OK) {
                candidate->SetStateUnskippable();
                return S_OK;
            }
            hr = OfferSubtree(candidate, msg, param, group);
            if (hr != S_FALSE)
                return hr;
        }
        // On to the parent's earlier siblings; the parent itself is not asked.
        ITLState* place = parent;
        hr = place->get_Parent(&parent);
        if (FAILED(hr))
            return hr;
        if (!parent)
            return E_UNEXPECTED;
    }
}
