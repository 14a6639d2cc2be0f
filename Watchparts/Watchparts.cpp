/*
 * Keeps one process-wide resource module for the pages, in an atomic so that threads can read it
 * while it is set, and falls back to the monitor's common module.
 */
#include "Watchparts/Watchparts.h"

#include "Platform/Resource.h"
#include "Watchcore/MonitorModule.h"

#include <atomic>
#include <string>

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
}

BOOL CWatchparts::SetResourceHandle(HINSTANCE module)
{
    // Null is refused, so a module once set can be replaced but not cleared.
    if (!module)
        return FALSE;
    g_module = module;
    AfxSetResourceHandle(module);
    return TRUE;
}

HINSTANCE CWatchparts::ResourceHandle()
{
    if (HINSTANCE module = g_module.load())
        return module;
    return watchcore::LoadResourceModule();
}

void CWatchparts::UseResourceModule()
{
    if (HINSTANCE module = ResourceHandle())
        AfxSetResourceHandle(module);
}

CString CWatchparts::LoadText(UINT id)
{
    std::string text;
    HINSTANCE module = ResourceHandle();
    if (!module || !platform::LoadModuleString(module, id, text))
        return CString();
    return CString(text.c_str());
}
