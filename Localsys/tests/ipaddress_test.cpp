/*
 * Checks the IPv4 address classes with tables of texts and expected answers, and with short
 * sequences of calls on one object. CIPAddress carries most of it: validity, normalised text,
 * class masks, stepping, range size and conversion to numbers and bytes. CIPNetwork joins in for
 * its own validity rule, and CIPAddrListElem for equality. In the stepping and conversion tests
 * one object is reused, so the order of statements matters there.
 */
#include "Localsys/IPAddrListElem.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// One text with the 1 or 0 expected from three independent checks. They can disagree, so passing
// one says nothing about the others.
struct ValidityCase {
    const char* text;
    int syntax;    // CIPAddress::IsValid
    int host;      // CIPAddress::IsIPAddressValid
    int network;   // CIPNetwork::IsIPAddressValid
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidityCase; otherwise a failing parameter is printed as raw bytes.
std::ostream& operator<<(std::ostream& o, const ValidityCase& c)
{
    return o << '"' << c.text << '"';
}

class AddressValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(AddressValidity, SyntaxHostAndNetworkRules)
{
    const ValidityCase& c = GetParam();
    CIPAddress a(c.text);
    EXPECT_EQ(a.IsValid(), c.syntax) << c.text;
    EXPECT_EQ(a.IsIPAddressValid(), c.host) << c.text;
    CIPNetwork n;
    // Starts as neither answer, so a call that returns S_OK without storing a result fails the
    // comparison.
    int valid = -1;
    ASSERT_EQ(n.IsIPAddressValid(&valid, c.text), S_OK);
    EXPECT_EQ(valid, c.network) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressValidity,
    ::testing::Values(ValidityCase{"1.2.3.4", 1, 1, 1}, ValidityCase{"001.002.003.004", 1, 1, 1},
                      ValidityCase{"10.0.0.0", 1, 0, 0}, ValidityCase{"10.255.255.255", 1, 0, 0},
                      ValidityCase{"10.0.0.1", 1, 1, 1}, ValidityCase{"127.0.0.1", 1, 0, 0},
                      ValidityCase{"255.255.255.255", 1, 0, 0}, ValidityCase{"172.16.0.255", 1, 1, 0},
                      ValidityCase{"0.1.2.3", 0, 1, 1}, ValidityCase{".1.2.3", 0, 1, 1},
                      ValidityCase{"1.2.3", 0, 1, 1}, ValidityCase{"1.2.3.", 0, 1, 0},
                      ValidityCase{"1..2.3", 0, 1, 1}, ValidityCase{"1.2.3.4.5", 0, 1, 1},
                      ValidityCase{"1.2.3.256", 0, 0, 0}, ValidityCase{"1.2.3.x", 0, 1, 0},
                      ValidityCase{" 1.2.3.4", 0, 1, 1}, ValidityCase{"", 0, 0, 0},
                      ValidityCase{"0.0.0.0", 0, 0, 0}, ValidityCase{"1.2.3.99999999999", 0, 0, 0},
                      ValidityCase{"224.0.0.1", 1, 0, 0}));

// A dotted quad is held without leading zeros (some readers take them for octal); other texts stay
// as they are, for the checks to refuse.
TEST(IPAddress, ADottedQuadIsHeldWithoutLeadingZeros)
{
    // Normalising is all or nothing: "01.2.3.x" keeps its leading zero because one part is not a
    // number.
    const struct {
        const char* text;
        const char* held;
    } cases[] = {
        {"192.168.001.020", "192.168.1.20"}, {"255.255.255.000", "255.255.255.0"}, {"010.0.00.9", "10.0.0.9"},
        {"0000.1.2.3", "0.1.2.3"},           {"10.1.1.1", "10.1.1.1"},             {"0.0.0.0", "0.0.0.0"},
        {"10.1.1.256", "10.1.1.256"},        {"10.1..1", "10.1..1"},               {"10.1.1.", "10.1.1."},
        {"1.2.3.4.5", "1.2.3.4.5"},          {"01.2.3.x", "01.2.3.x"},             {" 01.2.3.4", " 01.2.3.4"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIPAddress::Canonical(c.text), c.held) << c.text;
        CIPAddress address(c.text);
        EXPECT_EQ(address.GetText().Str(), c.held) << c.text;
        // Emptied first so that the next check cannot pass on the text left by the constructor.
        address = "";
        address = c.text;
        EXPECT_EQ(address.GetText().Str(), c.held) << c.text;
        address.SetIPString(c.text);
        EXPECT_EQ(address.GetText().Str(), c.held) << c.text;
    }
}

TEST(IPAddress, ClassMaskFollowsFirstOctet)
{
    // The rows sit on the class borders: 127 and 128, 191 and 192, 223 and 224. From 224 on there
    // is no class mask, so the text is empty.
    struct {
        const char* address;
        const char* mask;
    } cases[] = {{"10.1.1.1", "255.0.0.0"},     {"127.0.0.1", "255.0.0.0"},
                 {"128.0.0.1", "255.255.0.0"},  {"191.1.1.1", "255.255.0.0"},
                 {"192.0.0.1", "255.255.255.0"}, {"223.1.1.1", "255.255.255.0"},
                 {"224.0.0.1", ""}};
    for (auto& c : cases)
        EXPECT_STREQ(static_cast<const char*>(CIPAddress(c.address).GetClassMask()), c.mask) << c.address;
}

TEST(IPAddress, StepOperatorsCarryAndWrap)
{
    CIPAddress a("10.0.0.255");
    ++a;
    EXPECT_STREQ(a, "10.0.1.0");
    --a;
    EXPECT_STREQ(a, "10.0.0.255");
    a = "255.255.255.255";
    ++a;
    EXPECT_STREQ(a, "0.0.0.0");
    --a;
    EXPECT_STREQ(a, "255.255.255.255");

    // Unlike ++, += moves only the last octet and cycles through 1 to 254: from 250, four steps
    // reach 254, the fifth gives 1 and the tenth gives 6.
    a = "10.0.0.250";
    a += 10;
    EXPECT_STREQ(a, "10.0.0.6");
    a = "10.0.0.1";
    a += 5;
    EXPECT_STREQ(a, "10.0.0.6");
    // Octets 1 to 3 never change, whatever the step.
    a = "10.0.0.250";
    a += 1000;
    EXPECT_EQ(a.GetOctet(3), 0);
    EXPECT_GE(a.GetOctet(4), 1);
    EXPECT_LE(a.GetOctet(4), 255);
    a = "10.0.0.1";
    // Adding this to the octet directly would overflow an int. INT_MAX leaves 7 when divided by
    // 254, so 1 becomes 8.
    a += INT_MAX;
    EXPECT_STREQ(a, "10.0.0.8");
}

TEST(IPAddress, RangeMeasure)
{
    struct {
        const char* high;
        const char* low;
        long expected;
    } cases[] = {{"10.0.0.5", "10.0.0.1", 4},     {"10.0.1.5", "10.0.0.250", 0},
                 {"10.0.0.1", "10.0.0.5", 0},     {"10.0.2.1", "10.0.0.1", 254},
                 {"13.0.0.0", "10.0.0.0", 254L * 254 * 254 * 2},
                 {"bad", "10.0.0.1", 0}};
    for (auto& c : cases)
        EXPECT_EQ(CIPAddress(c.high) - CIPAddress(c.low), c.expected) << c.high << " - " << c.low;
}

TEST(IPAddress, ConversionsAndOctets)
{
    CIPAddress a;
    a = static_cast<DWORD>(0xC0A80102u);
    EXPECT_STREQ(a, "192.168.1.2");
    EXPECT_EQ(a.GetAsDWORD(), 0xC0A80102u);
    // A literal 0 could also convert to a null text pointer; it has to be taken as a number.
    a = 0;
    EXPECT_STREQ(a, "0.0.0.0");
    a = 0xC0A80102ul;
    EXPECT_TRUE(a == "192.168.1.2");
    EXPECT_TRUE("192.168.1.2" == a);
    // The trailing space is enough to make the texts differ.
    EXPECT_TRUE(a != std::string("192.168.1.2 ").c_str());
    a.SetOctet(3, 200);
    EXPECT_STREQ(a, "192.168.200.2");
    // Octets are numbered 1 to 4. Setting one outside that range changes nothing, and reading one
    // gives 0.
    a.SetOctet(5, 1);
    EXPECT_STREQ(a, "192.168.200.2");
    EXPECT_EQ(a.GetOctet(0), 0);
    // With two parts, the first fills the top byte and the last the lowest, leaving zeros between.
    // A part that is not a number counts as 0.
    EXPECT_EQ(CIPAddress::BitAddress("1.2"), 0x01000002u);
    EXPECT_EQ(CIPAddress::BitAddress("x.2.3.4"), 0x00020304u);

    unsigned char buf[32];
    std::memset(buf, 0x7F, sizeof buf);
    // 13 characters plus two terminating zeros make 15. The 0x7F fill proves that the call wrote
    // both zeros.
    EXPECT_EQ(a.AsByte(buf), 15);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "192.168.200.2");
    EXPECT_EQ(buf[13], 0);
    EXPECT_EQ(buf[14], 0);
    // The sized form never writes past its buffer and stays double-terminated.
    std::memset(buf, 0x7F, sizeof buf);
    // Six bytes leave room for the four characters "192." and the two zeros.
    EXPECT_EQ(a.AsByte(buf, 6), 6);
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[5], 0);
    EXPECT_EQ(buf[6], 0x7F);
}

TEST(IPAddrListElem, EqualityComparesAddressOnly)
{
    CIPAddrListElem a("10.0.0.1", true), b("10.0.0.1", false), c("10.0.0.2", true);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Starts as the opposite of the flag stored in b, so false can only have come from the call.
    bool flag = true;
    b.GetAvailableFlag(flag);
    EXPECT_FALSE(flag);
}

}  // namespace
