/*
 * Picks numbers, values, lines and addresses out of router replies without copying text. The views
 * handed back point into the caller's text, so that text must outlive them.
 */
#include "Cmdengine/QorvText.h"

#include <climits>

namespace cmdengine {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int ReadDecimal(std::string_view text)
{
    int value = 0;
    ReadLeadingNumber(text, &value);
    return value;
}

bool ReadLeadingNumber(std::string_view text, int* value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    bool any = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        any = true;
        // Digits past the int range are still consumed but no longer added, so v stays far below
        // the long long limit. For "99999999999" v stops at 9999999999 after ten digits, and the
        // clamp below gives 2147483647.
        if (v <= INT_MAX)
            v = v * 10 + (text[i] - '0');
    }
    // The sign goes on before the clamp, so "-2147483648" is read exactly.
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    if (value)
        *value = static_cast<int>(v);
    return any;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool Contains(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }

std::string_view ValueAfter(std::string_view text, std::string_view key, std::string_view stops, bool* found)
{
    const size_t at = text.find(key);
    // Tells a missing key from one with nothing after it, since both give an empty view.
    if (found)
        *found = at != std::string_view::npos;
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = text.substr(at + key.size());
    const size_t end = rest.find_first_of(stops);
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

std::string_view LineFrom(std::string_view text, size_t start)
{
    if (start >= text.size())
        return {};
    std::string_view rest = text.substr(start);
    const size_t lf = rest.find('\n');
    // A last line without LF comes back as it stands, even with a CR at its end.
    if (lf == std::string_view::npos)
        return rest;
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

size_t FindAddressToken(std::string_view text, std::string_view address)
{
    if (address.empty())
        return std::string_view::npos;
    auto joins = [](char c) { return IsDigit(c) || c == '.'; };
    for (size_t at = text.find(address); at != std::string_view::npos; at = text.find(address, at + 1)) {
        const bool before = at > 0 && joins(text[at - 1]);
        const size_t end = at + address.size();
        const bool after = end < text.size() && joins(text[end]);
        if (!before && !after)
            return at;
    }
    return std::string_view::npos;
}

} // namespace cmdengine
