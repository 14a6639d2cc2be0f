// The PC's "ipconfig" report as the host object reads it.
#include "Localsys/IPNetwork.h"
#include "Localsys/Win2000HostPC.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string report(reinterpret_cast<const char*>(data), size);
    IPCONFIG_INFO info;
    CWin2000HostPC::ParseIPConfig(report.c_str(), &info);
    // What was read goes on into the address checks, as the read-back does.
    CIPNetwork network;
    network.SetIpNetwork(info.strIPAddress, info.strSubnetMask);
    int valid = 0;
    network.IsValid(&valid);
    network.IsIPAddressValid(&valid, info.strDefaultGateway);
    network.IsInNetwork(&valid, info.strDefaultGateway);
    return 0;
}
