/*
 * Checks the registry searches that find a PC's physical network adapter, and the runner for
 * external network tools. Each test plants keys and values through the fixture, runs a lookup on
 * the local machine root and compares the key path or name it writes. Two routes are covered:
 * network cards lead to a service name and from there to its Tcpip keys, while MSTCP instances
 * lead to a class key or an Enum key once those bound to other adapters are ruled out. The last
 * test scripts the launcher instead, to see which path a tool is run from and how its end becomes
 * a result code.
 */
#include "Localsys/NetworkLookup.h"
#include "Localsys/NetworkTools.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using network_test::NetworkTest;

const std::string kCards = localsys::kNetworkCardsKey;

class LookupTest : public NetworkTest {
protected:
    CRegistryAccess hklm{HKEY_LOCAL_MACHINE};

    // With hidden left at -1 no Hidden value is written. A later call for the same card overwrites
    // what it writes but does not remove a Hidden value set before.
    void Card(const std::string& name, const char* service, int hidden = -1)
    {
        SetString(kCards + "\\" + name, "ServiceName", service);
        if (hidden >= 0)
            SetDWORD(kCards + "\\" + name, "Hidden", static_cast<DWORD>(hidden));
    }
    // An MSTCP instance with its class key and address.
    void Instance(const std::string& instance, const std::string& driver, const char* address)
    {
        // The Driver text is the link between the two trees: the instance under Enum names the
        // class key that holds its address.
        SetString("Enum\\Network\\MSTCP\\" + instance, "Driver", driver);
        SetString("System\\CurrentControlSet\\Services\\Class\\" + driver, "IPAddress", address);
    }
    // A root-enumerated adapter bound to an MSTCP instance.
    void Bound(const std::string& adapterKey, const std::string& binding)
    {
        // The binding is the name of the value, not its data, which stays empty.
        SetString(adapterKey + "\\Bindings", binding.c_str(), "");
    }
    // Runs a lookup that is expected to succeed. The buffer starts with a marker, so a lookup that
    // finds nothing must still write an empty text to pass.
    std::string Answer(HRESULT (*f)(const CRegistryAccess&, char*))
    {
        char out[localsys::kKeySize] = "<untouched>";
        EXPECT_EQ(f(hklm, out), S_OK);
        return out;
    }
};

TEST_F(LookupTest, AdapterIsTheFirstNotHiddenCardInByteOrder)
{
    EXPECT_EQ(Answer(GetAdapterServiceName), "");
    EXPECT_EQ(Answer(GetAdapterTcpipKey), "");
    EXPECT_EQ(Answer(GetDefaultControlSetTcpipKey), "");

    // Names are compared as text, not as numbers: the order is "1", "10", "2". Card "1" is hidden,
    // so "10" is taken.
    Card("2", "Second");
    Card("10", "Tenth");
    Card("1", "First", 1);
    EXPECT_EQ(Answer(GetAdapterServiceName), "Tenth");
    // A Hidden value of 0 counts as not hidden, the same as no value; the 5 set next hides the
    // card, and "2" follows.
    Card("10", "Tenth", 0);
    EXPECT_EQ(Answer(GetAdapterServiceName), "Tenth");
    Card("10", "Tenth", 5);
    EXPECT_EQ(Answer(GetAdapterServiceName), "Second");
    EXPECT_EQ(Answer(GetAdapterTcpipKey), "SYSTEM\\CurrentControlSet\\Services\\Second\\Parameters\\Tcpip");

    // A name that would leave its place in a key path is no adapter.
    Card("0", "..\\..\\SAM");
    // Card "0" sorts first and is not hidden, so it is the one chosen. Its unusable name ends the
    // search with an empty answer; the lookup does not move on to "Second".
    EXPECT_EQ(Answer(GetAdapterServiceName), "");
    EXPECT_EQ(Answer(GetAdapterTcpipKey), "");
}

TEST_F(LookupTest, ControlSetCopyFollowsSelectDefaultWithThreeDigits)
{
    Card("1", "El90x1");
    MakeKey("SYSTEM\\Select");
    // The Select key exists without a Default value, which reads as 0 and gives ControlSet000.
    EXPECT_EQ(Answer(GetDefaultControlSetTcpipKey), "SYSTEM\\ControlSet000\\Services\\El90x1\\Parameters\\Tcpip");
    SetDWORD("SYSTEM\\Select", "Default", 2);
    EXPECT_EQ(Answer(GetDefaultControlSetTcpipKey), "SYSTEM\\ControlSet002\\Services\\El90x1\\Parameters\\Tcpip");
}

TEST_F(LookupTest, WriteIPAddressValueReplacesOnlyAnExistingValueKeepingItsType)
{
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\E1\\Parameters\\Tcpip";
    SetMulti(key, "IPAddress", {"10.0.0.5"});
    SetString(key, "SubnetMask", "255.0.0.0");
    EXPECT_EQ(WriteIPAddressValue(hklm, key.c_str(), "IPAddress", "192.168.1.9"), S_OK);
    EXPECT_EQ(Get(key, "IPAddress"), "192.168.1.9");
    EXPECT_EQ(TypeOf(key, "IPAddress"), REG_MULTI_SZ);
    EXPECT_EQ(WriteIPAddressValue(hklm, key.c_str(), "SubnetMask", "255.255.255.0"), S_OK);
    EXPECT_EQ(TypeOf(key, "SubnetMask"), REG_SZ);
    EXPECT_EQ(Get(key, "SubnetMask"), "255.255.255.0");

    // A value that does not exist is reported with S_FALSE and is not created.
    EXPECT_EQ(WriteIPAddressValue(hklm, key.c_str(), "DhcpIPAddress", "192.168.1.9"), S_FALSE);
    EXPECT_EQ(Get(key, "DhcpIPAddress"), "<missing>");

    DenyChangesOf("IPAddress");
    EXPECT_EQ(WriteIPAddressValue(hklm, key.c_str(), "IPAddress", "192.168.1.10"), E_FAIL);
    // A refused write leaves the old address in place.
    EXPECT_EQ(Get(key, "IPAddress"), "192.168.1.9");
}

TEST_F(LookupTest, TcpipServiceNameMustMatchExactly)
{
    int present = -1;
    ASSERT_EQ(IsTcpipServicePresent(hklm, &present), S_OK);
    EXPECT_EQ(present, 0);
    MakeKey("SYSTEM\\CurrentControlSet\\Services\\TCPIP");
    IsTcpipServicePresent(hklm, &present);
    EXPECT_EQ(present, 0);
    // Removed so that the next key is created with its own spelling and does not meet the one in
    // capitals.
    RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\TCPIP");
    MakeKey("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    IsTcpipServicePresent(hklm, &present);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(IsTcpipServicePresent(hklm, nullptr), E_POINTER);
}

TEST_F(LookupTest, NetBIOSOverIPXByDriverDescription)
{
    const std::string nettrans = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
    int installed = -1;
    IsIPXNetBIOSInstalled(hklm, &installed);
    EXPECT_EQ(installed, 0);
    SetString(nettrans + "\\0000", "DriverDesc", "TCP/IP");
    // Differs from the description looked for only in the small "p" of "protocol", which is enough
    // not to match.
    SetString(nettrans + "\\0001", "DriverDesc", "NETBIOS support for IPX/SPX-compatible protocol");
    IsIPXNetBIOSInstalled(hklm, &installed);
    EXPECT_EQ(installed, 0);
    SetString(nettrans + "\\0002", "DriverDesc", "NETBIOS support for IPX/SPX-compatible Protocol");
    IsIPXNetBIOSInstalled(hklm, &installed);
    EXPECT_EQ(installed, 1);
}

TEST_F(LookupTest, DialUpAndBroadcastBindingsAreNotThePhysicalAdapter)
{
    EXPECT_EQ(Answer(GetMSTCPClassKey), "");
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "");

    Instance("0000", "NetTrans\\0000", "0.0.0.0");
    Instance("0001", "NetTrans\\0001", "10.1.1.5");
    Instance("0002", "NetTrans\\0002", "0.0.0.0");
    Bound("Enum\\Root\\Net\\0000", "MSTCP\\0000");
    Bound("Enum\\Root\\NABTSIP\\0000", "MSTCP\\0002");
    // Instance 0000 is bound to the Net adapter and 0002 to NABTSIP, so both drop out and 0001
    // remains.
    EXPECT_EQ(Answer(GetMSTCPClassKey), "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0001");
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "Enum\\Network\\MSTCP\\0001");

    CRegistryAccess user(HKEY_CURRENT_USER);
    char out[localsys::kKeySize] = "x";
    // The user root holds none of these keys, so the lookup fails, and it still clears the buffer.
    EXPECT_EQ(GetMSTCPClassKey(user, out), E_FAIL);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetMSTCPEnumKey(user, out), E_FAIL);
}

TEST_F(LookupTest, EnumKeyPrefersACandidateWithAValidAddressElseTheLast)
{
    Instance("0000", "NetTrans\\0000", "0.0.0.0");
    Instance("0001", "NetTrans\\0001", "10.1.1.5");
    // With no bindings both instances are candidates. The Enum lookup prefers 0001 for its valid
    // address, while the class lookup takes the first, 0000, without regard to the address.
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "Enum\\Network\\MSTCP\\0001");
    EXPECT_EQ(Answer(GetMSTCPClassKey), "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000");
    SetString("System\\CurrentControlSet\\Services\\Class\\NetTrans\\0001", "IPAddress", "0.0.0.0");
    // Now neither address is valid: the Enum lookup falls back to the last candidate and the class
    // lookup stays with the first.
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "Enum\\Network\\MSTCP\\0001");
    EXPECT_EQ(Answer(GetMSTCPClassKey), "System\\CurrentControlSet\\Services\\Class\\NetTrans\\0000");

    // Only the first MSTCP binding of an adapter counts; one without "\" names the whole text.
    Bound("Enum\\Root\\Net\\0000", "MSTCP");
    Bound("Enum\\Root\\Net\\0000", "MSTCP\\0000");
    Bound("Enum\\Root\\Net\\0001", "MSTCP\\0001");
    // The first binding of Net\0000 is the bare "MSTCP", so its second one does not rule out 0000.
    // Net\0001 rules out 0001.
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "Enum\\Network\\MSTCP\\0000");
    SetString("Enum\\Network\\MSTCP\\MSTCP", "Driver", "NetTrans\\0009");
    // The new instance named "MSTCP" would be the last candidate, but the bare binding rules it
    // out, so the answer stays the same.
    EXPECT_EQ(Answer(GetMSTCPEnumKey), "Enum\\Network\\MSTCP\\0000");
}

TEST_F(LookupTest, ToolPathsComeFromTheEnvironmentOrTheProductKeyAndMustBeAbsolute)
{
    using localsys::NetworkTool;
    EXPECT_EQ(localsys::NetworkToolPath(NetworkTool::Netsh), "");
    EXPECT_EQ(localsys::RunNetworkTool(NetworkTool::Netsh, {"x"}, 1000), E_FAIL);
    EXPECT_TRUE(launcher.Calls().empty());

    SetString(CHostPC::kProductKey, "NetshPath", "netsh.exe");
    // A bare file name is treated as no path at all, so the tool is not searched for.
    EXPECT_EQ(localsys::NetworkToolPath(NetworkTool::Netsh), "");
    SetString(CHostPC::kProductKey, "NetshPath", "/usr/local/bin/netsh");
    EXPECT_EQ(localsys::NetworkToolPath(NetworkTool::Netsh), "/usr/local/bin/netsh");
    setenv("TRELLAN_NETSH", "/opt/other/netsh", 1);
    // The environment goes before the registry value, which counts again once the variable is
    // removed.
    EXPECT_EQ(localsys::NetworkToolPath(NetworkTool::Netsh), "/opt/other/netsh");
    unsetenv("TRELLAN_NETSH");

    launcher.Script("/usr/local/bin/netsh", Ran("fine\r\n", 0));
    launcher.Script("/usr/local/bin/netsh", Ran("", 1));
    // A result left as constructed stands for a tool that could not be started. The three scripts
    // are used up in order: success, exit code 1, not started; the last two both end in E_FAIL.
    platform::ProcessResult never;
    launcher.Script("/usr/local/bin/netsh", never);
    std::string out;
    EXPECT_EQ(localsys::RunNetworkTool(NetworkTool::Netsh, {"a", "b c"}, 1000, &out), S_OK);
    EXPECT_EQ(out, "fine\r\n");
    EXPECT_EQ(localsys::RunNetworkTool(NetworkTool::Netsh, {}, 1000), E_FAIL);
    EXPECT_EQ(localsys::RunNetworkTool(NetworkTool::Netsh, {}, 1000), E_FAIL);
    auto calls = launcher.Calls();
    // The run that could not be started is recorded as well, hence three calls.
    ASSERT_EQ(calls.size(), 3u);
    // "b c" arrives as one argument, blank included.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"a", "b c"}));
    EXPECT_TRUE(calls[0].waited);
    EXPECT_EQ(calls[0].timeoutMs, 1000u);
}

}  // namespace
