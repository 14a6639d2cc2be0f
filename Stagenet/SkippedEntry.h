// The task-list entry of a page state whose skip test can pass it over: none while the test
// answers 1.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/WinTypes.h"

namespace stagenet {

// The task-list entry unless the skip test answers 1.
template <class Test, class Base>
inline HRESULT EntryUnlessSkipped(BSTR* text, int* isCurrent, int* completed, Test test, Base base)
{
    if (!text || !isCurrent || !completed)
        return E_INVALIDARG;
    const HRESULT skip = test();
    if (FAILED(skip))
        return skip;
    if (skip == 1)
        return E_FAIL;
    return base();
}

}  // namespace stagenet
