/*
 * Drives the shared CHostPC object as a Windows NT 4 and then as a Windows 2000 PC. A test seeds
 * registry values and the system type, fetches the host through CHostPC::Instance, calls it, and
 * then checks the returned texts, the registry or the recorded program launches. On NT 4 a change
 * of address or gateway is looked for in the registry values; on Windows 2000 it is looked for in
 * the netsh arguments, followed by ipconfig reports that the host reads until the change shows.
 * Seeding comes before the host is fetched, and a restart recorded on the host is carried out only
 * when the instance is released.
 */
#include "Localsys/NetworkLookup.h"
#include "Localsys/Win2000HostPC.h"
#include "Localsys/WinNT4HostPC.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using network_test::kIpconfig;
using network_test::kNetsh;
using network_test::NetworkTest;
using Runs = std::vector<std::vector<std::string>>;

// The adapter's own TCP/IP key in the running control set. The El90x1 part must equal the
// ServiceName seeded under the network cards key, because that name leads from the card to this
// key.
const std::string kCurrent = "SYSTEM\\CurrentControlSet\\Services\\El90x1\\Parameters\\Tcpip";
// The 002 matches the value 2 that FixedAddressPC stores as Default under SYSTEM\Select; change
// one and the other has to follow.
const std::string kCopy = "SYSTEM\\ControlSet002\\Services\\El90x1\\Parameters\\Tcpip";
const std::string kParams = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
const std::string kNetBT = "SYSTEM\\CurrentControlSet\\Services\\NetBT\\Adapters\\El90x1";
// Seeded by the Windows 2000 tests only, together with the NetBT key below, whose last part
// carries the prefix Tcpip_ before the adapter name.
const std::string kInterface = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\El90x1";
const std::string kNetBT2000 = "SYSTEM\\CurrentControlSet\\Services\\NetBT\\Parameters\\Interfaces\\Tcpip_El90x1";
const std::string kDhcpService = "SYSTEM\\CurrentControlSet\\Services\\DHCP";

// An "ipconfig -all" report of a PC with one Ethernet adapter.
std::string Report(const char* dhcp, const char* ip, const char* mask, const char* gateway,
                   const char* media = nullptr)
{
    std::string r = "\r\nWindows 2000 IP Configuration\r\n\r\n"
                    "        Host Name . . . . . . . . . . . . : office-pc\r\n"
                    "        IP Address. . . . . . . . . . . . : 172.16.0.1\r\n"
                    "        IP Routing Enabled. . . . . . . . : No\r\n\r\n"
                    "Ethernet adapter Local Area Connection:\r\n\r\n";
    // The media line stands ahead of the address lines, so a parser knows the cable state before
    // it meets an address. Without the argument the line is left out, as on a connected adapter.
    if (media != nullptr)
        r += std::string("        Media State . . . . . . . . . . . : ") + media + "\r\n";
    r += "        Description . . . . . . . . . . . : 3Com EtherLink XL 10/100\r\n"
         "        Physical Address. . . . . . . . . : 00-60-08-12-34-56\r\n";
    r += std::string("        DHCP Enabled. . . . . . . . . . . : ") + dhcp + "\r\n";
    r += std::string("        IP Address. . . . . . . . . . . . : ") + ip + "\r\n";
    r += std::string("        Subnet Mask . . . . . . . . . . . : ") + mask + "\r\n";
    // An empty gateway leaves the label with nothing behind the colon, which has to be read as an
    // empty text.
    r += std::string("        Default Gateway . . . . . . . . . : ") + gateway + "\r\n";
    r += "        DNS Servers . . . . . . . . . . . : 192.168.3.53\r\n";
    return r;
}

// Gives the NT tests their seeds and reading helpers. Win2000Test derives from it, so a changed
// seed here also changes what the Windows 2000 tests start from.
class NTTest : public NetworkTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the system type then has to be in place before a test
        // calls Host().
        NetworkTest::SetUp();
        sys.SetSystemType(ST_WINNT4);
    }
    // A fixed-address PC; the default control set (2) is a copy of the current one.
    void FixedAddressPC()
    {
        SetString(std::string(localsys::kNetworkCardsKey) + "\\1", "ServiceName", "El90x1");
        SetDWORD("SYSTEM\\Select", "Default", 2);
        // Both sets start out equal. A test that must tell which set was read or written first
        // makes one of them differ.
        for (const std::string& key : {kCurrent, kCopy}) {
            SetDWORD(key, "EnableDHCP", 0);
            SetMulti(key, "IPAddress", {"192.168.3.10"});
            SetMulti(key, "SubnetMask", {"255.255.255.0"});
            SetMulti(key, "DefaultGateway", {"192.168.3.1"});
            SetString(key, "DhcpIPAddress", "0.0.0.0");
            SetString(key, "DhcpSubnetMask", "0.0.0.0");
        }
        // Three servers parted by spaces, while the tests read a primary and a secondary: .53 and
        // .54 are expected.
        SetString(kParams, "NameServer", "192.168.3.53 192.168.3.54 192.168.3.55");
        SetString(kNetBT, "NameServer", "192.168.3.60");
        SetString(kNetBT, "NameServerBackup", "");
        // Start type 4 means disabled. EnableDHCP has to lift it to 3, start on demand, or the PC
        // could not get a lease.
        SetDWORD(kDhcpService, "Start", 4);
    }
    void DhcpClientPC()
    {
        FixedAddressPC();
        for (const std::string& key : {kCurrent, kCopy}) {
            SetDWORD(key, "EnableDHCP", 1);
            SetString(key, "DhcpIPAddress", "10.1.2.3");
            SetString(key, "DhcpSubnetMask", "255.255.0.0");
            SetMulti(key, "DhcpDefaultGateway", {"10.1.0.1"});
        }
        // The fixed server lists are emptied because the leased lists are expected to count only
        // when no fixed server is given.
        SetString(kParams, "NameServer", "");
        SetString(kParams, "DhcpNameServer", "10.1.0.53 10.1.0.54");
        SetString(kNetBT, "NameServer", "");
        SetString(kNetBT, "DhcpNameServer", "10.1.0.60");
        SetString(kNetBT, "DhcpNameServerBackup", "10.1.0.61");
    }
    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        // EXPECT is used because the ASSERT macros cannot stand in a function that returns a
        // value. The object is shared: a test ends it with CHostPC::ReleaseInstance and does not
        // delete it.
        EXPECT_EQ(CHostPC::Instance(&host), S_OK);
        EXPECT_NE(host, nullptr);
        return host;
    }
    // Takes the method as a member pointer, so one helper serves the different Read calls. The
    // marker text in the buffer keeps a call that wrote nothing from passing for one that returned
    // an empty text.
    static std::string Text(CHostPC* host, HRESULT (CHostPC::*read)(char*))
    {
        char buf[32] = "<untouched>";
        EXPECT_EQ((host->*read)(buf), S_OK);
        return buf;
    }
    // Starts at -1, which is neither of the expected answers 0 and 1, so a getter that leaves its
    // output alone is noticed. The getter's return code is not looked at.
    static int Flag(CHostPC* host, HRESULT (CHostPC::*get)(int*))
    {
        int v = -1;
        (host->*get)(&v);
        return v;
    }
};

TEST_F(NTTest, FixedAddressPCReadsTheCurrentSetAndTheMaskFromTheDefaultSet)
{
    FixedAddressPC();
    SetMulti(kCopy, "SubnetMask", {"255.255.0.0"});
    SetMulti(kCurrent, "DefaultGateway", {"192.168.3.254,192.168.3.1"});
    MakeKey(kParams);
    CHostPC* host = Host();
    CIPAddress address, mask;
    host->GetIPAddress(&address);
    host->GetSubnetMask(&mask);
    EXPECT_STREQ(address, "192.168.3.10");
    EXPECT_STREQ(mask, "255.255.0.0");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "192.168.3.1");
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 0);
    EXPECT_EQ(Flag(host, &CHostPC::IsStackValid), 1);
    char text[32];
    host->GetPrimaryDNS(text);
    EXPECT_STREQ(text, "192.168.3.53");
    host->GetSecondaryDNS(text);
    EXPECT_STREQ(text, "192.168.3.54");
    host->GetPrimaryWINS(text);
    EXPECT_STREQ(text, "192.168.3.60");
    // One WINS server is enough: the backup is empty, yet no address is needed.
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 0);

    // Without TCP/IP the address and gateway are not read; without the Tcpip service no mask.
    sys.SetProtocols({"NetBEUI"});
    // The same host now answers differently although the address is still in the registry, so the
    // Read calls look at the protocols afresh on each call here.
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "");
    RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip");
    // The mask is still stored under ControlSet002; it reads as empty because the Tcpip service
    // key is gone.
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "");
}

// Fixed and leased values lie side by side in the seeds, and EnableDHCP=1 decides for the leased
// ones.
TEST_F(NTTest, DhcpClientReadsItsLeasedValuesAndServers)
{
    DhcpClientPC();
    CHostPC* host = Host();
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 1);
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "10.1.2.3");
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "255.255.0.0");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "10.1.0.1");
    char text[32];
    host->GetPrimaryDNS(text);
    EXPECT_STREQ(text, "10.1.0.53");
    host->GetSecondaryDNS(text);
    EXPECT_STREQ(text, "10.1.0.54");
    host->GetPrimaryWINS(text);
    EXPECT_STREQ(text, "10.1.0.60");
    host->GetSecondaryWINS(text);
    EXPECT_STREQ(text, "10.1.0.61");
}

// The steps build on one another and cannot be reordered: the gateway set before EnableDHCP, for
// example, is looked for again after it.
TEST_F(NTTest, ChangesLandInTheirControlSets)
{
    FixedAddressPC();
    SetString(kParams, "NameServer", "192.168.3.53");
    CHostPC* host = Host();

    // The fixed address changes only the current control set.
    ASSERT_EQ(host->SetStaticIPAddress("192.168.4.11", "255.255.0.0"), S_OK);
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "192.168.4.11");
    EXPECT_EQ(Get(kCurrent, "SubnetMask"), "255.255.0.0");
    // The type matters as much as the text, since the seeds store these values as multi-strings
    // and a plain string would change their format.
    EXPECT_EQ(TypeOf(kCurrent, "IPAddress"), REG_MULTI_SZ);
    EXPECT_EQ(Get(kCopy, "IPAddress"), "192.168.3.10");

    // The stored address changes both; a value missing in one set is not created.
    RegDeleteKey(HKEY_LOCAL_MACHINE, (kCopy).c_str());
    // The key comes back with IPAddress alone. The next write therefore finds one value to change
    // in this set and one, SubnetMask, that must stay absent.
    SetMulti(kCopy, "IPAddress", {"192.168.3.10"});
    ASSERT_EQ(host->WriteIPAddress("192.168.4.12", "255.255.255.0"), S_OK);
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "192.168.4.12");
    EXPECT_EQ(Get(kCurrent, "SubnetMask"), "255.255.255.0");
    EXPECT_EQ(Get(kCopy, "IPAddress"), "192.168.4.12");
    EXPECT_EQ(Get(kCopy, "SubnetMask"), "<missing>");

    ASSERT_EQ(host->SetDefaultGateway("192.168.4.1"), S_OK);
    EXPECT_EQ(Get(kCurrent, "DefaultGateway"), "192.168.4.1");
    EXPECT_EQ(TypeOf(kCurrent, "DefaultGateway"), REG_MULTI_SZ);

    // DHCP: the copy loses its gateway, the current set keeps it; the DHCP service starts on demand.
    SetMulti(kCopy, "DefaultGateway", {"192.168.3.1"});
    // After this call the PC counts as a DHCP client, which sends the later writes of address and
    // gateway to other values.
    ASSERT_EQ(host->EnableDHCP(), S_OK);
    EXPECT_EQ(Number(kCurrent, "EnableDHCP"), 1u);
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "0.0.0.0");
    EXPECT_EQ(Get(kCurrent, "SubnetMask"), "0.0.0.0");
    EXPECT_EQ(Get(kCopy, "IPAddress"), "0.0.0.0");
    EXPECT_EQ(Get(kCopy, "DefaultGateway"), "<missing>");
    EXPECT_EQ(Get(kCurrent, "DefaultGateway"), "192.168.4.1");
    // The DNS list is deleted, not emptied, which differs from the address and mask: those are set
    // to 0.0.0.0.
    EXPECT_EQ(Get(kParams, "NameServer"), "<missing>");
    EXPECT_EQ(Number(kDhcpService, "Start"), 3u);

    // A DHCP client's stored address goes into the Dhcp values, its gateway likewise.
    ASSERT_EQ(host->WriteIPAddress("10.5.5.5", "255.0.0.0"), S_OK);
    EXPECT_EQ(Get(kCurrent, "DhcpIPAddress"), "10.5.5.5");
    EXPECT_EQ(Get(kCurrent, "DhcpSubnetMask"), "255.0.0.0");
    // The fixed address keeps the zeros from EnableDHCP, which shows that the write went to the
    // Dhcp values instead of to both.
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "0.0.0.0");
    ASSERT_EQ(host->SetDefaultGateway("10.5.5.1"), S_OK);
    EXPECT_EQ(Get(kCurrent, "DhcpDefaultGateway"), "10.5.5.1");

    // A fixed address also ends the DHCP client state, so no separate call is needed to set
    // EnableDHCP back from 1 to 0.
    ASSERT_EQ(host->SetStaticIPAddress("192.168.4.13", "255.255.255.0"), S_OK);
    EXPECT_EQ(Number(kCurrent, "EnableDHCP"), 0u);
    // On NT 4 the whole sequence is done through the registry; no program is launched.
    EXPECT_TRUE(launcher.Calls().empty());
}

TEST_F(NTTest, InvalidAddressesAndFailedWritesChangeNothingAndRecordNoRestart)
{
    FixedAddressPC();
    CHostPC* host = Host();
    // Three ways to be invalid: an octet of 300 is above 255, "mask" is no address at all, and
    // "192.168.4" has three parts instead of four. A bad mask refuses the call even though its
    // address is good.
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.300", "255.255.255.0"), E_INVALIDARG);
    EXPECT_EQ(host->WriteIPAddress("192.168.4.3", "mask"), E_INVALIDARG);
    EXPECT_EQ(host->SetDefaultGateway("192.168.4"), E_INVALIDARG);
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "192.168.3.10");
    EXPECT_EQ(Get(kCurrent, "DefaultGateway"), "192.168.3.1");

    DenyChangesOf("DefaultGateway");
    HRESULT hr = host->SetDefaultGateway("192.168.3.2");
    EXPECT_EQ(hr, E_FAIL);
    // Shows the order callers keep: a restart is recorded only after the change succeeded. With
    // E_FAIL this branch is not entered, and the empty restart list below depends on that.
    if (SUCCEEDED(hr))
        host->SetRebootOnExit(1, "restart");
    DenyChangesOf("SubnetMask");
    EXPECT_EQ(host->SetStaticIPAddress("192.168.3.11", "255.255.0.0"), E_FAIL);
    // EnableDHCP sets SubnetMask too, so a refused change of that value makes it fail as well.
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    // A recorded restart would be carried out by this release, so the list of restarts can be
    // judged only after it.
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());
}

TEST_F(NTTest, NoAdapterGivesEmptyReadsAndChangesNothing)
{
    // Hidden=1 keeps the card from counting as an adapter although it has a ServiceName.
    SetDWORD(std::string(localsys::kNetworkCardsKey) + "\\1", "Hidden", 1);
    SetString(std::string(localsys::kNetworkCardsKey) + "\\1", "ServiceName", "El90x1");
    MakeKey(kParams);
    CHostPC* host = Host();
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "");
    EXPECT_EQ(Text(host, &CHostPC::ReadSubnetMask), "");
    EXPECT_EQ(Text(host, &CHostPC::ReadDefaultGateway), "");
    EXPECT_EQ(Flag(host, &CHostPC::IsDHCPEnabled), 0);
    EXPECT_EQ(Flag(host, &CHostPC::IsStackValid), 0);
    // Without an adapter the changes return S_OK and do nothing. A caller cannot take S_OK as
    // proof that a value was written; the two checks at the end show that none was.
    EXPECT_EQ(host->EnableDHCP(), S_OK);
    EXPECT_EQ(host->SetStaticIPAddress("10.0.0.2", "255.0.0.0"), S_OK);
    EXPECT_EQ(host->SetDefaultGateway("10.0.0.1"), S_OK);
    EXPECT_EQ(Get(kCurrent, "EnableDHCP"), "<missing>");
    EXPECT_EQ(Get(kCurrent, "DefaultGateway"), "<missing>");
}

// The rights check tries out a value named Temp under the network cards key. Its answer turns to 0
// when changes of that value are denied, and in both cases the value must be gone afterwards.
TEST_F(NTTest, RightsTestLeavesNothingBehind)
{
    FixedAddressPC();
    CHostPC* host = Host();
    EXPECT_EQ(Flag(host, &CHostPC::CanChangeNetworkSettings), 1);
    EXPECT_EQ(Get(localsys::kNetworkCardsKey, "Temp"), "<missing>");
    DenyChangesOf("Temp");
    EXPECT_EQ(Flag(host, &CHostPC::CanChangeNetworkSettings), 0);
    EXPECT_EQ(Get(localsys::kNetworkCardsKey, "Temp"), "<missing>");
    // Starting at -1 shows that the failed call still sets its output, to 0.
    int depth = -1;
    EXPECT_EQ(host->GetColorDepth(&depth), E_FAIL);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(host->InstallStack(), E_FAIL);
    // Nothing about NetBIOS over IPX was seeded, so on NT 4 the answer 1 does not depend on a
    // driver entry as it does on Windows 95.
    EXPECT_EQ(Flag(host, &CHostPC::IsNetBIOSIPXInstalled), 1);
}

TEST_F(NTTest, RestartCarriesTheMessageAndOnlyDoneTellsARefusal)
{
    FixedAddressPC();
    CHostPC* host = Host();
    int done = -1;
    sys.SetRestartResult(false);
    // S_OK only says that the request was made. Whether the system accepted it is told by done,
    // here 0.
    EXPECT_EQ(host->Reboot(&done, "now"), S_OK);
    EXPECT_EQ(done, 0);
    sys.SetRestartResult(true);
    ASSERT_EQ(host->SetDefaultGateway("192.168.3.2"), S_OK);
    host->SetRebootOnExit(1, "Windows restarts to use the new gateway");
    CHostPC::ReleaseInstance();
    auto restarts = sys.Restarts();
    // Entry 0 is the refused Reboot and entry 1 the restart made at release, so a refused request
    // is listed too.
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_EQ(restarts[1].message, "Windows restarts to use the new gateway");
}

TEST_F(NTTest, LeaseRenewal)
{
    // The tools have to be configured before the lease is renewed, since the host launches
    // ipconfig for it. NT 4 passes no adapter argument, and the release has to come before the
    // renewal.
    ConfigureTools();
    CHostPC* host = Host();
    ASSERT_EQ(host->RenewDHCPLease(), S_OK);
    EXPECT_EQ(ArgsOf(kIpconfig), (Runs{{"/release"}, {"/renew"}}));
}

// ---- Windows 2000 ----

class Win2000Test : public NTTest {
protected:
    void SetUp() override
    {
        NTTest::SetUp();
        // Replaces the NT 4 type set by the parent fixture. This works because no host has been
        // fetched yet.
        sys.SetSystemType(ST_WIN2000);
        ConfigureTools();
    }
    void Seed2000()
    {
        FixedAddressPC();
        // The DNS servers are one text parted by commas, the WINS servers a multi-string with one
        // server per entry. The third WINS server has no place in the primary and secondary pair.
        SetString(kInterface, "NameServer", "192.168.3.53,192.168.3.54");
        SetMulti(kNetBT2000, "NameServerList", {"192.168.3.60", "192.168.3.61", "192.168.3.62"});
    }
    // Queues ipconfig results in the order given, one for each launch. The number of reports a
    // test hands over thus sets how many reads its wait can use before the default result matters.
    void Reports(std::initializer_list<std::string> reports)
    {
        for (const auto& r : reports)
            launcher.Script(kIpconfig, Ran(r));
    }
};

TEST_F(Win2000Test, ServersComeFromTheInterfaceKeys)
{
    Seed2000();
    CHostPC* host = Host();
    char text[32];
    host->GetPrimaryDNS(text);
    EXPECT_STREQ(text, "192.168.3.53");
    host->GetSecondaryDNS(text);
    EXPECT_STREQ(text, "192.168.3.54");
    host->GetPrimaryWINS(text);
    EXPECT_STREQ(text, "192.168.3.60");
    host->GetSecondaryWINS(text);
    EXPECT_STREQ(text, "192.168.3.61");
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 0);
    EXPECT_EQ(Text(host, &CHostPC::ReadIPAddress), "192.168.3.10");
    // Ends the host before the seeds change, so that the servers of the next one come from the new
    // values.
    CHostPC::ReleaseInstance();

    // A DHCP client without fixed servers takes the leased ones; none at all needs WINS.
    SetString(kInterface, "NameServer", "");
    SetString(kInterface, "DhcpNameServer", "10.1.0.53 10.1.0.54");
    SetMulti(kNetBT2000, "NameServerList", {});
    SetMulti(kNetBT2000, "DhcpNameServerList", {"10.1.0.60"});
    SetDWORD(kCurrent, "EnableDHCP", 1);
    host = Host();
    host->GetPrimaryDNS(text);
    EXPECT_STREQ(text, "10.1.0.53");
    host->GetSecondaryDNS(text);
    EXPECT_STREQ(text, "10.1.0.54");
    host->GetPrimaryWINS(text);
    EXPECT_STREQ(text, "10.1.0.60");
    host->GetSecondaryWINS(text);
    // The leased list has a single entry, so the secondary server is an empty text and not a
    // repeat of the first.
    EXPECT_STREQ(text, "");
    CHostPC::ReleaseInstance();

    // Now both the fixed and the leased list are empty, the case in which a WINS address has to be
    // asked for.
    SetMulti(kNetBT2000, "DhcpNameServerList", {});
    host = Host();
    EXPECT_EQ(Flag(host, &CHostPC::NeedWinsAddress), 1);
}

TEST_F(Win2000Test, EnableDhcpRunsNetshAndWaitsForTheReadBack)
{
    Seed2000();
    CHostPC* host = Host();
    Reports({Report("Yes", "0.0.0.0", "0.0.0.0", ""), Report("Yes", "0.0.0.0", "0.0.0.0", ""),
             Report("Yes", "10.1.2.3", "255.255.0.0", "10.1.0.1")});
    ASSERT_EQ(host->EnableDHCP(), S_OK);
    EXPECT_EQ(ArgsOf(kNetsh), (Runs{{"interface", "ip", "set", "address", "local", "dhcp"},
                                    {"interface", "ip", "set", "dns", "local", "dhcp"}}));
    EXPECT_EQ(ArgsOf(kIpconfig), (Runs{{"-all"}, {"-all"}, {"-all"}}));
    for (const auto& call : launcher.Calls()) {
        // Each launch is waited for and has a time limit, so a tool that hangs cannot hold the
        // caller for ever.
        EXPECT_TRUE(call.waited);
        EXPECT_EQ(call.timeoutMs, localsys::kToolTimeoutMs);
    }
    // Unlike a caller's own SetRebootOnExit, the change itself records no restart, so the release
    // below must not make one.
    EXPECT_EQ(Flag(host, &CHostPC::GetRebootOnExit), 0);
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());
}

TEST_F(Win2000Test, StaticAddressKeepsTheStoredGatewayOrSaysNone)
{
    Seed2000();
    CHostPC* host = Host();
    Reports({Report("No", "192.168.3.10", "255.255.255.0", "192.168.3.1"),
             Report("No", "192.168.4.20", "255.255.255.0", "192.168.3.1")});
    ASSERT_EQ(host->SetStaticIPAddress("192.168.4.20", "255.255.255.0"), S_OK);
    // The gateway was not passed by the caller: it is the stored 192.168.3.1. It is sent along
    // because the netsh call sets address, mask and gateway together. The last argument is the
    // gateway metric.
    EXPECT_EQ(ArgsOf(kNetsh), (Runs{{"interface", "ip", "set", "address", "local", "static", "192.168.4.20",
                                     "255.255.255.0", "192.168.3.1", "1"}}));
    EXPECT_EQ(ArgsOf(kIpconfig).size(), 2u);
    // The registry is not written: netsh changes the PC.
    EXPECT_EQ(Get(kCurrent, "IPAddress"), "192.168.3.10");

    launcher.Clear();
    // Deleting the key and putting back only the address leaves no stored gateway. The command
    // then ends in "none" and carries no metric.
    RegDeleteKey(HKEY_LOCAL_MACHINE, kCurrent.c_str());
    SetMulti(kCurrent, "IPAddress", {"192.168.3.10"});
    Reports({Report("No", "192.168.4.21", "255.255.0.0", "")});
    ASSERT_EQ(host->SetStaticIPAddress("192.168.4.21", "255.255.0.0"), S_OK);
    EXPECT_EQ(ArgsOf(kNetsh), (Runs{{"interface", "ip", "set", "address", "local", "static", "192.168.4.21",
                                     "255.255.0.0", "none"}}));
}

TEST_F(Win2000Test, GatewayChangeLeavesADhcpClientAlone)
{
    Seed2000();
    CHostPC* host = Host();
    Reports({Report("No", "192.168.3.10", "255.255.255.0", "192.168.3.2")});
    ASSERT_EQ(host->SetDefaultGateway("192.168.3.2"), S_OK);
    // Only the gateway is new; the address and mask are the stored ones, passed again because
    // netsh sets all three at once.
    EXPECT_EQ(ArgsOf(kNetsh), (Runs{{"interface", "ip", "set", "address", "local", "static", "192.168.3.10",
                                     "255.255.255.0", "192.168.3.2", "1"}}));

    // Forgets the launches made so far, so that the empty list below speaks for the second call
    // alone.
    launcher.Clear();
    SetDWORD(kCurrent, "EnableDHCP", 1);
    // A DHCP client gets its gateway with the lease, so the call succeeds without running a tool.
    EXPECT_EQ(host->SetDefaultGateway("192.168.3.3"), S_OK);
    EXPECT_TRUE(launcher.Calls().empty());
}

TEST_F(Win2000Test, AddressesThatAreNotDottedQuadsRunNothing)
{
    Seed2000();
    CHostPC* host = Host();
    // Text behind a good address makes the whole argument invalid. It is not cut off, and no tool
    // runs with the part that would fit.
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.20 & format", "255.255.255.0"), E_INVALIDARG);
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.20", "255.255.255.0;"), E_INVALIDARG);
    EXPECT_EQ(host->SetDefaultGateway("-f"), E_INVALIDARG);
    // Stored values that are not addresses are refused too.
    SetMulti(kCurrent, "DefaultGateway", {"192.168.3.1 delete"});
    // Both arguments are good here. The call is refused because the stored gateway would become
    // part of the netsh arguments and is held to the same rule.
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.20", "255.255.255.0"), E_INVALIDARG);
    SetMulti(kCurrent, "IPAddress", {"x"});
    // The same holds the other way round: a new gateway needs the stored address, and "x" is none.
    EXPECT_EQ(host->SetDefaultGateway("192.168.3.1"), E_INVALIDARG);
    EXPECT_TRUE(launcher.Calls().empty());
}

TEST_F(Win2000Test, WaitsAreBoundedAndEndOnACableDisconnected)
{
    Seed2000();
    CHostPC* host = Host();
    // The report never shows the change: the wait gives up after its limit of clock time.
    launcher.SetDefault(Ran(Report("No", "192.168.3.10", "255.255.255.0", "192.168.3.1")));
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.20", "255.255.255.0"), E_FAIL);
    // Measured with the clock and not by counting reads, since each read takes time of its own.
    EXPECT_GE(GetTickCount64() - start, CWin2000HostPC::kReadBackLimitMs);
    size_t reads = ArgsOf(kIpconfig).size();
    EXPECT_GE(reads, 2u);
    // One read per pause, plus two for the reads at both ends of the wait. With a limit of 1000 ms
    // and a pause of 100 ms, for example, 12 reads would be the most.
    EXPECT_LE(reads, CWin2000HostPC::kReadBackLimitMs / CWin2000HostPC::kReadBackPauseMs + 2);

    launcher.Clear();
    Reports({Report("No", "", "", "", "Cable Disconnected")});
    // With the cable out no address will ever show, so the first such report ends the wait, and
    // the change counts as made.
    EXPECT_EQ(host->SetStaticIPAddress("192.168.4.20", "255.255.255.0"), S_OK);
    EXPECT_EQ(ArgsOf(kIpconfig).size(), 1u);

    // A failed netsh is reported without waiting; so is a report that cannot be had.
    launcher.Clear();
    // An exit code of 1 marks the failure. The host must not start to wait for a change that netsh
    // did not make.
    launcher.Script(kNetsh, Ran("The syntax supplied is not valid.", 1));
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    EXPECT_TRUE(ArgsOf(kIpconfig).empty());
    launcher.Clear();
    launcher.SetDefault(Ran());
    // Now netsh succeeds by default and the first ipconfig fails. One read is enough to give up:
    // the host does not try again until the limit.
    launcher.Script(kIpconfig, Ran("", 1));
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    EXPECT_EQ(ArgsOf(kIpconfig).size(), 1u);
}

TEST_F(Win2000Test, LeaseRenewalAllAdapters)
{
    Seed2000();
    CHostPC* host = Host();
    ASSERT_EQ(host->RenewDHCPLease(), S_OK);
    // Windows 2000 names all adapters with a star, where the NT 4 host passes the bare switch.
    EXPECT_EQ(ArgsOf(kIpconfig), (Runs{{"/release", "*"}, {"/renew", "*"}}));
}

TEST(IPConfigReport, ReadingRules)
{
    struct {
        std::string report;
        int status, dhcp;
        const char *ip, *mask, *gateway;
    } cases[] = {
        {Report("Yes", "10.1.2.3", "255.255.0.0", "10.1.0.1"), 1, 1, "10.1.2.3", "255.255.0.0", "10.1.0.1"},
        {Report("No", "192.168.3.10  ", "255.255.255.0", ""), 1, 0, "192.168.3.10", "255.255.255.0", ""},
        {Report("Nope", "", "255.255.255.0", "1.2.3.4"), 1, 0, "", "255.255.255.0", "1.2.3.4"},
        {Report("yes", "10.0.0.1", "255.0.0.0", "10.0.0.254"), 1, 1, "10.0.0.1", "255.0.0.0", "10.0.0.254"},
        {Report("Yes", "10.1.2.3", "255.0.0.0", "10.0.0.1", "Cable Disconnected"), 0, 0, "", "", ""},
        {Report("Yes", "10.1.2.3", "255.0.0.0", "10.0.0.1", "Connected"), 1, 0, "", "", ""},
        {"        IP Address. . . . . . . . . . . . : 172.16.0.1\n", 1, 0, "", "", ""},
        {"", 1, 0, "", "", ""},
        {"Ethernet adapter A:\nDefault Gateway . : 10.0.0.1\nIP Address . : 10.0.0.5\n", 1, 0, "", "", "10.0.0.1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh structure for each row, so no value can remain from the row before; n tells
        // which row failed.
        IPCONFIG_INFO info;
        CWin2000HostPC::ParseIPConfig(c.report.c_str(), &info);
        EXPECT_EQ(info.nStatus, c.status) << n;
        EXPECT_EQ(info.bDHCPEnabled, c.dhcp) << n;
        EXPECT_STREQ(info.strIPAddress, c.ip) << n;
        EXPECT_STREQ(info.strSubnetMask, c.mask) << n;
        EXPECT_STREQ(info.strDefaultGateway, c.gateway) << n;
        ++n;
    }
    // A null output must simply be put up with. There is nothing to compare: the test passes if
    // the call returns.
    CWin2000HostPC::ParseIPConfig("x", nullptr);
}

}  // namespace
