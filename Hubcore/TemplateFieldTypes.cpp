#include "Hubcore/TemplateFieldTypes.h"

#include "Cmdengine/CommandArgs.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace {

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumber(std::string_view v)
{
    if (v.empty() || v.size() > 10)
        return false;
    uint64_t n = 0;
    for (char c : v) {
        if (!IsDigit(c))
            return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n <= 0xFFFFFFFFull;
}

bool IsDottedQuad(std::string_view v)
{
    int groups = 0;
    size_t i = 0;
    while (groups < 4) {
        size_t start = i;
        int n = 0;
        while (i < v.size() && IsDigit(v[i]) && i - start < 3)
            n = n * 10 + (v[i++] - '0');
        if (i == start || n > 255 || (i < v.size() && IsDigit(v[i])))
            return false;
        ++groups;
        if (groups < 4) {
            if (i >= v.size() || v[i] != '.')
                return false;
            ++i;
        }
    }
    return i == v.size();
}

bool IsIPXNetwork(std::string_view v)
{
    if (v.empty() || v.size() > 8)
        return false;
    for (char c : v) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

}  // namespace

FTID TemplateFieldType(std::string_view word)
{
    if (SameNoCase(word, "String"))
        return FTID_STRING;
    if (SameNoCase(word, "Number"))
        return FTID_NUMBER;
    if (SameNoCase(word, "IPAddress"))
        return FTID_IPADDRESS;
    if (SameNoCase(word, "IPXAddress"))
        return FTID_IPXADDRESS;
    return FTID_NONE;
}

bool IsValidTemplateValue(FTID type, std::string_view value)
{
    if (value.empty())
        return true;
    if (value.find('\0') != std::string_view::npos || !IsSafeCommandArgument(std::string(value).c_str()))
        return false;
    switch (type) {
    case FTID_STRING:
        return true;
    case FTID_NUMBER:
        return IsNumber(value);
    case FTID_IPADDRESS:
        return IsDottedQuad(value);
    case FTID_IPXADDRESS:
        return IsIPXNetwork(value);
    default:
        return false;
    }
}
