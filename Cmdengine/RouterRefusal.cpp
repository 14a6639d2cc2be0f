#include "Cmdengine/RouterRefusal.h"

#include <algorithm>
#include <array>

namespace cmdengine {

namespace {

// The parser's markers, and the refusal of a command that would change an address pool in use
// ("%Pool NAME in use, cannot redefine").
constexpr std::array<std::string_view, 5> kMarkers = {"% Invalid input", "% Incomplete command", "% Ambiguous command",
                                                     "% Unknown command", "%Pool "};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first marker at or after from; npos when none.
size_t FindMarker(std::string_view reply, size_t from)
{
    size_t best = std::string_view::npos;
    for (std::string_view m : kMarkers) {
        const size_t at = reply.find(m, from);
        if (at < best)
            best = at;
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

std::vector<std::string> RefusedLines(std::string_view command, std::string_view reply)
{
    std::vector<std::string> refused;
    size_t at = FindMarker(reply, 0);
    if (at == std::string_view::npos)
        return refused;
    const std::vector<std::string> sent = SentLines(command);
    while (at != std::string_view::npos) {
        std::string line = LineOfMarker(sent, reply, at);
        if (std::find(refused.begin(), refused.end(), line) == refused.end())
            refused.push_back(std::move(line));
        at = FindMarker(reply, at + 1);
    }
    return refused;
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

std::string LongLineStart(std::string_view command, size_t longest)
{
    while (!command.empty()) {
        const size_t end = command.find_first_of("\r\n");
        const std::string_view line = command.substr(0, end);
        command.remove_prefix(end == std::string_view::npos ? command.size() : end + 1);
        if (line.size() <= longest)
            continue;
        std::string shown = MaskCredentials(Trim(line));
        if (shown.size() > kShownStart) {
            shown.resize(kShownStart);
            shown += "...";
        }
        return shown;
    }
    return {};
}

} // namespace cmdengine
