// A free pair of texts, key and value, in which the wizard's pages keep choices that the
// router's model has no field for.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>

class CGUISetting : public CUniqueListMember {
public:
    explicit CGUISetting(CRouterData** root);
    CGUISetting(CGUISetting& source);
    ~CGUISetting() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Keys "Key", "Value", "UniqueID".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Key and value copied directly, then the identity.
    virtual CGUISetting& operator=(CGUISetting& source);
    virtual int operator==(CGUISetting& other);

    static HRESULT InstantiateGUISetting(CRouterData** root, CGUISetting** out);

    // Copy at most size characters and fill the rest with zeros; a text of size characters or
    // more is not terminated.
    HRESULT GetKey(char* buffer, unsigned long size);
    HRESULT GetValue(char* buffer, unsigned long size);
    // The longest key or value the configuration file carries back.
    static constexpr size_t kLongestText = 127;
    // E_INVALIDARG for a text the configuration file cannot carry back as it is: empty, with a
    // line break, or longer than kLongestText.
    HRESULT SetKey(const char* text);
    HRESULT SetValue(const char* text);
    static HRESULT ValidateText(const char* text);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    // The key as a whole text.
    std::string KeyText();

private:
    std::string m_strKey;
    std::string m_strValue;
};
