/*
 * Replaces passwords and similar values in router text with a fixed marker, one line at a time.
 * RedactSecrets cuts the text at newlines, hands each piece to RedactLine and puts the newline
 * back, so the number of lines stays the same. RedactLine uses SameWord to find the first keyword
 * that decides and replaces what follows it up to the end of the line.
 */
#include "Devstore/SecretRedaction.h"

#include <cctype>

namespace devstore {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Only the text is lower-cased, so word must be given in lower case. The characters on both sides
// must not be word characters: "passwords" and "enable-x" do not match.
bool SameWord(const std::string& text, size_t at, const char* word)
{
    size_t i = 0;
    for (; word[i]; ++i)
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return (at == 0 || !IsWordChar(text[at - 1])) && (at + i >= text.size() || !IsWordChar(text[at + i]));
}

std::string RedactLine(const std::string& line)
{
    for (size_t at = 0; at < line.size(); ++at) {
        size_t length = 0;
        for (const char* word : {"password", "secret", "enable"})
            if (SameWord(line, at, word)) {
                length = std::char_traits<char>::length(word);
                break;
            }
        if (length == 0)
            continue;
        size_t value = at + length;
        // "enable password x" and "enable secret 5 x": the later keyword decides.
        size_t probe = value;
        while (probe < line.size() && (line[probe] == ' ' || line[probe] == '\t'))
            ++probe;
        if (probe < line.size() && (SameWord(line, probe, "password") || SameWord(line, probe, "secret")))
            continue;
        // An encryption type ("7 ", "5 ") stays.
        if (probe + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[probe])) &&
            (line[probe + 1] == ' ' || line[probe + 1] == '\t'))
            value = probe + 1;
        // For "enable secret 5 abc", at is 7 here, value is 15 (just past the 5) and rest becomes
        // 16, which gives "enable secret 5 <removed>".
        size_t rest = value;
        while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t' || line[rest] == ':' || line[rest] == '='))
            ++rest;
        // Trailing spaces and a "\r" stay outside the cut and are appended again, so CRLF line
        // ends survive.
        size_t end = line.size();
        while (end > rest && (line[end - 1] == '\r' || line[end - 1] == ' '))
            --end;
        if (rest >= end)
            return line;
        return line.substr(0, rest) + "<removed>" + line.substr(end);
    }
    return line;
}

}  // namespace

std::string RedactSecrets(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // With <=, a text ending in a newline gets one more pass on an empty piece, which adds nothing
    // and leaves by the break.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            out += RedactLine(text.substr(start));
            break;
        }
        out += RedactLine(text.substr(start, end - start));
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace devstore
