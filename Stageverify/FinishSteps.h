// What the end of the wizard prepares to run after it: the Start-up entries that start the
// monitor after a restart, and the after-reboot launcher of a provider setup.
#pragma once

#include "Platform/WinTypes.h"

#include <string>

class CModel;
class CWnd;

namespace stageverify {

// The folder of the running program (from its real path, without a trailing '/'); empty when
// it cannot be known.
std::string ProgramFolder();
// The Start-up folder's shortcut folder id for this PC: the user's own on a Linux PC, the
// all-users one on the NT family.
int StartupFolderId();

// A restart is pending and the monitor was not started: replaces the "Startup" entries so that
// the monitor starts after the next logon. Without a known program folder nothing is placed and
// the user is told (owner: the window of the message). S_OK; E_FAIL when nothing was placed.
HRESULT PlaceMonitorStartupEntries(CWnd* owner);

// In provider mode on a PC that takes its address from DHCP: the Start-up entry "Trellan" that
// runs the launcher (in the current folder, where the configuration file is) after the next
// logon (the user is told when it cannot be placed), and the launcher started now by its full
// path, once per setup. 0 when the launcher was started (or already was for this setup) and the
// start-monitor flag cleared; 1 otherwise.
int StartProviderLauncher(CModel* model, CWnd* owner);

// The launcher's file name in the program folder.
inline constexpr const char* kLauncherName = "kickstart";

}  // namespace stageverify
