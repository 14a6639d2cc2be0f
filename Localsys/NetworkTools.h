// The PC's network programs ("ipconfig", "netsh", the TCP/IP set-up program "TLTCPIP.EXE"),
// started through the platform launcher: absolute path from a setting, argument vector, no
// shell, bounded wait, exit status checked.
//
// Settings (the environment variable wins over the registry value):
//   "ipconfig"     TRELLAN_IPCONFIG     or HKLM <product key> "IpconfigPath"
//   "netsh"        TRELLAN_NETSH        or HKLM <product key> "NetshPath"
//   "TLTCPIP.EXE"  TRELLAN_TCPIP_SETUP  or HKLM <product key> "TcpipSetupPath"
// A path that is not set or not absolute leaves the tool unavailable (E_FAIL, nothing started).
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

namespace localsys {

enum class NetworkTool { Ipconfig, Netsh, TcpipSetup };

// Time limit of one run of "ipconfig" or "netsh".
inline constexpr DWORD kToolTimeoutMs = 60000;
// Time limit of the TCP/IP set-up program.
inline constexpr DWORD kSetupTimeoutMs = 600000;

// Names of the tool's settings.
const char* ToolEnvironmentName(NetworkTool tool);
const char* ToolRegistryValue(NetworkTool tool);

// Absolute path of the tool, empty when it is not configured.
std::string NetworkToolPath(NetworkTool tool);

// Runs the tool and waits at most timeoutMs. S_OK when it ran and exited with status 0 (its
// standard output in *output when given); E_FAIL otherwise.
HRESULT RunNetworkTool(NetworkTool tool, const std::vector<std::string>& args, DWORD timeoutMs,
                       std::string* output = nullptr);

// "ipconfig" with the release arguments, then (only when that succeeded) the renew arguments.
HRESULT RenewLease(const std::vector<std::string>& release, const std::vector<std::string>& renew);

}  // namespace localsys
