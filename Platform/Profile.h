// INI ("private profile") files: [section] lines, key=value lines, ';' comments.
//
// Sections and keys match without regard to case; their names lose leading and trailing blanks and
// tabs on write and on lookup alike, as the file's lines do when read. A write keeps every other line (comments and
// blank lines too), puts a new key after the last key of its section and a new section at the end,
// writes CR LF line ends and replaces the file atomically (it is complete on disk after each call;
// it is created on the first write). Parsed files are cached by path and checked against the file's
// identity, size and times, so reading an unchanged file does not parse it again. A path without a
// folder names a file in the current folder. All functions are thread-safe; writers in several
// processes are serialised by an flock on the file's folder.
#pragma once

#include "Platform/LastError.h"
#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

// section NULL: the section names; key NULL: the keys of section. Lists are NUL-separated and end
// with a second NUL; a list that does not fit is cut to nSize-2 characters plus two NULs and the
// answer is nSize-2. A value (or the default, trailing blanks removed) that does not fit is cut to
// nSize-1 characters; the answer is the number of characters copied without the NUL. Surrounding
// matching quotes of a value are removed.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD nSize, LPCSTR fileName);
// Decimal, with an optional sign (negative values come back as their 32-bit pattern); text that
// does not start with a number gives 0; a missing or empty value gives the default.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// key NULL removes the whole section, value NULL removes the key. Names or values that would break
// the file's lines (CR, LF; '=' in a key; ']' in a section; a key starting with '[' or ';') are
// refused with ERROR_INVALID_PARAMETER. A value reads back as written: one with leading or
// trailing blanks, or in matching quotes, is written in double quotes.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The section's lines (comments left out) as a NUL-separated list, "key=value\0...\0".
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD nSize, LPCSTR fileName);
// Replaces the section's lines with the NUL-separated list (created at the end when absent);
// lines NULL removes the section.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName);
DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD nSize, LPCSTR fileName);

inline DWORD GetPrivateProfileStringA(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileString(s, k, d, b, n, f);
}
inline UINT GetPrivateProfileIntA(LPCSTR s, LPCSTR k, INT d, LPCSTR f)
{
    return GetPrivateProfileInt(s, k, d, f);
}
inline BOOL WritePrivateProfileStringA(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f)
{
    return WritePrivateProfileString(s, k, v, f);
}
inline DWORD GetPrivateProfileSectionA(LPCSTR s, LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileSection(s, b, n, f);
}
inline BOOL WritePrivateProfileSectionA(LPCSTR s, LPCSTR l, LPCSTR f)
{
    return WritePrivateProfileSection(s, l, f);
}
inline DWORD GetPrivateProfileSectionNamesA(LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileSectionNames(b, n, f);
}

namespace platform {
// How many times an INI file was parsed from disk in this process (for tests and benchmarks).
unsigned long ProfileParseCount();

// Whether two names find one section (or one key of a section): equal once the blanks and tabs at
// either end are gone, without regard to ASCII case.
bool SameProfileName(std::string_view a, std::string_view b);
// A name in a form that is equal for two names exactly when SameProfileName holds (for sets and
// maps of names).
std::string ProfileNameKey(std::string_view name);
} // namespace platform

namespace platform {
// Gathers the writes to one file made while it lives (in this process) and writes the file once, as
// a whole, when it ends or on Commit. Reads in this process see the gathered writes at once. Batches
// of one file nest; the outermost writes.
class ProfileWriteBatch {
public:
    explicit ProfileWriteBatch(const char* fileName);
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
    // Ends the batch; false when the file could not be written.
    bool Commit();

private:
    std::string m_file;
    bool m_done = false;
    bool m_ok = true;
};
}  // namespace platform
