#include "Devstore/ServiceSelection.h"

#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

namespace {
constexpr const char* kSection = "Service Selection";
constexpr size_t kMaxText = 511;
const char* const kTextKeys[4] = {"ISPSuccessText1", "ISPSuccessText2", "ISPSuccessText3",
                                  "ISPSuccessText4"};
}  // namespace

CServiceSelection::CServiceSelection() : CUniqueListMember(nullptr) {}

CServiceSelection::CServiceSelection(CRouterData** root) : CUniqueListMember(root) {}

CServiceSelection::CServiceSelection(CServiceSelection& source) : CUniqueListMember(source)
{
    CServiceSelection::operator=(source);
}

CServiceSelection::~CServiceSelection() = default;

CServiceSelection& CServiceSelection::operator=(CServiceSelection& source)
{
    if (&source == this)
        return *this;
    int support = 1, test = 1, info = 1;
    CString texts[4];
    HRESULT hr = source.Locked([&] {
        support = source.m_bSupport;
        test = source.m_bTestConnectionButton;
        info = source.m_bTechInfoButton;
        for (int i = 0; i < 4; ++i)
            texts[i] = source.m_strText[i];
        return S_OK;
    });
    if (SUCCEEDED(hr))
        Locked([&] {
            m_bSupport = support;
            m_bTestConnectionButton = test;
            m_bTechInfoButton = info;
            for (int i = 0; i < 4; ++i)
                m_strText[i] = texts[i];
            return S_OK;
        });
    CUniqueListMember::operator=(source);
    return *this;
}

int CServiceSelection::operator==(CServiceSelection& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    int support = 1, test = 1, info = 1;
    CString texts[4];
    if (FAILED(other.Locked([&] {
            support = other.m_bSupport;
            test = other.m_bTestConnectionButton;
            info = other.m_bTechInfoButton;
            for (int i = 0; i < 4; ++i)
                texts[i] = other.m_strText[i];
            return S_OK;
        })))
        return 0;
    int equal = 0;
    Locked([&] {
        equal = m_bSupport == support && m_bTestConnectionButton == test && m_bTechInfoButton == info;
        for (int i = 0; i < 4 && equal; ++i)
            equal = m_strText[i] == texts[i];
        return S_OK;
    });
    return equal ? 1 : 0;
}

HRESULT CServiceSelection::GetServiceSelectionSupport(int& value)
{
    return Locked([&] { value = m_bSupport; return S_OK; });
}

HRESULT CServiceSelection::SetServiceSelectionSupport(const int& value)
{
    return Locked([&] { m_bSupport = value; return S_OK; });
}

HRESULT CServiceSelection::GetTestConnectionButtonStatus(int& value)
{
    return Locked([&] { value = m_bTestConnectionButton; return S_OK; });
}

HRESULT CServiceSelection::SetTestConnectionButtonStatus(const int& value)
{
    return Locked([&] { m_bTestConnectionButton = value; return S_OK; });
}

HRESULT CServiceSelection::GetTechInfoButtonStatus(int& value)
{
    return Locked([&] { value = m_bTechInfoButton; return S_OK; });
}

HRESULT CServiceSelection::SetTechInfoButtonStatus(const int& value)
{
    return Locked([&] { m_bTechInfoButton = value; return S_OK; });
}

HRESULT CServiceSelection::GetText(int index, CString& value)
{
    return Locked([&] { value = m_strText[index]; return S_OK; });
}

HRESULT CServiceSelection::SetText(int index, const CString& value)
{
    return Locked([&] { m_strText[index] = value; return S_OK; });
}

HRESULT CServiceSelection::GetISPSuccessText1(CString& value) { return GetText(0, value); }
HRESULT CServiceSelection::SetISPSuccessText1(const CString& value) { return SetText(0, value); }
HRESULT CServiceSelection::GetISPSuccessText2(CString& value) { return GetText(1, value); }
HRESULT CServiceSelection::SetISPSuccessText2(const CString& value) { return SetText(1, value); }
HRESULT CServiceSelection::GetISPSuccessText3(CString& value) { return GetText(2, value); }
HRESULT CServiceSelection::SetISPSuccessText3(const CString& value) { return SetText(2, value); }
HRESULT CServiceSelection::GetISPSuccessText4(CString& value) { return GetText(3, value); }
HRESULT CServiceSelection::SetISPSuccessText4(const CString& value) { return SetText(3, value); }

HRESULT CServiceSelection::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kSection, buffer, size);
}

long CServiceSelection::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_bTestConnectionButton << m_bTechInfoButton;
        for (const CString& text : m_strText)
            ar << text;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CServiceSelection::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar >> m_bTestConnectionButton >> m_bTechInfoButton;
        for (CString& text : m_strText)
            ar >> text;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CServiceSelection::SaveConfigFile(CIniFile& file, const char*)
{
    HRESULT hr = Locked([&] {
        bool ok = devstore::WriteIniInt(file, kSection, "ShowTestConnectionButton", m_bTestConnectionButton) &&
                  devstore::WriteIniInt(file, kSection, "ShowTechSupportInfoButton", m_bTechInfoButton);
        for (int i = 0; i < 4 && ok; ++i)
            ok = devstore::WriteIniString(file, kSection, kTextKeys[i], m_strText[i]);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kSection);
}

long CServiceSelection::ReadConfigFile(CIniFile& file, const char*, CFG_TYPE& type)
{
    HRESULT hr = Locked([&] {
        m_bTestConnectionButton =
            devstore::ReadIniInt(file, kSection, "ShowTestConnectionButton", m_bTestConnectionButton);
        m_bTechInfoButton =
            devstore::ReadIniInt(file, kSection, "ShowTechSupportInfoButton", m_bTechInfoButton);
        for (int i = 0; i < 4; ++i)
            m_strText[i] = devstore::ReadIniString(file, kSection, kTextKeys[i], m_strText[i].Str(), kMaxText);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, kSection, type);
}
