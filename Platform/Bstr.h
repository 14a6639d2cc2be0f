// BSTR: a UTF-16 string with a 32-bit byte-length prefix, and conversions between UTF-8 (the
// "ANSI" code page here) and UTF-16.
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

using BSTR = OLECHAR*;

// A new BSTR copying s up to its NUL (null gives null).
BSTR SysAllocString(const OLECHAR* s);
// A new BSTR of len characters copied from s (or left zeroed when s is null).
BSTR SysAllocStringLen(const OLECHAR* s, UINT len);
// A new BSTR holding len bytes of s (not converted).
BSTR SysAllocStringByteLen(const char* s, UINT len);
// Replaces *target with a copy of s; FALSE when target is null or memory runs out.
BOOL SysReAllocString(BSTR* target, const OLECHAR* s);
BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* s, UINT len);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);

namespace platform {
// Invalid input becomes U+FFFD (decoding) or is replaced the same way (encoding).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Length of a NUL-terminated UTF-16 string (null gives 0).
size_t Utf16Length(const char16_t* s);
// A new BSTR holding the UTF-8 text converted to UTF-16.
BSTR AllocBstrFromUtf8(std::string_view s);
// The UTF-8 text of a BSTR (null gives "").
std::string BstrToUtf8(BSTR s);
} // namespace platform

// Code pages: every narrow code page here is UTF-8.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;

// The Win32 conversions. count -1 means "up to and including the NUL". A zero output size asks
// for the size needed. Answers the number of units written (0 on failure: output too small or
// bad arguments).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int inCount, OLECHAR* out,
                        int outCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, const OLECHAR* in, int inCount, char* out,
                        int outCount, const char* defaultChar, BOOL* usedDefault);
