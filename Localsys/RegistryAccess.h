// Registry accessor: opens the key it names for each operation, works and closes it again.
// Missing arguments answer E_POINTER; failures of the store leave the optional done/found flag
// at 0 and still answer S_OK.
#pragma once

#include "Platform/Collections.h"
#include "Platform/Registry.h"
#include "Platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class CRegistryAccess {
public:
    // Room the unsized ReadString assumes in the caller's buffer.
    static constexpr size_t kDefaultTextSize = 1024;
    // Longest subkey or value name enumerated.
    static constexpr size_t kMaxName = 255;

    explicit CRegistryAccess(HKEY root) : m_hRoot(root) {}
    ~CRegistryAccess() = default;

    // Text of a value (the first string of a multi-string), cut to fit the buffer; a missing key
    // or value leaves out unchanged.
    HRESULT ReadString(char* out, const char* key, const char* value, int* found = nullptr) const;
    HRESULT ReadString(char* out, size_t size, const char* key, const char* value,
                       int* found = nullptr) const;
    // At most 4 bytes of the value into out.
    HRESULT ReadDWORD(const char* key, const char* value, unsigned char* out, int* found = nullptr) const;
    // The whole value, whatever its type. *size is the buffer's size on entry and the value's size
    // on return; a value larger than the buffer is not copied and counts as missing.
    HRESULT ReadBinary(const char* key, const char* value, unsigned char* out, unsigned long* size,
                       int* found = nullptr) const;

    // Create or open the key and write a string, a DWORD, a one-entry multi-string.
    HRESULT WriteString(const char* key, const char* value, const char* text, int* done = nullptr) const;
    HRESULT WriteDWORD(const char* key, const char* value, unsigned long number, int* done = nullptr) const;
    HRESULT WriteMultiString(const char* key, const char* value, const char* text, int* done = nullptr) const;
    // Only an existing value is replaced, keeping its type.
    HRESULT ReplaceValue(const char* key, const char* value, const unsigned char* data, unsigned long size,
                         int* done = nullptr) const;
    HRESULT DeleteValue(const char* key, const char* value, int* done = nullptr) const;

    // Names sorted in ascending byte order; done is 1 when the enumeration reached its end.
    HRESULT EnumSubkeys(const char* key, CStringList* names, int* done = nullptr) const;
    HRESULT EnumValues(const char* key, CStringList* names, int* done = nullptr) const;
    // Depth-first search (sorted subkeys) for a subkey named exactly name.
    HRESULT FindSubkey(int* found, const char* key, const char* name) const;
    // Depth-first search for a value whose text contains text (case-sensitive).
    HRESULT FindValueText(int* found, const char* key, const char* text) const;

    HKEY GetRoot() const { return m_hRoot; }

    // Sorted names behind EnumSubkeys / EnumValues; false when the key cannot be opened.
    bool SubkeyNames(const char* key, std::vector<std::string>& names, bool* complete = nullptr) const;
    bool ValueNames(const char* key, std::vector<std::string>& names, bool* complete = nullptr) const;

private:
    HKEY m_hRoot;
};
