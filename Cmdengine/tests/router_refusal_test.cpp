// Reading the router's replies for the commands it refused.
#include "Cmdengine/RouterRefusal.h"

#include <gtest/gtest.h>

using cmdengine::IsHarmlessRefusal;
using cmdengine::MaskCredentials;
using cmdengine::RefusedLines;

namespace {

// What was sent, the router's reply, and the lines it refused.
struct RefusalCase {
    const char* name;
    const char* command;
    const char* reply;
    std::vector<std::string> refused;
};

} // namespace

TEST(RouterRefusal, EachMarkerIsLaidToTheLineItRefused)
{
    const RefusalCase cases[] = {
        {"accepted", "hostname Edge\r\n", "hostname Edge\r\nEdge(config)#", {}},
        {"a refusal word in the output is no marker", "show logging\r\n",
         "show logging\r\n  Invalid input seen 2 times\r\nRouter#", {}},
        {"invalid, caret line skipped", "ip frob 7\r\n",
         "ip frob 7\r\n   ^\r\n% Invalid input detected at '^' marker.\r\n\r\nRouter(config)#", {"ip frob 7"}},
        {"incomplete", "hostname\r\n", "hostname\r\n% Incomplete command.\r\n\r\nRouter(config)#", {"hostname"}},
        {"ambiguous", "i 7\r\n", "i 7\r\n% Ambiguous command:  \"i 7\"\r\nRouter(config)#", {"i 7"}},
        {"unknown", "frob\r\n", "frob\r\n% Unknown command or computer name\r\nRouter>", {"frob"}},
        {"the second of three lines, echoed behind prompts",
         "interface ethernet 0\r\nip frob\r\nno shutdown\r\n",
         "interface ethernet 0\r\nRouter(config-if)#ip frob\r\n    ^\r\n% Invalid input detected at '^' marker.\r\n\r\n"
         "Router(config-if)#no shutdown\r\nRouter(config-if)#",
         {"ip frob"}},
        {"two refused lines, each once", "frob\r\nfrob\r\nfrab\r\n",
         "frob\r\n% Invalid input\r\nR#frob\r\n% Invalid input\r\nR#frab\r\n% Incomplete command.\r\nR#", {"frob", "frab"}},
        {"an echo that matches no sent line loses its prompt", "x\r\n",
         "Router(config)#ip frob\r\n% Invalid input\r\nRouter(config)#", {"ip frob"}},
        {"no echo at all: the only sent line", "ip frob\r\n", "% Invalid input detected\r\nRouter(config)#", {"ip frob"}},
        {"a marker as the whole reply of several lines", "a\r\nb\r\n", "% Incomplete command.", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusedLines(c.command, c.reply), c.refused) << c.name;
}

// The router's own words: any message ("%" at a line's start) that answers a configuration line
// refuses it, except the notes it prints for a line it took and the log lines it prints whatever
// was typed; a message in an exec command's output is output.
TEST(RouterRefusal, AMessageAnsweringAConfigurationLineRefusesItUnlessTheLineWasTaken)
{
    const RefusalCase cases[] = {
        {"a second translation of one inside address and port",
         "ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80\r\n",
         "ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80\r\n"
         "% similar static entry (tcp 192.168.1.20 80 -> 200.1.1.30 8080) already exists\r\nBranch(config)#",
         {"ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80"}},
        {"a translation in use", "no ip nat inside source static 192.168.1.20 200.2.2.20\r\n",
         "no ip nat inside source static 192.168.1.20 200.2.2.20\r\n%Static entry in use, cannot remove\r\nR(config)#",
         {"no ip nat inside source static 192.168.1.20 200.2.2.20"}},
        {"an address pool in use", "ip nat pool ISP 200.2.2.16 200.2.2.30 netmask 255.255.255.0\r\n",
         "ip nat pool ISP 200.2.2.16 200.2.2.30 netmask 255.255.255.0\r\n%Pool ISP in use, cannot redefine\r\nR(config)#",
         {"ip nat pool ISP 200.2.2.16 200.2.2.30 netmask 255.255.255.0"}},
        {"an overlapping address, in a sub-mode, the echo behind its prompt",
         "interface ethernet 1\r\n ip address 10.0.0.5 255.255.255.0\r\n",
         "interface ethernet 1\r\nR(config-if)# ip address 10.0.0.5 255.255.255.0\r\n"
         "% 10.0.0.0 overlaps with Ethernet0\r\nR(config-if)#",
         {"ip address 10.0.0.5 255.255.255.0"}},
        {"a next hop that is the router itself", "ip route 10.9.0.0 255.255.0.0 10.0.0.1\r\n",
         "ip route 10.9.0.0 255.255.0.0 10.0.0.1\r\n%Invalid next hop address (it's this router)\r\nR(config)#",
         {"ip route 10.9.0.0 255.255.0.0 10.0.0.1"}},
        {"login before the line's password: taken", " login\r\n",
         " login\r\n% Login disabled on line 66, until 'password' is set\r\nR(config-line)#", {}},
        {"a default route out of an Ethernet: taken", "ip route 0.0.0.0 0.0.0.0 Ethernet1\r\n",
         "ip route 0.0.0.0 0.0.0.0 Ethernet1\r\n%Default route without gateway, if not a point-to-point interface, "
         "may impact performance\r\nR(config)#",
         {}},
        {"a log line while a port comes up", " no shutdown\r\n",
         " no shutdown\r\nR(config-if)#\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n"
         "%LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0:1, changed state to up\r\nR(config-if)#",
         {}},
        {"the log line of the configuration's end", "end\r\n",
         "end\r\nR#\r\n%SYS-5-CONFIG_I: Configured from console by vty0 (10.0.0.2)\r\nR#", {}},
        {"an exec command's answer is output", "ping 10.9.9.9\r\n",
         "ping 10.9.9.9\r\n% Unrecognized host or address, or protocol not running.\r\n\r\nR#", {}},
        {"a listing's banner is output", "show running-config\r\n",
         "show running-config\r\nBuilding configuration...\r\n!\r\nbanner motd ^C\r\n% Authorised use only\r\n"
         "^C\r\n!\r\nend\r\n\r\nR#",
         {}},
        // every configuration mode shows its own prompt, whatever its name
        {"a pool's network, the pool's prompt after it", " network 192.168.1.0 255.255.255.0\r\n",
         " network 192.168.1.0 255.255.255.0\r\n%192.168.1.0/24 overlaps with pool OFFICE\r\nBranch(dhcp-config)#",
         {"network 192.168.1.0 255.255.255.0"}},
        {"a pool's line behind the pool's prompt", " default-router 10.0.0.300\r\n",
         "R(dhcp-config)# default-router 10.0.0.300\r\n% Invalid address\r\nR(dhcp-config)#",
         {"default-router 10.0.0.300"}},
        {"a transform set's line", " mode tunnel\r\n",
         " mode tunnel\r\n%Transform set changed while in use\r\nR(cfg-crypto-trans)#", {"mode tunnel"}},
        {"a crypto map's line", " set transform-set NONE\r\n",
         " set transform-set NONE\r\n% Transform set NONE not found\r\nR(config-crypto-map)#",
         {"set transform-set NONE"}},
        {"a dial peer's line", " destination-pattern 55+\r\n",
         " destination-pattern 55+\r\n%Invalid pattern\r\nR(config-dial-peer)#", {"destination-pattern 55+"}},
        {"a map class's line", " dialer idle-timeout 0\r\n",
         " dialer idle-timeout 0\r\n% Value out of range\r\nR(config-map-class)#", {"dialer idle-timeout 0"}},
        {"a route map's line", " match ip address 7\r\n",
         " match ip address 7\r\n% Access list 7 in use by another map\r\nR(config-route-map)#",
         {"match ip address 7"}},
        {"a line's line", " transport input ssh\r\n",
         " transport input ssh\r\n% SSH is not enabled\r\nR(config-line)#", {"transport input ssh"}},
        {"a routing process's line", " network 10.0.0.0 0.0.0.255 area 0\r\n",
         " network 10.0.0.0 0.0.0.255 area 0\r\n% Invalid area ID\r\nR(config-router)#",
         {"network 10.0.0.0 0.0.0.255 area 0"}},
        {"a parser marker refuses in any mode", "show frob\r\n",
         "show frob\r\n     ^\r\n% Invalid input detected at '^' marker.\r\n\r\nR#", {"show frob"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RefusedLines(c.command, c.reply), c.refused) << c.name;
        EXPECT_EQ(cmdengine::HoldsRefusalMarker(c.reply), !c.refused.empty()) << c.name;
    }
}

TEST(RouterRefusal, CredentialsAreMaskedAndRemovalsOfWhatMayNotExistAreHarmless)
{
    EXPECT_EQ(MaskCredentials("username isp password S3cret-1"), "username isp password *****");
    EXPECT_EQ(MaskCredentials("enable secret 0 N3w-pass"), "enable secret *****");
    EXPECT_EQ(MaskCredentials(" ppp chap password Pw"), " ppp chap password *****");
    EXPECT_EQ(MaskCredentials("ip route 0.0.0.0 0.0.0.0 dialer 1"), "ip route 0.0.0.0 0.0.0.0 dialer 1");
    EXPECT_EQ(MaskCredentials("no enable secret"), "no enable secret");
    EXPECT_EQ(MaskCredentials("passwords-keyed 7"), "passwords-keyed 7");

    for (const char* line : {"no time-range TIME", "no router igrp 5", " no ipx router eigrp 10", "no access-list 101",
                             "no ip route 0.0.0.0 0.0.0.0 dialer 1", "no ip name-server", "no isdn spid2"})
        EXPECT_TRUE(IsHarmlessRefusal(line)) << line;
    for (const char* line : {"router igrp 5", "no shutdown", "ip name-server 10.0.0.2", "no ip address", "",
                             "no ip routing"})
        EXPECT_FALSE(IsHarmlessRefusal(line)) << line;
}
