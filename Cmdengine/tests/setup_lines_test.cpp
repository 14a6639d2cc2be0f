// What a running configuration holds of the lines a setup writes, and what a later setup that
// leaves some of them out takes back.
#include "Cmdengine/SetupLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cmdengine::HeldSetupLines;
using cmdengine::SentSetupKeys;
using cmdengine::WithdrawalText;

namespace {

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
        EXPECT_EQ(WithdrawalText(held, SentSetupKeys(c.sent), "Shop"), c.withdrawn) << c.name;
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
}
