// An INI-form settings file (router configuration files, the PC network settings file,
// "trellan.ini"). The file is opened on every read and write.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstddef>

class CIniFile {
public:
    // Longest text ReadString delivers (without its terminating zero).
    static constexpr size_t kMaxText = 1023;

    // A bare file name is placed in the program's folder (the current folder); any name with a
    // folder or drive part is used as given.
    explicit CIniFile(const char* name);
    CIniFile(const CIniFile&) = default;
    CIniFile& operator=(const CIniFile&) = default;
    ~CIniFile() = default;

    // E_POINTER for a missing value or section; the default when the file, section or key is absent.
    HRESULT ReadInt(int* value, const char* section, const char* key, int def) const;
    // At most 1023 characters; the unsized form assumes a buffer of 1024 bytes. The default may be
    // the buffer itself. E_POINTER for a missing buffer or section.
    HRESULT ReadString(char* value, const char* section, const char* key, const char* def) const;
    HRESULT ReadString(char* value, const char* section, const char* key, const char* def,
                       size_t size) const;
    // done is 1 when the write succeeded, else 0; S_OK either way.
    HRESULT WriteInt(int* done, const char* section, const char* key, int value) const;
    // A missing key removes the section, a missing value removes the key.
    HRESULT WriteString(int* done, const char* section, const char* key, const char* value) const;
    // Copies the full name into out of length bytes, cut to fit and terminated.
    HRESULT GetIniFileName(char* out, unsigned long length) const;
    const CString& GetFileName() const { return m_strFileName; }

private:
    CString m_strFileName;
};
