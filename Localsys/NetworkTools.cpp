/*
 * Resolves a network tool to an absolute path and runs it with a time limit. RunNetworkTool asks
 * NetworkToolPath on each run, so a changed setting takes effect at the next call, and RenewLease
 * chains two such runs. Failures, exceptions included, come back as E_FAIL.
 */
#include "Localsys/NetworkTools.h"

#include "Localsys/HostPC.h"
#include "Localsys/RegistryAccess.h"
#include "Platform/Process.h"

#include <cstdlib>

namespace localsys {

const char* ToolEnvironmentName(NetworkTool tool)
{
    switch (tool) {
    case NetworkTool::Ipconfig:
        return "TRELLAN_IPCONFIG";
    case NetworkTool::Netsh:
        return "TRELLAN_NETSH";
    case NetworkTool::TcpipSetup:
        return "TRELLAN_TCPIP_SETUP";
    }
    return "";
}

const char* ToolRegistryValue(NetworkTool tool)
{
    switch (tool) {
    case NetworkTool::Ipconfig:
        return "IpconfigPath";
    case NetworkTool::Netsh:
        return "NetshPath";
    case NetworkTool::TcpipSetup:
        return "TcpipSetupPath";
    }
    return "";
}

std::string NetworkToolPath(NetworkTool tool)
{
    std::string path;
    // An empty variable falls through to the registry. A relative path in the variable does not:
    // it still wins, and the check below then makes the tool unavailable.
    if (const char* env = std::getenv(ToolEnvironmentName(tool)); env != nullptr && *env != '\0') {
        path = env;
    } else {
        char buf[1024] = "";
        CRegistryAccess(HKEY_LOCAL_MACHINE).ReadString(buf, sizeof buf, CHostPC::kProductKey, ToolRegistryValue(tool));
        path = buf;
    }
    if (path.empty() || path[0] != '/')
        return {};
    return path;
}

HRESULT RunNetworkTool(NetworkTool tool, const std::vector<std::string>& args, DWORD timeoutMs, std::string* output)
{
    std::string path = NetworkToolPath(tool);
    if (path.empty())
        return E_FAIL;
    try {
        platform::ProcessResult r = platform::RunProgram(path, args, timeoutMs);
        if (!r.Succeeded())
            return E_FAIL;
        // Written only after success, so a failed run leaves the caller's text as it was.
        if (output != nullptr)
            *output = std::move(r.out);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT RenewLease(const std::vector<std::string>& release, const std::vector<std::string>& renew)
{
    // Each run has its own limit, so the call can wait up to 120 seconds. If the renewal fails,
    // the release has already been carried out.
    if (FAILED(RunNetworkTool(NetworkTool::Ipconfig, release, kToolTimeoutMs)))
        return E_FAIL;
    return RunNetworkTool(NetworkTool::Ipconfig, renew, kToolTimeoutMs);
}

}  // namespace localsys
