// The tree walkers every state uses: a broadcast over the tree and the return protocol that offers
// a message to the states before a given one until one claims it.
#pragma once

#include "Wizcore/ITLState.h"

// Sends msg (bubble 0, the given group) to every state below start, depth first; start itself
// gets nothing. After each child the level's child list is read again, so children a handler
// adds are visited and removed ones are not; each state at most once. A negative answer ends the
// walk with it; E_POINTER for a null start; else S_OK. With stop set, the walk ends (S_OK) at the
// first state that answers 0.
HRESULT BroadcastStateMessage(ITLState* start, DWORD msg, LPARAM param, DWORD group = 0, BOOL stop = 0);

// Offers msg to the states before `from`, nearest first: each earlier sibling (from the parent's
// current child index down), asked with bubble 1, then its subtree from the last child to the
// first, depth first (bubble 0); then the same from the parent's place, up the tree. The first
// state that answers 0 is made unskippable and the walk answers 0. E_POINTER when from has no
// parent; E_UNEXPECTED when nobody claims it; any failing call ends the walk with its code.
// A claimer writes its own ITLState* where param points and answers 0.
HRESULT SendMessageBack(ITLState* from, DWORD msg, LPARAM param, DWORD group = 0);
