// Host object of the Windows NT 4 family. The adapter's settings live in the registry (current
// control set and the default control set's copy) and take effect at the next start of the PC.
#pragma once

#include "Localsys/HostPC.h"
#include "Localsys/RegistryAccess.h"

#include <string>

class CWinNT4HostPC : public CHostPC {
public:
    CWinNT4HostPC();
    ~CWinNT4HostPC() override;

    HRESULT SetPrimaryDNS(const char* address) override;
    HRESULT GetNetworkCardKey(char* out) override;
    HRESULT IsStackValid(int* out) override;
    HRESULT IsDHCPEnabled(int* out) override;
    HRESULT Reboot(int* done, const char* message) override;
    HRESULT IsNetBIOSIPXInstalled(int* out) override;
    HRESULT CanChangeNetworkSettings(int* out) override;
    HRESULT DetectLaptop() override;
    HRESULT EnableDHCP() override;
    HRESULT InstallStack() override;
    HRESULT SetStaticIPAddress(const char* ip, const char* mask) override;
    HRESULT WriteIPAddress(const char* ip, const char* mask) override;
    HRESULT GetColorDepth(int* out) override;
    HRESULT SetDefaultGateway(const char* gateway) override;
    HRESULT ReadDefaultGateway(char* out) override;
    HRESULT ReadIPAddress(char* out) override;
    HRESULT ReadSubnetMask(char* out) override;
    HRESULT RenewDHCPLease() override;

protected:
    // For a family that reads its own name servers: builds the object without reading the PC.
    struct NoInit {};
    explicit CWinNT4HostPC(NoInit) {}

    // The adapter's Tcpip key in the current control set, empty without an adapter.
    static std::string AdapterKey(const CRegistryAccess& registry);
    // The adapter's service name, empty without an adapter.
    static std::string ServiceName(const CRegistryAccess& registry);
    // 1 when "EnableDHCP" of the adapter key is not 0.
    static int IsDHCPClient(const CRegistryAccess& registry, const std::string& adapterKey);
    // Splits a server list into primary and secondary (see the DNS rules) and stores them.
    void StoreDNSServers(const std::string& list, char separator);

private:
    void ReadNameServers();
};
