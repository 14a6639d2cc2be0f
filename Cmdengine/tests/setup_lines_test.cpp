// What a running configuration holds of the lines a setup writes, and what a later setup that
// leaves some of them out takes back.
#include "Cmdengine/SetupLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using cmdengine::ListedLines;
using cmdengine::SentSetupKeys;
using cmdengine::WithdrawalText;
using cmdengine::WrittenForms;

namespace {

// The setup lines a running configuration holds: those of ListedLines a setup takes back.
std::vector<cmdengine::HeldLine> HeldSetupLines(std::string_view config)
{
    std::vector<cmdengine::HeldLine> held;
    for (cmdengine::HeldLine& h : cmdengine::ListedLines(config))
        if (!h.withdraw.empty())
            held.push_back(std::move(h));
    return held;
}

// An earlier setup: a published web server, its firewall list on the outside port, a provider's
// pool, a route, name servers, a DHCP pool, a phone number, a time range and RIP.
const char* const kEarlier =
    "!\n"
    "hostname Shop\n"
    "username Shop password 7 0822455D0A16\n"
    "username isp password 7 1511021F0725\n"
    "ip name-server 200.1.1.53 200.1.1.54\n"
    "ip dhcp excluded-address 192.168.7.1 192.168.7.10\n"
    "!\n"
    "ip dhcp pool LAN0\n"
    " network 192.168.7.0 255.255.255.0\n"
    " netbios-name-server 192.168.7.5\n"
    "!\n"
    "interface Ethernet0\n"
    " ip address 192.168.7.1 255.255.255.0\n"
    " ip nat inside\n"
    "!\n"
    "interface Serial0\n"
    " ip address 200.1.1.2 255.255.255.0\n"
    " ip access-group 102 in\n"
    " ip nat outside\n"
    "!\n"
    "ip nat pool ISPNATPool 200.2.2.16 200.2.2.30 netmask 255.255.255.240\n"
    "ip nat inside source list 18 pool ISPNATPool overload\n"
    "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\n"
    "ip route 0.0.0.0 0.0.0.0 Serial0\n"
    "access-list 18 permit 192.168.7.0 0.0.0.255\n"
    "access-list 102 permit tcp any host 200.2.2.20 eq www\n"
    "access-list 102 deny ip any any\n"
    "ip inspect name firewall http\n"
    "ip inspect name firewall smtp\n"
    "router rip\n"
    " network 192.168.7.0\n"
    "dial-peer voice 1 pots\n"
    " destination-pattern 5551234\n"
    "time-range TIME\n"
    " periodic daily 8:00 to 17:00\n"
    "end\n";

}  // namespace

TEST(SetupLines, ALaterSetupTakesBackWhatItDoesNotWriteAgain)
{
    const auto held = HeldSetupLines(kEarlier);
    const struct {
        const char* name;
        std::vector<std::string> sent;
        std::string withdrawn;
    } cases[] = {
        {"the same setup again: nothing",
         {"hostname Shop\r\nusername Shop password Read-only-7\r\n", "username isp password Ppp-4\r\n",
          "no ip name-server\r\n", "ip name-server 200.1.1.53 200.1.1.54\r\n",
          "ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n", "ip dhcp pool LAN0\r\n",
          " netbios-name-server 192.168.7.5\r\n",
          "interface ethernet 0\r\n", " ip nat inside\r\n", "interface serial 0\r\n", "ip access-group 102 in\r\n",
          " ip nat outside\r\n", "no ip nat inside source list 18 pool ISPNATPool\r\n",
          "ip nat pool ISPNATPool 200.2.2.16 200.2.2.30 netmask 255.255.255.240\r\n",
          "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n",
          "ip route 0.0.0.0 0.0.0.0 serial 0\r\n", "no access-list 18\r\n", "no access-list 102\r\n", "router rip\r\n",
          "dial-peer voice 1 pots\r\n", "no time-range TIME\r\n\r\n",
          "ip inspect name firewall http\r\nip inspect name firewall smtp\r\n"},
         ""},
        {"the server, the pool and everything else left out: all of it, bindings first", {"hostname Shop\r\n"},
         "ip dhcp pool LAN0\r\n| no netbios-name-server\r\n|exit\r\n|"
         "interface Ethernet0\r\n| no ip nat inside\r\n|exit\r\n|"
         "interface Serial0\r\n| no ip access-group 102 in\r\n| no ip nat outside\r\n|exit\r\n|"
         "no ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n|"
         "no ip nat inside source list 18 pool ISPNATPool overload\r\n|no ip nat pool ISPNATPool\r\n|"
         "no access-list 18\r\n|no access-list 102\r\n|no ip inspect name firewall http\r\n|"
         "no ip inspect name firewall smtp\r\n|no ip route 0.0.0.0 0.0.0.0 Serial0\r\n|"
         "no ip name-server 200.1.1.53 200.1.1.54\r\n|no ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n|"
         "no ip dhcp pool LAN0\r\n|no dial-peer voice 1 pots\r\n|no time-range TIME\r\n|no router rip\r\n|"
         "no username isp\r\n"},
        {"the pool given up for the port's address, another server: the old rule before its pool",
         {"interface Serial0\r\n ip access-group 102 in\r\n ip nat outside\r\n", "interface Ethernet0\r\n ip nat inside\r\n",
          "username isp password x\r\nip nat inside source list 18 interface Dialer1 overload\r\n"
          "ip nat inside source static tcp 192.168.7.20 80 200.2.2.21 80\r\naccess-list 18 permit any\r\n"
          "ip name-server 200.1.1.53\r\nip route 0.0.0.0 0.0.0.0 Serial0\r\nip dhcp excluded-address 192.168.7.1 "
          "192.168.7.10\r\nip dhcp pool LAN0\r\n netbios-name-server 192.168.7.6\r\nno router rip\r\nno dial-peer voice 1 pots\r\ntime-range TIME\r\n"
          "access-list 102 permit tcp any any\r\nip inspect name firewall http\r\nip inspect name firewall smtp\r\n"},
         "no ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n|"
         "no ip nat inside source list 18 pool ISPNATPool overload\r\n|no ip nat pool ISPNATPool\r\n"},
        {"another server at another port: the old translation alone",
         {"ip nat inside source static tcp 192.168.7.21 25 200.2.2.21 25\r\naccess-list 102 permit tcp any any\r\n",
          "interface Serial0\r\n ip access-group 102 in\r\n ip nat outside\r\n", "interface Ethernet0\r\n ip nat inside\r\n",
          "username isp password x\r\nip nat pool ISPNATPool 200.2.2.16 200.2.2.30 netmask 255.255.255.240\r\n"
          "ip nat inside source list 18 pool ISPNATPool overload\r\naccess-list 18 permit 192.168.7.0 0.0.0.255\r\n"
          "ip name-server 200.1.1.53\r\nip route 0.0.0.0 0.0.0.0 Serial0\r\nip dhcp excluded-address 192.168.7.1 "
          "192.168.7.10\r\nip dhcp pool LAN0\r\n netbios-name-server 192.168.7.6\r\nno router rip\r\nno dial-peer voice 1 pots\r\ntime-range TIME\r\n"
          "ip inspect name firewall http\r\n"},
         "no ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n|no ip inspect name firewall smtp\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithdrawalText(held, SentSetupKeys(c.sent), WrittenForms({kEarlier}), "Shop"), c.withdrawn) << c.name;
}

TEST(SetupLines, LinesThatCannotGoBackAsTheyStandAreNoneTheSetupWrote)
{
    // a name with a control character, a route to no address, a "no" form, a line of another section
    const auto held = HeldSetupLines("username a\x01" "b password 7 00\n"
                                     "ip route 10.0.0.0 255.0.0 Serial0\n"
                                     "no ip name-server\n"
                                     "interface Ethernet0|x\n"
                                     " ip access-group 101 in\n"
                                     "line vty 0 4\n"
                                     " ip access-group 101 in\n"
                                     "ip route 10.0.0.0 255.0.0.0 Serial0\n"
                                     "access-list 1x0 permit any\n");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].withdraw, "no ip route 10.0.0.0 255.0.0.0 Serial0");
    // a NUL in a listed line hides what follows it from a check that reads a C string
    using namespace std::string_literals;
    EXPECT_TRUE(HeldSetupLines("ip route 10.1.0.0 255.255.0.0 Serial0\0|reload\n"s).empty());
}

namespace {

// The earlier setup's lines as the router lists them after its owner worked on it by hand: a user
// of the owner's, a route and a DHCP range of theirs, list 5 bound to the VTY lines and named by a
// community, a banner whose text looks like commands, an OSPF process, an access group on a port
// the setup does not use; list 102 changed by hand.
const char* const kOwned =
    "!\n"
    "hostname Shop\n"
    "banner motd ^C\n"
    "Router managed by the IT office - call 555 0100\n"
    "Username and password of the office only\n"
    "ip route 10.0.0.0 255.0.0.0 Serial0\n"
    "^C\n"
    "banner login #Router managed by hand#\n"
    "username Shop password 7 0822455D0A16\n"
    "username owner privilege 15 password 7 1511021F0725\n"
    "ip dhcp excluded-address 192.168.7.1 192.168.7.10\n"
    "ip dhcp excluded-address 10.30.0.1 10.30.0.20\n"
    "ip dhcp pool LAN0\n"
    " network 192.168.7.0 255.255.255.0\n"
    " netbios-name-server 192.168.7.5\n"
    "!\n"
    "interface Ethernet0\n"
    " ip nat inside\n"
    "interface Serial0\n"
    " ip access-group 102 in\n"
    "interface Serial1\n"
    " ip access-group 18 in\n"
    "!\n"
    "router ospf 1\n"
    " network 10.30.0.0 0.0.0.255 area 0\n"
    "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\n"
    "ip route 0.0.0.0 0.0.0.0 Serial0\n"
    "ip route 192.168.50.0 255.255.255.0 10.30.0.254\n"
    "access-list 5 permit 10.30.0.0 0.0.0.255\n"
    "access-list 18 permit 192.168.7.0 0.0.0.255\n"
    "access-list 102 permit tcp any host 200.2.2.20 eq www\n"
    "access-list 102 permit tcp any host 200.2.2.20 eq smtp\n"
    "snmp-server community office RO 5\n"
    "line vty 0 4\n"
    " access-class 5 in\n"
    "end\n";

// What the earlier setup wrote there.
const std::vector<std::string> kWrote = {
    "hostname Shop\r\nusername Shop password Read-only-7\r\n",
    "ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\nip dhcp pool LAN0\r\n network 192.168.7.0 255.255.255.0\r\n"
    " netbios-name-server 192.168.7.5\r\n",
    "interface ethernet 0\r\n ip nat inside\r\nexit\r\ninterface serial 0\r\n ip access-group 102 in\r\nexit\r\n",
    "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\nip route 0.0.0.0 0.0.0.0 serial 0\r\n"
    "access-list 18 permit 192.168.7.0 0.0.0.255\r\naccess-list 102 permit tcp any host 200.2.2.20 eq www\r\n"};

}  // namespace

TEST(SetupLines, ARecordKeepsTheWrittenLinesWithoutTheirSecrets)
{
    const auto forms = WrittenForms(kWrote);
    EXPECT_TRUE(forms.count("|username shop"));
    EXPECT_TRUE(forms.count("interface serial0|ip access-group 102 in"));
    EXPECT_TRUE(forms.count("dhcp lan0|network 192.168.7.0 255.255.255.0"));
    EXPECT_TRUE(forms.count("|ip route 0.0.0.0 0.0.0.0 serial0"));
    for (const std::string& form : WrittenForms({"username Shop password Read-only-7\r\n",
                                                 "username isp privilege 15 secret Ppp-4\r\n"}))
        EXPECT_EQ(form.find("-"), std::string::npos) << form;
    EXPECT_TRUE(WrittenForms({"access-list 1 permit " + std::string(600, '1') + "\r\n"}).empty());
}

// Only what this program wrote and does not write again goes, each in the exact form it wrote: the
// owner's lines stay, banner text is no command, a list the owner changed or that an owner's line
// names stays, and so does the user the session logged in with.
TEST(SetupLines, ALaterSetupTakesBackOnlyWhatItWroteItself)
{
    const auto listed = ListedLines(kOwned);
    const auto record = WrittenForms(kWrote);
    const struct {
        const char* name;
        std::vector<std::string> sent;
        const char* keepUser;
        std::string withdrawn;
    } cases[] = {
        {"nothing written again", {}, "admin",
         "ip dhcp pool LAN0\r\n| no netbios-name-server\r\n|exit\r\n|"
         "interface Ethernet0\r\n| no ip nat inside\r\n|exit\r\n|"
         "interface Serial0\r\n| no ip access-group 102 in\r\n|exit\r\n|"
         "no ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n|"
         "no ip route 0.0.0.0 0.0.0.0 Serial0\r\n|no ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n|"
         "no ip dhcp pool LAN0\r\n|no username Shop\r\n"},
        {"the session logged in as the earlier setup's user", {}, "Shop",
         "ip dhcp pool LAN0\r\n| no netbios-name-server\r\n|exit\r\n|"
         "interface Ethernet0\r\n| no ip nat inside\r\n|exit\r\n|"
         "interface Serial0\r\n| no ip access-group 102 in\r\n|exit\r\n|"
         "no ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80\r\n|"
         "no ip route 0.0.0.0 0.0.0.0 Serial0\r\n|no ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n|"
         "no ip dhcp pool LAN0\r\n"},
        {"the same setup again", kWrote, "owner", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithdrawalText(listed, SentSetupKeys(c.sent), record, c.keepUser), c.withdrawn) << c.name;
    // a router with no record keeps everything
    EXPECT_EQ(WithdrawalText(listed, {}, {}, "owner"), "");
}

TEST(SetupLines, ABannersTextIsNoCommand)
{
    for (const char* banner : {"banner motd ^C\nrouter rip\nusername x\n^C\n", "banner exec #\nrouter rip\n#\n",
                               "banner #router rip#\n", "banner motd\n%\nrouter rip\n%\n"}) {
        const std::string config = std::string(banner) + "router ospf 1\n";
        const auto listed = ListedLines(config);
        ASSERT_EQ(listed.size(), 1u) << banner;
        EXPECT_EQ(listed[0].withdraw, "no router ospf 1") << banner;
    }
    // a text never ended: nothing after it is read
    EXPECT_TRUE(ListedLines("banner motd ^C\nrouter rip\n").empty());
}

// A run's translations among those the router holds: one held as it stands is written again, a
// recorded one mapping the same inside or outside end otherwise goes right before its new form,
// one the owner made (not recorded) stays and the run writes nothing it contradicts.
TEST(SetupLines, AStaticTranslationIsTakenBackOnlyRightBeforeItsNewFormAndNeverBesideTheOwners)
{
    const std::string web = "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80";
    const std::string mail = "ip nat inside source static tcp 192.168.7.30 25 200.2.2.30 25";
    const auto record = WrittenForms(kWrote);  // the web server's translation
    const struct {
        const char* name;
        std::string listing;  // beside kOwned, which holds the web server's recorded translation
        std::vector<std::string> lines;
        std::string text;
        std::vector<std::string> kept;
    } cases[] = {
        {"unchanged: written again, nothing taken back", "", {web}, web + "\r\n", {}},
        {"a new server beside it", "", {web, mail}, web + "\r\n|" + mail + "\r\n", {}},
        {"its public address moved: the old one right before",
         "",
         {"ip nat inside source static tcp 192.168.7.20 80 200.2.2.21 80"},
         "no " + web + "\r\n|ip nat inside source static tcp 192.168.7.20 80 200.2.2.21 80\r\n",
         {}},
        {"its inside address moved: the old one right before",
         "",
         {"ip nat inside source static tcp 192.168.7.21 80 200.2.2.20 80"},
         "no " + web + "\r\n|ip nat inside source static tcp 192.168.7.21 80 200.2.2.20 80\r\n",
         {}},
        {"the owner's mapping of the mail server's port: kept, none written beside it",
         "ip nat inside source static tcp 192.168.7.30 25 200.2.2.30 2525\n",
         {web, mail},
         web + "\r\n",
         {"ip nat inside source static tcp 192.168.7.30 25 200.2.2.30 2525"}},
        {"the owner's translation of another server's public end: kept",
         "ip nat inside source static tcp 192.168.7.40 80 200.2.2.31 80\n",
         {"ip nat inside source static tcp 192.168.7.30 80 200.2.2.31 80"},
         "",
         {"ip nat inside source static tcp 192.168.7.40 80 200.2.2.31 80"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> kept;
        EXPECT_EQ(cmdengine::StaticTranslationsText(ListedLines(kOwned + c.listing), record, c.lines, &kept), c.text)
            << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    // without a record every translation held is the owner's
    std::vector<std::string> kept;
    EXPECT_EQ(cmdengine::StaticTranslationsText(
                  ListedLines(kOwned), {}, {"ip nat inside source static tcp 192.168.7.20 80 200.2.2.21 80"}, &kept),
              "");
    EXPECT_EQ(kept, std::vector<std::string>{web});
}

// Without a record nothing is taken back; what a record would have taken back is named as the
// router lists it, without a secret.
TEST(SetupLines, WithoutARecordWhatARecordWouldTakeBackIsNamed)
{
    const auto listed = ListedLines(kOwned);
    // the same setup again: the owner's lines alone, and what a line that stays names stays unnamed
    const std::vector<std::string> again = cmdengine::LeftWithoutRecord(listed, SentSetupKeys(kWrote), "owner");
    EXPECT_EQ(again, (std::vector<std::string>{"interface Serial1: ip access-group 18 in",
                                               "ip route 192.168.50.0 255.255.255.0 10.30.0.254",
                                               "ip dhcp excluded-address 10.30.0.1 10.30.0.20", "router ospf 1"}));
    const std::vector<std::string> left = cmdengine::LeftWithoutRecord(listed, {}, "admin");
    EXPECT_NE(std::find(left.begin(), left.end(), "ip nat inside source static tcp 192.168.7.20 80 200.2.2.20 80"),
              left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "interface Serial0: ip access-group 102 in"), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "username Shop"), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), "username admin"), left.end());
    for (const std::string& line : left)
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
}

namespace {

// A number longer than one free setting carries, as the setup wrote it in a dial-peer and on a
// dialer, and as the router lists it.
const std::string kLongNumber(239, '5');

const std::vector<std::string> kWroteLong = {
    "dial-peer voice 2 pots\r\n destination-pattern " + kLongNumber + "\r\n port 2\r\n",
    "interface dialer 1\r\n dialer string " + kLongNumber + " class DialClass\r\nexit\r\n",
    "ip route 0.0.0.0 0.0.0.0 dialer 1\r\n"};

const std::string kListedLong = "dial-peer voice 2 pots\n destination-pattern " + kLongNumber +
                                 "\n port 2\n!\ninterface Dialer1\n dialer string " + kLongNumber +
                                 " class DialClass\n!\nip route 0.0.0.0 0.0.0.0 Dialer1\n";

}  // namespace

// A line longer than one free setting carries is kept in parts, read back whole, and taken back
// like a short one.
TEST(SetupLines, ALongWrittenLineIsRecordedAndTakenBackLikeAShortOne)
{
    constexpr size_t kLongest = 127;
    const auto forms = WrittenForms(kWroteLong);
    ASSERT_TRUE(forms.count("dial-peer voice 2|destination-pattern " + kLongNumber));
    const auto settings = cmdengine::RecordSettings(forms, kLongest);
    for (const auto& [key, value] : settings)
        EXPECT_LE(value.size(), kLongest) << key;
    const auto record = cmdengine::RecordFromSettings(settings, kLongest);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, forms);
    EXPECT_EQ(WithdrawalText(ListedLines(kListedLong), {}, *record, ""),
              "interface Dialer1\r\n| no dialer string " + kLongNumber + " class DialClass\r\n|exit\r\n|"
              "no ip route 0.0.0.0 0.0.0.0 Dialer1\r\n|no dial-peer voice 2 pots\r\n");
}

// A record read from a file is whole or none: a part missing, twice, of another length or
// count, or a key of another shape gives no record (nothing is taken back).
TEST(SetupLines, ARecordThatDoesNotReadWholeIsNone)
{
    using Settings = std::vector<std::pair<std::string, std::string>>;
    const std::string a(4, 'a'), b(2, 'b');
    const struct {
        const char* name;
        Settings settings;
        bool whole;
    } cases[] = {
        {"whole forms, as every earlier file keeps them", {{"1", "|a"}, {"2", "|b"}}, true},
        {"a form in parts", {{"1 part 2 of 2", b}, {"1 part 1 of 2", a}, {"2", "|x"}}, true},
        {"a part missing", {{"1 part 1 of 3", a}, {"1 part 3 of 3", b}}, false},
        {"a part twice", {{"1 part 1 of 2", a}, {"1 part 1 of 2", a}, {"1 part 2 of 2", b}}, false},
        {"a short part before the last", {{"1 part 1 of 2", b}, {"1 part 2 of 2", b}}, false},
        {"counts that differ", {{"1 part 1 of 2", a}, {"1 part 2 of 3", b}}, false},
        {"a whole form and a part of one number", {{"1", a}, {"1 part 1 of 2", a}}, false},
        {"one part alone", {{"1 part 1 of 1", a}}, false},
        {"more parts than a record keeps", {{"1 part 1 of 200", a}}, false},
        {"a key of another shape", {{"1a", a}}, false},
        {"a number with a leading zero", {{"01", a}}, false},
        {"an empty value", {{"1", ""}}, false},
        {"a value longer than a setting holds", {{"1", a + a}}, false},
    };
    for (const auto& c : cases) {
        const auto record = cmdengine::RecordFromSettings(c.settings, 4);
        EXPECT_EQ(record.has_value(), c.whole) << c.name;
    }
    EXPECT_EQ(*cmdengine::RecordFromSettings(cases[1].settings, 4), (std::set<std::string>{a + b, "|x"}));
}

namespace {

// Lists this program wrote, as it sent them and as the router lists them: a standard and an
// extended list, an IPX list and a SAP filter.
const std::vector<std::string> kWroteLists = {"access-list 5 permit 10.30.0.0 0.0.0.255\r\n",
                                              "access-list 102 permit tcp any any eq www\r\n",
                                              "access-list 805 permit 1\r\n", "access-list 1005 deny -1\r\n"};
const char* const kListedLists = "access-list 5 permit 10.30.0.0 0.0.0.255\n"
                                 "access-list 102 permit tcp any any eq www\n"
                                 "access-list 805 permit 1\n"
                                 "access-list 1005 deny -1\n";

}  // namespace

// A line that stays and names one of this program's lists keeps that list, whichever of the
// router's words names it; the lists nothing names go.
TEST(SetupLines, ALineThatStaysAndNamesAListKeepsIt)
{
    const struct {
        const char* section;  // "" for a global line
        const char* line;
        int list;
    } cases[] = {
        {"", "ntp access-group peer 5", 5},
        {"", "ntp access-group ipv4 serve-only 5", 5},
        {"crypto map VPN 10 ipsec-isakmp", "match address 102", 102},
        {"", "snmp-server group OPS v3 priv access 5", 5},
        {"", "snmp-server user ops OPS v1 access 5", 5},
        {"interface Ethernet1", "ip multicast boundary 5", 5},
        {"", "snmp-server tftp-server-list 5", 5},
        {"", "snmp-server community office RO 5", 5},
        {"", "snmp-server community office view all RW 5", 5},
        {"", "snmp-server file-transfer access-group 5", 5},
        {"line vty 0 4", "access-class 5 in", 5},
        {"", "ip http access-class 5", 5},
        {"interface Ethernet1", "ip access-group 102 in", 102},
        {"interface Ethernet1", "ip igmp access-group 5", 5},
        {"interface Ethernet1", "ip directed-broadcast 5", 5},
        {"interface Ethernet1", "ip verify unicast reverse-path 102", 102},
        {"class-map match-all WEB", "match access-group 102", 102},
        {"router ospf 1", "distribute-list 5 out", 5},
        {"router bgp 65000", "neighbor 10.0.0.1 distribute-list 5 in", 5},
        {"router ospf 1", "offset-list 5 in 2 Ethernet1", 5},
        {"route-map OUT permit 10", "match ip address 18 102", 102},
        {"route-map OUT permit 10", "match ip next-hop 5", 5},
        {"route-map OUT permit 10", "match ip route-source 5", 5},
        {"interface Ethernet1", "ipx input-sap-filter 1005", 1005},
        {"interface Ethernet1", "ipx output-network-filter 805", 805},
        {"interface Ethernet1", "ipx router-filter 805", 805},
        {"interface Ethernet1", "ipx access-group 805 in", 805},
        {"interface Ethernet1", "ipx helper-list 805", 805},
        {"ipx router eigrp 10", "distribute-sap-list 1005 out", 1005},
        {"", "dialer-list 2 protocol ip list 5", 5},
        {"", "ip nat outside source list 5 pool OUT", 5},
        {"", "priority-list 1 protocol ip high list 102", 102},
        {"", "ip wccp web-cache redirect-list 102", 102},
        {"", "ip wccp web-cache group-list 5", 5},
        {"", "ip pim rp-address 10.1.1.1 5", 5},
    };
    const auto record = WrittenForms(kWroteLists);
    for (const auto& c : cases) {
        std::string listing = kListedLists;
        listing += *c.section ? std::string(c.section) + "\n " + c.line + "\n" : std::string(c.line) + "\n";
        std::string withdrawn;
        for (int list : {5, 102, 805, 1005})
            if (list != c.list)
                withdrawn += "no access-list " + std::to_string(list) + "\r\n|";
        withdrawn.pop_back();
        EXPECT_EQ(WithdrawalText(ListedLines(listing), {}, record, ""), withdrawn) << c.line;
    }
    // a list's name and a number that names no list keep nothing
    for (const char* line : {"ip access-list extended 5", "neighbor 10.0.0.1 filter-list 5 in",
                             "match ip address prefix-list 5", "ip wccp version 1"})
        EXPECT_EQ(WithdrawalText(ListedLines(kListedLists + std::string(line) + "\n"), {}, record, ""),
                  "no access-list 5\r\n|no access-list 102\r\n|no access-list 805\r\n|no access-list 1005\r\n")
            << line;
}

// A binding of a list this program wrote goes with its list (the dialer's SAP filter and its IPX
// list); the owner's binding of the list keeps it.
TEST(SetupLines, AProgramsBindingGoesWithItsList)
{
    const std::vector<std::string> wrote = {
        "interface dialer 1\r\n",
        " no ipx route-cache\r\n ipx spx-spoof\r\n ipx watchdog spoof\r\n ipx output-sap-filter 1018\r\n",
        "access-list 901 deny  1 FFFFFFFF 453\r\n", "access-list 901 permit 0\r\n",
        "dialer-list 1 protocol ipx list 901\r\n", "access-list 1018 deny -1\r\n"};
    const std::string listed = "interface Dialer1\n no ipx route-cache\n ipx spx-spoof\n ipx watchdog spoof\n"
                               " ipx output-sap-filter 1018\n!\naccess-list 901 deny 1 FFFFFFFF 453\n"
                               "access-list 901 permit 0\naccess-list 1018 deny -1\n"
                               "dialer-list 1 protocol ipx list 901\n";
    const auto record = WrittenForms(wrote);
    EXPECT_EQ(WithdrawalText(ListedLines(listed), {}, record, ""),
              "interface Dialer1\r\n| no ipx output-sap-filter 1018\r\n|exit\r\n|"
              "no dialer-list 1 protocol ipx list 901\r\n|no access-list 901\r\n|no access-list 1018\r\n");
    const std::string owners = listed + "interface Ethernet0\n ipx output-sap-filter 1018\n";
    EXPECT_EQ(WithdrawalText(ListedLines(owners), {}, record, ""),
              "interface Dialer1\r\n| no ipx output-sap-filter 1018\r\n|exit\r\n|"
              "no dialer-list 1 protocol ipx list 901\r\n|no access-list 901\r\n");
    // written again: nothing goes
    EXPECT_EQ(WithdrawalText(ListedLines(listed), SentSetupKeys(wrote), record, ""), "");
}

namespace {

// The LAN's DHCP pool as this program wrote it, with the published server's address and a range of
// another network excluded.
const std::vector<std::string> kWrotePool = {
    "ip dhcp pool DHCPPoolLAN_0\r\n", " network 192.168.1.0 255.255.255.0\r\n",
    " dns-server 200.1.1.53 200.1.1.54\r\n", " default-router 192.168.1.1\r\n", " lease 1 0 0\r\n",
    "ip dhcp excluded-address 192.168.1.20 \r\n", "ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n"};

std::string ListedPool(const char* lease)
{
    return std::string("ip dhcp excluded-address 192.168.1.20\n"
                       "ip dhcp excluded-address 192.168.9.1 192.168.9.9\n"
                       "ip dhcp pool DHCPPoolLAN_0\n"
                       " network 192.168.1.0 255.255.255.0\n"
                       " dns-server 200.1.1.53 200.1.1.54\n"
                       " default-router 192.168.1.1\n ") +
           lease + "\n";
}

}  // namespace

// A section the owner changed (a line of theirs in it) stays theirs whole: no line of it is taken
// back, nor the addresses it keeps out of its network; as this program wrote it, it goes whole.
TEST(SetupLines, ASectionTheOwnerChangedStaysWhole)
{
    const auto record = WrittenForms(kWrotePool);
    EXPECT_EQ(WithdrawalText(ListedLines(ListedPool("lease 7")), {}, record, ""),
              "no ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n");
    EXPECT_EQ(WithdrawalText(ListedLines(ListedPool("lease 1 0 0")), {}, record, ""),
              "ip dhcp pool DHCPPoolLAN_0\r\n| no dns-server\r\n| no default-router\r\n|exit\r\n|"
              "no ip dhcp excluded-address 192.168.1.20\r\n|no ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n|"
              "no ip dhcp pool DHCPPoolLAN_0\r\n");
    // written again with a line the record lacks, the pool is this run's: its servers it no longer
    // hands out go, and the addresses it no longer keeps out
    EXPECT_EQ(WithdrawalText(ListedLines(ListedPool("lease 2 0 0")),
                             SentSetupKeys({"ip dhcp pool DHCPPoolLAN_0\r\n network 192.168.1.0 255.255.255.0\r\n"
                                            " lease 2 0 0\r\n"}),
                             record, ""),
              "ip dhcp pool DHCPPoolLAN_0\r\n| no dns-server\r\n| no default-router\r\n|exit\r\n|"
              "no ip dhcp excluded-address 192.168.1.20\r\n|no ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n");
    // written again, the pool keeps only the addresses this run keeps out of it
    EXPECT_EQ(WithdrawalText(ListedLines(ListedPool("lease 1 0 0")),
                             SentSetupKeys({kWrotePool.begin(), kWrotePool.end() - 2}), record, ""),
              "no ip dhcp excluded-address 192.168.1.20\r\n|no ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n");
    // a pool of the owner's own in that network keeps them as well
    std::string owners = ListedPool("lease 1 0 0");
    owners.replace(owners.find("DHCPPoolLAN_0"), 13, "OFFICE");
    EXPECT_EQ(WithdrawalText(ListedLines(owners), {}, record, ""),
              "no ip dhcp excluded-address 192.168.9.1 192.168.9.9\r\n");
}

// A list or a DHCP pool this program wrote and the owner changed since is theirs: a run sends no
// line of it.
TEST(SetupLines, AListOrPoolTheOwnerChangedIsLeftAsItIs)
{
    // list 102 holds an entry of the owner's; list 18 and the pool are as written; list 5 is wholly
    // the owner's; the run writes them as the record holds them
    const auto record = WrittenForms(kWrote);
    auto wholes = [&](const std::string& listing) {
        std::set<std::string> keys;
        for (const cmdengine::OwnersSetting& o : cmdengine::OwnersSettings(ListedLines(listing), record, record))
            if (o.whole)
                keys.insert(o.key);
        return keys;
    };
    EXPECT_EQ(wholes(kOwned), (std::set<std::string>{"access-list 102"}));
    std::string leased = kOwned;
    leased.insert(leased.find(" netbios-name-server"), " lease 7\n");
    EXPECT_EQ(wholes(leased), (std::set<std::string>{"access-list 102", "ip dhcp pool LAN0"}));
    EXPECT_TRUE(cmdengine::OwnersSettings(ListedLines(kOwned), {}, record).empty());

    cmdengine::LeftAsTheyAre left({"access-list 102", "ip dhcp pool LAN0"});
    const struct {
        const char* command;
        const char* sent;
    } sends[] = {
        {"interface serial 0\r\n", "interface serial 0\r\n"},
        {" ip access-group 102 in\r\n", " ip access-group 102 in\r\n"},
        {"exit\r\n", "exit\r\n"},
        {"no access-list 102\r\n", ""},
        {"access-list 102 permit tcp any host 200.2.2.20 eq www\r\n", ""},
        {"no access-list 102\r\naccess-list 102 deny ip any any\r\naccess-list 18 permit any\r\n",
         "access-list 18 permit any\r\n"},
        {"service dhcp\r\n", "service dhcp\r\n"},
        {"ip dhcp pool LAN0\r\n", ""},
        {" network 192.168.7.0 255.255.255.0\r\n", ""},
        {" lease 1 0 0\r\n", ""},
        {"ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n",
         "ip dhcp excluded-address 192.168.7.1 192.168.7.10\r\n"},
        {"ip dhcp pool LAN1\r\n network 192.168.8.0 255.255.255.0\r\n",
         "ip dhcp pool LAN1\r\n network 192.168.8.0 255.255.255.0\r\n"},
        {"no ip dhcp pool LAN0\r\n\r\n", "\r\n"},
        {"no time-range TIME\r\n\r\n", "no time-range TIME\r\n\r\n"},
    };
    for (const auto& s : sends)
        EXPECT_EQ(left.Pass(s.command), s.sent) << s.command;
    // nothing left as it is: every command goes whole
    cmdengine::LeftAsTheyAre none;
    EXPECT_EQ(none.Pass("no access-list 102\r\n"), "no access-list 102\r\n");
}

// A routing process, DHCP pool or dial-peer the router holds as its owner's (without a record, every
// one it holds; with one, each with a line in no recorded form): a run that would remove it whole
// sends no "no" of it and names it; one this program wrote as it stands goes.
TEST(SetupLines, ASectionOfTheOwnersIsNeverRemovedWhole)
{
    const std::string listing = "router rip\n"
                                " network 10.0.0.0\n"
                                "!\n"
                                "router ospf 7\n"
                                " network 10.30.0.0 0.0.0.255 area 0\n"
                                "!\n"
                                "ipx router eigrp 9\n"
                                " network B1\n"
                                "!\n"
                                "ip dhcp pool LAN0\n"
                                " network 192.168.7.0 255.255.255.0\n"
                                "!\n"
                                "dial-peer voice 1 pots\n"
                                " port 1\n"
                                "access-list 5 permit any\n";
    const auto record = WrittenForms({"router rip\r\n", " network 10.0.0.0\r\n", "ipx router eigrp 9\r\n", " network B1\r\n"});
    using Keys = std::set<std::string>;
    EXPECT_EQ(cmdengine::OwnersSections(ListedLines(listing), {}),
              (Keys{"router rip", "router ospf 7", "ipx router eigrp 9", "ip dhcp pool LAN0", "dial-peer voice 1"}));
    const Keys owners = cmdengine::OwnersSections(ListedLines(listing), record);
    EXPECT_EQ(owners, (Keys{"router ospf 7", "ip dhcp pool LAN0", "dial-peer voice 1"}));
    std::string changed = listing;
    changed.insert(changed.find("!"), " network 172.16.0.0\n");
    EXPECT_EQ(cmdengine::OwnersSections(ListedLines(changed), record),
              (Keys{"router rip", "router ospf 7", "ip dhcp pool LAN0", "dial-peer voice 1"}));

    cmdengine::LeftAsTheyAre left({}, owners);
    std::vector<std::string> heldBack;
    EXPECT_EQ(left.Pass("no router rip\r\nno router ospf 7\r\nno router igrp 100\r\n", &heldBack),
              "no router rip\r\nno router igrp 100\r\n");
    EXPECT_EQ(left.Pass("No Ip Dhcp Pool LAN0\r\n", &heldBack), "");
    // the section written to, and other removals, go as they are
    for (const char* goes : {"router ospf 7\r\n network 10.1.1.0 0.0.0.255 area 0\r\n", "no access-list 5\r\n",
                             "no ipx router rip\r\n", " no version\r\n"})
        EXPECT_EQ(left.Pass(goes, &heldBack), goes);
    EXPECT_EQ(heldBack, (std::vector<std::string>{"router ospf 7", "ip dhcp pool LAN0"}));

    // what the router holds unknown and no record: no section is removed, and none is named
    cmdengine::LeftAsTheyAre unknown({}, {}, true);
    heldBack.clear();
    EXPECT_EQ(unknown.Pass("no router rip\r\nno access-list 5\r\n", &heldBack), "no access-list 5\r\n");
    EXPECT_EQ(heldBack, std::vector<std::string>{});
}

// What this program sent (ports by their numbers, a single address with its wildcard or "host", a
// network of a classful routing process as it is) and the router lists in its own form is the
// program's, whether the record holds the lines as sent (an earlier version's) or as the router
// listed them: a run that no longer writes it takes it back; one that writes it again leaves none
// of it as the owner's, and names nothing.
TEST(SetupLines, ARecordAndAListingCompareInTheRoutersForm)
{
    const std::vector<std::string> wrote = {
        "access-list 101 permit ip 192.168.1.0 0.0.0.255 any \r\n", "access-list 101 permit udp any any eq 67 \r\n",
        "access-list 121 deny udp any eq 138 any\r\naccess-list 121 deny udp any any eq 137\r\n"
        "access-list 121 deny tcp any eq 139 any\r\naccess-list 121 permit ip any any\r\n",
        "access-list 5 permit host 10.0.0.1\r\n", "access-list 102 permit tcp any 200.2.2.20 0.0.0.0 eq 80\r\n",
        "router rip\r\n network 10.1.1.0\r\n"};
    const std::string listing = "access-list 101 permit ip 192.168.1.0 0.0.0.255 any\n"
                                "access-list 101 permit udp any any eq bootps\n"
                                "access-list 121 deny udp any eq netbios-dgm any\n"
                                "access-list 121 deny udp any any eq netbios-ns\n"
                                "access-list 121 deny tcp any eq 139 any\n"
                                "access-list 121 permit ip any any\n"
                                "access-list 5 permit 10.0.0.1\n"
                                "access-list 102 permit tcp any host 200.2.2.20 eq www\n"
                                "router rip\n"
                                " network 10.0.0.0\n";
    const auto held = ListedLines(listing);
    const std::set<std::string> sent = WrittenForms(wrote);
    const std::set<std::string> listed = cmdengine::KeptRecord(sent, held, {}, {});
    EXPECT_TRUE(listed.count("|access-list 101 permit udp any any eq bootps"));
    for (const std::set<std::string>& record : {sent, listed}) {
        EXPECT_EQ(WithdrawalText(held, {}, record, ""),
                  "no access-list 101\r\n|no access-list 121\r\n|no access-list 5\r\n|no access-list 102\r\n|"
                  "no router rip\r\n");
        EXPECT_TRUE(cmdengine::OwnersSettings(held, record, sent).empty());
        const cmdengine::Withdrawal again = cmdengine::WithdrawAfter(held, wrote, record, "");
        EXPECT_EQ(again.text, "");
        EXPECT_EQ(again.left, std::vector<std::string>{});
    }
}

namespace {

// A dialer, a list and a DHCP pool this program wrote, and the router's listing of them.
const std::vector<std::string> kWroteDialer = {
    "interface dialer 1\r\n", " dialer remote-name hq\r\n dialer idle-timeout 300\r\n dialer-group 1\r\n", "exit\r\n",
    "no access-list 102\r\naccess-list 102 permit icmp any any echo\r\naccess-list 102 permit icmp any any echo-reply\r\n"
    "access-list 102 deny ip any any\r\n",
    "ip dhcp pool LAN0\r\n network 192.168.7.0 255.255.255.0\r\n dns-server 200.1.1.53\r\n",
    "dialer-list 1 protocol ip permit\r\n"};
const std::string kListedDialer = "interface Dialer1\n dialer remote-name hq\n dialer idle-timeout 300\n dialer-group 1\n!\n"
                                  "access-list 102 permit icmp any any echo\n"
                                  "access-list 102 permit icmp any any echo-reply\n"
                                  "access-list 102 deny ip any any\n"
                                  "ip dhcp pool LAN0\n network 192.168.7.0 255.255.255.0\n dns-server 200.1.1.53\n!\n"
                                  "dialer-list 1 protocol ip permit\n";

// The listing with from (each place) replaced by to.
std::string Changed(std::string listing, const std::string& from, const std::string& to)
{
    for (size_t at = listing.find(from); at != std::string::npos; at = listing.find(from, at + to.size()))
        listing.replace(at, from.size(), to);
    return listing;
}

std::vector<std::string> Names(const std::vector<cmdengine::OwnersSetting>& owners)
{
    std::vector<std::string> names;
    for (const cmdengine::OwnersSetting& o : owners)
        names.insert(names.end(), o.names.begin(), o.names.end());
    return names;
}

}  // namespace

// A setting this program wrote is the owner's once they changed it in any way (an entry or a line
// added, changed or taken out) while the run writes it as it was: it stays as the router holds it
// and is named. One the router holds none of is written anew, as on a router that lost its
// configuration; one the run's user answered anew goes out.
TEST(SetupLines, WhatTheOwnerChangedOfWhatThisProgramWroteIsTheirs)
{
    const auto wrote = WrittenForms(kWroteDialer);
    const auto record = cmdengine::KeptRecord(wrote, ListedLines(kListedDialer), {}, {});
    const struct {
        const char* name;
        std::string listing;
        std::vector<std::string> names;
    } cases[] = {
        {"as written", kListedDialer, {}},
        {"an entry taken out", Changed(kListedDialer, "access-list 102 permit icmp any any echo\n", ""),
         {"access-list 102"}},
        {"an entry added", Changed(kListedDialer, "access-list 102 deny", "access-list 102 permit tcp any any eq www\naccess-list 102 deny"),
         {"access-list 102"}},
        {"the list taken out", Changed(Changed(Changed(kListedDialer, "access-list 102 permit icmp any any echo\n", ""),
                                               "access-list 102 permit icmp any any echo-reply\n", ""),
                                       "access-list 102 deny ip any any\n", ""),
         {}},
        {"a pool's line taken out", Changed(kListedDialer, " dns-server 200.1.1.53\n", ""), {"ip dhcp pool LAN0"}},
        {"the idle time changed", Changed(kListedDialer, "idle-timeout 300", "idle-timeout 600"),
         {"interface Dialer1: dialer idle-timeout 600"}},
        {"the idle time taken out", Changed(kListedDialer, " dialer idle-timeout 300\n", ""), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(cmdengine::OwnersSettings(ListedLines(c.listing), record, wrote)), c.names) << c.name;
    // answered anew: the run's value goes out
    const std::string owners = Changed(kListedDialer, "idle-timeout 300", "idle-timeout 600");
    std::vector<std::string> anew = kWroteDialer;
    anew[1] = Changed(anew[1], "remote-name hq", "remote-name edge");
    EXPECT_EQ(Names(cmdengine::OwnersSettings(ListedLines(Changed(owners, "remote-name hq", "remote-name hq2")), record,
                                              WrittenForms(anew))),
              std::vector<std::string>{"interface Dialer1: dialer idle-timeout 600"});
}

// The run's commands with the owner's settings: the owner's line in place of the run's, also after
// a "no" form that takes it (once); the owner's list and pool stay out whole. Where a test of the
// session wrote the run's value since the router was found, that goes back first.
TEST(SetupLines, TheOwnersLinesGoInPlaceOfTheRuns)
{
    const auto wrote = WrittenForms(kWroteDialer);
    const auto record = cmdengine::KeptRecord(wrote, ListedLines(kListedDialer), {}, {});
    const std::string found = Changed(Changed(Changed(kListedDialer, "idle-timeout 300", "idle-timeout 600"),
                                              "access-list 102 permit icmp any any echo\n", ""),
                                      " dns-server 200.1.1.53\n", "");
    cmdengine::LeftAsTheyAre left({}, {}, false, cmdengine::OwnersSettings(ListedLines(found), record, wrote));
    const struct {
        const char* command;
        const char* sent;
    } sends[] = {
        {"interface dialer 1\r\n", "interface dialer 1\r\n"},
        {" no dialer\r\n", " no dialer\r\n dialer idle-timeout 600\r\n"},
        {" dialer remote-name hq\r\n", " dialer remote-name hq\r\n"},
        {" dialer idle-timeout 300\r\n", ""},
        {" no dialer idle-timeout\r\n", ""},
        {"exit\r\n", "exit\r\n"},
        {"no access-list 102\r\naccess-list 102 permit icmp any any echo\r\n", ""},
        {"ip dhcp pool LAN0\r\n network 192.168.7.0 255.255.255.0\r\n", ""},
        {" dns-server 200.1.1.53\r\n", ""},
        {"dialer-list 1 protocol ip permit\r\n", "dialer-list 1 protocol ip permit\r\n"},
    };
    for (const auto& s : sends)
        EXPECT_EQ(left.Pass(s.command), s.sent) << s.command;

    // a test of the session wrote 300 since the router was found with 600, or without it (written
    // anew then)
    for (const auto& [owners, sent] : {std::pair{Changed(kListedDialer, "idle-timeout 300", "idle-timeout 600"),
                                                 " no dialer idle-timeout 300\r\n dialer idle-timeout 600\r\n"},
                                       std::pair{Changed(kListedDialer, " dialer idle-timeout 300\n", ""),
                                                 " dialer idle-timeout 300\r\n"}}) {
        const auto now = ListedLines(kListedDialer);
        cmdengine::LeftAsTheyAre again({}, {}, false, cmdengine::OwnersSettings(ListedLines(owners), record, wrote, &now));
        EXPECT_EQ(again.Pass("interface dialer 1\r\n dialer idle-timeout 300\r\n"), std::string("interface dialer 1\r\n") + sent);
    }
}

// What a run leaves that the record holds is named, and the next record keeps it: the user the
// session logged in as (by its name), an additional command no longer in the router's file, a
// dialer list an owner's dialer group names, a dial-peer the owner changed.
TEST(SetupLines, WhatARunLeavesIsNamed)
{
    const std::vector<std::string> wrote = {"username Branch password Read-only-7\r\n", "username hq password x\r\n",
                                            "configure terminal\r\n", "ip host printer 10.30.0.40\r\n", "end\r\n",
                                            "dialer-list 2 protocol ip permit\r\n",
                                            "dial-peer voice 2 pots\r\n destination-pattern 5550102\r\n port 2\r\n"};
    const std::string listed = "username Branch password 7 0822455D0A16\n"
                               "username hq password 7 1511021F0725\n"
                               "ip host printer 10.30.0.40\n"
                               "dialer-list 2 protocol ip permit\n"
                               "dial-peer voice 2 pots\n destination-pattern 5550102\n port 2\n";
    const auto record = cmdengine::KeptRecord(WrittenForms(wrote), ListedLines(listed), {}, {});
    const std::string owners = listed + " forward-digits all\ninterface Serial1\n dialer-group 2\n";
    const cmdengine::Withdrawal left = cmdengine::WithdrawAfter(ListedLines(owners), {}, record, "Branch");
    EXPECT_EQ(left.text, "no username hq\r\n");
    EXPECT_EQ(left.left, (std::vector<std::string>{"username Branch password *****", "ip host printer 10.30.0.40",
                                                   "dialer-list 2 protocol ip permit", "dial-peer voice 2"}));
    const auto next = cmdengine::KeptRecord({}, ListedLines(owners), record, left.carried);
    for (const char* form : {"|username branch", "|ip host printer 10.30.0.40", "|dialer-list 2 protocol ip permit",
                             "dial-peer voice 2|port 2"})
        EXPECT_TRUE(next.count(form)) << form;
    EXPECT_FALSE(next.count("dial-peer voice 2|forward-digits all"));
    // without the owner's lines: the list and the dial-peer go
    EXPECT_EQ(cmdengine::WithdrawAfter(ListedLines(listed), {}, record, "Branch").text,
              "no dialer-list 2 protocol ip permit\r\n|no dial-peer voice 2 pots\r\n|no username hq\r\n");
}

// A run that stopped part-way (or a test of the session) left the router otherwise than the record:
// what it took back or wrote in part is this program's still, neither the owner's nor left.
TEST(SetupLines, WhatARunThatStoppedPartWayLeftIsThisProgramsStill)
{
    const auto wrote = WrittenForms(kWroteDialer);
    const auto record = cmdengine::KeptRecord(wrote, ListedLines(kListedDialer), {}, {});
    const std::vector<std::string> stopped = {"interface dialer 1\r\n", " no dialer\r\n", "exit\r\n",
                                              "no access-list 102\r\n", "access-list 102 permit icmp any any echo\r\n"};
    const std::string half = "interface Dialer1\n dialer-group 1\n!\naccess-list 102 permit icmp any any echo\n"
                             "ip dhcp pool LAN0\n network 192.168.7.0 255.255.255.0\n dns-server 200.1.1.53\n!\n"
                             "dialer-list 1 protocol ip permit\n";
    EXPECT_EQ(Names(cmdengine::OwnersSettings(ListedLines(half), record, wrote)),
              std::vector<std::string>{"access-list 102"});
    const auto unsettled = cmdengine::WithStoppedRun(record, stopped);
    EXPECT_TRUE(cmdengine::OwnersSettings(ListedLines(half), unsettled, wrote).empty());
    EXPECT_EQ(WithdrawalText(ListedLines(half), {}, unsettled, ""),
              "ip dhcp pool LAN0\r\n| no dns-server\r\n|exit\r\n|no dialer-list 1 protocol ip permit\r\n|"
              "no access-list 102\r\n|no ip dhcp pool LAN0\r\n");
    EXPECT_EQ(cmdengine::WithStoppedRun({}, stopped), std::set<std::string>{});
}

TEST(SetupLines, ASecretIsMaskedAndAUsersNameShown)
{
    const struct {
        const char* line;
        const char* shown;
    } lines[] = {
        {"username owner privilege 15 password 7 0822455D0A16", "username owner privilege 15 password *****"},
        {"username owner", "username owner"},
        {"enable secret 5 $1$x", "enable secret *****"},
        {"interface Dialer1: ppp chap password Ppp-1", "interface Dialer1: ppp chap password *****"},
        {"ip host printer 10.30.0.40", "ip host printer 10.30.0.40"},
    };
    for (const auto& l : lines)
        EXPECT_EQ(cmdengine::MaskSecrets(l.line), l.shown);
}
