#include "Linkwire/ReplyMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using linkwire::ReplyMatcher;

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

struct Case {
    const char* name;
    const char* sent;
    const char* lineSoFar;
    std::vector<std::string> chunks; // fed in turn
    int doneAfter;                   // index of the chunk after which the reply is complete, -1: never
    const char* prompt = ">#";
    std::vector<std::string> known = {}; // the session's own names
};

class ReplyEnd : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyEnd, CompletesExactlyAtTheFinalPrompt)
{
    const Case& c = GetParam();
    ReplyMatcher m;
    m.Begin(c.sent, c.lineSoFar, 4096, c.prompt, c.known);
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
        Case{"silent", "reload\r\n", "Router#", {"reload\r\n", "Proceed with reload? [confirm]"}, -1},
        // Ctrl-U after inline help: the router's erase echo wipes the half-typed command
        Case{"erase_echo", "\x15\r\n", "Router(config)#ip routing ",
             {Repeat("\b \b", 11), "\r\n", "Router(config)#"}, 2},
        Case{"line_kill_inside_the_text", "sh\x15show clock\r\n", "Router#",
             {"sh\b \b\b \bshow clock\r\n", "*10:12:01.123 UTC Mon Mar 1 1993\r\n", "Router#"}, 2},
        // ">" and "#" in the output, each followed by a pause, are not the router's prompt
        Case{"prompt_chars_in_output", "show ip bgp\r\n", "Router#",
             {"show ip bgp\r\n", "   Network          Next Hop\r\n*>", " 10.0.0.0/8       10.0.0.2\r\nCore#",
              " is a neighbour\r\n<cr>", "\r\n", "Router#"}, 5},
        // a new host name: typed in the text (shortened, too) or shown by the prompts that answer it
        Case{"hostname_alone", "hostname Edge7\r\n", "Router(config)#", {"hostname Edge7\r\n", "Edge7(config)#"}, 1},
        Case{"hostname_shortened", "configure terminal\r\nhost Edge7\r\nend\r\n", "Router#",
             {"configure terminal\r\nEnter configuration commands.\r\nRouter(config)#", "host Edge7\r\nEdge7(config)#",
              "end\r\n", "Edge7#"}, 3},
        // no prompt shown before the send: a prompt of any name ends the reply
        Case{"any_name_after_login", "Pw0rd-xq\r\n", "Password: ", {"\r\n", "Edge9>"}, 1},
        // an enter submits the command reprinted after inline help: it runs silently, then the
        // empty enter's prompt follows
        Case{"enter_after_inline_help", "\r\n\r\n", "Router(config)#service dhcp ",
             {"\r\n", "Router(config)#", "\r\n", "Router(config)#"}, 3},
        // output lines ending in a prompt character or a host-like prompt do not answer an empty
        // enter; only the prompts do
        Case{"empty_enter_after_output", "show interfaces description\r\n\r\n", "Router#",
             {"show interfaces description\r\nInterface  Status  Description\r\n",
              "Et0  up  to core ->\r\nSe0  down  Core#\r\n", "Router#", "\r\n", "Router#"}, 4},
        // "[OK]" is output, not a question waiting for the empty enter
        Case{"save_then_empty_enter", "write memory\r\n\r\n", "Router#",
             {"write memory\r\n", "Building configuration...\r\n", "[OK]\r\n", "Router#", "\r\n", "Router#"}, 5},
        // questions do wait for the empty enter
        // inline help behind a command: the command's prompt with the half-typed text is not the end
        Case{"help_after_a_command", "configure terminal\r\nservice dhcp ?", "Router#",
             {"configure terminal\r\nEnter configuration commands.\r\nRouter(config)#service dhcp ", "?\r\n  <cr>\r\n",
              "Router(config)#service dhcp "}, 2},
        Case{"ctrl_z_after_a_command", "interface Ethernet0\r\n\x1a", "Router(config)#",
             {"interface Ethernet0\r\nRouter(config-if)#", "^Z\r\n", "Router#"}, 2},
        // after a line wipe at a half-typed command, blank output lines answer no empty enter
        Case{"wipe_then_empty_enters", "\x15\r\n\r\n", "Router#show ",
             {Repeat("\b \b", 5) + "\r\n\r\n\r\n", "Router#\r\n", "Router#"}, 2},
        // a login prompt ends a reply only where a login is expected: lines of a listing shaped
        // like one (a banner, a description) do not
        Case{"login_shaped_listing_lines", "show running-config\r\n", "Router#",
             {"show running-config\r\nbanner login ^C\r\nUsername:", "\r\n^C\r\nbanner exec ^C\r\nPassword:",
              "\r\n^C\r\ninterface Ethernet0\r\n description Board:", "\r\n description login:", "\r\nend\r\n",
              "Router#"}, 5},
        Case{"login_shaped_line_answers_no_enter", "show users\r\nshow clock\r\n", "Router#",
             {"show users\r\n  Password:", "\r\nRouter#", "show clock\r\n*10:12:01 UTC\r\n", "Router#"}, 3},
        Case{"enable_asks_its_password", "enable\r\n", "Router>", {"enable\r\n", "Password:"}, 1},
        Case{"shortened_enable_and_password", "en\r\nsecret\r\n", "Router>",
             {"en\r\n", "Password: ", "\r\n", "Router#"}, 3},
        Case{"enable_secret_is_no_login", "enable secret Enable-7x\r\n", "Router(config)#",
             {"enable secret Enable-7x\r\n", "Password:", "\r\nRouter(config)#"}, 2},
        // a router fallen back to its login (a console left) answers the session's probe with it,
        // and asks again for what is typed at it
        Case{"probe_finds_the_login", "\r\n", "", {"\r\nUser Access Verification\r\n\r\nUsername: "}, 0, ">#",
             {"Router"}},
        Case{"login_typed_again", "opsuser\r\n", "Username: ", {"opsuser\r\n", "Password: "}, 1, ">#", {"Router"}},
        // no prompt shown before the send: a command's answer ends at the session's own prompt,
        // a probe's at a prompt of any name
        Case{"sessions_own_prompt", "\r\nshow users\r\n", "",
             {"\r\nRouter#show users\r\n    Line  User\r\nCore#", " is the neighbour\r\n", "Router#"}, 2, ">#",
             {"Router"}},
        Case{"probe_after_a_restart", "\r\n", "Press RETURN to get started.", {"\r\n", "Edge9>"}, 1, ">#", {"Router"}},
        Case{"question_answered_by_empty_enter", "erase startup-config\r\n\r\n", "Router#",
             {"erase startup-config\r\nErasing the nvram filesystem will remove all files! Continue? [confirm]",
              "\r\n[OK]\r\nErase of nvram: complete\r\n", "Router#"}, 2}),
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
    // backspace takes back a character, Ctrl-U the line
    ReplyMatcher::SplitSent("ab\bc\r\nxyz\x15w\x7fv", lines, partial);
    EXPECT_EQ(lines, (std::vector<std::string>{"ac"}));
    EXPECT_EQ(partial, "v");
}

TEST(ReplyMatcher, TrackLineTakesTheEraseEcho)
{
    std::string line;
    ReplyMatcher::TrackLine(line, "out\r\nRouter#show \b \b\b \b\b \b\b \b\b \b");
    EXPECT_EQ(line, "Router#");
}

TEST(ReplyMatcher, PromptFormIsNameModeAndPromptCharacter)
{
    struct Form {
        const char* text;
        const char* host; // nullptr: not a prompt
    } forms[] = {
        {"Router>", "Router"}, {"Router#", "Router"}, {"Router(config-if)#", "Router"},
        {"edge-7(config-map-class)#  ", "edge-7"}, {"R2(config)>", "R2"},
        {"*>", nullptr}, {"<cr>", nullptr}, {"  Router#", nullptr}, {"Router (config)#", nullptr},
        {"Router(config#", nullptr}, {"Router()#", nullptr}, {"#", nullptr}, {"a b#", nullptr},
        {"Router:", nullptr}, {"(config)#", nullptr}, {"x(a b)#", nullptr},
    };
    for (const Form& f : forms) {
        std::string host;
        EXPECT_EQ(ReplyMatcher::ParsePrompt(f.text, ">#", &host), f.host != nullptr) << f.text;
        if (f.host) {
            EXPECT_EQ(host, f.host) << f.text;
        }
    }
    EXPECT_FALSE(ReplyMatcher::ParsePrompt(std::string(64, 'a') + "#", ">#", nullptr));
    EXPECT_TRUE(ReplyMatcher::ParsePrompt(std::string(63, 'a') + "#", ">#", nullptr));
    EXPECT_FALSE(ReplyMatcher::ParsePrompt("Router>", "#", nullptr));
}

} // namespace
