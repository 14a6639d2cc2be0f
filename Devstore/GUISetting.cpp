/*
 * Holds one pair of texts and carries it between memory, an archive and a section of a
 * configuration file. The setters and the archive restore both refuse a text that spans lines or
 * exceeds 127 characters, so what is accepted can also go through the file. The members are read
 * inside Locked, and texts passing between two settings go through local copies. Each save or load
 * handles the two texts first and calls CUniqueListMember only if that succeeded, so both
 * directions must keep the same order.
 */
#include "Devstore/GUISetting.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <new>

namespace {
constexpr const char* kHeading = "CGUISetting";
// Longest key or value read from a configuration file.
constexpr size_t kMaxFileText = CGUISetting::kLongestText;

// A key or value the configuration file carries as it is: one line of at most kMaxFileText
// characters (empty only in a setting not given one yet).
bool FileCarries(const std::string& text)
{
    // The limit is inclusive: 127 characters pass and 128 do not. A lone carriage return is
    // refused just like a line feed.
    return text.size() <= kMaxFileText && text.find_first_of("\r\n") == std::string::npos;
}
}  // namespace

HRESULT CGUISetting::ValidateText(const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    // Emptiness is tested here and not in FileCarries, because an archived setting that was never
    // given a key or value holds empty texts and must still restore.
    return *text != '\0' && FileCarries(text) ? S_OK : E_INVALIDARG;
}

CGUISetting::CGUISetting(CRouterData** root) : CUniqueListMember(root) {}

CGUISetting::CGUISetting(CGUISetting& source) : CUniqueListMember(source)
{
    // The strings are still empty at this point; the typed assignment fills them under the locks.
    CGUISetting::operator=(source);
}

CGUISetting::~CGUISetting() = default;

HRESULT CGUISetting::InstantiateGUISetting(CRouterData** root, CGUISetting** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = new (std::nothrow) CGUISetting(root);
    // The nothrow form yields null when there is no memory for the object, so the caller gets
    // E_FAIL and a null *out.
    return *out ? S_OK : E_FAIL;
}

CGUISetting& CGUISetting::operator=(CGUISetting& source)
{
    if (&source == this)
        return *this;
    // The locals let the source's Locked call end before this object's begins. Nesting them could
    // deadlock two threads that assign the same two settings in opposite directions.
    std::string key, value;
    source.Locked([&] {
        key = source.m_strKey;
        value = source.m_strValue;
        return S_OK;
    });
    Locked([&] {
        m_strKey = key;
        m_strValue = value;
        return S_OK;
    });
    CUniqueListMember::operator=(source);
    return *this;
}

int CGUISetting::operator==(CGUISetting& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    std::string key, value;
    // Failing to read the other setting counts as unequal, so empty locals are not compared by
    // mistake.
    if (FAILED(other.Locked([&] {
            key = other.m_strKey;
            value = other.m_strValue;
            return S_OK;
        })))
        return 0;
    // Starts at 0, so the answer stays "unequal" if the comparison below does not run.
    int equal = 0;
    Locked([&] {
        equal = (m_strKey == key && m_strValue == value) ? 1 : 0;
        return S_OK;
    });
    return equal;
}

HRESULT CGUISetting::GetKey(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyFill(m_strKey, buffer, size); });
}

HRESULT CGUISetting::GetValue(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyFill(m_strValue, buffer, size); });
}

HRESULT CGUISetting::SetKey(const char* text)
{
    HRESULT hr = ValidateText(text);
    if (FAILED(hr))
        return hr;
    return SetField(m_strKey, std::string(text), MT_DATA_GUI_SETTING_KEY_CHANGED);
}

HRESULT CGUISetting::SetValue(const char* text)
{
    HRESULT hr = ValidateText(text);
    if (FAILED(hr))
        return hr;
    return SetField(m_strValue, std::string(text), MT_DATA_GUI_SETTING_VALUE_CHANGED);
}

HRESULT CGUISetting::GetConfigHeading(char* buffer, unsigned long size)
{
    // The heading is a constant, so no lock is needed.
    return devstore::CopyWhole(kHeading, buffer, size);
}

std::string CGUISetting::KeyText()
{
    // Returns a copy made inside Locked, so the caller holds no reference to a member that another
    // thread may change.
    std::string key;
    Locked([&] {
        key = m_strKey;
        return S_OK;
    });
    return key;
}

long CGUISetting::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_strKey << m_strValue;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CGUISetting::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Both texts are read into locals and checked before either member is touched, so a
        // refused value leaves the old pair in place.
        std::string key, value;
        ar >> key >> value;
        // Texts the setters refuse could not be saved or read back whole.
        if (!FileCarries(key) || !FileCarries(value))
            return E_FAIL;
        m_strKey = key;
        m_strValue = value;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CGUISetting::SaveConfigFile(CIniFile& file, const char* section)
{
    HRESULT hr = Locked([&] {
        // The && stops at the first failed write: if "Key" fails, "Value" is not attempted.
        bool ok = devstore::WriteIniString(file, section, "Key", m_strKey.c_str()) &&
                  devstore::WriteIniString(file, section, "Value", m_strValue.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CGUISetting::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    // Each present text is passed along as the default for its key.
    HRESULT hr = Locked([&] {
        // Longer texts are cut to 127 characters.
        m_strKey = devstore::ReadIniString(file, section, "Key", m_strKey, kMaxFileText);
        m_strValue = devstore::ReadIniString(file, section, "Value", m_strValue, kMaxFileText);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
