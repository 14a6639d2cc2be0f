/*
 * Holds a PC's network plan in memory and moves it to and from an INI file with the Windows
 * private-profile calls. The plain settings and the address pool are linked: IPFilter compares a
 * candidate with the current gateway, DNS server and PC address, so ReadFromFile loads those
 * before the pool lines, and a caller sets them before CreateIPPool. Both fill the pool through
 * AddIPAddress, which hands each element to the map. SelectIPAddress lends out raw pointers, which
 * are valid only until the element is deleted or replaced or the pool is cleared.
 */
#include "Localsys/NetConfigSettings.h"

#include "Localsys/IPAddress.h"
#include "Localsys/TextUtil.h"
#include "Platform/Profile.h"

#include <cstring>
#include <vector>

const char* const CNetConfigSettings::MainSection = "NetworkSettings";
const char* const CNetConfigSettings::DHCPKey = "UseDHCP";
const char* const CNetConfigSettings::Gateway1Key = "GatewayIP1";
const char* const CNetConfigSettings::DNSIPKey = "DNSIP";
const char* const CNetConfigSettings::DNSDomainKey = "DNSDomainName";
const char* const CNetConfigSettings::TrellanPCIPKey = "TrellanPC";
const char* const CNetConfigSettings::IPAddressSection = "IPAddrPool";

namespace {

// Room of one value read from the file.
constexpr DWORD kValueSize = 10000;
// Room of the address text GetNextAvailableIP copies (a dotted quad and its zero).
constexpr size_t kAddressSize = 16;

CString ReadValue(const char* section, const char* key, const char* path)
{
    std::vector<char> buf(kValueSize, '\0');
    GetPrivateProfileString(section, key, "", buf.data(), kValueSize, path);
    return CString(buf.data());
}

// The whole section as "key=value\0...\0\0", however long it is.
std::vector<char> ReadSection(const char* section, const char* path)
{
    DWORD size = kValueSize;
    for (;;) {
        std::vector<char> buf(size, '\0');
        DWORD got = GetPrivateProfileSection(section, buf.data(), size, path);
        // The call returns size - 2 when the section did not fit, so a smaller count means it was
        // read whole. Otherwise the buffer grows fourfold (10000, 40000, 160000 and so on); the
        // first size of at least 67108864 is the last one tried, which bounds the loop.
        if (got < size - 2 || size >= (1u << 26)) {
            // Keeps two zero bytes after the text, so that a walk over the lines finds its end
            // even when the section is empty.
            buf.resize(got + 2, '\0');
            return buf;
        }
        size *= 4;
    }
}

}  // namespace

bool CNetConfigSettings::PoolOrder::operator()(const std::string& a, const std::string& b) const
{
    DWORD x = CIPAddress::BitAddress(a.c_str());
    DWORD y = CIPAddress::BitAddress(b.c_str());
    if (x != y)
        return x < y;
    // Two different texts with the same number stay separate keys, so a lookup needs the exact
    // text that was stored.
    return a < b;
}

CNetConfigSettings::~CNetConfigSettings()
{
    ClearIPList();
}

HRESULT CNetConfigSettings::WriteToFile(const char* path)
{
    if (path == nullptr)
        return E_POINTER;
    const std::pair<const char*, const char*> values[] = {
        {DHCPKey, m_bUseDHCP ? "1" : "0"},
        {Gateway1Key, m_strGatewayIP1},
        {DNSIPKey, m_strDNSIP},
        {DNSDomainKey, m_strDNSDomainName},
        {TrellanPCIPKey, m_strTrellanPCIP},
    };
    for (const auto& [key, value] : values)
        if (!WritePrivateProfileString(MainSection, key, value, path))
            return E_FAIL;
    std::string block;
    for (const auto& [address, element] : m_IPPool) {
        // Filters again on saving, because the gateway, DNS server or PC address may have been set
        // to a pool address after that element was added. The element stays in the pool; only its
        // line is left out.
        if (address.empty() || !IPFilter(CString(address.c_str())))
            continue;
        bool available = false;
        element->GetAvailableFlag(available);
        block += address;
        block += available ? "=1" : "=0";
        block.push_back('\0');
    }
    block.push_back('\0');
    return WritePrivateProfileSection(IPAddressSection, block.data(), path) ? S_OK : E_FAIL;
}

HRESULT CNetConfigSettings::ReadFromFile(const char* path)
{
    if (path == nullptr)
        return E_POINTER;
    try {
        // A missing key reads as 0, which means a fixed address. The members are overwritten
        // directly from here on, so a later E_FAIL leaves the newly read settings in place.
        m_bUseDHCP = GetPrivateProfileInt(MainSection, DHCPKey, 0, path) != 0 ? 1 : 0;
        m_strGatewayIP1 = ReadValue(MainSection, Gateway1Key, path);
        m_strDNSIP = ReadValue(MainSection, DNSIPKey, path);
        m_strTrellanPCIP = ReadValue(MainSection, TrellanPCIPKey, path);
        m_strDNSDomainName = ReadValue(MainSection, DNSDomainKey, path);
        // With DHCP on, these three may be empty. The DNS domain name is optional in either mode.
        if (!m_bUseDHCP && (m_strGatewayIP1.IsEmpty() || m_strDNSIP.IsEmpty() || m_strTrellanPCIP.IsEmpty()))
            return E_FAIL;

        ClearIPList();
        std::vector<char> lines = ReadSection(IPAddressSection, path);
        // Each step skips one line and its zero; the empty line at the end stops the loop.
        for (const char* line = lines.data(); *line != '\0'; line += std::strlen(line) + 1) {
            std::string text(line);
            size_t eq = text.find('=');
            if (eq == std::string::npos)
                continue;
            std::string address = text.substr(0, eq);
            std::string flag = text.substr(eq + 1);
            flag = flag.substr(0, flag.find('='));
            if (!CIPAddress(address.c_str()).IsValid() || !IPFilter(CString(address.c_str())))
                continue;
            // AddIPAddress owns the new element even when it fails, so there is nothing to delete
            // here. A later line for the same address replaces the earlier one.
            HRESULT hr = AddIPAddress(new CIPAddrListElem(address.c_str(), localsys::ParseLong(flag.c_str()) != 0));
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CNetConfigSettings::ClearIPList()
{
    m_IPPool.clear();
    return S_OK;
}

HRESULT CNetConfigSettings::SelectIPAddress(const char* address, CIPAddrListElem*& out)
{
    out = nullptr;
    if (address == nullptr)
        return E_POINTER;
    auto it = m_IPPool.find(address);
    if (it == m_IPPool.end())
        return E_FAIL;
    out = it->second.get();
    return S_OK;
}

HRESULT CNetConfigSettings::DeleteIPAddress(const CIPAddrListElem* element)
{
    if (element == nullptr)
        return E_POINTER;
    // The address is copied out first because element may be the pooled object itself, which the
    // erase below destroys. In that case the caller's pointer is dead after S_OK.
    CString address;
    element->GetIPAddr(address);
    auto it = m_IPPool.find(static_cast<const char*>(address));
    if (it == m_IPPool.end())
        return E_FAIL;
    m_IPPool.erase(it);
    return S_OK;
}

HRESULT CNetConfigSettings::AddIPAddress(CIPAddrListElem* element)
{
    if (element == nullptr)
        return E_POINTER;
    // Ownership is taken before anything can throw, so the element is also destroyed on the
    // failure path. Callers must not use or delete it after an error.
    std::unique_ptr<CIPAddrListElem> owned(element);
    try {
        CString text;
        element->GetIPAddr(text);
        std::string address(static_cast<const char*>(text));
        auto it = m_IPPool.find(address);
        if (it != m_IPPool.end()) {
            // The map already owns this very object; without the release, owned would delete it on
            // return and leave the map with a dangling pointer.
            if (it->second.get() == element) {
                (void)owned.release();  // already ours
                return S_OK;
            }
            // Destroys the element stored before, which ends any pointer SelectIPAddress gave out
            // for this address.
            it->second = std::move(owned);
            return S_OK;
        }
        m_IPPool.emplace(address, std::move(owned));
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CNetConfigSettings::EnableDHCP()
{
    m_bUseDHCP = 1;
    return S_OK;
}

HRESULT CNetConfigSettings::DisableDHCP()
{
    m_bUseDHCP = 0;
    return S_OK;
}

HRESULT CNetConfigSettings::IsDHCPEnabled(bool& out) const
{
    out = m_bUseDHCP != 0;
    return S_OK;
}

namespace {

HRESULT SetField(CString& field, const char* value)
{
    if (value == nullptr)
        return E_POINTER;
    field = value;
    return S_OK;
}

}  // namespace

HRESULT CNetConfigSettings::GetPrimaryGatewayIP(CString& out) const
{
    out = m_strGatewayIP1;
    return S_OK;
}
HRESULT CNetConfigSettings::SetPrimaryGatewayIP(const char* value) { return SetField(m_strGatewayIP1, value); }
HRESULT CNetConfigSettings::GetDNSIP(CString& out) const
{
    out = m_strDNSIP;
    return S_OK;
}
HRESULT CNetConfigSettings::SetDNSIP(const char* value) { return SetField(m_strDNSIP, value); }
HRESULT CNetConfigSettings::GetDNSDomainName(CString& out) const
{
    out = m_strDNSDomainName;
    return S_OK;
}
HRESULT CNetConfigSettings::SetDNSDomainName(const char* value) { return SetField(m_strDNSDomainName, value); }
HRESULT CNetConfigSettings::GetTrellanPCIP(CString& out) const
{
    out = m_strTrellanPCIP;
    return S_OK;
}
HRESULT CNetConfigSettings::SetTrellanPCIP(const char* value) { return SetField(m_strTrellanPCIP, value); }

HRESULT CNetConfigSettings::GetNextAvailableIP(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    // The map runs in ascending order, so the lowest available address wins: with .5 taken and .9
    // and .10 available, the answer is .9. Repeated calls give the same address until its flag or
    // the pool changes.
    for (const auto& [address, element] : m_IPPool) {
        bool available = false;
        if (element && SUCCEEDED(element->GetAvailableFlag(available)) && available && !address.empty()) {
            localsys::CopyText(out, kAddressSize, address.c_str());
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CNetConfigSettings::CreateIPPool(int count)
{
    if (count < kMinPool)
        count = kMinPool;
    if (count > kMaxPool)
        count = kMaxPool;
    // The old pool is dropped before the gateway is checked, so E_FAIL for a bad gateway leaves
    // the pool empty.
    ClearIPList();
    CIPAddress first(m_strGatewayIP1);
    if (!first.IsValid())
        return E_FAIL;
    CIPAddress end = first;
    first.SetOctet(4, 1);
    // The end is exclusive, which leaves octets 1 to 253. Taking away at most three reserved
    // addresses still leaves 250, the largest count allowed.
    end.SetOctet(4, 254);
    int added = 0;
    // At most one pass over the fourth octet.
    for (int step = 0; step < 254 && first != end && added < count; ++step, ++first) {
        // A skipped address does not count towards added. With gateway .1, DNS server .2, the PC
        // at .3 and a count of 2, the pool becomes .4 and .5.
        if (!IPFilter(first.GetText()))
            continue;
        HRESULT hr = AddIPAddress(new CIPAddrListElem(first, true));
        if (FAILED(hr))
            return hr;
        ++added;
    }
    return S_OK;
}

bool CNetConfigSettings::IPFilter(const CString& address) const
{
    // Compares text, not numbers, so an address is held back only when it is spelled as in the
    // setting.
    return address != m_strGatewayIP1 && address != m_strDNSIP && address != m_strTrellanPCIP;
}
