/*
 * Takes a named mutex with a short wait and gives it up when its object is destroyed.
 */
#include "Stagemain/NamedMutex.h"

#include "Platform/NamedMutex.h"
#include "Platform/Sync.h"

CNamedMutex::~CNamedMutex()
{
    if (m_hMutex) {
        if (m_bHeld)
            ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
    }
}

HRESULT CNamedMutex::Acquire(const char* name)
{
    if (!name)
        return E_POINTER;
    if (m_bHeld)
        return S_OK;
    // A handle kept from a failed wait is used again, and the name is then ignored.
    if (!m_hMutex)
        m_hMutex = CreateMutex(nullptr, FALSE, name);
    if (!m_hMutex)
        return E_FAIL;
    const DWORD wait = WaitForSingleObject(m_hMutex, 100);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return E_FAIL;
    m_bHeld = true;
    return S_OK;
}

HRESULT CNamedMutex::AcquireAll(std::initializer_list<std::pair<CNamedMutex*, const char*>> mutexes)
{
    // Mutexes taken before a failure stay held until their objects are destroyed.
    for (const auto& [mutex, name] : mutexes)
        if (!mutex || FAILED(mutex->Acquire(name)))
            return E_FAIL;
    return S_OK;
}
