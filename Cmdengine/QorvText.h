// Small readers of router output shared by the session and the parsers. Every offset is checked;
// nothing reads past the text it is given.
#pragma once

#include <string>
#include <string_view>

namespace cmdengine {

// Reads a decimal integer the way atoi does (leading blanks, a sign, digits, stops at the first
// other character; no digits gives 0), saturating at the int range instead of overflowing.
int ReadDecimal(std::string_view text);
// True when text begins (after blanks) with at least one digit; *value as ReadDecimal.
bool ReadLeadingNumber(std::string_view text, int* value);

std::string_view TrimBlanks(std::string_view text);
bool Contains(std::string_view text, std::string_view key);

// The text after the first occurrence of key, up to (not including) the first of the stop
// characters; the rest of the text when none follows. found is false when key is missing.
std::string_view ValueAfter(std::string_view text, std::string_view key, std::string_view stops, bool* found);

// A line without its CR LF (or LF) end: from start up to the next LF, the CR before it dropped.
std::string_view LineFrom(std::string_view text, size_t start);

// Visits the lines of text in order, each as LineFrom gives it, while visit returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    for (size_t start = 0; start < text.size();) {
        if (!visit(LineFrom(text, start)))
            return;
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            return;
        start = lf + 1;
    }
}

// Finds address as a whole token (no digit or "." beside it); npos when absent.
size_t FindAddressToken(std::string_view text, std::string_view address);

} // namespace cmdengine
