/*
 * Settles the path of one settings file at construction and turns each read or write into a
 * profile call on that path, so an object holds no setting itself. Missing pointers are sorted out
 * before the call, because in a write a null key or value means removal.
 */
#include "Localsys/IniFile.h"

#include "Localsys/TextUtil.h"
#include "Platform/Files.h"
#include "Platform/Profile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsBareName(const char* name)
{
    // The drive test reads name[1] only when name[0] is not the terminating zero.
    if (std::strchr(name, '\\') != nullptr || std::strchr(name, '/') != nullptr)
        return false;
    // A drive part ("C:name").
    return !(name[0] != '\0' && name[1] == ':');
}

}  // namespace

CIniFile::CIniFile(const char* name)
{
    if (name == nullptr)
        name = "";
    m_strFileName = name;
    // An empty name stays empty, and a bare name stays bare when the program folder is unknown.
    if (name[0] != '\0' && IsBareName(name)) {
        std::string folder = platform::GetProgramFolder();
        if (!folder.empty()) {
            if (folder.back() != '/' && folder.back() != '\\')
                folder += '/';
            m_strFileName = CString(folder + name);
        }
    }
}

HRESULT CIniFile::ReadInt(int* value, const char* section, const char* key, int def) const
{
    if (value == nullptr || section == nullptr)
        return E_POINTER;
    *value = static_cast<int>(GetPrivateProfileInt(section, key, def, m_strFileName));
    return S_OK;
}

HRESULT CIniFile::ReadString(char* value, const char* section, const char* key, const char* def) const
{
    return ReadString(value, section, key, def, kMaxText + 1);
}

HRESULT CIniFile::ReadString(char* value, const char* section, const char* key, const char* def,
                             size_t size) const
{
    if (value == nullptr || section == nullptr)
        return E_POINTER;
    // Read into our own buffer first: the default may be the caller's buffer.
    char text[kMaxText + 1];
    text[0] = '\0';
    GetPrivateProfileString(section, key, def ? def : "", text, sizeof text, m_strFileName);
    // Ends the text whatever the read left in the last byte; CopyText then cuts it to the caller's
    // size.
    text[kMaxText] = '\0';
    localsys::CopyText(value, size, text);
    return S_OK;
}

HRESULT CIniFile::WriteInt(int* done, const char* section, const char* key, int value) const
{
    // A null key must not get through here: in the write call it would remove the whole section.
    if (done == nullptr || section == nullptr || key == nullptr)
        return E_POINTER;
    // Room for the longest int, "-2147483648", with its terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    *done = WritePrivateProfileString(section, key, text, m_strFileName) ? 1 : 0;
    return S_OK;
}

HRESULT CIniFile::WriteString(int* done, const char* section, const char* key, const char* value) const
{
    if (done == nullptr)
        return E_POINTER;
    // Null key and value pass through on purpose, as they ask for a removal; only a null section
    // is stopped.
    if (section == nullptr) {
        *done = 0;
        return S_OK;
    }
    *done = WritePrivateProfileString(section, key, value, m_strFileName) ? 1 : 0;
    return S_OK;
}

HRESULT CIniFile::GetIniFileName(char* out, unsigned long length) const
{
    if (out == nullptr)
        return E_POINTER;
    localsys::CopyText(out, length, m_strFileName);
    return S_OK;
}
