// The words of configuration lines and their forms, as the setup lines (SetupLines.cpp), the
// router's form of a line (RouterForm.cpp) and the command target read them. Internal to the
// engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cmdengine::formtext {

inline constexpr const char* kBlanks = " \t\r\v\f";

// The words of a line as views into it, at most most of them, parted by any of blanks.
inline std::vector<std::string_view> WordViews(std::string_view line, size_t most = SIZE_MAX,
                                               const char* blanks = kBlanks)
{
    std::vector<std::string_view> words;
    while (words.size() < most) {
        const size_t start = line.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const size_t end = line.find_first_of(blanks);
        words.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end);
    }
    return words;
}

// The words of a line, parted by any of blanks.
inline std::vector<std::string> Words(std::string_view line, const char* blanks = kBlanks)
{
    const std::vector<std::string_view> views = WordViews(line, SIZE_MAX, blanks);
    return std::vector<std::string>(views.begin(), views.end());
}

// Decimal digits only, 1 to longest of them.
inline bool IsDigits(std::string_view word, size_t longest = SIZE_MAX)
{
    return !word.empty() && word.size() <= longest &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Four groups of 0..255 (a route's destination and mask may be 0.0.0.0), and their value.
inline bool Quad(const std::string& text, uint32_t* value)
{
    uint32_t v = 0;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = i < 3 ? text.find('.', at) : text.size();
        if (dot == std::string::npos || !IsDigits(std::string_view(text).substr(at, dot - at), 3))
            return false;
        const int part = std::stoi(text.substr(at, dot - at));
        if (part > 255)
            return false;
        v = v << 8 | static_cast<uint32_t>(part);
        at = dot + 1;
    }
    *value = v;
    return true;
}

inline bool IsDottedQuad(const std::string& text)
{
    uint32_t value = 0;
    return Quad(text, &value);
}

// Whether text is start, or start followed by a blank and more.
inline bool LeadsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start && (text.size() == start.size() || text[start.size()] == ' ');
}

}  // namespace cmdengine::formtext
