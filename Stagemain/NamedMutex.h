// CNamedMutex: holds one named mutex (the platform's lock file) while it lives. A process that
// ends holding it, however it ends, releases it.
#pragma once

#include "Platform/Handle.h"
#include "Platform/WinTypes.h"

#include <utility>

class CNamedMutex {
public:
    CNamedMutex() = default;
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;
    // Releases the mutex when it is held and closes the handle.
    ~CNamedMutex();

    // Creates or opens the mutex and waits at most 100 ms for it. S_OK when taken (also when its
    // last owner ended without releasing it); E_FAIL otherwise.
    HRESULT Acquire(const char* name);
    bool IsHeld() const { return m_bHeld; }

    // Acquire on each pair in order; the first failure ends it with E_FAIL.
    static HRESULT AcquireAll(std::initializer_list<std::pair<CNamedMutex*, const char*>> mutexes);

private:
    HANDLE m_hMutex = nullptr;
    bool m_bHeld = false;
};
