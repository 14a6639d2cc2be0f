/*
 * Screens text bound for a router before it is sent, in two separate ways. The character and
 * length checks build on each other: a list of values stops at its first bad one, and a listed
 * line is ruled out for an embedded NUL before it is walked as a C string. LineWithEmptyValue
 * instead looks for commands left without their value, going by word lists and line ends.
 */
#include "Cmdengine/CommandArgs.h"

bool IsSafeCommandArgument(const char* value)
{
    if (!value)
        return false;
    size_t length = 0;
    for (const char* p = value; *p; ++p, ++length) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The length is tested before it is raised, so 255 characters pass and the 256th fails.
        if (c < 0x20 || c == 0x7f || c == '|' || c == '?' || length >= kLongestCommandArgument)
            return false;
    }
    return true;
}

HRESULT CheckCommandArgument(const char* value)
{
    if (!value)
        return E_POINTER;
    return IsSafeCommandArgument(value) ? S_OK : E_INVALIDARG;
}

HRESULT CheckCommandArguments(std::initializer_list<const char*> values)
{
    for (const char* v : values) {
        const HRESULT hr = CheckCommandArgument(v);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CheckCommandLine(const char* line)
{
    if (!line)
        return E_POINTER;
    size_t length = 0, word = 0;
    for (const char* p = line; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Here the count is raised first: character 4096 passes and 4097 fails. A tab is below
        // 0x20 and is refused, which leaves the space as the only word separator.
        if (c < 0x20 || c == 0x7f || c == '|' || c == '?' || ++length > kLongestCommandLine)
            return E_INVALIDARG;
        word = c == ' ' ? 0 : word + 1;
        if (word > kLongestCommandArgument)
            return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CheckListedLine(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos)
        return E_INVALIDARG;
    return CheckCommandLine(std::string(line).c_str());
}

namespace {

// Words after which the commands this program writes always take a value.
constexpr std::string_view kValueWords[] = {
    "hostname", "username",     "sent-username", "remote-name", "interface", "string",
    "short-hold", "idle-timeout", "hold-queue",   "load-threshold", "spid1",   "spid2",
    "pool",     "address",      "network",       "name-server",
};
// Words after which the rest of the line is a secret (which may hold blanks).
constexpr std::string_view kSecretWords[] = {"password", "secret"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the line (without its line end) lacks a value after one of its words.
bool LacksValue(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '!' || line.substr(first, 3) == "no ")
        return false;
    for (size_t at = first; at < line.size();) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        const std::string_view word = line.substr(at, end - at);
        for (std::string_view secret : kSecretWords)
            if (word == secret)
                return end < line.size() && line.find_first_not_of(" \t", end) == std::string_view::npos;
        // "hostname " ends right after its blank and "hostname  x" has a second blank there, so
        // both lack a value; a bare "hostname" with no blank after it passes.
        for (std::string_view value : kValueWords)
            if (word == value && end < line.size() && (end + 1 == line.size() || IsBlank(line[end + 1])))
                return true;
        at = end;
    }
    return false;
}

} // namespace

std::string LineWithEmptyValue(std::string_view command)
{
    size_t start = 0;
    while (start < command.size()) {
        const size_t end = command.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            break;   // a line not ended yet (a block of a file cut in it) is not judged
        const std::string_view line = command.substr(start, end - start);
        if (LacksValue(line)) {
            const size_t first = line.find_first_not_of(" \t");
            return std::string(line.substr(first));
        }
        // After CR LF the next search starts at the LF and yields an empty line, which LacksValue
        // passes over.
        start = end + 1;
    }
    return {};
}
