// The router's technical-support report as last read from it: one free text, possibly long and
// with line breaks. The router's secrets never enter it: every way in (SetInfo, a configuration
// file, an archive) keeps the text with its secrets removed, so no file written from it holds them.
#pragma once

#include "Devstore/Service.h"

#include <string>

class CTechSupportInfoService : public CService {
public:
    explicit CTechSupportInfoService(CRouterData** root);
    // The service part, then the whole text.
    CTechSupportInfoService(CTechSupportInfoService& source);
    ~CTechSupportInfoService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    // "Info" with the first part of the text in escaped form, "InfoMoreCnt" and "InfoMore(i)" with
    // the rest, then the service keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The whole text through SetInfo (an empty source keeps this one), then the service part.
    CService& operator=(CService& source) override;
    // Service parts equal and the texts equal in their first 63 characters.
    int operator==(CService& other) override;

    // Characters of the text, without a terminator.
    HRESULT GetInfoSize(int* size);
    HRESULT GetInfo(char* buffer, unsigned long size);
    // Keeps the text without its secrets. An empty text is refused (E_INVALIDARG).
    HRESULT SetInfo(const char* info);

    // The escaped form used in configuration files ("\\", "\n", "\r", "\t") and back.
    static std::string Escape(const std::string& text);
    static std::string Unescape(const std::string& text);

protected:
    std::string m_strInfo;
};
