/*
 * Keeps a hexadecimal entry as text, a validity flag and a number, all set by assignment from a C
 * string. The flag is strict and the number lenient, so they can differ: "12G" is invalid yet has
 * the value 0x12.
 */
#include "Localsys/HexString.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a number as "%x" does (white space, sign, optional 0x, hex digits); false when no digit.
// Values beyond 32 bits keep their low 32 bits.
bool ScanHex(const char* s, DWORD* out)
{
    if (s == nullptr)
        return false;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    // The prefix is skipped only when a digit follows, so "0x" alone reads as 0.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexDigit(s[2]) >= 0)
        s += 2;
    if (HexDigit(*s) < 0)
        return false;
    DWORD v = 0;
    // Older digits shift out at the top: "123456789" gives 0x23456789.
    for (; HexDigit(*s) >= 0; ++s)
        v = (v << 4) | static_cast<DWORD>(HexDigit(*s));
    *out = neg ? static_cast<DWORD>(0u - v) : v;
    return true;
}

}  // namespace

CHexString& CHexString::operator=(const char* text)
{
    if (text == nullptr)
        text = "";
    m_bValid = 1;
    for (const char* p = text; *p; ++p) {
        if (HexDigit(*p) < 0) {
            m_bValid = 0;
            break;
        }
    }
    m_strText = text;
    // Text without a leading number, such as "xyz", leaves the previous value standing.
    ScanHex(text, &m_dwValue);
    return *this;
}

int CHexString::IsValidIPX() const
{
    return (m_dwValue != 0 && m_dwValue != 0xFFFFFFFEu && m_dwValue != 0xFFFFFFFFu && m_bValid &&
            !m_strText.IsEmpty())
               ? 1
               : 0;
}

int CHexString::IsSameIPX(const char* other) const
{
    // Compares numbers, not spelling: "0x1F" matches a stored "1f".
    DWORD v = 0;
    if (!ScanHex(other, &v))
        return 0;
    return v == m_dwValue ? 1 : 0;
}
