// How the setup's last page looks when a provider's file drives the wizard: up to four lines
// of text and whether the test and tech-info buttons are shown. Section "Service Selection".
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Platform/CString.h"

class CServiceSelection : public CUniqueListMember {
public:
    // Without a root: the same defaults and no identity.
    CServiceSelection();
    explicit CServiceSelection(CRouterData** root);
    CServiceSelection(CServiceSelection& source);
    ~CServiceSelection() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Both ignore the section name: always "Service Selection".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    virtual CServiceSelection& operator=(CServiceSelection& source);
    virtual int operator==(CServiceSelection& other);

    HRESULT GetServiceSelectionSupport(int& value);
    HRESULT SetServiceSelectionSupport(const int& value);
    HRESULT GetTestConnectionButtonStatus(int& value);
    HRESULT SetTestConnectionButtonStatus(const int& value);
    HRESULT GetTechInfoButtonStatus(int& value);
    HRESULT SetTechInfoButtonStatus(const int& value);
    HRESULT GetISPSuccessText1(CString& value);
    HRESULT SetISPSuccessText1(const CString& value);
    HRESULT GetISPSuccessText2(CString& value);
    HRESULT SetISPSuccessText2(const CString& value);
    HRESULT GetISPSuccessText3(CString& value);
    HRESULT SetISPSuccessText3(const CString& value);
    HRESULT GetISPSuccessText4(CString& value);
    HRESULT SetISPSuccessText4(const CString& value);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

private:
    HRESULT GetText(int index, CString& value);
    HRESULT SetText(int index, const CString& value);

    int m_bSupport = 1;
    int m_bTestConnectionButton = 1;
    int m_bTechInfoButton = 1;
    CString m_strText[4];
};
