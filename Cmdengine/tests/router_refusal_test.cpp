// Reading the router's replies for the commands it refused.
#include "Cmdengine/RouterRefusal.h"

#include <gtest/gtest.h>

using cmdengine::IsHarmlessRefusal;
using cmdengine::MaskCredentials;
using cmdengine::RefusedLines;

TEST(RouterRefusal, EachMarkerIsLaidToTheLineItRefused)
{
    const struct {
        const char* name;
        const char* command;
        const char* reply;
        std::vector<std::string> refused;
    } cases[] = {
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
