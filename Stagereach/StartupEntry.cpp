/*
 * Manages a Start-up shortcut named after the running executable. Place and Remove both derive the
 * name from ProgramPath, so the entry is found again only while the program keeps its file name.
 */
#include "Stagereach/StartupEntry.h"

#include "Localsys/HostPC.h"
#include "Platform/Bstr.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/TrellanState.h"

#include <climits>
#include <unistd.h>

namespace startup_entry {

std::string ProgramPath()
{
    char path[PATH_MAX] = "";
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ProgramName(const std::string& path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    return path.substr(path.find_last_of('/') + 1);
}

std::string HostArguments(CTrellanState& state)
{
    ITLApplication* application = nullptr;
    if (FAILED(state.GetApplication(&application)) || !application)
        return {};
    BSTR line = nullptr;
    const bool got = SUCCEEDED(application->get_CommandLine(&line));
    application->Release();
    std::string text = got && line ? platform::BstrToUtf8(line) : std::string();
    // SysFreeString accepts null, so a failed call needs no test here.
    SysFreeString(line);
    return text;
}

bool Remove(CHostPC& host)
{
    const std::string name = ProgramName(ProgramPath());
    // With no name there is no entry to look for, which counts as success.
    if (name.empty())
        return true;
    int exists = 0;
    if (FAILED(host.ShortcutExists(name.c_str(), SCT_STARTUP, &exists)))
        return false;
    return !exists || SUCCEEDED(host.DeleteShortcut(name.c_str(), SCT_STARTUP));
}

HRESULT Place(CHostPC& host, CTrellanState& state)
{
    const std::string program = ProgramPath();
    if (program.empty())
        return E_FAIL;
    return host.CreateShortCut(program.c_str(), ProgramName(program).c_str(), HostArguments(state).c_str(),
                               SCT_STARTUP);
}

}  // namespace startup_entry
