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
              "\r\n[OK]\r\nErase of nvram: complete\r\n", "Router#"}, 2},
        // a log message after the prompt that answered a line: the router ends the line, prints the
        // message and a line end, and the next typed line shows alone on the new line
        Case{"log_after_the_answering_prompt", "interface BRI0\r\nno shutdown\r\n", "Router(config)#",
             {"interface BRI0\r\nRouter(config-if)#", "\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n",
              "no shutdown\r\n", "Router(config-if)#"}, 3},
        Case{"log_after_the_final_prompt", "interface Dialer1\r\n", "Router(config)#",
             {"interface Dialer1\r\nRouter(config-if)#\r\n"
              "%LINEPROTO-5-UPDOWN: Line protocol on Interface Dialer1, changed state to up\r\n"}, 0},
        Case{"log_before_the_final_prompt", "show clock\r\n", "Router#",
             {"show clock\r\n*10:12:01.123 UTC Mon Mar 1 1993\r\n",
              "\r\n000123: *Mar  1 00:01:23.456: %SYS-5-CONFIG_I: Configured from console by console\r\n", "Router#"}, 2},
        Case{"log_inside_the_echo", "no shutdown\r\n", "Router(config-if)#",
             {"no sh", "\r\n00:01:23: %LINK-3-UPDOWN: Interface Ethernet0, changed state to up\r\n", "utdown\r\n",
              "Router(config-if)#"}, 3},
        Case{"log_split_across_reads", "interface BRI0\r\nno shutdown\r\n", "Router(config)#",
             {"interface BRI0\r\nRouter(config-if)#\r\n%LINK-3-UP", "DOWN: Interface BRI0:1, changed state to up\r",
              "\nno shut", "down\r\nRouter(config-if)#"}, 3},
        // several at once, with or without a line between them
        Case{"logs_in_a_burst", "interface BRI0\r\nend\r\n", "Router(config)#",
             {"interface BRI0\r\nRouter(config-if)#\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n"
              "%ISDN-6-CONNECT: Interface BRI0:1 is now connected to 5551234\r\n\r\n"
              "1w2d: %LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0:1, changed state to up\r\n",
              "end\r\n", "Router#"}, 2},
        // the empty enter's echo after a message is the answer of the prompt before it, not the next
        Case{"log_between_empty_enters", "\r\n\r\n\r\n", "Router#",
             {"\r\nRouter#", "\r\n.Mar  1 00:01:23 UTC: %SYS-5-CONFIG_I: Configured from console by console\r\n",
              "\r\nRouter#", "\r\nRouter#"}, 3},
        // with "logging synchronous" the router prints its prompt and what was typed again
        Case{"log_then_the_prompt_again", "interface BRI0\r\nno shutdown\r\n", "Router(config)#",
             {"interface BRI0\r\nRouter(config-if)#", "\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n",
              "Router(config-if)#", "no shutdown\r\nRouter(config-if)#"}, 3},
        Case{"log_then_the_typed_text_again", "no shutdown\r\n", "Router(config-if)#",
             {"no sh", "\r\n%LINK-3-UPDOWN: Interface Ethernet0, changed state to up\r\nRouter(config-if)#no sh",
              "utdown\r\nRouter(config-if)#"}, 2},
        // a router that prints a message at a line's start without a line end before it
        Case{"log_at_a_line_start", "show clock\r\n", "Router#",
             {"show clock\r\n", "%SYS-5-CONFIG_I: Configured from console by console\r\n",
              "*10:12:01.123 UTC Mon Mar 1 1993\r\n", "Router#"}, 3},
        // a read that stops inside a message whose text ends like a login prompt
        Case{"log_ending_like_a_login_prompt", "\r\n\r\n", "Router#",
             {"\r\nRouter#\r\n%AAA-6-USER: user name:", " admin\r\n", "\r\nRouter#"}, 2},
        Case{"log_right_after_the_echo", "enable\r\n", "Router>",
             {"enable\r\n", "%SYS-5-CONFIG_I: Configured from console by console\r\n", "Password: "}, 2},
        // a configuration listing ends at the prompt after its "end" line: a banner line that is the
        // session's own prompt, where a read stops, does not end it
        Case{"banner_holding_the_prompt", "show running-config\r\n", "BranchA#",
             {"show running-config\r\nBuilding configuration...\r\n\r\nCurrent configuration : 99 bytes\r\n!\r\n"
              "banner login ^C\r\nLog in, then type enable at\r\nBranchA>", "\r\nand you see\r\nBranchA#",
              "\r\n^C\r\n!\r\nend\r\n\r\n", "BranchA#"}, 3, ">#", {"BranchA"}},
        Case{"banner_in_the_stored_listing", "sh start\r\n", "BranchA#",
             {"sh start\r\nUsing 99 out of 7506 bytes\r\n!\r\nbanner motd ^C\r\nBranchA#", "\r\n^C\r\nend\r\n",
              "BranchA#"}, 2, ">#", {"BranchA"}},
        Case{"banner_in_the_support_report", "show tech\r\n", "BranchA#",
             {"show tech\r\n------------------ show running-config ------------------\r\n\r\nBuilding configuration...\r\n"
              "\r\nCurrent configuration : 99 bytes\r\nbanner exec ^C\r\nBranchA#", "\r\n^C\r\nend\r\n\r\n"
              "------------------ show interfaces ------------------\r\n\r\n", "BranchA#"}, 2, ">#", {"BranchA"}},
        Case{"no_stored_listing", "show startup-config\r\n", "BranchA#",
             {"show startup-config\r\n% Non-volatile configuration memory is not present\r\n", "BranchA#"}, 1, ">#",
             {"BranchA"}},
        // a router that shows a long name cut short in its prompt
        Case{"new_name_shown_cut_short", "hostname Branch-Office-Number-Twenty-Seven\r\n", "Router(config)#",
             {"hostname Branch-Office-Number-Twenty-Seven\r\n", "Branch-Office-Number(config)#"}, 1, ">#", {"Router"}},
        Case{"a_short_leading_part_is_output", "show users\r\n", "Branch-Office-Number#",
             {"show users\r\nBranch#", "\r\nBranch-Office-Number#"}, 1, ">#", {"Branch-Office-Number"}}),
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

// A log message is left out of the reply with the line end before it and its own, so the line it
// cut goes on after it; the log's own listing keeps them. The same whole text or one character at a
// time gives the same reply.
TEST(ReplyMatcher, LogMessagesStayOutOfTheReply)
{
    const std::string link = "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up";
    const std::string config = "*Mar  1 00:01:23.456: %SYS-5-CONFIG_I: Configured from console by console";
    const std::string listing = "show running-config\r\nBuilding configuration...\r\n\r\nCurrent configuration : 40 bytes\r\n";
    const struct {
        const char* name;
        std::string sent, lineSoFar, received, reply;
    } cases[] = {
        {"after the answering prompt", "interface BRI0\r\nno shutdown\r\n", "Router(config)#",
         "interface BRI0\r\nRouter(config-if)#\r\n" + link + "\r\nno shutdown\r\nRouter(config-if)#",
         "interface BRI0\r\nRouter(config-if)#no shutdown\r\nRouter(config-if)#"},
        {"after the final prompt", "interface Dialer1\r\n", "Router(config)#",
         "interface Dialer1\r\nRouter(config-if)#\r\n" + link + "\r\n" + config + "\r\n",
         "interface Dialer1\r\nRouter(config-if)#"},
        {"inside the echo", "no shutdown\r\n", "Router(config-if)#",
         "no sh\r\n" + config + "\r\nutdown\r\nRouter(config-if)#", "no shutdown\r\nRouter(config-if)#"},
        {"in the middle of a listing's line", "show running-config\r\n", "Router#",
         listing + "!\r\nhostname Bra\r\n" + link + "\r\nnchA\r\n!\r\nend\r\n\r\nRouter#",
         listing + "!\r\nhostname BranchA\r\n!\r\nend\r\n\r\nRouter#"},
        {"between a listing's lines", "show running-config\r\n", "Router#",
         listing + "!\r\n\r\n" + link + "\r\n\r\n" + config + "\r\nend\r\n\r\nRouter#",
         listing + "!\r\nend\r\n\r\nRouter#"},
        {"the prompt printed again", "interface BRI0\r\nno shutdown\r\n", "Router(config)#",
         "interface BRI0\r\nRouter(config-if)#\r\n" + link + "\r\nRouter(config-if)#no shutdown\r\nRouter(config-if)#",
         "interface BRI0\r\nRouter(config-if)#\r\nRouter(config-if)#no shutdown\r\nRouter(config-if)#"},
        // a message the router prints at a line's start before the prompt, as its answer
        {"the answer's own message", " isdn autodetect\r\n", "Router(config-if)#",
         " isdn autodetect\r\n%ISDN-4-AUTODETECT: Interface is not Active, autodetect not started\r\nRouter(config-if)#",
         " isdn autodetect\r\n%ISDN-4-AUTODETECT: Interface is not Active, autodetect not started\r\nRouter(config-if)#"},
        {"the answer's own message after output", "show clock\r\n", "Router#",
         "show clock\r\n*10:12:01.123 UTC Mon Mar 1 1993\r\n" + config + "\r\nRouter#",
         "show clock\r\n*10:12:01.123 UTC Mon Mar 1 1993\r\n" + config + "\r\nRouter#"},
        {"the log's own listing", "show logging\r\n", "Router#",
         "show logging\r\nLog Buffer (8192 bytes):\r\n" + config + "\r\n" + link + "\r\nRouter#",
         "show logging\r\nLog Buffer (8192 bytes):\r\n" + config + "\r\n" + link + "\r\nRouter#"},
        {"the log's own listing, shortened", "sh logg\r\n", "Router#", "sh logg\r\n" + link + "\r\nRouter#",
         "sh logg\r\n" + link + "\r\nRouter#"},
        // before and inside the echo behind a word left from inline help, the word typed again
        {"before and inside the echo behind a half-typed word", "ip route\r\n", "Router(config)#ip route ",
         "\r\n" + link + "\r\nip \r\n" + config + "\r\nroute\r\n% Incomplete command.\r\n\r\nRouter(config)#",
         "ip route\r\n% Incomplete command.\r\n\r\nRouter(config)#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyMatcher whole, byChar;
        whole.Begin(c.sent, c.lineSoFar, 4096, ">#");
        byChar.Begin(c.sent, c.lineSoFar, 4096, ">#");
        whole.Feed(c.received);
        for (char ch : c.received)
            byChar.Feed(std::string_view(&ch, 1));
        EXPECT_TRUE(whole.Done());
        EXPECT_TRUE(byChar.Done());
        EXPECT_EQ(whole.Reply(), c.reply);
        EXPECT_EQ(byChar.Reply(), c.reply);
        EXPECT_EQ(whole.ReceivedCount(), c.received.size());
    }
}

// A message that comes after an exchange ended at its prompt: the next one starts on the line the
// message cut, and a prompt printed again after it is a line of its own.
TEST(ReplyMatcher, TheLineAMessageCutGoesOnInTheNextExchange)
{
    const std::string message = "\r\n%LINK-3-UPDOWN: Interface BRI0:1, changed state to up\r\n";
    linkwire::ShownLine line;
    line.text = "Router(config)#";
    ReplyMatcher first;
    first.Begin("interface BRI0\r\n", line, 4096, ">#", {"Router"});
    first.Feed("interface BRI0\r\nRouter(config-if)#");
    ASSERT_TRUE(first.Done());
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "the message within the exchange" : "the message after it");
        line = first.Shown();
        if (split) {
            ReplyMatcher ended;
            ended.Begin("interface BRI0\r\n", "Router(config)#", 4096, ">#", {"Router"});
            ended.Feed("interface BRI0\r\nRouter(config-if)#" + message);
            ASSERT_TRUE(ended.Done());
            EXPECT_EQ(ended.Reply(), "interface BRI0\r\nRouter(config-if)#");
            line = ended.Shown();
        } else {
            ReplyMatcher::TrackLine(line, message);
        }
        EXPECT_EQ(line.text, "Router(config-if)#");
        ReplyMatcher next;
        next.Begin("no shutdown\r\n", line, 4096, ">#", {"Router"});
        next.Feed("no shutdown\r\nRouter(config-if)#");
        EXPECT_TRUE(next.Done());
        EXPECT_EQ(next.Reply(), "no shutdown\r\nRouter(config-if)#");
        // "logging synchronous": the prompt again, in a later read
        linkwire::ShownLine again = line;
        ReplyMatcher::TrackLine(again, "Router(config-if)#");
        EXPECT_EQ(again.text, "Router(config-if)#");
    }
}

// A wait after a send that did not wait: log messages alone are no answer, the session's own
// prompt after them is, a listing's line shaped like it is not.
TEST(ReplyMatcher, LookAtWhatCameAfterASend)
{
    linkwire::ShownLine at;
    at.text = "Router#";
    const std::string config = "%SYS-5-CONFIG_I: Configured from console by console";
    const struct {
        const char* name;
        std::string came;
        bool shown, promptBack, question;
    } cases[] = {
        {"nothing", "", false, false, false},
        {"a message alone", "\r\n" + config + "\r\n", false, false, false},
        {"the echo", "write memory\r\n", true, false, false},
        {"the prompt and a message", "write memory\r\nBuilding configuration...\r\n[OK]\r\nRouter#\r\n" + config + "\r\n",
         true, true, false},
        {"another router's prompt", "show users\r\nCore#\r\n", true, false, false},
        {"a question", "reload\r\nProceed with reload? [confirm]", true, false, true},
        {"a message ending like one, still coming", "reload\r\n%AAA-6-USER: user name:", true, false, false},
        {"a listing's line", "show running-config\r\nBuilding configuration...\r\n\r\nCurrent configuration : 9 bytes\r\n"
         "Router#\r\n", true, false, false},
        {"a listing's end", "show running-config\r\nCurrent configuration : 9 bytes\r\nRouter#\r\nend\r\n\r\nRouter#",
         true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyMatcher::Since since = ReplyMatcher::LookAt(at, c.came, ">#", {"Router"});
        EXPECT_EQ(since.shown, c.shown);
        EXPECT_EQ(since.promptBack, c.promptBack);
        EXPECT_EQ(since.question, c.question);
    }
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
    linkwire::ShownLine line;
    ReplyMatcher::TrackLine(line, "out\r\nRouter#show \b \b\b \b\b \b\b \b\b \b");
    EXPECT_EQ(line.text, "Router#");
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
