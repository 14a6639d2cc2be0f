/*
 * Holds the monitor library's module object and draws its texts and message boxes from
 * Uiassets.dll. LoadResourceModule fills one shared handle and the text functions only read it, so
 * it must run before them: until then LoadText gives an empty string, and formatted texts and
 * message boxes come out blank.
 */
#include "Watchcore/MonitorModule.h"

#include "Platform/Path.h"
#include "Platform/Resource.h"
#include "Window/App.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace watchcore {

namespace {
HINSTANCE g_resources = nullptr;
std::once_flag g_loaded;
CStateModule* g_module = nullptr;
}  // namespace

CStateModule& Module()
{
    static CStateModule own;
    return g_module ? *g_module : own;
}

void SetModule(CStateModule* module) { g_module = module; }

HINSTANCE LoadResourceModule()
{
    // The load is tried once per process. A failed try also uses up the flag, so later calls
    // return null without trying again.
    std::call_once(g_loaded, [] {
        const std::string own = platform::ModulePath(platform::ModuleFromAddress(reinterpret_cast<const void*>(&LoadResourceModule)));
        const std::string folder = platform::FolderOf(own);
        if (!folder.empty())
            g_resources = ::LoadLibrary((folder + "/Uiassets.dll").c_str());
        if (!g_resources)
            g_resources = ::LoadLibrary("Uiassets.dll");
    });
    return g_resources;
}

HINSTANCE ResourceModule() { return g_resources; }

void UseResourceModule()
{
    if (g_resources)
        AfxSetResourceHandle(g_resources);
}

CString LoadText(UINT id)
{
    std::string text;
    if (!g_resources || !platform::LoadModuleString(g_resources, id, text))
        return CString();
    return CString(text.c_str());
}

CString FormatText(UINT id, ...)
{
    const CString format = LoadText(id);
    char buf[1024];
    va_list args;
    va_start(args, id);
    // Output longer than 1023 characters is cut to fit the buffer with its terminator. The
    // arguments must match the placeholders in the resource string, which the compiler cannot
    // check.
    std::vsnprintf(buf, sizeof buf, format.GetString(), args);
    va_end(args);
    return CString(buf);
}

int MessageBoxIds(HWND owner, UINT textId, UINT captionId, UINT type)
{
    if (!owner) {
        if (CWnd* main = AfxGetMainWnd())
            owner = main->GetSafeHwnd();
    }
    return ::MessageBox(owner, LoadText(textId).GetString(), LoadText(captionId).GetString(), type);
}

}  // namespace watchcore
