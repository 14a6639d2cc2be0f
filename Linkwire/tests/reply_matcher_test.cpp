#include "Linkwire/ReplyMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using linkwire::ReplyMatcher;

namespace {

struct Case {
    const char* name;
    const char* sent;
    const char* lineSoFar;
    std::vector<std::string> chunks; // fed in turn
    int doneAfter;                   // index of the chunk after which the reply is complete, -1: never
    const char* prompt = ">#";
};

class ReplyEnd : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyEnd, CompletesExactlyAtTheFinalPrompt)
{
    const Case& c = GetParam();
    ReplyMatcher m;
    m.Begin(c.sent, c.lineSoFar, 4096, c.prompt);
    EXPECT_FALSE(m.Done()) << "nothing received yet";
    int doneAt = -1;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        m.Feed(c.chunks[i]);
        if (m.Done() && doneAt < 0)
            doneAt = static_cast<int>(i);
    }
    EXPECT_EQ(doneAt, c.doneAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, ReplyEnd,
    ::testing::Values(
        Case{"simple", "show version\r\n", "Router#",
             {"show version\r\n", "Version 12.0\r\n", "Router#"}, 2},
        // output holding ">" on its own lines, cut by the network right after it
        Case{"gt_in_output", "show ip route\r\n", "Router#",
             {"show ip route\r\n", "  *> 10.0.0.0 via x\r\n  <cr", ">", "\r\nRouter#"}, 3},
        // prompt and type-ahead echo arrive together
        Case{"several_lines", "configure terminal\r\nhostname R2\r\n", "Router#",
             {"configure terminal\r\nEnter configuration commands, one per line.\r\nRouter(config)#",
              "hostname R2\r\n", "R2(config)#"}, 2},
        Case{"several_lines_one_chunk", "configure terminal\r\nhostname R2\r\n", "Router#",
             {"configure terminal\r\nEnter configuration commands.\r\nRouter(config)#hostname R2\r\nR2(config)#"}, 0},
        // the first command's prompt must not end a two-line send
        Case{"not_early", "interface Ethernet0\r\nno shutdown\r\n", "Router(config)#",
             {"interface Ethernet0\r\n", "Router(config-if)#"}, -1},
        // login: user name echoed, password not
        Case{"login", "admin\r\nsecret1\r\n", "Username: ",
             {"admin\r\n", "Password: ", "\r\n", "Router>"}, 3},
        // confirmation answered by type-ahead in the same send
        Case{"confirm_typeahead", "copy running-config startup-config\r\n\r\n", "Router#",
             {"copy running-config startup-config\r\n", "Destination filename [startup-config]? ",
              "\r\nBuilding configuration...\r\n[OK]\r\n", "Router#"}, 3},
        // inline help reprints the prompt with the partial command
        Case{"inline_help", "show ?", "Router#",
             {"show ?", "\r\n  version  System hardware and software status\r\n", "Router#show "}, 2},
        Case{"ctrl_z", "\x1a", "Router(config)#", {"^Z", "\r\n", "Router#"}, 2},
        Case{"wake_up_empty_lines", "\r\n\r\n", "",
             {"\r\n", "Router>", "\r\n", "Router>"}, 3},
        Case{"login_prompt_ends", "\r\n", "", {"\r\nUser Access Verification\r\n\r\nUsername: "}, 0},
        Case{"prompt_set_hash_only", "enable\r\n", "Router>", {"enable\r\n", "Router>"}, -1, "#"},
        Case{"silent", "reload\r\n", "Router#", {"reload\r\n", "Proceed with reload? [confirm]"}, -1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReplyMatcher, KeepsOnlyCapCharactersButStillFindsThePrompt)
{
    ReplyMatcher m;
    m.Begin("show run\r\n", "Router#", 5, ">#");
    m.Feed("show run\r\nhostname Router\r\n");
    m.Feed("Router#");
    EXPECT_TRUE(m.Done());
    EXPECT_EQ(m.Reply(), "show ");
    EXPECT_EQ(m.ReceivedCount(), 34u);
}

TEST(ReplyMatcher, SplitSentCountsEveryKindOfLineEnd)
{
    std::vector<std::string> lines;
    std::string partial;
    ReplyMatcher::SplitSent("a\r\nb\nc\r\x03\x1a" "d?", lines, partial);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(partial, "d?");
}

} // namespace
