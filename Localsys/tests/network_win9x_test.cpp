/*
 * Drives the shared CHostPC object as a Windows 95 and Windows 98 PC, where changes of address and
 * gateway go to the registry on both. Settings are spread over a class key that the TCP/IP
 * instance points to, a VxD key with the servers, and a binary lease record. Each test seeds
 * these, fetches the host and checks what it reads or what it has changed. The system type and the
 * servers are set before the fetch, so a test that changes them releases the host first.
 */
#include "Localsys/Win95HostPC.h"
#include "Localsys/Win98HostPC.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using network_test::NetworkTest;

// The Driver value under this key holds "NetTrans\0000", the tail of kClass. Without it the host
// finds no adapter and leaves the class key alone.
const std::string kInstance = "Enum\\Network\\MSTCP\\0000";
const std::string kClass = "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000";
const std::string kVxD = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
const std::string kLease = "System\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo00";

// Builds binary registry data from plain integers. The string keeps its own length, so zero bytes
// inside are no end mark; the cast keeps the low eight bits, which suits values from 0 to 255.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

class Win9xTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        sys.SetSystemType(ST_WIN95);
    }
    void FixedAddressPC()
    {
        SetString(kInstance, "Driver", "NetTrans\\0000");
        SetString(kClass, "IPAddress", "192.168.7.20");
        SetString(kClass, "IPMask", "255.255.255.0");
        SetString(kClass, "DefaultGateway", "192.168.7.254,192.168.7.1");
        // Switches on this system are texts such as "1", not numbers as on NT.
        SetString(kVxD, "EnableDNS", "1");
        SetString(kVxD, "NameServer", "192.168.7.53,192.168.7.54,192.168.7.55");
        SetString(kVxD, "NameServer1", "192.168.7.60");
        SetString(kVxD, "NameServer2", "");
    }
    void DhcpClientPC()
    {
        SetString(kInstance, "Driver", "NetTrans\\0000");
        SetString(kClass, "IPAddress", "0.0.0.0");
        SetString(kClass, "IPMask", "0.0.0.0");
        SetString(kClass, "DefaultGateway", "10.9.9.9");
        SetString(kVxD, "EnableDNS", "1");
        SetString(kVxD, "NameServer", "");
        // Router 10.1.0.1; one DNS server; two WINS servers.
        SetRaw(kLease, "OptionInfo", REG_BINARY,
               Bytes({1, 4, 255, 255, 0, 0, 3, 4, 10, 1, 0, 1, 6, 4, 10, 1, 0, 53, 44, 8, 10, 1, 0, 60, 10, 1, 0, 61}));
        SetRaw(kLease, "DhcpInfo", REG_BINARY, Bytes({0, 0, 0, 0, 10, 1, 2, 3, 255, 255, 0, 0}));
        SetRaw(kLease, "DhcpIPAddress", REG_BINARY, Bytes({10, 1, 9, 9}));
        SetRaw(kLease, "DhcpSubnetMask", REG_BINARY, Bytes({255, 0, 0, 0}));
    }
    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        EXPECT_EQ(CHostPC::Instance(&host), S_OK);
        EXPECT_NE(host, nullptr);
        return host;
    }
    // For methods that must succeed; the marker shows a buffer that was left alone.
    static std::string Text(CHostPC* host, HRESULT (CHostPC::*read)(char*))
    {
        char buf[32] = "<untouched>";
        EXPECT_EQ((host->*read)(buf), S_OK);
        return buf;
    }
    // Like Text, but without a check of the return code, for the getters of the DNS and WINS
    // servers.
    static std::string Stored(CHostPC* host, HRESULT (CHostPC::*get)(char*))
    {
        char buf[32] = "<untouched>";
        (host->*get)(buf);
        return buf;
    }
    static int Flag(CHostPC* host, HRESULT (CHostPC::*get)(int*))
    {
        int v = -1;
        (host->*get)(&v);
        return v;
    }
};

TEST_F(Win9xTest, FixedAddressPCIsReadFromItsClassKeyAndTheVxDKey)
{
    FixedAddressPC();
    CHostPC* host = Host();
    CIPAddress address, mask;
    host->GetIPAddress(&address);
    host->GetSubnetMask(&mask);
    EXPECT_STREQ(address, "192.168.7.20");
    EXPECT_STREQ(mask, "255.255.255.0");
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryDNS), "192.168.7.53");
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryDNS), "192.168.7.54");
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryWINS), "192.168.7.60");
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryWINS), "");
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 0);
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 0);
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "192.168.7.1");

    // "0.0.0.0" with a real mask is a fixed address, not a DHCP client.
    SetString(kClass, "IPAddress", "0.0.0.0");
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 0);
    SetString(kClass, "DefaultGateway", "not an address");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "0.0.0.0");
}

TEST_F(Win9xTest, DhcpClientTakesAddressServersAndGatewayFromItsLease)
{
    DhcpClientPC();
    CHostPC* host = Host();
    // No switch was seeded for this: the zero address and zero mask alone make the PC a client.
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 1);
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "10.1.2.3");
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "255.255.0.0");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "10.1.0.1");
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryDNS), "10.1.0.53");
    // The lease's option 6 has a length of 4, room for one address, so there is no second DNS
    // server.
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryDNS), "");
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryWINS), "10.1.0.60");
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryWINS), "10.1.0.61");
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 0);

    // Without "DhcpInfo" the single-value lease entries are used; one longer than its room counts
    // as missing.
    SetRaw(kLease, "DhcpInfo", REG_BINARY, std::string(62, '\x01'));
    // The 62 bytes are too long for the record, which is then passed over as if it were absent;
    // none of them may show up in the address.
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "10.1.9.9");
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "255.0.0.0");
    // Without the router option the leased gateway is none.
    SetRaw(kLease, "OptionInfo", REG_BINARY, Bytes({6, 4, 10, 1, 0, 53}));
    // The class key still holds 10.9.9.9. A client whose lease names no router must not fall back
    // to it.
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "0.0.0.0");
}

TEST_F(Win9xTest, DnsAndWinsSwitchesAndTheNeedWinsFlag)
{
    FixedAddressPC();
    // The server list stays filled, so the empty DNS text below is due to the switch alone.
    SetString(kVxD, "EnableDNS", "0");
    SetString(kVxD, "NodeType", "1");
    CHostPC* host = Host();
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryDNS), "");
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryWINS), "");
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 0);
    CHostPC::ReleaseInstance();

    // Node type 8 is the hybrid kind, which uses WINS. With NameServer1 empty the server is wanted
    // but missing, and the flag turns to 1.
    SetString(kVxD, "NodeType", "8");
    SetString(kVxD, "NameServer1", "");
    SetString(kVxD, "EnableDNS", "1");
    SetString(kVxD, "NameServer", "192.168.7.53");
    host = Host();
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryDNS), "192.168.7.53");
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryDNS), "");
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 1);
}

TEST_F(Win9xTest, Windows98TakesWinsServersFromTheTcpipInstance)
{
    FixedAddressPC();
    SetString(kClass, "NameServer1", "192.168.7.70");
    SetString(kClass, "NameServer2", "192.168.7.71");
    sys.SetSystemType(ST_WIN98);
    CHostPC* host = Host();
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryWINS), "192.168.7.70");
    EXPECT_EQ(Stored(host, &CHostPC::GetSecondaryWINS), "192.168.7.71");
    CHostPC::ReleaseInstance();

    // With node type 1 in the class key, its servers no longer count, and the host goes on to the
    // VxD key.
    SetString(kClass, "NodeType", "1");
    host = Host();
    EXPECT_EQ(Stored(host, &CHostPC::GetPrimaryWINS), "192.168.7.60");
}

TEST(DhcpOptions, AddressOfAnOptionInTheList)
{
    const unsigned char list[] = {1, 4, 255, 255, 0, 0, 6, 8, 10, 0, 0, 1, 10, 0, 0, 2, 44, 4, 10, 0, 0, 9};
    // An option of length zero ends the search, so the complete option 6 behind it is not found.
    const unsigned char zeroLength[] = {1, 0, 6, 4, 10, 0, 0, 1};
    // The length says 8, but only six data bytes follow. The second address would need bytes
    // beyond the array and has to be reported as missing.
    const unsigned char cut[] = {6, 8, 10, 0, 0, 1, 10, 0};
    struct {
        const unsigned char* data;
        int size;
        int code;
        int index;
        int found;
        const char* text;
    } cases[] = {
        {list, sizeof list, 6, 0, 1, "10.0.0.1"},   {list, sizeof list, 6, 1, 1, "10.0.0.2"},
        {list, sizeof list, 6, 2, 0, ""},           {list, sizeof list, 44, 0, 1, "10.0.0.9"},
        {list, sizeof list, 44, 1, 0, ""},          {list, sizeof list, 3, 0, 0, ""},
        {zeroLength, sizeof zeroLength, 6, 0, 0, ""}, {cut, sizeof cut, 6, 1, 0, ""},
        {list, 0, 6, 0, 0, ""},                     {list, 1, 44, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that a failed search empties the output and leaves no old
        // address in it.
        CString out("stale");
        EXPECT_EQ(CWin95HostPC::GetDHCPOptionAddress(c.data, c.size, c.code, out, c.index), c.found)
            << c.code << "/" << c.index;
        EXPECT_STREQ(out, c.text) << c.code << "/" << c.index;
    }
}

TEST_F(Win9xTest, ChangesLandInTheInstanceClassKeyAndInvalidAddressesChangeNothing)
{
    FixedAddressPC();
    CHostPC* host = Host();
    ASSERT_EQ(host->SetStaticIPAddress("192.168.8.30", "255.255.0.0"), S_OK);
    EXPECT_EQ(Get(kClass, "IPAddress"), "192.168.8.30");
    EXPECT_EQ(Get(kClass, "IPMask"), "255.255.0.0");
    // A plain string here, where NT stores a multi-string.
    EXPECT_EQ(TypeOf(kClass, "IPAddress"), REG_SZ);
    ASSERT_EQ(host->SetDefaultGateway("192.168.8.1"), S_OK);
    EXPECT_EQ(Get(kClass, "DefaultGateway"), "192.168.8.1");
    ASSERT_EQ(host->WriteIPAddress("192.168.8.31", "255.255.255.0"), S_OK);
    EXPECT_EQ(Get(kClass, "IPAddress"), "192.168.8.31");

    // In turn: empty, three parts, an octet above 255, a first octet of 0, and text behind the
    // address. Each is tried in the address, mask and gateway places, since each is checked by
    // itself.
    for (const char* bad : {"", "192.168.8", "192.168.8.300", "0.1.2.3", "1.2.3.4 5"}) {
        EXPECT_EQ(host->SetStaticIPAddress(bad, "255.255.255.0"), E_INVALIDARG) << bad;
        EXPECT_EQ(host->SetStaticIPAddress("192.168.8.40", bad), E_INVALIDARG) << bad;
        EXPECT_EQ(host->WriteIPAddress(bad, "255.255.255.0"), E_INVALIDARG) << bad;
        EXPECT_EQ(host->SetDefaultGateway(bad), E_INVALIDARG) << bad;
    }
    EXPECT_EQ(Get(kClass, "IPAddress"), "192.168.8.31");
    EXPECT_EQ(Get(kClass, "DefaultGateway"), "192.168.8.1");
    // A null pointer gets its own code, E_POINTER, apart from the one for a malformed text.
    EXPECT_EQ(host->SetStaticIPAddress(nullptr, "255.0.0.0"), E_POINTER);
}

TEST_F(Win9xTest, EnableDhcpClearsTheAddressAndLeavesNameServerDeleted)
{
    FixedAddressPC();
    CHostPC* host = Host();
    ASSERT_EQ(host->EnableDHCP(), S_OK);
    EXPECT_EQ(Get(kClass, "IPAddress"), "0.0.0.0");
    EXPECT_EQ(Get(kClass, "IPMask"), "0.0.0.0");
    // The gateway and the DNS list are deleted, while the address and mask become zeros. The zeros
    // are needed: they are what marks the PC as a DHCP client when the flag is read below.
    EXPECT_EQ(Get(kClass, "DefaultGateway"), "<missing>");
    EXPECT_EQ(Get(kVxD, "NameServer"), "<missing>");
    // The WINS entries stay but are empty, so they differ from the deleted NameServer.
    EXPECT_EQ(Get(kVxD, "NameServer1"), "");
    EXPECT_EQ(Get(kVxD, "NameServer2"), "");
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 1);
    EXPECT_TRUE(launcher.Calls().empty());
}

TEST_F(Win9xTest, NoAdapterReadsNoAddressAndWritesNothing)
{
    // Only the VxD key exists; there is no TCP/IP instance and so no class key to find.
    SetString(kVxD, "EnableDNS", "0");
    CHostPC* host = Host();
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "0.0.0.0");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "0.0.0.0");
    // The mask of a missing adapter is empty, but its address and gateway read as 0.0.0.0. Callers
    // must be ready for both forms.
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "");
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 0);
    EXPECT_EQ(host->EnableDHCP(), S_OK);
    EXPECT_EQ(host->SetStaticIPAddress("10.0.0.2", "255.0.0.0"), S_OK);
    EXPECT_EQ(host->WriteIPAddress("10.0.0.2", "255.0.0.0"), S_OK);
    EXPECT_EQ(host->SetDefaultGateway("10.0.0.1"), S_OK);
    std::vector<std::string> keys;
    // Asks for subkeys and not just values, since a write that succeeded without an adapter might
    // have created a key of its own.
    CRegistryAccess(HKEY_LOCAL_MACHINE).SubkeyNames("System\\CurrentControlSet\\Services\\Class", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(Get(kVxD, "NameServer1"), "<missing>");
}

// The IP-stack state's use: change the gateway, then record the restart only when it worked.
void ChangeGatewayAsTheWizardDoes(CHostPC* host, const char* gateway)
{
    // The recorded restart happens when the host is released. Recording it after a failed change
    // would restart the PC for nothing.
    if (SUCCEEDED(host->SetDefaultGateway(gateway)))
        host->SetRebootOnExit(1, "Restart to use the new gateway");
}

TEST_F(Win9xTest, AFailedRegistryWriteIsReportedAndNoRestartFollows)
{
    FixedAddressPC();
    CHostPC* host = Host();
    DenyChangesOf("DefaultGateway");
    EXPECT_EQ(host->SetDefaultGateway("192.168.7.2"), E_FAIL);
    ChangeGatewayAsTheWizardDoes(host, "192.168.7.2");
    EXPECT_EQ(Flag(host, &CHostPC::GetRebootOnExit), 0);
    // EnableDHCP has to delete the gateway, so the denied value makes it fail too.
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    DenyChangesOf("IPMask");
    EXPECT_EQ(host->SetStaticIPAddress("192.168.7.21", "255.255.255.0"), E_FAIL);
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());
}

TEST_F(Win9xTest, AChangedGatewayIsFollowedByARestartWhenTheHostEnds)
{
    FixedAddressPC();
    ChangeGatewayAsTheWizardDoes(Host(), "192.168.7.2");
    CHostPC::ReleaseInstance();
    auto restarts = sys.Restarts();
    ASSERT_EQ(restarts.size(), 1u);
    // The recorded flag asks for a full reboot and not only for a log off.
    EXPECT_EQ(restarts[0].flags, EWX_REBOOT);
}

TEST_F(Win9xTest, LeaseRenewalArgumentsByVersionAndAFailedReleaseStopsIt)
{
    ConfigureTools();
    CHostPC* host = Host();
    ASSERT_EQ(host->RenewDHCPLease(), S_OK);
    EXPECT_EQ(ArgsOf(network_test::kIpconfig),
              (std::vector<std::vector<std::string>>{{"/release"}, {"/renew"}}));
    CHostPC::ReleaseInstance();

    launcher.Clear();
    // Set while no host exists, so that the next Host() is made for Windows 98 and uses its longer
    // switch names.
    sys.SetSystemType(ST_WIN98);
    host = Host();
    ASSERT_EQ(host->RenewDHCPLease(), S_OK);
    EXPECT_EQ(ArgsOf(network_test::kIpconfig),
              (std::vector<std::vector<std::string>>{{"/release_all"}, {"/renew_all"}}));

    launcher.Clear();
    launcher.Script(network_test::kIpconfig, Ran("", 1));
    // The queued exit code 1 meets the release. Renewing is not tried after that, so the list
    // holds a single run.
    EXPECT_EQ(host->RenewDHCPLease(), E_FAIL);
    EXPECT_EQ(ArgsOf(network_test::kIpconfig), (std::vector<std::vector<std::string>>{{"/release_all"}}));
}

TEST_F(Win9xTest, InstallStackRunsTheSetupProgramOnlyWithoutTcpip)
{
    ConfigureTools();
    CHostPC* host = Host();
    // TCP/IP is among the protocols to begin with, so there is nothing to install and success is
    // reported without a launch.
    EXPECT_EQ(host->InstallStack(), S_OK);
    EXPECT_TRUE(launcher.Calls().empty());
    CHostPC::ReleaseInstance();

    sys.SetProtocols({"NetBEUI"});
    host = Host();
    EXPECT_EQ(host->InstallStack(), S_OK);
    auto calls = launcher.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, network_test::kSetup);
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_TRUE(calls[0].waited);
    // The setup program has a time limit of its own, apart from the one used for the network
    // tools.
    EXPECT_EQ(calls[0].timeoutMs, localsys::kSetupTimeoutMs);

    // Starts from the normal result and changes only the time-out mark, so the failure below is
    // due to that alone.
    platform::ProcessResult timedOut = Ran();
    timedOut.timedOut = true;
    launcher.Script(network_test::kSetup, timedOut);
    EXPECT_EQ(host->InstallStack(), E_FAIL);
}

TEST_F(Win9xTest, ColourDepthLaptopAndNetBIOSOverIPX)
{
    // The higher number is seeded first, so the expected 16 shows that Config\0001 is chosen and
    // not simply the entry stored first.
    SetString("Config\\0002\\Display\\Settings", "BitsPerPixel", "8");
    SetString("Config\\0001\\Display\\Settings", "BitsPerPixel", "16");
    // On mains power with a battery at 80 percent: the battery makes it a laptop, not the power
    // source.
    SYSTEM_POWER_STATUS battery{1, 1, 80, 0, 3600, 7200};
    sys.SetPowerStatus(battery);
    CHostPC* host = Host();
    int depth = 0;
    EXPECT_EQ(host->GetColorDepth(&depth), S_OK);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(Flag(host, &CHostPC::GetLaptop), 1);
    // Flag 128 means that there is no battery; 255 and the all-ones times mean unknown.
    SYSTEM_POWER_STATUS mains{1, 128, 255, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    sys.SetPowerStatus(mains);
    // The laptop flag is stored, so a new power status shows only after detection has run again.
    host->DetectLaptop();
    EXPECT_EQ(Flag(host, &CHostPC::GetLaptop), 0);
    EXPECT_EQ(Flag(host, &CHostPC::IsNetBIOSIPXInstalled), 0);
    // The entry is found by its description and not by its place: it sits under instance 0003,
    // beside the TCP/IP one.
    SetString("System\\CurrentControlSet\\Services\\Class\\NetTrans\\0003", "DriverDesc",
              "NETBIOS support for IPX/SPX-compatible Protocol");
    EXPECT_EQ(Flag(host, &CHostPC::IsNetBIOSIPXInstalled), 1);
    EXPECT_EQ(Flag(host, &CHostPC::CanChangeNetworkSettings), 1);
}

}  // namespace
