// CString: a UTF-8 byte string with value semantics and the members the system's code calls.
// Positions and lengths count bytes. The buffer always ends with a NUL.
#pragma once

#include "Platform/WinTypes.h"

#include <concepts>
#include <cstdarg>
#include <string>
#include <string_view>

using BSTR = OLECHAR*;

class CString;

namespace platform {
// Loads string resource id into out; answers false when there is none. Set by the resource layer.
using LoadStringHook = bool (*)(UINT id, std::string& out);
void SetLoadStringHook(LoadStringHook hook);
LoadStringHook GetLoadStringHook();

// printf into a std::string of any length.
std::string FormatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
} // namespace platform

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int count);
    CString(char ch, int repeat = 1);
    CString(std::string_view s) : m_s(s) {}
    CString(const std::string& s) : m_s(s) {}
    CString(std::string&& s) noexcept : m_s(std::move(s)) {}
    // From UTF-16 (as from a BSTR); null gives an empty string.
    explicit CString(const char16_t* s);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* s);
    CString& operator=(char ch);
    CString& operator=(std::string_view s);
    CString& operator=(const std::string& s);

    CString& operator+=(const CString& s);
    CString& operator+=(const char* s);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view s);
    CString& operator+=(const std::string& s) { return *this += std::string_view(s); }

    // Size and access.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    template <std::integral I>
    char operator[](I i) const { return GetAt(static_cast<int>(i)); }
    operator LPCTSTR() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& Str() const { return m_s; }
    std::string_view View() const { return m_s; }

    // Comparison: Compare is byte order, CompareNoCase ignores ASCII case; Collate is the same
    // as Compare (texts are compared as bytes whatever the locale). Answers <0, 0 or >0.
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;
    int Collate(const char* s) const { return Compare(s); }
    int CollateNoCase(const char* s) const { return CompareNoCase(s); }

    // Search; -1 when not found. start outside the string finds nothing.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* chars) const;

    // Extraction; counts and positions are clamped into the string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* chars) const;
    CString SpanExcluding(const char* chars) const;

    // Changes in place (ASCII case mapping).
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Answer the number of replacements/removals; an empty `from` replaces nothing.
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    // Answer the new length; an index past the end appends.
    int Insert(int index, char ch);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    // Trimming: no argument trims white space (space, \t, \r, \n, \v, \f).
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* chars);
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* chars);

    // printf formatting of any length. The UINT forms load the format from a string resource
    // (nothing happens when it cannot be loaded).
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Format(UINT formatId, ...);
    void FormatV(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

    // Buffer access: GetBuffer(n) gives room for n bytes plus the NUL; ReleaseBuffer(-1) takes the
    // length up to the first NUL (never past the buffer), ReleaseBuffer(n) takes n bytes.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra() { m_s.shrink_to_fit(); }

    // String resources through the hook; FALSE (and unchanged) when there is none.
    BOOL LoadString(UINT id);

    // A new BSTR (UTF-16) holding this text; free it with SysFreeString.
    BSTR AllocSysString() const;
    BSTR SetSysString(BSTR* target) const;

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

private:
    void Clamp(int& first, int& count) const;
    std::string m_s;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const char* b);
bool operator<(const char* a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, const char* b);
bool operator>(const char* a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, const char* b);
bool operator<=(const char* a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, const char* b);
bool operator>=(const char* a, const CString& b);

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.Str()); }
};
