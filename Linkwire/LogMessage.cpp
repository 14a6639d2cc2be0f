#include "Linkwire/LogMessage.h"

#include <array>
#include <cstddef>

namespace linkwire {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlpha(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
bool IsTagChar(char c) { return IsUpper(c) || IsDigit(c) || c == '_'; }

// Digits at at, at least least and at most most of them; the position after them, npos when
// they are not there.
size_t Digits(std::string_view s, size_t at, size_t least, size_t most)
{
    if (at == npos)
        return npos;
    size_t n = 0;
    while (at + n < s.size() && n < most && IsDigit(s[at + n]))
        ++n;
    return n >= least ? at + n : npos;
}

size_t Literal(std::string_view s, size_t at, std::string_view text)
{
    return at != npos && s.substr(at, text.size()) == text ? at + text.size() : npos;
}

// "hh:mm:ss" with optional ".fff": the position after it.
size_t Clock(std::string_view s, size_t at)
{
    at = Digits(s, at, 1, 3);
    for (int part = 0; part < 2 && at != npos; ++part)
        at = Digits(s, Literal(s, at, ":"), 2, 2);
    if (at != npos && at < s.size() && s[at] == '.')
        at = Digits(s, at + 1, 1, 6);
    return at;
}

// An uptime: a clock ("00:01:23") or units ("1w2d", "2d03h", "1y2w").
size_t Uptime(std::string_view s, size_t at)
{
    if (const size_t clock = Clock(s, at); clock != npos)
        return clock;
    size_t units = 0;
    for (size_t next; (next = Digits(s, at, 1, 3)) != npos && next < s.size(); at = next + 1, ++units) {
        const char unit = s[next];
        if (unit != 'y' && unit != 'w' && unit != 'd' && unit != 'h' && unit != 'm')
            break;
    }
    return units > 0 ? at : npos;
}

// A date: "*" (clock not set) or "." (not in step) perhaps, a month, the day, perhaps the year, a
// clock and perhaps a time zone ("*Mar  1 00:01:23.456", ".Mar  1 2024 00:01:23 UTC").
size_t Date(std::string_view s, size_t at)
{
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (at < s.size() && (s[at] == '*' || s[at] == '.'))
        ++at;
    bool month = false;
    for (std::string_view m : kMonths)
        month = month || s.substr(at, 3) == m;
    if (!month)
        return npos;
    at += 3;
    const size_t blanks = at;
    while (at < s.size() && s[at] == ' ')
        ++at;
    if (at == blanks || at - blanks > 2)
        return npos;
    at = Literal(s, Digits(s, at, 1, 2), " ");
    if (at == npos)
        return npos;
    if (const size_t year = Literal(s, Digits(s, at, 4, 4), " "); year != npos && Clock(s, year) != npos)
        at = year;
    at = Clock(s, at);
    if (at != npos && at + 1 < s.size() && s[at] == ' ' && IsAlpha(s[at + 1])) {
        size_t zone = at + 1;
        while (zone < s.size() && zone - at <= 6 && IsAlpha(s[zone]))
            ++zone;
        at = zone;
    }
    return at;
}

// What stands before the tag ends here with ": ".
size_t Stamp(std::string_view s, size_t at)
{
    size_t end = Date(s, at);
    if (end == npos)
        end = Uptime(s, at);
    return Literal(s, end, ": ");
}

// Whether tag (a line from its "%") is a message tag: "%FACILITY-SEVERITY-MNEMONIC:" and any text.
bool IsLogTag(std::string_view tag)
{
    if (tag.size() < 2 || tag[0] != '%')
        return false;
    const size_t colon = tag.find(':');
    if (colon == npos)
        return false;
    size_t parts = 0;
    std::string_view severity, previous;
    std::string_view rest = tag.substr(1, colon - 1);
    for (;;) {
        const size_t dash = rest.find('-');
        const std::string_view part = rest.substr(0, dash);
        if (part.empty())
            return false;
        for (char c : part)
            if (!IsTagChar(c))
                return false;
        severity = previous;
        previous = part;
        ++parts;
        if (dash == npos)
            break;
        rest.remove_prefix(dash + 1);
    }
    return parts >= 3 && severity.size() == 1 && severity[0] >= '0' && severity[0] <= '7';
}

} // namespace

bool IsLogMessage(std::string_view line)
{
    if (line.empty())
        return false;
    if (line[0] == '%')
        return IsLogTag(line);
    // a sequence number, a stamp, or both
    size_t at = Literal(line, Digits(line, 0, 1, 10), ": ");
    if (at != npos) {
        if (IsLogTag(line.substr(at)))
            return true;
        if (const size_t stamped = Stamp(line, at); stamped != npos)
            return IsLogTag(line.substr(stamped));
    }
    at = Stamp(line, 0);
    return at != npos && IsLogTag(line.substr(at));
}

} // namespace linkwire
