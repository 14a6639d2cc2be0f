/*
 * Implements a mutable string class over a std::string of bytes, treated as UTF-8 when it is
 * converted to or from UTF-16. Lengths and positions are therefore byte offsets, not character
 * counts. Substring and delete calls share one clamping helper, so out-of-range arguments shrink
 * to what exists. Formatting runs through FormatStringV, and resource text comes from a
 * process-wide hook that must be installed before LoadString can succeed. Code that writes through
 * GetBuffer should call ReleaseBuffer afterwards to set the real length again.
 */
#include "Platform/CString.h"

#include "Platform/Bstr.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {
// Shared by all strings in the process and atomic, so it can be replaced while other threads read
// it. While it is null, LoadString returns FALSE.
std::atomic<LoadStringHook> g_loadStringHook{nullptr};

// Changes ASCII letters only, whatever the locale. Bytes of 0x80 and above pass through, so
// multi-byte UTF-8 sequences stay intact.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
} // namespace

void SetLoadStringHook(LoadStringHook hook) { g_loadStringHook.store(hook); }
LoadStringHook GetLoadStringHook() { return g_loadStringHook.load(); }

// Formats into a stack buffer first and allocates the exact size only for longer results. Each
// pass uses its own va_copy because vsnprintf consumes the list. A null format or a formatting
// error gives an empty string.
std::string FormatStringV(const char* fmt, va_list args)
{
    if (!fmt)
        return {};
    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n excludes the terminator, so 255 characters still fit in the buffer while 256 need the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    va_copy(copy, args);
    // The extra byte is the string's own terminator slot, where vsnprintf writes its NUL.
    std::vsnprintf(out.data(), out.size() + 1, fmt, copy);
    va_end(copy);
    return out;
}

std::string FormatString(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = FormatStringV(fmt, args);
    va_end(args);
    return out;
}

} // namespace platform

using platform::AsciiLower;
using platform::AsciiUpper;
using platform::IsSpace;

// Takes exactly count bytes, embedded NULs included, so s must have that many readable. A null
// pointer or a count of zero or less leaves the string empty.
CString::CString(const char* s, int count)
{
    if (s && count > 0)
        m_s.assign(s, static_cast<size_t>(count));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_s.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char16_t* s)
{
    if (s)
        m_s = platform::Utf16ToUtf8(std::u16string_view(s, platform::Utf16Length(s)));
}

CString& CString::operator=(const char* s)
{
    if (s)
        m_s.assign(s); // safe even when s points into m_s
    else
        m_s.clear();
    return *this;
}

CString& CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator=(std::string_view s)
{
    m_s.assign(s.data(), s.size());
    return *this;
}

CString& CString::operator=(const std::string& s)
{
    m_s = s;
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    m_s += s.m_s;
    return *this;
}

CString& CString::operator+=(const char* s)
{
    if (s)
        m_s.append(s);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_s += ch;
    return *this;
}

CString& CString::operator+=(std::string_view s)
{
    m_s.append(s.data(), s.size());
    return *this;
}

// An index outside the text gives NUL, which looks the same as a NUL stored in the string.
char CString::GetAt(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_s.size())
        return '\0';
    return m_s[static_cast<size_t>(i)];
}

void CString::SetAt(int i, char ch)
{
    if (i >= 0 && static_cast<size_t>(i) < m_s.size())
        m_s[static_cast<size_t>(i)] = ch;
}

// Compares up to the first NUL, treats null as "" and reduces the strcmp result to -1, 0 or 1.
int CString::Compare(const char* s) const
{
    const int r = std::strcmp(m_s.c_str(), s ? s : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* s) const
{
    if (!s)
        s = "";
    const char* a = m_s.c_str();
    for (;; ++a, ++s) {
        // Going through unsigned char ranks bytes of 0x80 and above after ASCII even where char is
        // signed.
        const auto ca = static_cast<unsigned char>(AsciiLower(*a));
        const auto cb = static_cast<unsigned char>(AsciiLower(*s));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both bytes are equal here, so a zero means that both strings ended together.
        if (ca == 0)
            return 0;
    }
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || static_cast<size_t>(start) >= m_s.size())
        return -1;
    const size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const
{
    // Unlike the single-character search, start may equal the length, so an empty sub is found
    // there.
    if (!sub || start < 0 || static_cast<size_t>(start) > m_s.size())
        return -1;
    const size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    const size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* chars) const
{
    if (!chars || !*chars)
        return -1;
    const size_t p = m_s.find_first_of(chars);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Forces a range into the text, adjusting first before count because the room left depends on it.
// With length 10, (7, 9) becomes (7, 3) and (12, 4) becomes (10, 0). A negative first moves to 0
// without shortening count: (-2, 4) becomes (0, 4).
void CString::Clamp(int& first, int& count) const
{
    const int len = GetLength();
    if (first < 0)
        first = 0;
    if (first > len)
        first = len;
    if (count < 0)
        count = 0;
    // Subtracting avoids the overflow that first + count could cause with a huge count.
    if (count > len - first)
        count = len - first;
}

CString CString::Mid(int first) const
{
    // The full length is at least what remains after first, and Clamp cuts it down.
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    Clamp(first, count);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    const int len = GetLength();
    // Must happen before the subtraction below, or the start would go negative. Right(2) of a
    // 6-byte string becomes Mid(4, 2).
    if (count > len)
        count = len;
    return Mid(len - count, count);
}

CString CString::SpanIncluding(const char* chars) const
{
    if (!chars || !*chars)
        return CString();
    const size_t p = m_s.find_first_not_of(chars);
    // If every byte is in the set, p is npos and substr returns the whole string.
    return CString(m_s.substr(0, p));
}

CString CString::SpanExcluding(const char* chars) const
{
    // With no stop characters nothing ends the span, so the whole string is returned.
    if (!chars || !*chars)
        return *this;
    const size_t p = m_s.find_first_of(chars);
    return CString(m_s.substr(0, p));
}

CString& CString::MakeUpper()
{
    for (char& c : m_s)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_s)
        c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : m_s) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

// Replaces matches from left to right without overlap and never searches the inserted text again.
// Replacing "aa" with "b" in "aaa" matches at 0, resumes at 2 and gives "ba" with a count of 1. A
// null to deletes the matches, while a null or empty from changes nothing.
int CString::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    const std::string f(from);
    const std::string t(to ? to : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = m_s.find(f, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += t;
        pos = hit + f.size();
        ++n;
    }
    // Without a match the string is left as it was and out is dropped.
    if (n) {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    const size_t before = m_s.size();
    // std::remove only moves the kept bytes forward, and erase then cuts off the leftover tail.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

// A position outside the text is moved to the nearest end, so the insertion always takes place.
// Returns the new length.
int CString::Insert(int index, char ch)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    m_s.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    // A null s inserts nothing, and the unchanged length is still returned.
    if (s) {
        const std::string copy(s); // s may point into m_s
        m_s.insert(static_cast<size_t>(index), copy);
    }
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    Clamp(index, count);
    m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    const size_t i = m_s.find_first_not_of(ch);
    // npos means the string holds nothing but ch, so all of it goes.
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}

CString& CString::TrimLeft(const char* chars)
{
    if (!chars || !*chars)
        return *this;
    const size_t i = m_s.find_first_not_of(chars);
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && IsSpace(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    const size_t i = m_s.find_last_not_of(ch);
    // i is the last byte to keep, hence the + 1: "ab" followed by two spaces gives i = 1 and a
    // length of 2.
    m_s.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

CString& CString::TrimRight(const char* chars)
{
    if (!chars || !*chars)
        return *this;
    const size_t i = m_s.find_last_not_of(chars);
    m_s.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

// Trimming the right end first leaves fewer bytes to shift when the left end is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...)
{
    CString fmt;
    // A format that cannot be loaded leaves the current text as it was.
    if (!fmt.LoadString(formatId))
        return;
    va_list args;
    va_start(args, formatId);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    FormatV(fmt.GetString(), args);
#pragma GCC diagnostic pop
    va_end(args);
}

void CString::FormatV(const char* fmt, va_list args)
{
    // The arguments may point into this string: format first, then assign.
    m_s = platform::FormatStringV(fmt, args);
}

void CString::AppendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendFormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormatV(const char* fmt, va_list args)
{
    // The formatted text is complete before the append starts, so arguments may point into this
    // string.
    m_s += platform::FormatStringV(fmt, args);
}

// Gives direct write access to at least minLength bytes plus the terminator. Growing pads with
// zero bytes and the length stays at the larger value until ReleaseBuffer; a smaller minLength
// never shortens the text. Later changes to the string can invalidate the pointer.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return m_s.data();
}

// Sets the length after direct writes. A negative argument means up to the first NUL: after
// GetBuffer(100) and writing "abc" with its NUL, the length becomes 3. The search is bounded by
// the current size, so a buffer without a NUL keeps its full length.
void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_s.c_str(), m_s.size()));
    // Can only shorten the string, since bytes past the current size were never part of it.
    if (newLength > GetLength())
        newLength = GetLength();
    m_s.resize(static_cast<size_t>(newLength));
}

BOOL CString::LoadString(UINT id)
{
    // The hook is read once into a local, so a change by another thread cannot come between the
    // test and the call.
    auto hook = platform::GetLoadStringHook();
    if (!hook)
        return FALSE;
    std::string text;
    if (!hook(id, text))
        return FALSE;
    // The hook fills a temporary, so a failed load leaves the current text in place.
    m_s.swap(text);
    return TRUE;
}

// The caller owns the result and must release it with SysFreeString. Null means that the
// allocation failed.
BSTR CString::AllocSysString() const
{
    return platform::AllocBstrFromUtf8(m_s);
}

BSTR CString::SetSysString(BSTR* target) const
{
    if (!target)
        return nullptr;
    BSTR b = AllocSysString();
    // The old string is freed only once the new one exists. On failure *target stays valid and
    // null is returned; on success the result is the same pointer as *target, not a second copy to
    // free.
    if (b) {
        SysFreeString(*target);
        *target = b;
    }
    return b;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
// A null pointer counts as an empty string in the concatenations.
CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
CString operator+(char a, const CString& b) { return CString(a + b.m_s); }

static int Cmp(const CString& a, const char* b) { return a.Compare(b); }
// Compares full lengths, while the overload above stops at the first NUL. A string holding 'a',
// NUL, 'b' thus equals the literal "a" but is greater than a CString holding just "a".
static int Cmp(const CString& a, const CString& b) { return a.Str().compare(b.Str()); }

bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
bool operator==(const CString& a, const char* b) { return Cmp(a, b) == 0; }
bool operator==(const char* a, const CString& b) { return Cmp(b, a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return Cmp(a, b) < 0; }
bool operator<(const CString& a, const char* b) { return Cmp(a, b) < 0; }
// With the C string on the left the operands are swapped and the test is mirrored: a < b is
// answered as b > a. The other operators of this form do the same.
bool operator<(const char* a, const CString& b) { return Cmp(b, a) > 0; }
bool operator>(const CString& a, const CString& b) { return Cmp(a, b) > 0; }
bool operator>(const CString& a, const char* b) { return Cmp(a, b) > 0; }
bool operator>(const char* a, const CString& b) { return Cmp(b, a) < 0; }
bool operator<=(const CString& a, const CString& b) { return Cmp(a, b) <= 0; }
bool operator<=(const CString& a, const char* b) { return Cmp(a, b) <= 0; }
bool operator<=(const char* a, const CString& b) { return Cmp(b, a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return Cmp(a, b) >= 0; }
bool operator>=(const CString& a, const char* b) { return Cmp(a, b) >= 0; }
bool operator>=(const char* a, const CString& b) { return Cmp(b, a) <= 0; }
