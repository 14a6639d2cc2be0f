// Host object of the Windows 95 family. Every setting lives in the registry and takes effect at
// the next start of the PC.
#pragma once

#include "Localsys/HostPC.h"
#include "Localsys/RegistryAccess.h"

#include <string>
#include <vector>

class CWin95HostPC : public CHostPC {
public:
    CWin95HostPC();
    ~CWin95HostPC() override;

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

    // The index-th address of option code in a DHCP option list (code, length, data ...);
    // 1 with the dotted quad in out, else 0 with out empty.
    static int GetDHCPOptionAddress(const unsigned char* options, int size, int code, CString& out, int index);

    static constexpr const char* kVxDKey = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";

protected:
    // WINS servers from key ("NodeType", "NameServer1", "NameServer2") with the lease's option 44
    // as fallback; sets the need-WINS flag when none is found. Nothing for node type "1".
    void ReadWinsServers(const CRegistryAccess& registry, const std::string& key);
    // The "OptionInfo" of the first DHCP lease; false when missing or too long.
    static bool ReadOptionInfo(const CRegistryAccess& registry, std::vector<unsigned char>& options);
    // Class key of the instance found by GetMSTCPEnumKey, empty when none.
    static std::string InstanceClassKey(const CRegistryAccess& registry);
    // 1 when the PC is a DHCP client (slot 4 without its lock and pointer checks).
    int IsDHCPClient(const CRegistryAccess& registry);

private:
    void ReadNameServers();
};
