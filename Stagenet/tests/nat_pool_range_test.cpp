// The NAT pool's range and network arithmetic: what each form gives, what is refused and where.
#include "Stagenet/NatPoolRange.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(NatPoolRange, RangesGiveTheirCommonNetworkMaskAndRefusalsNameTheirField)
{
    const std::set<std::string> used = {"10.0.0.9", "10.0.0.30"};
    const AddressInUse inUse = [&](const std::string& a) { return used.count(a) > 0; };
    const struct {
        const char *first, *last;
        int field;
        unsigned help;
        const char* mask;
    } cases[] = {
        {"10.0.0.1", "10.0.0.14", 0, 0, "255.255.255.240"},
        {"200.1.1.17", "200.1.1.18", 0, 0, "255.255.255.252"},     // inside a /30
        {"10.0.0.1", "10.255.255.254", 0, 0, "255.0.0.0"},         // a whole /8
        {"10.0.0.250", "10.0.1.5", 0, 0, "255.255.254.0"},         // across a network boundary
        {"10.0.0.5", "10.0.0.5", 0, 0, "255.255.255.254"},         // one address
        {"10.0.0.5", "10.0.0.1", 1017, 9527, ""},                  // backwards
        {"10.0.0.0", "10.0.0.14", 1017, 9527, ""},                 // not a host address of its class
        {"", "10.0.0.14", 1017, 9535, ""},                         // empty: asked for, not ordered
        {"", "", 1017, 9535, ""},
        {"10.0.0.1", "", 1018, 9536, ""},
        {"10.0.0.9", "10.0.0.14", 1017, 9529, ""},                 // first used elsewhere
        {"10.0.0.1", "10.255.255.255", 1018, 9528, ""},            // broadcast of its class
        {"10.0.0.1", "10.0.0.30", 1018, 9530, ""},                 // last used elsewhere
        {"1.0.0.1", "200.0.0.1", 1018, 9528, ""},                  // no common network: no mask
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " - " + c.last);
        const NatPoolAnswer a = nat_pool::FromRange(c.first, c.last, inUse);
        EXPECT_EQ(a.field, c.field);
        EXPECT_EQ(a.help, c.help);
        if (c.field == 0) {
            EXPECT_EQ(a.first, c.first);
            EXPECT_EQ(a.last, c.last);
            EXPECT_EQ(a.mask, c.mask);
        }
    }
}

TEST(NatPoolRange, NetworksGiveTheirHostsWithoutTheBroadcastAndNeverWrap)
{
    const AddressInUse inUse = [](const std::string& a) { return a == "200.1.1.64"; };
    const struct {
        const char *network, *mask;
        int field;
        unsigned help;
        const char *first, *last;
    } cases[] = {
        {"200.1.1.16", "255.255.255.240", 0, 0, "200.1.1.17", "200.1.1.30"},
        {"200.1.1.16", "255.255.255.252", 0, 0, "200.1.1.17", "200.1.1.18"},  // the edge of a /30
        {"10.4.0.0", "255.252.0.0", 0, 0, "10.4.0.1", "10.7.255.254"},
        {"200.1.1.16", "255.255.255.254", 1004, 9533, "", ""},                 // beyond a /30
        {"200.1.1.16", "0.0.0.0", 1003, 9531, "", ""},                         // bits outside the mask
        {"200.1.1.17", "255.255.255.240", 1003, 9531, "", ""},
        {"10.0.0.0", "255.0.0.0", 0, 0, "10.0.0.1", "10.255.255.254"},         // a block on its class boundary
        {"200.1.1.0", "255.255.255.0", 0, 0, "200.1.1.1", "200.1.1.254"},
        {"200.1.0.0", "255.255.254.0", 0, 0, "200.1.0.1", "200.1.1.254"},
        {"127.0.0.0", "255.255.255.0", 1003, 9531, "", ""},                    // no host addresses at all
        {"224.1.1.0", "255.255.255.0", 1003, 9531, "", ""},
        {"200.1.1.64", "255.255.255.192", 1003, 9532, "", ""},                 // used elsewhere
        {"200.1.0.128", "255.255.0.128", 1004, 9533, "", ""},                  // not contiguous
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " / " + c.mask);
        const NatPoolAnswer a = nat_pool::FromNetwork(c.network, c.mask, inUse);
        EXPECT_EQ(a.field, c.field);
        EXPECT_EQ(a.help, c.help);
        if (c.field == 0) {
            EXPECT_EQ(a.first, c.first);
            EXPECT_EQ(a.last, c.last);
            EXPECT_EQ(a.mask, c.mask);
        }
    }
}

}  // namespace
