/*
 * Holds the address text of one DHCP server beside the inherited service state and adds it to
 * copying, comparison, saving and loading. Text from a setter call, the configuration file or the
 * archive is brought into canonical form before it is stored, so two services can be compared by
 * plain text. The setter refuses text that would break a router command, while both loading
 * methods pass it through CommandSafe.
 */
#include "Devstore/DHCPService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

CDHCPService::CDHCPService(CRouterData** root) : CService(root) {}

CDHCPService::CDHCPService(CDHCPService& source) : CService(source)
{
    // The source has the derived type, so this picks the CDHCPService overload, which bypasses
    // SetDHCPServer.
    CDHCPService::operator=(source);
}

CDHCPService::~CDHCPService() = default;

// Hands out the uncut text for assignment and comparison. The copy lets them finish with one
// object's lock before they take the other's.
HRESULT CDHCPService::GetDHCPServerText(std::string& text)
{
    return Locked([&] {
        text = m_strDHCPServer;
        return S_OK;
    });
}

HRESULT CDHCPService::GetDHCPServer(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(m_strDHCPServer, buffer, size); });
}

HRESULT CDHCPService::SetDHCPServer(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    // The address goes into a router command.
    if (address[0] == '\0' || devstore::HasCommandBreaker(address))
        return E_INVALIDARG;
    return SetField(m_strDHCPServer, CIPAddress::Canonical(address), MT_DATA_DHCP_SERVICE_DHCP_SERVER_CHANGED);
}

CService& CDHCPService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    auto* relay = dynamic_cast<CDHCPService*>(&source);
    if (relay == nullptr) {
        CService::operator=(source);
        return *this;
    }
    std::string text;
    if (FAILED(relay->GetDHCPServerText(text)))
        return *this;
    // SetDHCPServer refuses an empty text, hence the test. Going through the setter also announces
    // a changed address.
    if (!text.empty())
        SetDHCPServer(text.c_str());
    CService::operator=(source);
    return *this;
}

CDHCPService& CDHCPService::operator=(CDHCPService& source)
{
    if (&source == this)
        return *this;
    std::string text;
    source.GetDHCPServerText(text);
    CService::operator=(static_cast<CService&>(source));
    // The member is written directly, so an empty text is taken over and no change message is
    // sent.
    Locked([&] {
        m_strDHCPServer = text;
        return S_OK;
    });
    return *this;
}

int CDHCPService::operator==(CService& other)
{
    auto* relay = dynamic_cast<CDHCPService*>(&other);
    if (relay == nullptr || !CService::operator==(other))
        return 0;
    std::string mine, theirs;
    if (FAILED(GetDHCPServerText(mine)) || FAILED(relay->GetDHCPServerText(theirs)))
        return 0;
    return mine == theirs ? 1 : 0;
}

long CDHCPService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        return devstore::WriteIniString(file, section, "DHCPServer", m_strDHCPServer.c_str()) ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return hr;
    return CService::SaveConfigFile(file, section);
}

long CDHCPService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The current text serves as the default, so a missing key keeps it. The value is stored
        // without SetDHCPServer, so it needs its own CommandSafe pass.
        m_strDHCPServer = CIPAddress::Canonical(devstore::CommandSafe(
            devstore::ReadIniString(file, section, "DHCPServer", m_strDHCPServer, CIniFile::kMaxText)));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CDHCPService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_strDHCPServer;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::OnSaveToArchive(ar);
}

long CDHCPService::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Extraction goes into a local text, so the member changes only after the read has
        // succeeded.
        std::string text;
        ar >> text;
        m_strDHCPServer = CIPAddress::Canonical(devstore::CommandSafe(text));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::OnRestoreFromArchive(ar);
}
