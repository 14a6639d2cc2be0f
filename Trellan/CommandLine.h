// The host's command line:
//   trellan                      the wizard (root state "SetupMainState") in its windows (Qt);
//                                without a display it says so and ends (4)
//   trellan -s monitor           the monitor (root state "Monitor"); -s NAME: that registered state
//   trellan --headless ...       no windows: the host on the console alone
//   trellan --register [FILE...] runs each plug-in's DllRegisterServer into the registry store
//   trellan --unregister [FILE...]  the same with DllUnregisterServer
//   trellan --help
// Without files, the plug-ins named in "trellan.plugins" beside the program are meant.
// While it runs, both read commands on the standard input (next, back, jump NAME, exit, where, tree).
// Exit status: 0 done, 1 a failure, 2 a command line refused, 3 the root state is not registered,
// 4 no display (QT_QPA_PLATFORM=offscreen draws without one).
#pragma once

#include <string>
#include <vector>

enum class HostCommand { Run, Register, Unregister, Help, Error };

struct HOST_OPTIONS {
    HostCommand command = HostCommand::Run;
    std::string rootState = "SetupMainState";
    bool headless = false;             // --headless: the console alone, no windows
    std::vector<std::string> plugins;  // files given to --register / --unregister
    std::string error;                 // why the command line was refused
};

// The wizard's root and the monitor's.
inline constexpr const char* kSetupRootState = "SetupMainState";
inline constexpr const char* kMonitorRootState = "Monitor";

// The program's exit status when no display can be reached.
inline constexpr int kNoDisplayStatus = 4;

HOST_OPTIONS ParseHostCommandLine(const std::vector<std::string>& args);
// The arguments as one command line, an argument with blanks quoted.
std::string HostCommandLine(const std::vector<std::string>& args);
// The usage text.
const char* HostUsage();
