// Host object of the Windows 2000 (NT 5) family: the NT 4 reads, but changes are made at once
// with "netsh" and confirmed by reading the PC's "ipconfig" report back; no restart is needed.
#pragma once

#include "Localsys/WinNT4HostPC.h"
#include "Platform/CString.h"

#include <functional>

// The PC's own report of its first Ethernet adapter.
struct IPCONFIG_INFO {
    int nStatus = 0;       // 1: a report was read and the cable is connected
    int bDHCPEnabled = 0;  // 1 unless "DHCP Enabled" says "No"
    CString strIPAddress;
    CString strSubnetMask;
    CString strDefaultGateway;
};

class CWin2000HostPC : public CWinNT4HostPC {
public:
    // Longest wait for a change to show in the report, and the pause between two reads of it.
    static constexpr DWORD kReadBackLimitMs = 60000;
    static constexpr DWORD kReadBackPauseMs = 500;

    CWin2000HostPC();
    ~CWin2000HostPC() override;

    HRESULT EnableDHCP() override;
    HRESULT SetStaticIPAddress(const char* ip, const char* mask) override;
    HRESULT SetDefaultGateway(const char* gateway) override;
    HRESULT RenewDHCPLease() override;

    // Runs "ipconfig -all" and reads its report into info; E_FAIL (nStatus 0, empty texts) when
    // no report could be had. A null pointer does nothing.
    HRESULT ReadIPConfig(IPCONFIG_INFO* info);
    // The reading rules of the report text.
    static void ParseIPConfig(const char* report, IPCONFIG_INFO* info);

private:
    void ReadNameServers();
    // Repeats the read-back until done holds or nStatus is 0; E_FAIL on time-out or when the
    // report cannot be had.
    HRESULT WaitForReadBack(const std::function<bool(const IPCONFIG_INFO&)>& done);
};
