// The reply matcher against a small router model. The model answers a random run of sends
// (commands, empty enters, questions answered by type-ahead, inline help, line wipes, Ctrl-Z,
// host name changes) with random output made of prompt-like characters, "[OK]" and blank lines,
// delivered in random pieces. Each reply must end exactly where the model's answer ends: not
// before its last byte, at its last byte, with the router's last line kept for the next send.
// Log messages fall into the answer where a router prints them (after a prompt, inside an echo,
// between output lines) and after the prompt that ended it, each as a line end, the message and a
// line end: the reply is the answer without them, and the next send starts from the line the
// message cut. Some are made of random parts (a sequence number, a stamp, the tag, words that look
// like prompts): each is taken for a log message.
#include "Linkwire/LogMessage.h"
#include "Linkwire/ReplyMatcher.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;
using linkwire::ReplyMatcher;

// Output words: prompt characters and prompt-like forms of other names, never a line that
// ends in a question ("?", ":") or is a prompt of a name the model's router carries.
constexpr const char* kWords[] = {
    "Et0", "up", "down", "to", "core", "->", ">", "#", "*>", "[OK]", "Core#", "Core>", "Core(config)#",
    "(config)#", "<cr>", "a#b", "10.0.0.1", "%", "[", "]", "Router", "Branch-7",
};

constexpr const char* kExecCommands[] = {"show version", "show interfaces description", "show ip route",
                                         "ping 10.0.0.2", "clear counters"};
constexpr const char* kConfigCommands[] = {"ip routing", "no service dhcp", "ip host core 10.0.0.9",
                                           "interface Ethernet0", "service dhcp"};
constexpr const char* kHelpWords[] = {"show", "service dhcp", "ip", "", "show ip"};
constexpr const char* kHosts[] = {"Router", "Branch-7"};
constexpr const char* kLogMessages[] = {
    "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up",
    "000123: *Mar  1 00:01:23.456: %SYS-5-CONFIG_I: Configured from console by console",
    "1w2d: %LINEPROTO-5-UPDOWN: Line protocol on Interface Dialer1, changed state to down",
    ".Mar  1 00:01:23 UTC: %ISDN-6-CONNECT: Interface BRI0:1 is now connected to 5551234 Core#",
};

constexpr const char* kStamps[] = {"", "00:01:23: ", "1w2d: ", "2d03h: ", "*Mar  1 00:01:23.456: ",
                                   ".Mar  1 00:01:23 UTC: ", "Mar 12 2024 00:01:23.456 CET: "};
constexpr const char* kFacilities[] = {"LINK", "LINEPROTO", "SYS", "ISDN", "DIALER", "C4K_IOSMODPORTMAN", "SEC-IP"};
constexpr const char* kMessageWords[] = {"Interface", "BRI0:1,", "changed", "state", "to", "up", "Router#",
                                         "Router(config-if)#", "Password:", "end", "Core>", "[OK]", "?", "%"};

// A log message as a router prints it, of random parts.
std::string MadeMessage(FuzzedDataProvider& in)
{
    std::string m;
    if (in.ConsumeBool()) {
        const size_t digits = in.ConsumeIntegralInRange<size_t>(1, 6);
        for (size_t i = 0; i < digits; ++i)
            m += static_cast<char>('0' + in.ConsumeIntegralInRange<int>(0, 9));
        m += ": ";
    }
    m += kStamps[in.ConsumeIntegralInRange<size_t>(0, std::size(kStamps) - 1)];
    m += std::string("%") + kFacilities[in.ConsumeIntegralInRange<size_t>(0, std::size(kFacilities) - 1)] + "-" +
         static_cast<char>('0' + in.ConsumeIntegralInRange<int>(0, 7)) + "-UPDOWN:";
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 4); n > 0; --n)
        m += std::string(" ") + kMessageWords[in.ConsumeIntegralInRange<size_t>(0, std::size(kMessageWords) - 1)];
    if (!linkwire::IsLogMessage(m))
        Fail("a log message the router prints is not taken for one", m);
    return m;
}

std::string Message(FuzzedDataProvider& in)
{
    if (in.ConsumeBool())
        return MadeMessage(in);
    return kLogMessages[in.ConsumeIntegralInRange<size_t>(0, std::size(kLogMessages) - 1)];
}

class RouterModel {
public:
    explicit RouterModel(FuzzedDataProvider& in) : m_in(in) {}

    std::string Screen() const { return Prompt() + m_pending; }

    // Where a log message may fall into the last answer.
    const std::vector<size_t>& Spots() const { return m_spots; }

    // Builds one send and the router's whole answer to it.
    void NextExchange(std::string& sent, std::string& answer)
    {
        sent.clear();
        answer.clear();
        m_spots.clear();
        const bool wipe = !m_pending.empty() && m_in.ConsumeBool();
        if (wipe) {
            sent += '\x15';
            for (size_t i = 0; i < m_pending.size(); ++i)
                answer += "\b \b";
            m_pending.clear();
        }
        const size_t items = m_in.ConsumeIntegralInRange<size_t>(wipe ? 1 : 0, 4);
        for (size_t i = 0; i < items; ++i)
            Item(sent, answer);
        // the tail: nothing, inline help, or Ctrl-Z in configuration mode
        const int tail = m_in.ConsumeIntegralInRange<int>(0, 2);
        if ((tail == 1 || items == 0) && m_pending.empty()) {
            const std::string word = kHelpWords[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kHelpWords) - 1)];
            const std::string typed = word.empty() ? std::string() : word + " ";
            sent += typed + "?";
            Echo(answer, typed);
            answer += "?\r\n";
            Output(answer);
            m_pending = typed;
            answer += Prompt() + m_pending;
        } else if (tail == 2 && m_config && m_pending.empty()) {
            sent += '\x1a';
            answer += "^Z\r\n";
            m_config = false;
            answer += Prompt();
        } else if (items == 0) {
            // help is pending: submit it
            Enter(sent, answer, "");
        }
    }

private:
    std::string Prompt() const { return m_host + (m_config ? "(config)#" : "#"); }

    void Output(std::string& answer)
    {
        for (size_t lines = m_in.ConsumeIntegralInRange<size_t>(0, 4); lines > 0; --lines) {
            std::string line;
            for (size_t words = m_in.ConsumeIntegralInRange<size_t>(0, 5); words > 0; --words) {
                if (!line.empty())
                    line += m_in.ConsumeBool() ? " " : "  ";
                line += kWords[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)];
            }
            answer += line + "\r\n";
            m_spots.push_back(answer.size());
        }
    }

    // The echo of what is typed: a message may fall before and inside it.
    void Echo(std::string& answer, const std::string& typed)
    {
        for (size_t i = 0; i < typed.size(); ++i)
            m_spots.push_back(answer.size() + i);
        answer += typed;
    }

    // One typed line and its answer: the echo behind what the router shows, then the output,
    // then the next prompt.
    void Enter(std::string& sent, std::string& answer, const std::string& typed)
    {
        sent += typed + "\r\n";
        Echo(answer, typed);
        m_spots.push_back(answer.size());
        answer += "\r\n";
        const bool plain = m_pending.empty();
        m_pending.clear();
        if (!plain || typed.empty()) {
            if (!typed.empty() || m_in.ConsumeBool())
                Output(answer);
        } else if (typed == "configure terminal") {
            answer += "Enter configuration commands, one per line.  End with CNTL/Z.\r\n";
            m_config = true;
        } else if (typed == "end") {
            m_config = false;
        } else if (typed.rfind("hostname ", 0) == 0) {
            m_host = typed.substr(9);
        } else if (typed == "write memory") {
            answer += "Building configuration...\r\n[OK]\r\n";
        } else {
            Output(answer);
        }
        answer += Prompt();
    }

    void Item(std::string& sent, std::string& answer)
    {
        switch (m_in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
            Enter(sent, answer, "");
            return;
        case 1:
            Enter(sent, answer, m_config ? "end" : "configure terminal");
            return;
        case 2:
            if (m_config) {
                Enter(sent, answer, std::string("hostname ") + kHosts[m_in.ConsumeBool() ? 1 : 0]);
            } else {
                Enter(sent, answer, "write memory");
            }
            return;
        case 3:
            if (!m_config && m_pending.empty()) {
                // a question answered by the type-ahead of an empty enter
                sent += "copy running-config startup-config\r\n\r\n";
                answer += "copy running-config startup-config\r\nDestination filename [startup-config]? \r\n"
                          "Building configuration...\r\n[OK]\r\n" +
                          Prompt();
                return;
            }
            [[fallthrough]];
        default: {
            const auto& list = m_config ? kConfigCommands : kExecCommands;
            Enter(sent, answer, list[m_in.ConsumeIntegralInRange<size_t>(0, std::size(list) - 1)]);
            return;
        }
        }
    }

    FuzzedDataProvider& m_in;
    std::vector<size_t> m_spots;
    std::string m_host = "Router";
    bool m_config = false;
    std::string m_pending; // typed before inline help, reprinted behind the prompt
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    RouterModel router(in);
    linkwire::ShownLine screen;
    screen.text = router.Screen();
    std::string sent, answer;
    for (int exchange = 0; exchange < 8 && in.remaining_bytes() > 0; ++exchange) {
        router.NextExchange(sent, answer);
        // log messages where the router may print them, inserted from the last spot back
        std::string received = answer;
        const std::vector<size_t>& spots = router.Spots();
        std::vector<size_t> at;
        for (size_t n = spots.empty() ? 0 : in.ConsumeIntegralInRange<size_t>(0, 3); n > 0; --n)
            at.push_back(spots[in.ConsumeIntegralInRange<size_t>(0, spots.size() - 1)]);
        std::sort(at.rbegin(), at.rend());
        for (size_t spot : at)
            received.insert(spot, "\r\n" + Message(in) + "\r\n");
        ReplyMatcher matcher;
        matcher.Begin(sent, screen, answer.size() + 1, ReplyMatcher::kDefaultPrompt);
        const std::string what = "line so far: " + screen.text + "\nsent: " + sent + "\nanswer: " + answer +
                                 "\nreceived: " + received;
        size_t fed = 0;
        while (fed < received.size()) {
            const size_t piece = in.ConsumeIntegralInRange<size_t>(1, received.size() - fed);
            matcher.Feed(std::string_view(received).substr(fed, piece));
            fed += piece;
            if (fed < received.size() && matcher.Done())
                Fail("the reply ended before the router's answer did", what + "\nended after: " + received.substr(0, fed));
        }
        if (!matcher.Done())
            Fail("the reply did not end with the router's answer", what);
        if (matcher.Reply() != answer)
            Fail("the reply is not the router's answer", what);
        screen = matcher.Shown();
        // a message after the prompt that ended the reply comes before the next send
        const std::string after = in.ConsumeBool() ? "\r\n" + Message(in) + "\r\n" : std::string();
        ReplyMatcher::TrackLine(screen, after);
        if (screen.text != router.Screen())
            Fail("the router's last line was not kept", what + "\nthen: " + after);
    }
    return 0;
}
