// The simulator's ISDN line: scripted calls over a dialer, clearing them, the switch detection and
// counters that move.
#include "Testing/RouterSim.h"
#include "SimClient.h"

#include <gtest/gtest.h>

using routersim::Profile;
using routersim::Simulator;
using simtest::Client;

namespace {

// Drives the simulator from outside, over a telnet session, and compares the text it prints with
// the state it reports about itself. A profile without passwords, carrying the scripted call
// outcomes, sets up a Simulator; a Session connects to it and stops at the privileged prompt.
// Pings start the calls, but only once a dialer is configured, so a test that expects a call sets
// the dialer up first. The Simulator is declared before its Session and so outlives it.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Profile Line(std::vector<std::string> calls = {})
{
    Profile p;
    p.loginUser.clear();
    p.loginPassword.clear();
    p.enablePassword.clear();
    p.isdn.calls = std::move(calls);
    return p;
}

// A router without passwords at the privileged prompt.
struct Session {
    // Works only with a profile like the one from Line(): no login, so "Router>" comes first, and
    // no enable password, so the next "#" is the privileged prompt.
    explicit Session(Simulator& sim) : c(Client::Telnet(sim.StartTelnet()))
    {
        c.ReadUntil("Router>");
        Cmd("enable\r\n");
    }
    // The default marker stops at the first "#", which fits "Router#" and "Router(config)#" alike.
    std::string Cmd(const std::string& line, const std::string& until = "#")
    {
        c.Send(line);
        return c.ReadUntil(until);
    }
    // A dialer for BRI0 and the configuration mode left.
    void Dialer()
    {
        for (const char* l : {"configure terminal\r\n", "interface dialer 1\r\n", "dialer pool 1\r\n", "interface bri 0\r\n",
                              "dialer pool-member 1\r\n", "end\r\n"})
            Cmd(l);
    }
    Client c;
};

TEST(Isdn, ScriptedCallsLeaveTheirTraceInTheLog)
{
    const struct {
        const char* outcome;
        const char* logged;
    } cases[] = {
        {"busy", "User busy"},
        {"rejected", "Call rejected"},
        {"unassigned", "Unallocated/unassigned number"},
        {"no-answer", "No user responding"},
        {"out-of-order", "Destination out of order"},
        {"non-isdn", "Call not end-to-end ISDN, may have in-band info"},
        {"host-disconnect", "received HOST_DISCONNECT"},
        {"ppp-down", "PPP: Phase is DOWN"},
        {"lcp-timeout", "LCP: TIMEout:"},
    };
    // A new simulator for each outcome keeps the call count at 1 and the log free of the other
    // causes.
    for (const auto& k : cases) {
        Simulator sim(Line({k.outcome}));
        Session s(sim);
        s.Dialer();
        EXPECT_TRUE(Has(s.Cmd("ping 192.0.2.1\r\n"), "Success rate is 0 percent")) << k.outcome;
        EXPECT_TRUE(Has(s.Cmd("show logging\r\n"), k.logged)) << k.outcome;
        EXPECT_EQ(sim.ChannelState("BRI0:1"), "idle") << k.outcome;
        EXPECT_EQ(sim.CallCount(), 1) << k.outcome;
    }
}

TEST(Isdn, CallConnectsAfterAFailureAndEndsWhenCleared)
{
    Simulator sim(Line({"busy", "connect"}));
    Session s(sim);
    // without a dialer the ping is an ordinary one
    EXPECT_TRUE(Has(s.Cmd("ping 192.0.2.1\r\n"), "Success rate is 100 percent"));
    EXPECT_EQ(sim.CallCount(), 0);
    s.Dialer();
    // Uses up the "busy" outcome, so that the next ping gets "connect".
    s.Cmd("ping 192.0.2.1\r\n");
    EXPECT_TRUE(Has(s.Cmd("ping 192.0.2.1\r\n"), "Success rate is 80 percent"));
    EXPECT_EQ(sim.ChannelState("BRI0:1"), "data link layer up");
    EXPECT_TRUE(Has(s.Cmd("show dialer interface bri 0:1\r\n"), "Dialer state is data link layer up"));
    // an open call carries the next ping
    EXPECT_TRUE(Has(s.Cmd("ping 192.0.2.1\r\n"), "Success rate is 100 percent"));
    // Busy and connect make two: the ping before the dialer placed no call, and the last one used
    // the open call.
    EXPECT_EQ(sim.CallCount(), 2);
    EXPECT_TRUE(Has(s.Cmd("show isdn history\r\n"), "up"));

    s.Cmd("clear interface bri 0:1\r\n");
    EXPECT_EQ(sim.ChannelState("BRI0:1"), "idle");
    const std::string history = s.Cmd("show isdn history\r\n");
    // The line end is part of the pattern, so an "up" elsewhere in the listing does not count.
    EXPECT_FALSE(Has(history, "   up\r\n")) << history;
    EXPECT_TRUE(Has(s.Cmd("show logging\r\n"), "%ISDN-6-DISCONNECT: Interface BRI0:1"));
}

TEST(Isdn, NoAddressAnywhereMeansIpIsNotRunning)
{
    Profile p = Line();
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""}, {"BRI0", "BRI", "up", "up", "", ""}};
    Simulator sim(p);
    Session s(sim);
    EXPECT_TRUE(Has(s.Cmd("ping 192.0.2.1\r\n"), "protocol not running"));
}

TEST(Isdn, DetectionIsRefusedThenRunsThenStoresWhatItFound)
{
    Profile p = Line();
    p.isdn.detectNotActive = 1;
    p.isdn.detectSwitch = "basic-5ess";
    p.isdn.detectSpid1 = "01555123400";
    Simulator sim(p);
    Session s(sim);
    for (const char* l : {"configure terminal\r\n", "interface bri 0\r\n", "isdn switch-type basic-ni\r\n",
                          "isdn spid1 0 5551234\r\n"})
        s.Cmd(l);
    // detectNotActive = 1 refuses one attempt: this one fails and the next, the same command,
    // starts the detection.
    EXPECT_TRUE(Has(s.Cmd("isdn autodetect\r\n"), "Interface is not Active"));
    EXPECT_FALSE(Has(s.Cmd("isdn autodetect\r\n"), "not Active"));
    s.Cmd("end\r\n");
    // The first listing still shows the detection running, the second its result: the switch type
    // replaced, the SPID 0 turned into 01555123400 and the number 5551234 kept.
    const std::string running = s.Cmd("show running-config\r\n", "end\r\n");
    EXPECT_TRUE(Has(running, " isdn twait-disable")) << running;
    const std::string found = s.Cmd("show running-config\r\n", "end\r\n");
    EXPECT_FALSE(Has(found, "twait-disable")) << found;
    EXPECT_TRUE(Has(found, " isdn switch-type basic-5ess")) << found;
    EXPECT_TRUE(Has(found, " isdn spid1 01555123400 5551234")) << found;
}

TEST(Isdn, CountersMoveWithEveryListing)
{
    Profile p = Line();
    p.trafficPerShow = 10;
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
    Simulator sim(p);
    Session s(sim);
    const std::string first = s.Cmd("show interfaces ethernet 0\r\n");
    // The leading spaces keep a larger number that ends in 10 from matching.
    EXPECT_TRUE(Has(first, "     10 packets input, 1000 bytes")) << first;
    EXPECT_TRUE(Has(s.Cmd("show interfaces ethernet 0\r\n"), "     20 packets input, 2000 bytes"));
}

} // namespace
