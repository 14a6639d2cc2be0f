/*
 * Checks how CNetConfigSettings keeps a network plan together with a pool of addresses and carries
 * both through an ini file. A test fills the plan, creates or adds pool entries, saves, and loads
 * the file into a second object to compare. AddIPAddress hands an element over to the pool, while
 * SelectIPAddress lends a pointer into it, through which the available flag is read and changed.
 * Reading and writing both validate, so the tests also check what is refused and what the object
 * holds afterwards.
 */
#include "Localsys/IPAddrListElem.h"
#include "Localsys/NetConfigSettings.h"
#include "Platform/Profile.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SettingsTest : public localsys_test::IsolatedTest {
protected:
    std::string FileText(const std::string& path)
    {
        // Opened in binary mode so that the line ends arrive as "\r\n" and can be compared
        // exactly.
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The pool's addresses with "+" (available) or "-" (taken), in walk order.
    static std::vector<std::string> Pool(CNetConfigSettings& s, const std::vector<std::string>& candidates)
    {
        // The order of the result is that of the candidates, not one kept by the pool. Pool
        // entries that are not among the candidates go unseen, so tests pass a whole network or
        // check the size as well.
        std::vector<std::string> out;
        for (const auto& a : candidates) {
            CIPAddrListElem* e = nullptr;
            if (s.SelectIPAddress(a.c_str(), e) == S_OK) {
                bool available = false;
                e->GetAvailableFlag(available);
                out.push_back(a + (available ? "+" : "-"));
            }
        }
        return out;
    }
    static std::vector<std::string> Network(const char* prefix)
    {
        std::vector<std::string> all;
        for (int i = 0; i < 256; ++i)
            all.push_back(prefix + std::to_string(i));
        return all;
    }
    // Takes up .1, .2 and .3, which is why a pool built on this plan begins at 192.168.1.4.
    static void Plan(CNetConfigSettings& s)
    {
        s.SetPrimaryGatewayIP("192.168.1.1");
        s.SetDNSIP("192.168.1.3");
        s.SetTrellanPCIP("192.168.1.2");
        s.SetDNSDomainName("office.example");
    }
};

TEST_F(SettingsTest, PlanAndPoolRoundTripThroughTheFile)
{
    const std::string path = m_root / "netplan.ini";
    CNetConfigSettings out;
    Plan(out);
    ASSERT_EQ(out.CreateIPPool(4), S_OK);
    CIPAddrListElem* e = nullptr;
    ASSERT_EQ(out.SelectIPAddress("192.168.1.5", e), S_OK);
    // Changes the element inside the pool itself; nothing has to be stored back before the save.
    e->SetAvailableFlag(false);
    ASSERT_EQ(out.WriteToFile(path.c_str()), S_OK);

    std::string text = FileText(path);
    // Compared as one block, so the order of the entries and their line ends are fixed as well as
    // their values.
    EXPECT_NE(text.find("[NetworkSettings]\r\nUseDHCP=0\r\nGatewayIP1=192.168.1.1\r\nDNSIP=192.168.1.3\r\n"
                        "DNSDomainName=office.example\r\nTrellanPC=192.168.1.2\r\n"),
              std::string::npos)
        << text;
    // The address is the entry's name and the flag its value: 1 for available, 0 for the taken
    // 192.168.1.5.
    EXPECT_NE(text.find("[IPAddrPool]\r\n192.168.1.4=1\r\n192.168.1.5=0\r\n192.168.1.6=1\r\n192.168.1.7=1\r\n"),
              std::string::npos)
        << text;

    CNetConfigSettings in;
    ASSERT_EQ(in.ReadFromFile(path.c_str()), S_OK);
    // Starts as true, so the expected false must have been set by the call.
    bool dhcp = true;
    in.IsDHCPEnabled(dhcp);
    EXPECT_FALSE(dhcp);
    CString v;
    in.GetPrimaryGatewayIP(v);
    EXPECT_STREQ(v, "192.168.1.1");
    in.GetDNSIP(v);
    EXPECT_STREQ(v, "192.168.1.3");
    in.GetDNSDomainName(v);
    EXPECT_STREQ(v, "office.example");
    in.GetTrellanPCIP(v);
    EXPECT_STREQ(v, "192.168.1.2");
    EXPECT_EQ(Pool(in, Network("192.168.1.")),
              (std::vector<std::string>{"192.168.1.4+", "192.168.1.5-", "192.168.1.6+", "192.168.1.7+"}));

    // A second save replaces the whole pool section.
    in.ClearIPList();
    in.AddIPAddress(new CIPAddrListElem("192.168.1.9", true));
    ASSERT_EQ(in.WriteToFile(path.c_str()), S_OK);
    CNetConfigSettings again;
    ASSERT_EQ(again.ReadFromFile(path.c_str()), S_OK);
    // None of the lines for .4 to .7 may survive the second save, or old addresses would come back
    // on the next load.
    EXPECT_EQ(Pool(again, Network("192.168.1.")), (std::vector<std::string>{"192.168.1.9+"}));
}

TEST_F(SettingsTest, PoolSizeIsKeptWithinItsLimitsAndSkipsThePlanAddresses)
{
    // The count is kept between 2 and 250: 1 is raised to 2, and 500 is cut to 250. From .4 to
    // .253 are exactly 250 addresses, so .254 is not reached. With the gateway at .77 the address
    // .1 is free, and a count of 3 gives .1, .4 and .5.
    struct {
        const char* gateway;
        int count;
        size_t size;
        const char* first;
        const char* last;
    } cases[] = {
        {"192.168.1.1", 1, 2, "192.168.1.4", "192.168.1.5"},
        {"192.168.1.1", 250, 250, "192.168.1.4", "192.168.1.253"},
        {"192.168.1.1", 500, 250, "192.168.1.4", "192.168.1.253"},
        {"192.168.1.77", 3, 3, "192.168.1.1", "192.168.1.5"},
    };
    for (const auto& c : cases) {
        CNetConfigSettings s;
        Plan(s);
        // Replaces the gateway set by Plan, and has to do so before the pool is created around it.
        s.SetPrimaryGatewayIP(c.gateway);
        ASSERT_EQ(s.CreateIPPool(c.count), S_OK);
        auto pool = Pool(s, Network("192.168.1."));
        ASSERT_EQ(pool.size(), c.size) << c.gateway << " " << c.count;
        EXPECT_EQ(pool.front(), std::string(c.first) + "+");
        EXPECT_EQ(pool.back(), std::string(c.last) + "+");
        for (const char* never : {"192.168.1.2", "192.168.1.3", "192.168.1.254", "192.168.1.255", c.gateway}) {
            CIPAddrListElem* e = nullptr;
            EXPECT_EQ(s.SelectIPAddress(never, e), E_FAIL) << never;
            // A failed search leaves the pointer null, so a caller has no stray element to use.
            EXPECT_EQ(e, nullptr);
        }
    }
    CNetConfigSettings noGateway;
    // The pool's addresses are taken from the gateway's network; without a gateway there is none,
    // and the pool stays empty.
    EXPECT_EQ(noGateway.CreateIPPool(10), E_FAIL);
    EXPECT_EQ(noGateway.GetPoolSize(), 0u);
}

TEST_F(SettingsTest, IncompleteFixedPlanIsRefusedAndKeepsThePool)
{
    const std::string path = m_root / "plan.ini";
    // The file turns DHCP off but gives neither a domain name nor the TrellanPC address, so the
    // fixed plan is incomplete.
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "UseDHCP", "0", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "GatewayIP1", "10.0.0.1", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "DNSIP", "10.0.0.3", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("IPAddrPool", "10.0.0.9", "1", path.c_str()));
    CNetConfigSettings s;
    // Put in before the load, so that a refused file can be seen to leave the old pool alone and
    // not add its own 10.0.0.9.
    s.AddIPAddress(new CIPAddrListElem("10.9.9.9", true));
    EXPECT_EQ(s.ReadFromFile(path.c_str()), E_FAIL);
    EXPECT_EQ(Pool(s, {"10.9.9.9", "10.0.0.9"}), (std::vector<std::string>{"10.9.9.9+"}));

    // With DHCP on, empty texts are fine.
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "UseDHCP", "1", path.c_str()));
    // A null value deletes the entry, which is a stronger case than an empty text.
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "GatewayIP1", nullptr, path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("NetworkSettings", "DNSIP", nullptr, path.c_str()));
    EXPECT_EQ(s.ReadFromFile(path.c_str()), S_OK);
    bool dhcp = false;
    s.IsDHCPEnabled(dhcp);
    EXPECT_TRUE(dhcp);
    EXPECT_EQ(Pool(s, {"10.9.9.9", "10.0.0.9"}), (std::vector<std::string>{"10.0.0.9+"}));
}

TEST_F(SettingsTest, MalformedPoolLinesAndThePlanAddressesAreSkipped)
{
    const std::string path = m_root / "odd.ini";
    {
        std::ofstream f(path, std::ios::binary);
        f << "[NetworkSettings]\r\nUseDHCP=1\r\nTrellanPC=10.0.0.2\r\n"
             "[IPAddrPool]\r\n10.0.0.2=1\r\n10.0.0.5\r\n10.0.0.6=0=1\r\n10.0.0.7=7\r\n"
             "not.an.address=1\r\n10.0.0.8=\r\n=1\r\n10.0.0.900=1\r\n";
    }
    CNetConfigSettings s;
    ASSERT_EQ(s.ReadFromFile(path.c_str()), S_OK);
    EXPECT_EQ(s.GetPoolSize(), 3u);
    EXPECT_EQ(Pool(s, Network("10.0.0.")), (std::vector<std::string>{"10.0.0.6-", "10.0.0.7+", "10.0.0.8-"}));

    // The PC's own address is not written either.
    s.AddIPAddress(new CIPAddrListElem("10.0.0.2", true));
    ASSERT_EQ(s.WriteToFile(path.c_str()), S_OK);
    EXPECT_EQ(FileText(path).find("10.0.0.2="), std::string::npos);
}

TEST_F(SettingsTest, AddingReplacesDeletingRemovesAndTheSameElementStays)
{
    CNetConfigSettings s;
    auto* first = new CIPAddrListElem("10.0.0.5", true);
    ASSERT_EQ(s.AddIPAddress(first), S_OK);
    // The very element already stored: nothing is destroyed (ASan would report a use after free).
    ASSERT_EQ(s.AddIPAddress(first), S_OK);
    bool available = false;
    first->GetAvailableFlag(available);
    EXPECT_TRUE(available);

    // A new element with a stored address takes the old one's place. The pointer first must not be
    // used after this.
    ASSERT_EQ(s.AddIPAddress(new CIPAddrListElem("10.0.0.5", false)), S_OK);
    EXPECT_EQ(s.GetPoolSize(), 1u);
    CIPAddrListElem* e = nullptr;
    ASSERT_EQ(s.SelectIPAddress("10.0.0.5", e), S_OK);
    e->GetAvailableFlag(available);
    EXPECT_FALSE(available);

    // Lives on the stack and was never added. Deleting goes by the address, so any element with
    // the same text will do, and the pool does not take this one over.
    CIPAddrListElem probe("10.0.0.5", true);
    EXPECT_EQ(s.DeleteIPAddress(&probe), S_OK);
    EXPECT_EQ(s.DeleteIPAddress(&probe), E_FAIL);
    EXPECT_EQ(s.GetPoolSize(), 0u);
    EXPECT_EQ(s.AddIPAddress(nullptr), E_POINTER);
}

TEST_F(SettingsTest, NextAvailableAddressIsTheLowestAndIsNotTaken)
{
    CNetConfigSettings s;
    char out[32] = "unchanged";
    // S_FALSE is a success code, so SUCCEEDED would not tell an empty pool from a found address;
    // the output then keeps its old text.
    EXPECT_EQ(s.GetNextAvailableIP(out), S_FALSE);
    EXPECT_STREQ(out, "unchanged");
    s.AddIPAddress(new CIPAddrListElem("10.0.0.20", true));
    s.AddIPAddress(new CIPAddrListElem("10.0.0.3", false));
    s.AddIPAddress(new CIPAddrListElem("10.0.0.100", true));
    ASSERT_EQ(s.GetNextAvailableIP(out), S_OK);
    EXPECT_STREQ(out, "10.0.0.20");
    // Asking twice gives the same address, because the call does not reserve it. The caller has to
    // clear the flag, as is done below.
    ASSERT_EQ(s.GetNextAvailableIP(out), S_OK);
    EXPECT_STREQ(out, "10.0.0.20");

    CIPAddrListElem* e = nullptr;
    s.SelectIPAddress("10.0.0.20", e);
    e->SetAvailableFlag(false);
    s.SelectIPAddress("10.0.0.100", e);
    e->SetAvailableFlag(false);
    std::strcpy(out, "unchanged");
    EXPECT_EQ(s.GetNextAvailableIP(out), S_FALSE);
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(SettingsTest, AFailedWriteIsReported)
{
    CNetConfigSettings s;
    Plan(s);
    EXPECT_EQ(s.WriteToFile((m_root / "missing-folder/plan.ini").c_str()), E_FAIL);
    // A text that would break the file's lines is refused by the profile layer.
    s.SetDNSDomainName("office\r\n[IPAddrPool]");
    // The setter took the text without complaint; the refusal comes only with the save, so its
    // result has to be checked.
    EXPECT_EQ(s.WriteToFile((m_root / "plan.ini").c_str()), E_FAIL);
}

}  // namespace
