/*
 * Sets up what runs once the wizard has ended, in two separate ways. One replaces the shortcuts
 * that start the monitor; the other places a Start-up entry for the provider's launcher and also
 * starts the launcher at once. Both build full program paths from the folder of the running
 * executable and show a message when that folder is unknown. The launcher part remembers the
 * message group of each model it has served, under a lock, so a repeated call does not start a
 * second launcher.
 */
#include "Stageverify/FinishSteps.h"

#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Files.h"
#include "Platform/Process.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "Widgetry/ResourceText.h"
#include "Window/App.h"
#include "Window/Window.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>

namespace stageverify {

namespace {

constexpr UINT kStartupEntry = 6021, kStartupShortcut = 6031;
constexpr UINT kNoProgramFolder = 6045, kNoLauncherEntry = 6049;

// Guards g_launched. It is not held while a message box is open or while the launcher is being
// started.
std::mutex g_lock;
std::set<DWORD> g_launched;  // message groups of the models whose setup started the launcher

void Tell(CWnd* owner, UINT text)
{
    const CString message = widgetry::LoadText(text);
    MessageBox(owner ? owner->m_hWnd : nullptr, message.GetString(), "Trellan", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    if (::realpath("/proc/self/exe", buffer) == nullptr)
        return {};
    std::string path(buffer);
    size_t slash = path.rfind('/');
    // A program directly under "/" also counts as unknown, because cutting at that slash would
    // leave an empty folder. "/opt/app/trellan" gives "/opt/app".
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

int StartupFolderId()
{
    // A Linux PC starts the user's own autostart entries, in a folder the user may write; the NT
    // family keeps the entries of all users.
    if (platform::GetSystem().IsLinux())
        return CSIDL_STARTUP;
    OSVERSIONINFO info{};
    // GetVersionExA fails unless the size is filled in first.
    info.dwOSVersionInfoSize = sizeof info;
    // If the version cannot be read, the user's own folder is taken.
    const bool common = GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
}

HRESULT PlaceMonitorStartupEntries(CWnd* owner)
{
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return E_FAIL;
    const CString entry = widgetry::LoadText(kStartupEntry);
    const CString shortcut = widgetry::LoadText(kStartupShortcut);
    int exists = 0;
    if (SUCCEEDED(host->ShortcutExists(entry.GetString(), SCT_STARTUP, &exists)) && exists)
        host->DeleteShortcut(entry.GetString(), SCT_STARTUP);
    // Cleared so that the answer for the first entry cannot be taken for the second.
    exists = 0;
    if (SUCCEEDED(host->ShortcutExists(shortcut.GetString(), SCT_PROGRAMS, &exists)) && exists)
        host->DeleteShortcut(shortcut.GetString(), SCT_PROGRAMS);

    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        Tell(owner, kNoProgramFolder);
        return E_FAIL;
    }
    // The Start-up entry starts the monitor directly; the shortcut in the current folder is the
    // same command for the user.
    const std::string host_program = folder + "/trellan";
    HRESULT hr = host->CreateShortCut(host_program.c_str(), entry.GetString(), "-s monitor", SCT_STARTUP);
    host->CreateShortCut(host_program.c_str(), shortcut.GetString(), "-s monitor", SCT_CURRENT_DIR);
    // Only the Start-up entry decides the result; a failure to create the user's shortcut is not
    // reported.
    return FAILED(hr) ? E_FAIL : S_OK;
}

int StartProviderLauncher(CModel* model, CWnd* owner)
{
    CHostPC* host = nullptr;
    if (!model || FAILED(CHostPC::Instance(&host)) || !host)
        return 1;
    // From here on, each condition that is not met ends the call with 1 before anything is placed
    // or started.
    int dhcp = 0;
    if (FAILED(host->IsDHCPEnabled(&dhcp)) || !dhcp)
        return 1;
    CRouterData* data = nullptr;
    COstraSystemService* provider = nullptr;
    if (FAILED(model->GetRouterData(&data)) || !data || FAILED(data->GetOstraSystemService(&provider)) || !provider)
        return 1;
    int enabled = 0;
    if (FAILED(provider->GetEnableOstraSystemSupport(enabled)) || !enabled)
        return 1;

    DWORD group = 0;
    model->get_Group(&group);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The launcher is already running for this setup, so only the flag is cleared again.
        if (g_launched.count(group))
            return SUCCEEDED(data->SetStartMonitorOnExit(0)) ? 0 : 1;
    }
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        Tell(owner, kNoProgramFolder);
        return 1;
    }
    const std::string launcher = folder + "/" + kLauncherName;
    char cwd[4096];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    // 0 means failure. A value of at least the buffer size means the path did not fit and the
    // buffer holds no usable text.
    if (n == 0 || n >= sizeof cwd)
        return 1;
    // The launcher finds the configuration file in its working folder.
    platform::ShortcutInfo info;
    info.target = launcher;
    info.workingDir = std::string(cwd, n);
    info.description = "Trellan";
    if (FAILED(platform::CreateShortcut(StartupFolderId(), "Trellan", info))) {
        // The launcher would not run after the next logon: the user starts it then.
        const CString message = widgetry::LoadText(kNoLauncherEntry) + " " + launcher.c_str();
        MessageBox(owner ? owner->m_hWnd : nullptr, message.GetString(), "Trellan", MB_OK | MB_ICONINFORMATION);
    }
    if (!platform::StartProgram(launcher, {}))
        return 1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Recorded only after a successful start, so a call that failed to start the launcher can
        // be repeated.
        g_launched.insert(group);
    }
    // If clearing the flag fails, the result is 1 although the launcher runs; the next call finds
    // the group recorded and only tries the flag again.
    return SUCCEEDED(data->SetStartMonitorOnExit(0)) ? 0 : 1;
}

}  // namespace stageverify
