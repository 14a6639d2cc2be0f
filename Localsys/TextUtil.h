// Small text helpers shared by the Localsys sources.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace localsys {

// Copies src into out of size bytes, cut to fit and always terminated (nothing when size is 0).
inline void CopyText(char* out, size_t size, const char* src)
{
    if (out == nullptr || size == 0)
        return;
    if (src == nullptr)
        src = "";
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memmove(out, src, n);
    out[n] = '\0';
}

// True when a name may become a folder, file or registry key name: not empty, no path
// separator, no "..", no control character.
inline bool IsSafeName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    if (std::strstr(name, "..") != nullptr)
        return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

}  // namespace localsys

namespace localsys {

// Leading decimal integer of a text as atoi reads it (white space, sign, digits), saturating.
inline long ParseLong(const char* s)
{
    if (s == nullptr)
        return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9') {
        if (v < 0x7FFFFFFFLL)
            v = v * 10 + (*s - '0');
        ++s;
    }
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    return static_cast<long>(neg ? -v : v);
}

// The country named by the first line of a country file's bytes: the text after the first "="
// (the whole line without one), up to the first CR or LF or zero byte, without the blanks and
// tabs around it.
inline std::string CountryNameOfLine(std::string_view bytes)
{
    std::string_view line = bytes.substr(0, bytes.find_first_of(std::string_view("\r\n\0", 3)));
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos)
        line.remove_prefix(equals + 1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(line.substr(first, line.find_last_not_of(" \t") - first + 1));
}

}  // namespace localsys
