#include "Cmdengine/RouterRefusal.h"

#include "Linkwire/LogMessage.h"

#include <algorithm>
#include <array>

namespace cmdengine {

namespace {

// The parser's markers: a line refused in any mode.
constexpr std::array<std::string_view, 4> kMarkers = {"% Invalid input", "% Incomplete command", "% Ambiguous command",
                                                     "% Unknown command"};

// The notes a router prints for a configuration line it took, by their words after the "%": "login"
// on a line that has no password yet ("% Login disabled on line 66, until 'password' is set"), and
// a default route out of a port that may not be point to point ("%Default route without gateway,
// if not a point-to-point interface, may impact performance").
constexpr std::array<std::string_view, 2> kTakenNotes = {"Login disabled on line", "Default route without gateway"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr size_t npos = std::string_view::npos;

// The line of reply that holds at; its start in *start.
std::string_view LineAt(std::string_view reply, size_t at, size_t* start)
{
    const size_t lf = at == 0 ? npos : reply.find_last_of("\r\n", at - 1);
    *start = lf == npos ? 0 : lf + 1;
    const size_t end = reply.find_first_of("\r\n", at);
    return reply.substr(*start, (end == npos ? reply.size() : end) - *start);
}

// A prompt at the start of line ("Router(config-if)#", before an echo or alone): its name and
// mode up to the "#" or ">", without blanks. Empty when the line starts with none.
std::string_view PromptOf(std::string_view line)
{
    const size_t mark = line.find_first_of("#>");
    if (mark == npos || mark == 0)
        return {};
    const std::string_view name = line.substr(0, mark);
    return name.find_first_of(" \t") == npos && name.front() != '%' ? line.substr(0, mark + 1) : std::string_view();
}

// A configuration mode's prompt: the name, then the mode in parentheses before the "#", whatever
// the mode ("Router(config)#", "Router(config-if)#", "Router(dhcp-config)#",
// "Router(cfg-crypto-trans)#").
bool IsConfigPrompt(std::string_view prompt)
{
    if (prompt.size() < 4 || prompt.substr(prompt.size() - 2) != ")#")
        return false;
    const size_t open = prompt.find('(');
    return open != npos && open > 0 && open + 3 < prompt.size() &&
           prompt.find_first_of("()", open + 1) == prompt.size() - 2;
}

// The first prompt in a reply after a place, kept for the messages before it: a reply's messages
// are each looked at once, however many lines they hold.
struct NextPrompt {
    size_t from = npos;     // where the search began
    size_t at = npos;       // the prompt's line; npos when none follows
    bool config = false;
};

// Whether the first prompt after the line starting at start is a configuration mode's.
bool ConfigPromptAfter(std::string_view reply, size_t start, NextPrompt* cache)
{
    if (cache->from != npos && cache->from <= start && (cache->at == npos || cache->at > start))
        return cache->config;
    *cache = NextPrompt{start, npos, false};
    for (size_t next = reply.find_first_of("\r\n", start); next != npos;) {
        next = reply.find_first_not_of("\r\n", next);
        if (next == npos)
            break;
        size_t lineStart = 0;
        const std::string_view prompt = PromptOf(LineAt(reply, next, &lineStart));
        if (!prompt.empty()) {
            cache->at = lineStart;
            cache->config = IsConfigPrompt(prompt);
            break;
        }
        next = reply.find_first_of("\r\n", next);
    }
    return cache->config;
}

// Whether the message on the line starting at start answers a line typed in a configuration
// mode: the echo above it stands behind a configuration prompt, or the first prompt after it is
// one.
bool AnswersConfigurationLine(std::string_view reply, size_t start, NextPrompt* cache)
{
    size_t at = start == 0 ? npos : reply.find_last_not_of("\r\n", start - 1);
    while (at != npos) {
        size_t lineStart = 0;
        const std::string_view line = LineAt(reply, at, &lineStart);
        const std::string_view t = Trim(line);
        if (!t.empty() && t.find_first_not_of("^ ") != npos) {
            const std::string_view prompt = PromptOf(t);
            if (!prompt.empty())
                return IsConfigPrompt(prompt);
            break;   // an echo without its prompt: the first in the reply
        }
        at = lineStart == 0 ? npos : reply.find_last_not_of("\r\n", lineStart - 1);
    }
    return ConfigPromptAfter(reply, start, cache);
}

// Whether the router's message that starts a line at start refuses what it answers: any message
// that answers a configuration line, unless it is a log line or a note of a line taken.
bool IsRefusalMessage(std::string_view reply, size_t start, NextPrompt* cache)
{
    size_t lineStart = 0;
    const std::string_view message = Trim(LineAt(reply, start, &lineStart));
    // a log line ("%LINK-3-UPDOWN: ..."), printed whatever was typed
    if (linkwire::IsLogMessage(message))
        return false;
    const std::string_view words = Trim(message.substr(1));
    for (std::string_view note : kTakenNotes)
        if (words.substr(0, note.size()) == note)
            return false;
    return AnswersConfigurationLine(reply, lineStart, cache);
}

// The next refusal at or after from (a parser marker anywhere, or a refusing message at a line's
// start); npos when none.
size_t FindMarker(std::string_view reply, size_t from)
{
    size_t best = npos;
    for (std::string_view m : kMarkers) {
        const size_t at = reply.find(m, from);
        if (at < best)
            best = at;
    }
    NextPrompt cache;
    // a message starts its line: the rest of a line is passed over
    for (size_t at = reply.find('%', from); at != npos && at < best;) {
        size_t lineStart = 0;
        const std::string_view line = LineAt(reply, at, &lineStart);
        if (line.find_first_not_of(" \t") == at - lineStart && IsRefusalMessage(reply, at, &cache))
            return at;
        at = reply.find('%', lineStart + line.size());
    }
    return best;
}

// The sent lines without their line ends and without control characters (a line wipe, Ctrl-Z).
std::vector<std::string> SentLines(std::string_view command)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= command.size()) {
        size_t end = command.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = command.size();
        std::string line;
        for (char c : command.substr(start, end - start))
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
                line += c;
        const std::string_view trimmed = Trim(line);
        if (!trimmed.empty())
            lines.emplace_back(trimmed);
        start = end + 1;
    }
    return lines;
}

// The last line of text before end that is more than blanks and a caret; empty when none.
std::string_view EchoBefore(std::string_view reply, size_t end)
{
    std::string_view rest = reply.substr(0, end);
    while (!rest.empty()) {
        const size_t lf = rest.find_last_of("\r\n");
        const std::string_view line = lf == std::string_view::npos ? rest : rest.substr(lf + 1);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(0, lf);
        const std::string_view t = Trim(line);
        if (t.empty() || t.find_first_not_of("^ ") == std::string_view::npos)
            continue;
        return t;
    }
    return {};
}

std::string LineOfMarker(const std::vector<std::string>& sent, std::string_view reply, size_t marker)
{
    const std::string_view echo = EchoBefore(reply, marker);
    // the longest sent line the echo ends with ("Router(config)#ip route ..." ends with "ip route ...")
    const std::string* best = nullptr;
    for (const auto& line : sent) {
        if (echo.size() >= line.size() && echo.substr(echo.size() - line.size()) == line &&
            (!best || line.size() > best->size()))
            best = &line;
    }
    if (best)
        return *best;
    if (!echo.empty()) {
        const size_t prompt = echo.find_last_of("#>");
        return std::string(Trim(prompt == std::string_view::npos ? echo : echo.substr(prompt + 1)));
    }
    return sent.size() == 1 ? sent.front() : std::string();
}

// Removals that the generators send before they write a thing anew, or to take back what an
// earlier run may have written; a router without that thing, or without the feature, refuses them.
constexpr std::array<std::string_view, 13> kHarmlessRemovals = {
    "no time-range ",       "no router ",          "no ipx router ",  "no access-list ", "no ip access-group ",
    "no bridge ",           "no ip route ",        "no ip name-server", "no dialer-list ", "no backup interface ",
    "no isdn ",             "no network ",         "no cable-modem ",
};

} // namespace

bool IsHarmlessRefusal(std::string_view line)
{
    const std::string_view t = Trim(line);
    for (std::string_view start : kHarmlessRemovals)
        if (t.substr(0, start.size()) == start)
            return true;
    return false;
}

bool HoldsRefusalMarker(std::string_view reply)
{
    return FindMarker(reply, 0) != std::string_view::npos;
}

std::vector<Refusal> Refusals(std::string_view command, std::string_view reply)
{
    std::vector<Refusal> refused;
    size_t at = FindMarker(reply, 0);
    if (at == std::string_view::npos)
        return refused;
    const std::vector<std::string> sent = SentLines(command);
    while (at != std::string_view::npos) {
        std::string line = LineOfMarker(sent, reply, at);
        if (std::none_of(refused.begin(), refused.end(), [&](const Refusal& r) { return r.line == line; })) {
            const size_t end = reply.find_first_of("\r\n", at);
            refused.push_back({std::move(line), std::string(Trim(reply.substr(at, end == npos ? npos : end - at)))});
        }
        at = FindMarker(reply, at + 1);
    }
    return refused;
}

std::vector<std::string> RefusedLines(std::string_view command, std::string_view reply)
{
    std::vector<std::string> lines;
    for (Refusal& r : Refusals(command, reply))
        lines.push_back(std::move(r.line));
    return lines;
}

std::string MaskCredentials(std::string_view line)
{
    // the end of the last credential word that stands as a word of its own
    size_t keep = std::string_view::npos;
    for (std::string_view word : {"username", "password", "enable", "secret", "key"}) {
        for (size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
            const size_t end = at + word.size();
            const bool starts = at == 0 || line[at - 1] == ' ';
            if (starts && (end == line.size() || line[end] == ' ') && (keep == std::string_view::npos || end > keep))
                keep = end;
        }
    }
    if (keep == std::string_view::npos || Trim(line.substr(keep)).empty())
        return std::string(line);
    return std::string(line.substr(0, keep)) + " *****";
}

std::string ShownLineStart(std::string_view line)
{
    std::string shown = MaskCredentials(Trim(line));
    if (shown.size() > kShownStart) {
        shown.resize(kShownStart);
        shown += "...";
    }
    return shown;
}

std::string LongLineStart(std::string_view command, size_t longest)
{
    while (!command.empty()) {
        const size_t end = command.find_first_of("\r\n");
        const std::string_view line = command.substr(0, end);
        command.remove_prefix(end == std::string_view::npos ? command.size() : end + 1);
        if (line.size() > longest)
            return ShownLineStart(line);
    }
    return {};
}

} // namespace cmdengine
