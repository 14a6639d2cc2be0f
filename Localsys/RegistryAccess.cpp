/*
 * Reads, writes, lists and searches registry values below one root key, with a handle that lives
 * no longer than the operation using it. Text and binary reads share ReadRaw, and the three typed
 * writes share WriteRaw; the other operations on values open the key themselves. The HRESULT tells
 * only whether the pointers were usable, so a caller that needs to know what the store did must
 * look at the found or done flag. Both recursive searches walk the tree through the same sorted
 * name lists that serve the enumerations.
 */
#include "Localsys/RegistryAccess.h"

#include "Localsys/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// Closes an opened key when it leaves scope.
class KeyHolder {
public:
    KeyHolder() = default;
    // A copy would close the same key twice.
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    ~KeyHolder()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    // Lets &k serve as the output argument of an open call. A holder takes one key: a second open
    // into it would overwrite the first handle without closing it.
    HKEY* operator&() { return &m_key; }
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Asks for the size first, then fetches the bytes, and leaves data exactly as long as what was
// read. It also returns false when the value outgrew the buffer three times; data then holds no
// usable content.
bool ReadRaw(HKEY root, const char* key, const char* value, DWORD* type, std::vector<BYTE>& data)
{
    KeyHolder k;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    if (RegQueryValueEx(k, value, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The value may grow between the two calls; try a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        data.assign(size, 0);
        DWORD got = size;
        LONG rc = RegQueryValueEx(k, value, nullptr, type, data.empty() ? nullptr : data.data(), &got);
        if (rc == ERROR_SUCCESS) {
            data.resize(std::min<DWORD>(got, size));
            return true;
        }
        if (rc != ERROR_MORE_DATA)
            return false;
        // got now holds the size needed: a value that grew from 10 to 24 bytes is retried with 24.
        size = got;
    }
    return false;
}

// A missing key is created first, and it stays even if setting the value then fails.
bool WriteRaw(HKEY root, const char* key, const char* value, DWORD type, const BYTE* data, DWORD size)
{
    KeyHolder k;
    if (RegCreateKeyEx(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    return RegSetValueEx(k, value, 0, type, data, size) == ERROR_SUCCESS;
}

void SetFlag(int* flag, bool v)
{
    if (flag != nullptr)
        *flag = v ? 1 : 0;
}

void FillList(CStringList* list, const std::vector<std::string>& names)
{
    // Emptied first, so a failed enumeration leaves an empty list and not the names of an earlier
    // one.
    list->RemoveAll();
    for (const auto& n : names)
        list->AddTail(CString(n));
}

}  // namespace

HRESULT CRegistryAccess::ReadString(char* out, const char* key, const char* value, int* found) const
{
    return ReadString(out, kDefaultTextSize, key, value, found);
}

// The type is fetched but not checked: a value of another type is read as bytes of text up to its
// first zero.
HRESULT CRegistryAccess::ReadString(char* out, size_t size, const char* key, const char* value,
                                    int* found) const
{
    if (out == nullptr || key == nullptr || value == nullptr)
        return E_POINTER;
    SetFlag(found, false);
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!ReadRaw(m_hRoot, key, value, &type, data))
        return S_OK;
    // Text up to the first zero: a multi-string gives its first string.
    std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    // The bytes "one\0two\0\0" give "one". Text stored without a final zero works too, because its
    // length comes from the data.
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    localsys::CopyText(out, size, text.c_str());
    SetFlag(found, true);
    return S_OK;
}

// Copies the stored bytes as they are, without checking the type. A 2-byte value changes just
// out[0] and out[1]; one longer than 4 bytes does not fit buf, so the query fails and found stays
// 0.
HRESULT CRegistryAccess::ReadDWORD(const char* key, const char* value, unsigned char* out, int* found) const
{
    if (out == nullptr || key == nullptr || value == nullptr)
        return E_POINTER;
    SetFlag(found, false);
    KeyHolder k;
    if (RegOpenKeyEx(m_hRoot, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return S_OK;
    BYTE buf[4] = {0, 0, 0, 0};
    DWORD size = sizeof buf;
    if (RegQueryValueEx(k, value, nullptr, nullptr, buf, &size) != ERROR_SUCCESS)
        return S_OK;
    std::memcpy(out, buf, std::min<DWORD>(size, 4));
    SetFlag(found, true);
    return S_OK;
}

HRESULT CRegistryAccess::ReadBinary(const char* key, const char* value, unsigned char* out,
                                    unsigned long* size, int* found) const
{
    if (out == nullptr || size == nullptr || key == nullptr || value == nullptr)
        return E_POINTER;
    SetFlag(found, false);
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!ReadRaw(m_hRoot, key, value, &type, data))
        return S_OK;
    // With room for 16 bytes and a value of 20, *size becomes 20, out stays untouched and found
    // stays 0, so the caller can retry with 20. For a missing value *size keeps its old number.
    unsigned long capacity = *size;
    *size = static_cast<unsigned long>(data.size());
    if (data.size() > capacity)
        return S_OK;
    // An empty value counts as found with *size 0; its data pointer may be null, so no copy is
    // made.
    if (!data.empty())
        std::memcpy(out, data.data(), data.size());
    SetFlag(found, true);
    return S_OK;
}

HRESULT CRegistryAccess::WriteString(const char* key, const char* value, const char* text, int* done) const
{
    if (key == nullptr || value == nullptr || text == nullptr)
        return E_POINTER;
    DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
    SetFlag(done, WriteRaw(m_hRoot, key, value, REG_SZ, reinterpret_cast<const BYTE*>(text), size));
    return S_OK;
}

HRESULT CRegistryAccess::WriteDWORD(const char* key, const char* value, unsigned long number, int* done) const
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    // A REG_DWORD is 4 bytes. Where unsigned long has 64 bits, the low 32 are kept: 0x100000001 is
    // stored as 1.
    DWORD v = static_cast<DWORD>(number);
    SetFlag(done, WriteRaw(m_hRoot, key, value, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v));
    return S_OK;
}

HRESULT CRegistryAccess::WriteMultiString(const char* key, const char* value, const char* text, int* done) const
{
    if (key == nullptr || value == nullptr || text == nullptr)
        return E_POINTER;
    // The first zero ends the string, the second ends the list: "ab" is stored as 4 bytes.
    std::string data(text);
    data.push_back('\0');
    data.push_back('\0');
    SetFlag(done, WriteRaw(m_hRoot, key, value, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())));
    return S_OK;
}

HRESULT CRegistryAccess::ReplaceValue(const char* key, const char* value, const unsigned char* data,
                                      unsigned long size, int* done) const
{
    if (key == nullptr || value == nullptr || (data == nullptr && size != 0))
        return E_POINTER;
    SetFlag(done, false);
    KeyHolder k;
    if (RegOpenKeyEx(m_hRoot, key, 0, KEY_READ | KEY_WRITE, &k) != ERROR_SUCCESS)
        return S_OK;
    DWORD type = REG_NONE;
    DWORD existing = 0;
    // This query proves that the value exists and supplies the type that is written back. The
    // caller's data must suit that type.
    if (RegQueryValueEx(k, value, nullptr, &type, nullptr, &existing) != ERROR_SUCCESS)
        return S_OK;
    SetFlag(done, RegSetValueEx(k, value, 0, type, data, static_cast<DWORD>(size)) == ERROR_SUCCESS);
    return S_OK;
}

HRESULT CRegistryAccess::DeleteValue(const char* key, const char* value, int* done) const
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    SetFlag(done, false);
    KeyHolder k;
    if (RegOpenKeyEx(m_hRoot, key, 0, KEY_WRITE, &k) != ERROR_SUCCESS)
        return S_OK;
    SetFlag(done, RegDeleteValue(k, value) == ERROR_SUCCESS);
    return S_OK;
}

// The return value and complete answer different questions: true with complete false means that
// the key opened but an error cut the list short.
bool CRegistryAccess::SubkeyNames(const char* key, std::vector<std::string>& names, bool* complete) const
{
    names.clear();
    if (complete != nullptr)
        *complete = false;
    KeyHolder k;
    if (key == nullptr || RegOpenKeyEx(m_hRoot, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    for (DWORD i = 0;; ++i) {
        char name[kMaxName + 1];
        // Set again for every entry, because the call replaces it with the length of the name it
        // returned.
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyEx(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            if (complete != nullptr)
                *complete = true;
            break;
        }
        if (rc == ERROR_SUCCESS)
            names.emplace_back(name, std::min<size_t>(cch, kMaxName));
        else if (rc != ERROR_MORE_DATA)
            break;  // an entry that cannot be returned (too long) is skipped
    }
    std::sort(names.begin(), names.end());
    return true;
}

bool CRegistryAccess::ValueNames(const char* key, std::vector<std::string>& names, bool* complete) const
{
    names.clear();
    if (complete != nullptr)
        *complete = false;
    KeyHolder k;
    if (key == nullptr || RegOpenKeyEx(m_hRoot, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    for (DWORD i = 0;; ++i) {
        char name[kMaxName + 1];
        DWORD cch = sizeof name;
        LONG rc = RegEnumValue(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            if (complete != nullptr)
                *complete = true;
            break;
        }
        if (rc == ERROR_SUCCESS)
            names.emplace_back(name, std::min<size_t>(cch, kMaxName));
        else if (rc != ERROR_MORE_DATA)
            break;
    }
    std::sort(names.begin(), names.end());
    return true;
}

HRESULT CRegistryAccess::EnumSubkeys(const char* key, CStringList* names, int* done) const
{
    if (key == nullptr || names == nullptr)
        return E_POINTER;
    std::vector<std::string> v;
    bool complete = false;
    SubkeyNames(key, v, &complete);
    FillList(names, v);
    // 0 can go with a filled list, when the enumeration broke off midway.
    SetFlag(done, complete);
    return S_OK;
}

HRESULT CRegistryAccess::EnumValues(const char* key, CStringList* names, int* done) const
{
    if (key == nullptr || names == nullptr)
        return E_POINTER;
    std::vector<std::string> v;
    bool complete = false;
    ValueNames(key, v, &complete);
    FillList(names, v);
    SetFlag(done, complete);
    return S_OK;
}

// Goes all the way down one subkey before looking at the next, and tells whether the name exists,
// not where.
HRESULT CRegistryAccess::FindSubkey(int* found, const char* key, const char* name) const
{
    if (found == nullptr || key == nullptr || name == nullptr)
        return E_POINTER;
    *found = 0;
    std::vector<std::string> subkeys;
    SubkeyNames(key, subkeys);
    for (const auto& sub : subkeys) {
        if (sub == name) {
            *found = 1;
            return S_OK;
        }
        // An empty key stands for the root and gets no leading backslash: "" and "Soft" give
        // "Soft", then "Soft" and "App" give "Soft\App".
        std::string path = std::string(key) + (key[0] != '\0' ? "\\" : "") + sub;
        FindSubkey(found, path.c_str(), name);
        if (*found)
            return S_OK;
    }
    return S_OK;
}

// Looks at the key's own values before its subkeys, and at their text, not their names. An empty
// text matches the first value met.
HRESULT CRegistryAccess::FindValueText(int* found, const char* key, const char* text) const
{
    if (found == nullptr || key == nullptr || text == nullptr)
        return E_POINTER;
    *found = 0;
    std::vector<std::string> values;
    ValueNames(key, values);
    for (const auto& v : values) {
        char buf[1024];
        // ReadString leaves the buffer unchanged when it fails, so without this strstr would
        // search stale bytes.
        buf[0] = '\0';
        ReadString(buf, sizeof buf, key, v.c_str());
        if (std::strstr(buf, text) != nullptr) {
            *found = 1;
            return S_OK;
        }
    }
    std::vector<std::string> subkeys;
    SubkeyNames(key, subkeys);
    for (const auto& sub : subkeys) {
        std::string path = std::string(key) + (key[0] != '\0' ? "\\" : "") + sub;
        FindValueText(found, path.c_str(), text);
        if (*found)
            return S_OK;
    }
    return S_OK;
}
