/*
 * Checks the address arithmetic, argument handling and locking of CIPNetwork. Two helpers, Text
 * and Flag, wrap the getter and predicate calls: they check the HRESULT and hand back the written
 * value, so a test can compare a result in one expression. Many output variables start at a value
 * no correct call would leave there, which tells a written result from an untouched one. Octet
 * clamping runs as a table of parameterised cases, and the last test shares one object between
 * four threads.
 */
#include "Localsys/IPNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Text(HRESULT (CIPNetwork::*get)(char*) const, const CIPNetwork& n)
{
    // The preset text tells "succeeded but wrote nothing" from "wrote an empty string"; the tests
    // of an invalid network depend on that difference.
    char buf[64] = "unchanged";
    EXPECT_TRUE(SUCCEEDED((n.*get)(buf)));
    return buf;
}

int Flag(const CIPNetwork& n, HRESULT (CIPNetwork::*test)(int*, const char*, const char*) const,
         const char* a, const char* b)
{
    // -1 is neither answer, so a call that returns S_OK without setting its result fails the later
    // comparison with 0 or 1.
    int r = -1;
    EXPECT_EQ((n.*test)(&r, a, b), S_OK);
    return r;
}

TEST(IPNetwork, DerivedAddressesOfASlash24)
{
    CIPNetwork n("192.168.1.1", "255.255.255.0");
    int valid = 0;
    ASSERT_EQ(n.IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(Text(&CIPNetwork::GetNetworkAddress, n), "192.168.1.0");
    EXPECT_EQ(Text(&CIPNetwork::GetBroadcastAddress, n), "192.168.1.255");
    EXPECT_EQ(Text(&CIPNetwork::GetInverseSubnetMask, n), "0.0.0.255");
    int count = 0;
    n.AvailableAddressCount(&count);
    // 254 addresses lie strictly between .0 and .255; the expected count is one lower.
    EXPECT_EQ(count, 253);
}

TEST(IPNetwork, InvalidNetworkGivesEmptyDerivedTextsAndFailsInverse)
{
    CIPNetwork n;  // 0.0.0.0 / 0.0.0.0
    EXPECT_EQ(Text(&CIPNetwork::GetNetworkAddress, n), "");
    EXPECT_EQ(Text(&CIPNetwork::GetBroadcastAddress, n), "");
    char buf[32];
    EXPECT_EQ(n.GetInverseSubnetMask(buf), E_FAIL);
    // The pointer is checked before the network: the same invalid object answers E_POINTER here
    // and E_FAIL above.
    EXPECT_EQ(n.GetInverseSubnetMask(nullptr), E_POINTER);
    int count = -1;
    n.AvailableAddressCount(&count);
    EXPECT_EQ(count, 0);
}

TEST(IPNetwork, Membership)
{
    CIPNetwork n("192.168.1.1", "255.255.255.0");
    auto in = [&](const char* a, const char* b) { return Flag(n, &CIPNetwork::IsInNetwork, a, b); };
    // .0 and .255 are the network and broadcast addresses of this /24, so they do not count as
    // members; .254 is the last one that does.
    EXPECT_EQ(in("192.168.1.0", nullptr), 0);
    EXPECT_EQ(in("192.168.1.255", nullptr), 0);
    EXPECT_EQ(in("192.168.1.254", nullptr), 1);
    EXPECT_EQ(in("192.168.2.7", nullptr), 0);
    // With a second address the question is about a range. 10 to 20 passes, 10 to 9 runs
    // backwards, and 10 to 255 ends on the broadcast address.
    EXPECT_EQ(in("192.168.1.10", "192.168.1.20"), 1);
    EXPECT_EQ(in("192.168.1.10", "192.168.1.9"), 0);
    EXPECT_EQ(in("192.168.1.10", "192.168.1.255"), 0);

    CIPNetwork none("0.0.0.0", "255.255.255.0");
    EXPECT_EQ(Flag(none, &CIPNetwork::IsInNetwork, "8.8.8.8", nullptr), 1);

    // A 32-bit mask: the one address is its own network.
    CIPNetwork host("10.1.1.1", "255.255.255.255");
    // With this mask the address equals both its network and its broadcast address, so the
    // exclusion applied to .0 and .255 above must not reach it.
    EXPECT_EQ(Flag(host, &CIPNetwork::IsInNetwork, "10.1.1.1", nullptr), 1);
}

TEST(IPNetwork, OverlapAndBetween)
{
    CIPNetwork a("10.0.0.1", "255.255.0.0"), b("10.0.200.1", "255.255.255.0"), c("10.1.0.1", "255.255.0.0");
    CIPNetwork bad;
    int r = -1;
    a.CheckForOverlap(&r, &b);
    EXPECT_EQ(r, 1);
    b.CheckForOverlap(&r, &a);
    EXPECT_EQ(r, 1);
    a.CheckForOverlap(&r, &c);
    EXPECT_EQ(r, 0);
    a.CheckForOverlap(&r, &bad);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a.CheckForOverlap(&r, nullptr), E_POINTER);

    CIPNetwork::IsBetweenNetwork(&r, "10.0.0.5", "10.0.0.5", "10.0.0.9");
    EXPECT_EQ(r, 1);
    CIPNetwork::IsBetweenNetwork(&r, "10.0.0.10", "10.0.0.5", "10.0.0.9");
    EXPECT_EQ(r, 0);
}

TEST(IPNetwork, MaskRules)
{
    struct {
        const char* mask;
        int valid;
    } cases[] = {{"255.255.255.255", 1}, {"128.0.0.0", 1}, {"255.255.255.0", 1}, {"0.0.0.0", 0},
                 {"255.0.255.0", 0},     {"127.255.255.255", 0}, {"255.255.255.254", 1}};
    CIPNetwork n;
    for (auto& c : cases) {
        int r = -1;
        n.IsSubnetMaskValid(&r, c.mask);
        EXPECT_EQ(r, c.valid) << c.mask;
    }
}

TEST(IPNetwork, SettersKeepOldValueWhenRefused)
{
    CIPNetwork n("192.168.1.1", "255.255.255.0");
    EXPECT_EQ(n.SetIpNetwork("10.0.0.0", "255.0.0.0"), S_OK);
    EXPECT_EQ(Text(&CIPNetwork::GetIpAddress, n), "192.168.1.1");
    EXPECT_EQ(Text(&CIPNetwork::GetSubnetMask, n), "255.0.0.0");

    EXPECT_EQ(n.SetIpNetwork("10.1.1.1", 24), S_OK);
    EXPECT_EQ(Text(&CIPNetwork::GetIpAddress, n), "10.1.1.1");
    EXPECT_EQ(Text(&CIPNetwork::GetSubnetMask, n), "255.255.255.0");
    // A prefix length of 0 leaves the mask alone, whereas 40 is cut to 32 bits.
    EXPECT_EQ(n.SetIpNetwork("10.1.1.2", 0), S_OK);
    EXPECT_EQ(Text(&CIPNetwork::GetSubnetMask, n), "255.255.255.0");
    EXPECT_EQ(n.SetIpNetwork("10.1.1.2", 40), S_OK);
    EXPECT_EQ(Text(&CIPNetwork::GetSubnetMask, n), "255.255.255.255");
    EXPECT_EQ(n.SetIpNetwork(nullptr, "255.0.0.0"), E_POINTER);
    EXPECT_EQ(n.SetIpNetwork(nullptr, 8), E_POINTER);
}

TEST(IPNetwork, UnsizedGettersStayWithinSixteenBytes)
{
    // The constructor does not check, so a long text may be stored; a getter never overruns.
    CIPNetwork n("192.168.001.001-and-a-long-tail", "255.255.255.0");
    char buf[32];
    std::memset(buf, 'x', sizeof buf);
    n.GetIpAddress(buf);
    EXPECT_EQ(std::string(buf).size(), 15u);
    EXPECT_EQ(buf[16], 'x');
}

TEST(IPNetwork, BuildNetworkMask)
{
    char out[32];
    // The mask covers the leading bits both addresses share. 1 and 200 already differ in the top
    // bit of the last octet, which leaves 24 bits.
    EXPECT_EQ(CIPNetwork::BuildNetworkMask(out, "192.168.1.1", "192.168.1.200"), S_OK);
    EXPECT_STREQ(out, "255.255.255.0");
    // 10 is 00001010 and 138 is 10001010: the very first bit differs, so no mask can be built.
    EXPECT_EQ(CIPNetwork::BuildNetworkMask(out, "10.0.0.1", "138.0.0.1"), E_FAIL);
    // Equal addresses stop at 31 bits instead of giving a 32-bit mask.
    EXPECT_EQ(CIPNetwork::BuildNetworkMask(out, "10.0.0.1", "10.0.0.1"), S_OK);
    EXPECT_STREQ(out, "255.255.255.254");
    EXPECT_EQ(CIPNetwork::BuildNetworkMask(out, nullptr, "10.0.0.1"), E_POINTER);
}

TEST(IPNetwork, PrivateRanges)
{
    // 172.15 and 172.32 sit just outside the private block 172.16 to 172.31, and 192.169 just
    // above 192.168.
    struct {
        const char* address;
        int priv;
    } cases[] = {{"10.9.9.9", 1},   {"172.31.0.1", 1}, {"172.32.0.1", 0}, {"172.15.0.1", 0},
                 {"192.168.3.4", 1}, {"192.169.3.4", 0}, {"8.8.8.8", 0}};
    for (auto& c : cases) {
        CIPNetwork n(c.address, "255.255.255.0");
        int r = -1;
        n.IsPrivateNetwork(&r);
        EXPECT_EQ(r, c.priv) << c.address;
    }
}

// One row of the clamping table: the network, the octet typed for the 1-based position index, then
// the text and limits expected back.
struct OctCase {
    const char* address;
    const char* mask;
    const char* octet;
    int index;
    const char* out;
    int min, max;
};

// GoogleTest finds this operator by argument type and prints a failing row readably; without it
// the row would appear as raw bytes.
std::ostream& operator<<(std::ostream& o, const OctCase& c)
{
    return o << c.address << '/' << c.mask << " octet " << c.index << '=' << c.octet;
}

class ValidOct : public ::testing::TestWithParam<OctCase> {};

TEST_P(ValidOct, Clamps)
{
    const OctCase& c = GetParam();
    CIPNetwork n(c.address, c.mask);
    char out[32] = "";
    // Rows that expect 0 and 0 show that the limits are written even when no range applies.
    int min = -1, max = -1;
    ASSERT_EQ(n.GetValidOct(out, c.octet, c.index, min, max), S_OK);
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
}

// In the last rows 70 masked with 192 gives network 64 and broadcast 127, so hosts run from 65 to
// 126: 200 drops to 126 and 3 rises to 65. A zero mask octet allows 1 to 254 in position 4 but 0
// to 255 in position 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidOct,
    ::testing::Values(
        // Invalid network: fixed upper limits per octet.
        OctCase{"0.0.0.0", "0.0.0.0", "250", 1, "223", 0, 0}, OctCase{"0.0.0.0", "0.0.0.0", "255", 4, "254", 0, 0},
        OctCase{"0.0.0.0", "0.0.0.0", "300", 2, "255", 0, 0}, OctCase{"0.0.0.0", "0.0.0.0", "17", 2, "17", 0, 0},
        // Index outside 1..4: unchanged.
        OctCase{"192.168.1.1", "255.255.255.0", "999", 5, "999", 0, 0},
        // Mask octet 255: fixed by the network.
        OctCase{"192.168.1.1", "255.255.255.0", "7", 2, "168", 0, 0},
        // Mask octet 0.
        OctCase{"192.168.1.1", "255.255.255.0", "0", 4, "1", 1, 254},
        OctCase{"192.168.1.1", "255.255.255.0", "255", 4, "254", 1, 254},
        OctCase{"192.168.1.1", "255.255.255.0", "77", 4, "77", 1, 254},
        OctCase{"10.1.1.1", "255.0.0.0", "300", 2, "255", 0, 255},
        // Partial mask octet: 255.255.255.192 with host .70 -> range 65..127.
        OctCase{"192.168.1.70", "255.255.255.192", "200", 4, "126", 65, 126},
        OctCase{"192.168.1.70", "255.255.255.192", "3", 4, "65", 65, 126},
        OctCase{"192.168.1.70", "255.255.255.192", "100", 4, "100", 65, 126}));

TEST(IPNetwork, CopiesHaveTheirOwnLock)
{
    CIPNetwork a("10.0.0.1", "255.0.0.0");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a, t] {
            for (int i = 0; i < 200; ++i) {
                CIPNetwork copy(a);
                copy.SetIpNetwork(t % 2 ? "10.0.0.2" : "10.0.0.3", 8);
                a.SetIpNetwork(t % 2 ? "10.0.0.4" : "10.0.0.5", "255.0.0.0");
                char buf[32];
                copy.GetNetworkAddress(buf);
                EXPECT_STREQ(buf, "10.0.0.0");
            }
        });
    // The threads hold a by reference, so they must finish before it goes out of scope.
    for (auto& th : threads)
        th.join();
}

}  // namespace
