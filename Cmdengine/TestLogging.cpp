/*
 * Scans a running configuration for its console and buffered logging and rebuilds the two lines
 * that restore them. Each line is split into words, sorted into a kind by KindOf and joined again
 * with single spaces. The check of a put-back line goes through the same steps, so the lines
 * written out and the lines accepted follow one set of forms. The words are views into the
 * caller's text, which must outlive them.
 */
#include "Cmdengine/TestLogging.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cmdengine {

namespace {

constexpr const char* kLevels[] = {"emergencies", "alerts",        "critical",      "errors",
                                   "warnings",    "notifications", "informational", "debugging"};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const size_t end = std::min(line.find_first_of(" \t"), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

bool IsLevel(std::string_view word)
{
    // A single digit can only be a level, as sizes start at 4096: "logging buffered 7" sets a
    // level, "logging buffered 8" is of no kind.
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '7')
        return true;
    return std::any_of(std::begin(kLevels), std::end(kLevels), [&](const char* l) { return word == l; });
}

// A buffer size as the router takes it: 4096 to 2147483647 bytes.
bool IsBufferSize(std::string_view word)
{
    // At most ten digits keep std::stoull from overflowing: 9999999999 still fits and is then
    // refused by the range. "04096" is turned away for its leading zero.
    if (word.empty() || word.size() > 10 || word[0] == '0' ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long size = std::stoull(std::string(word));
    return size >= 4096 && size <= 2147483647ULL;
}

enum class Kind { None, Console, Buffered };

// Which logging line words make, in one of the forms put back; None for any other line.
Kind KindOf(const std::vector<std::string_view>& w)
{
    if (w.size() == 3 && w[0] == "no" && w[1] == "logging" && (w[2] == "console" || w[2] == "buffered"))
        return w[2] == "console" ? Kind::Console : Kind::Buffered;
    if (w.size() < 2 || w[0] != "logging")
        return Kind::None;
    if (w[1] == "console")
        return w.size() == 2 || (w.size() == 3 && IsLevel(w[2])) ? Kind::Console : Kind::None;
    if (w[1] != "buffered")
        return Kind::None;
    // The order counts: "logging buffered 8192 debugging" matches, "logging buffered debugging
    // 8192" does not.
    if (w.size() == 2 || (w.size() == 3 && (IsBufferSize(w[2]) || IsLevel(w[2]))) ||
        (w.size() == 4 && IsBufferSize(w[2]) && IsLevel(w[3])))
        return Kind::Buffered;
    return Kind::None;
}

std::string Joined(const std::vector<std::string_view>& words)
{
    std::string line;
    for (std::string_view w : words)
        line += (line.empty() ? "" : " ") + std::string(w);
    return line;
}

} // namespace

std::string LoggingPutBack(std::string_view runningConfig)
{
    // These stand unless a line replaces them; of several lines of one kind the last wins.
    std::string console = "logging console", buffered = "no logging buffered";
    while (!runningConfig.empty()) {
        const size_t end = std::min(runningConfig.find('\n'), runningConfig.size());
        std::string_view line = runningConfig.substr(0, end);
        // A last line without a line end makes end the whole size, and end + 1 would then go past
        // the view.
        runningConfig.remove_prefix(std::min(end + 1, runningConfig.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // global lines only: a block's lines are indented
        if (line.empty() || line[0] == ' ' || line[0] == '\t')
            continue;
        const std::vector<std::string_view> words = Words(line);
        switch (KindOf(words)) {
        case Kind::Console:
            console = Joined(words);
            break;
        case Kind::Buffered:
            buffered = Joined(words);
            break;
        case Kind::None:
            break;
        }
    }
    return console + "\n" + buffered;
}

bool IsLoggingPutBackLine(std::string_view line)
{
    const std::vector<std::string_view> words = Words(line);
    // Words skips extra blanks, so the comparison is what turns them away: "logging  console" has
    // a kind but joins to a different text.
    return KindOf(words) != Kind::None && Joined(words) == line;
}

std::string LoggingPutBackCommands(std::string_view text)
{
    std::string commands;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A line still ending in "\r" is passed over, as its last word ("console\r") matches no
        // form.
        if (IsLoggingPutBackLine(line))
            commands += std::string(line) + "\r\n|";
    }
    return commands;
}

} // namespace cmdengine
