// The host's command line:
//   trellan                      the wizard (root state "SetupMainState")
//   trellan -s monitor           the monitor (root state "Monitor"); -s NAME: that registered state
//   trellan --display ...        shows the windows (Qt); without a display it says so and ends (1)
//   trellan --register [FILE...] runs each plug-in's DllRegisterServer into the registry store
//   trellan --unregister [FILE...]  the same with DllUnregisterServer
//   trellan --help
// Without files, the plug-ins named in "trellan.plugins" beside the program are meant.
// Exit status: 0 done, 1 a failure, 2 a command line refused, 3 the root state is not registered.
#pragma once

#include <string>
#include <vector>

enum class HostCommand { Run, Register, Unregister, Help, Error };

struct HOST_OPTIONS {
    HostCommand command = HostCommand::Run;
    std::string rootState = "SetupMainState";
    bool display = false;              // --display: the windows on the display, not the console alone
    std::vector<std::string> plugins;  // files given to --register / --unregister
    std::string error;                 // why the command line was refused
};

// The wizard's root and the monitor's.
inline constexpr const char* kSetupRootState = "SetupMainState";
inline constexpr const char* kMonitorRootState = "Monitor";

HOST_OPTIONS ParseHostCommandLine(const std::vector<std::string>& args);
// The usage text.
const char* HostUsage();
