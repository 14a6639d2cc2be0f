/*
 * Holds the settings of one DHCP pool: a name, eight address texts and a lease time in days, hours
 * and minutes. Setters refuse text that could break a router command, while the archive and INI
 * loaders pass it through CommandSafe instead; addresses are brought to canonical form on both
 * paths. Assignment, comparison, saving and loading work on the fields under Locked and leave the
 * identity to CUniqueListMember. In the INI file most values live in one template section shared
 * by the pools, and only the gateways and the base class data use the pool's own section.
 */
#include "Devstore/DHCPPool.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"
#include "Platform/CString.h"

#include <cstring>

namespace {

// A snapshot of a pool, taken under its lock and used after that lock is released. The indexes of
// texts are fixed: 0 name, 1 network address, 2 subnet mask, 3 and 4 DNS, 5 and 6 WINS, 7 and 8
// gateways, primary before secondary. Assignment, comparison and OnRestoreFromArchive all rely on
// this order.
struct PoolValues {
    std::string texts[9];
    unsigned int days, hours, minutes;
};

// The LAN port whose template keys a pool's section writes: 0 for "DHCP Pool(0)", 1 for
// "DHCP Pool(1)", 0 for any other.
int TemplatePort(const char* section)
{
    // A substring search, so text before or after the heading does not matter. The closing
    // parenthesis is part of the match: "DHCP Pool(10)" does not contain "DHCP Pool(1)" and gives
    // 0.
    if (std::strstr(section, "DHCP Pool(0)") != nullptr)
        return 0;
    if (std::strstr(section, "DHCP Pool(1)") != nullptr)
        return 1;
    return 0;
}

}  // namespace

CDHCPPool::CDHCPPool(CRouterData** root) : CUniqueListMember(root) {}

CDHCPPool::CDHCPPool(CDHCPPool& source) : CUniqueListMember(source) {}

CDHCPPool::~CDHCPPool() = default;

HRESULT CDHCPPool::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

// The shared path of the text setters: bad input is refused with E_INVALIDARG and the field keeps
// its value, where the loaders clean the text and carry on. The message number tells listeners
// which field changed.
HRESULT CDHCPPool::SetText(std::string& field, const char* text, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    // The texts go into router commands.
    if (devstore::HasCommandBreaker(text))
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CDHCPPool::SetAddress(std::string& field, const char* text, unsigned int message)
{
    // Checked here as well as in SetText, because Canonical uses the text before SetText gets to
    // see it.
    if (text == nullptr)
        return E_POINTER;
    // The command check in SetText sees the canonical text, which is also what gets stored. The
    // temporary string lives until SetText returns, and SetText makes its own copy, so passing
    // c_str() is fine.
    return SetText(field, CIPAddress::Canonical(text).c_str(), message);
}

// Takes no lock itself, so call it inside Locked, as both loaders do after filling the fields. The
// pool name is left out because it is not an address; a new address field has to be added to this
// list.
void CDHCPPool::CanonicalAddresses()
{
    for (std::string* address : {&m_strNetworkAddress, &m_strSubnetMask, &m_strPrimaryDNS, &m_strSecondaryDNS,
                                 &m_strPrimaryWINS, &m_strSecondaryWINS, &m_strPrimaryGateway, &m_strSecondaryGateway})
        *address = CIPAddress::Canonical(*address);
}

HRESULT CDHCPPool::GetPoolName(char* b, unsigned long n) { return GetText(m_strPoolName, b, n); }
HRESULT CDHCPPool::GetPoolNetworkAddress(char* b, unsigned long n) { return GetText(m_strNetworkAddress, b, n); }
HRESULT CDHCPPool::GetPoolSubnetMask(char* b, unsigned long n) { return GetText(m_strSubnetMask, b, n); }
HRESULT CDHCPPool::GetPrimaryDNS(char* b, unsigned long n) { return GetText(m_strPrimaryDNS, b, n); }
HRESULT CDHCPPool::GetSecondaryDNS(char* b, unsigned long n) { return GetText(m_strSecondaryDNS, b, n); }
HRESULT CDHCPPool::GetPrimaryWINS(char* b, unsigned long n) { return GetText(m_strPrimaryWINS, b, n); }
HRESULT CDHCPPool::GetSecondaryWINS(char* b, unsigned long n) { return GetText(m_strSecondaryWINS, b, n); }
HRESULT CDHCPPool::GetPrimaryGateway(char* b, unsigned long n) { return GetText(m_strPrimaryGateway, b, n); }
HRESULT CDHCPPool::GetSecondaryGateway(char* b, unsigned long n) { return GetText(m_strSecondaryGateway, b, n); }

HRESULT CDHCPPool::SetPoolName(const char* t)
{
    // The name goes straight to SetText, since canonical address form has no meaning for it; the
    // other eight setters go through SetAddress.
    return SetText(m_strPoolName, t, MT_DATA_DHCP_POOL_NAME_CHANGED);
}
HRESULT CDHCPPool::SetPoolNetworkAddress(const char* t)
{
    return SetAddress(m_strNetworkAddress, t, MT_DATA_DHCP_POOL_NETWORK_ADDRESS_CHANGED);
}
HRESULT CDHCPPool::SetPoolSubnetMask(const char* t)
{
    return SetAddress(m_strSubnetMask, t, MT_DATA_DHCP_POOL_SUBNET_MASK_CHANGED);
}
HRESULT CDHCPPool::SetPrimaryDNS(const char* t)
{
    return SetAddress(m_strPrimaryDNS, t, MT_DATA_DHCP_POOL_PRIMARY_DNS_CHANGED);
}
HRESULT CDHCPPool::SetSecondaryDNS(const char* t)
{
    return SetAddress(m_strSecondaryDNS, t, MT_DATA_DHCP_POOL_SECONDARY_DNS_CHANGED);
}
HRESULT CDHCPPool::SetPrimaryWINS(const char* t)
{
    return SetAddress(m_strPrimaryWINS, t, MT_DATA_DHCP_POOL_PRIMARY_WINS_CHANGED);
}
HRESULT CDHCPPool::SetSecondaryWINS(const char* t)
{
    return SetAddress(m_strSecondaryWINS, t, MT_DATA_DHCP_POOL_SECONDARY_WINS_CHANGED);
}
HRESULT CDHCPPool::SetPrimaryGateway(const char* t)
{
    return SetAddress(m_strPrimaryGateway, t, MT_DATA_DHCP_POOL_PRIMARY_GATEWAY_CHANGED);
}
HRESULT CDHCPPool::SetSecondaryGateway(const char* t)
{
    return SetAddress(m_strSecondaryGateway, t, MT_DATA_DHCP_POOL_SECONDARY_GATEWAY_CHANGED);
}

HRESULT CDHCPPool::GetLease(unsigned int* days, unsigned int* hours, unsigned int* minutes)
{
    // All three pointers are checked before anything is written, so a refused call leaves the
    // caller's variables alone.
    if (days == nullptr || hours == nullptr || minutes == nullptr)
        return E_POINTER;
    // One lock for the three parts, so a reader never gets the days of one lease with the hours of
    // another.
    return Locked([&] {
        *days = m_uLeaseDays;
        *hours = m_uLeaseHours;
        *minutes = m_uLeaseMinutes;
        return S_OK;
    });
}

HRESULT CDHCPPool::SetLease(unsigned int days, unsigned int hours, unsigned int minutes)
{
    // Carries the outcome out of the lock, so that the message is sent after Locked has returned
    // and a receiver can call GetLease without this call still holding the lock.
    bool changed = false;
    HRESULT hr = Locked([&] {
        // The parts count as one value with one message. Going from 1 day 0 hours 0 minutes to 1
        // day 12 hours 30 minutes sends a single message; setting the same lease again sends none.
        if (m_uLeaseDays != days || m_uLeaseHours != hours || m_uLeaseMinutes != minutes) {
            m_uLeaseDays = days;
            m_uLeaseHours = hours;
            m_uLeaseMinutes = minutes;
            changed = true;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (changed)
        SendChangedMessage(MT_DATA_DHCP_POOL_LEASE_CHANGED);
    return S_OK;
}

HRESULT CDHCPPool::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

CDHCPPool& CDHCPPool::operator=(CDHCPPool& source)
{
    if (&source == this)
        return *this;
    // The source is copied into a snapshot before this object is locked, so the two locks are
    // never held together.
    PoolValues v{};
    source.Locked([&] {
        v = PoolValues{{source.m_strPoolName, source.m_strNetworkAddress, source.m_strSubnetMask,
                        source.m_strPrimaryDNS, source.m_strSecondaryDNS, source.m_strPrimaryWINS,
                        source.m_strSecondaryWINS, source.m_strPrimaryGateway, source.m_strSecondaryGateway},
                       source.m_uLeaseDays,
                       source.m_uLeaseHours,
                       source.m_uLeaseMinutes};
        return S_OK;
    });
    Locked([&] {
        // The fields are written directly and not through the setters, so the setters' change
        // messages are not sent for them.
        m_strPoolName = v.texts[0];
        m_strNetworkAddress = v.texts[1];
        m_strSubnetMask = v.texts[2];
        m_strPrimaryDNS = v.texts[3];
        m_strSecondaryDNS = v.texts[4];
        m_strPrimaryWINS = v.texts[5];
        m_strSecondaryWINS = v.texts[6];
        m_strPrimaryGateway = v.texts[7];
        m_strSecondaryGateway = v.texts[8];
        m_uLeaseDays = v.days;
        m_uLeaseHours = v.hours;
        m_uLeaseMinutes = v.minutes;
        return S_OK;
    });
    CUniqueListMember::operator=(source);
    return *this;
}

int CDHCPPool::operator==(CDHCPPool& other)
{
    // The identity decides first: two pools with the same settings but different identities are
    // not equal.
    if (!CUniqueListMember::operator==(other))
        return 0;
    if (&other == this)
        return 1;
    PoolValues v{};
    other.Locked([&] {
        v = PoolValues{{other.m_strPoolName, other.m_strNetworkAddress, other.m_strSubnetMask,
                        other.m_strPrimaryDNS, other.m_strSecondaryDNS, other.m_strPrimaryWINS,
                        other.m_strSecondaryWINS, other.m_strPrimaryGateway, other.m_strSecondaryGateway},
                       other.m_uLeaseDays,
                       other.m_uLeaseHours,
                       other.m_uLeaseMinutes};
        return S_OK;
    });
    int equal = 0;
    Locked([&] {
        // A plain text comparison is enough for addresses because the setters and loaders store
        // them in canonical form.
        equal = m_strPoolName == v.texts[0] && m_strNetworkAddress == v.texts[1] && m_strSubnetMask == v.texts[2] &&
                m_strPrimaryDNS == v.texts[3] && m_strSecondaryDNS == v.texts[4] && m_strPrimaryWINS == v.texts[5] &&
                m_strSecondaryWINS == v.texts[6] && m_strPrimaryGateway == v.texts[7] &&
                m_strSecondaryGateway == v.texts[8] && m_uLeaseDays == v.days && m_uLeaseHours == v.hours &&
                m_uLeaseMinutes == v.minutes;
        return S_OK;
    });
    return equal;
}

long CDHCPPool::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // This order is the archive format: nine texts as in PoolValues, three lease numbers, then
        // the base class data. OnRestoreFromArchive reads it back the same way. The lease parts
        // are written as int and must be read as int.
        ar << m_strPoolName << m_strNetworkAddress << m_strSubnetMask << m_strPrimaryDNS << m_strSecondaryDNS
           << m_strPrimaryWINS << m_strSecondaryWINS << m_strPrimaryGateway << m_strSecondaryGateway
           << static_cast<int>(m_uLeaseDays) << static_cast<int>(m_uLeaseHours) << static_cast<int>(m_uLeaseMinutes);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CDHCPPool::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The whole pool is read into locals before the first field changes, so an exception
        // during reading leaves the old settings in place.
        PoolValues v{};
        int days = 0, hours = 0, minutes = 0;
        for (std::string& text : v.texts) {
            ar >> text;
            devstore::CommandSafe(text);
        }
        ar >> days >> hours >> minutes;
        m_strPoolName = v.texts[0];
        m_strNetworkAddress = v.texts[1];
        m_strSubnetMask = v.texts[2];
        m_strPrimaryDNS = v.texts[3];
        m_strSecondaryDNS = v.texts[4];
        m_strPrimaryWINS = v.texts[5];
        m_strSecondaryWINS = v.texts[6];
        m_strPrimaryGateway = v.texts[7];
        m_strSecondaryGateway = v.texts[8];
        // Has to follow the assignments above, because it rewrites the fields in place.
        CanonicalAddresses();
        m_uLeaseDays = static_cast<unsigned int>(days);
        m_uLeaseHours = static_cast<unsigned int>(hours);
        m_uLeaseMinutes = static_cast<unsigned int>(minutes);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CDHCPPool::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        using devstore::WriteIniInt;
        using devstore::WriteIniString;
        // The template section holds the values of more than one pool, so the port number in the
        // key keeps them apart. For section "DHCP Pool(1)" the port is 1 and the name is stored
        // under "DHCPPoolNameOnE1".
        const int port = TemplatePort(section);
        auto key = [port](const char* word) { return platform::FormatString("%sOnE%d", word, port); };
        const char* shared = kTemplateSection;
        // Writing stops at the first failure, with the earlier keys already handed to the file.
        // The "Pool ..." keys that ReadConfigFile takes for CFG_ROUTER_DATA are not written here,
        // apart from the two gateways.
        bool ok = WriteIniString(file, shared, key("DHCPPoolName").c_str(), m_strPoolName.c_str()) &&
                  WriteIniString(file, shared, key("DHCPNetworkAddress").c_str(), m_strNetworkAddress.c_str()) &&
                  WriteIniString(file, shared, key("DHCPNetworkSubnetMask").c_str(), m_strSubnetMask.c_str()) &&
                  WriteIniString(file, shared, key("PrimaryDNSAddress").c_str(), m_strPrimaryDNS.c_str()) &&
                  WriteIniString(file, shared, key("SecondaryDNSAddress").c_str(), m_strSecondaryDNS.c_str()) &&
                  WriteIniString(file, shared, key("PrimaryWINSAddress").c_str(), m_strPrimaryWINS.c_str()) &&
                  WriteIniString(file, shared, key("SecondaryWINSAddress").c_str(), m_strSecondaryWINS.c_str()) &&
                  WriteIniInt(file, shared, key("DHCPLeaseDays").c_str(), static_cast<int>(m_uLeaseDays)) &&
                  WriteIniInt(file, shared, key("DHCPLeaseHrs").c_str(), static_cast<int>(m_uLeaseHours)) &&
                  WriteIniInt(file, shared, key("DHCPLeaseMins").c_str(), static_cast<int>(m_uLeaseMinutes)) &&
                  WriteIniString(file, section, "Pool Primary Gateway", m_strPrimaryGateway.c_str()) &&
                  WriteIniString(file, section, "Pool Secondary Gateway", m_strSecondaryGateway.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

// The kind of file decides where the name, addresses and lease come from: the shared template
// section for CFG_2_3_FORMAT and CFG_BOTH, the pool's own section for CFG_ROUTER_DATA. With
// another kind they keep their present values. The gateways are read from the pool's own section
// whatever the kind.
long CDHCPPool::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Both helpers pass the present value as the default for the key. Text also goes through
        // CommandSafe, since these values end up in router commands and do not pass the check in
        // SetText.
        auto text = [&](const char* sec, const std::string& key, const std::string& present) {
            return devstore::CommandSafe(devstore::ReadIniString(file, sec, key.c_str(), present, CIniFile::kMaxText));
        };
        auto number = [&](const char* sec, const std::string& key, unsigned int present) {
            return static_cast<unsigned int>(devstore::ReadIniInt(file, sec, key.c_str(), static_cast<int>(present)));
        };
        if (kind == CFG_2_3_FORMAT || kind == CFG_BOTH) {
            const int port = TemplatePort(section);
            // Must build the same keys as SaveConfigFile, or saved values are not found again.
            auto key = [port](const char* word) { return platform::FormatString("%sOnE%d", word, port); };
            const char* shared = kTemplateSection;
            m_strPoolName = text(shared, key("DHCPPoolName"), m_strPoolName);
            m_strSubnetMask = text(shared, key("DHCPNetworkSubnetMask"), m_strSubnetMask);
            m_strNetworkAddress = text(shared, key("DHCPNetworkAddress"), m_strNetworkAddress);
            m_strPrimaryDNS = text(shared, key("PrimaryDNSAddress"), m_strPrimaryDNS);
            m_strSecondaryDNS = text(shared, key("SecondaryDNSAddress"), m_strSecondaryDNS);
            m_strPrimaryWINS = text(shared, key("PrimaryWINSAddress"), m_strPrimaryWINS);
            m_strSecondaryWINS = text(shared, key("SecondaryWINSAddress"), m_strSecondaryWINS);
            m_uLeaseDays = number(shared, key("DHCPLeaseDays"), m_uLeaseDays);
            m_uLeaseHours = number(shared, key("DHCPLeaseHrs"), m_uLeaseHours);
            m_uLeaseMinutes = number(shared, key("DHCPLeaseMins"), m_uLeaseMinutes);
        } else if (kind == CFG_ROUTER_DATA) {
            m_strPoolName = text(section, "Pool Name", m_strPoolName);
            m_strSubnetMask = text(section, "Pool Subnet Mask", m_strSubnetMask);
            m_strNetworkAddress = text(section, "Pool Network Address", m_strNetworkAddress);
            m_strPrimaryDNS = text(section, "Pool Primary DNS", m_strPrimaryDNS);
            m_strSecondaryDNS = text(section, "Pool Secondary DNS", m_strSecondaryDNS);
            m_strPrimaryWINS = text(section, "Pool Primary WINS", m_strPrimaryWINS);
            m_strSecondaryWINS = text(section, "Pool Secondary WINS", m_strSecondaryWINS);
            m_uLeaseDays = number(section, "Pool Lease Days", m_uLeaseDays);
            m_uLeaseHours = number(section, "Pool Lease Hrs", m_uLeaseHours);
            m_uLeaseMinutes = number(section, "Pool Lease Mins", m_uLeaseMinutes);
        }
        m_strPrimaryGateway = text(section, "Pool Primary Gateway", m_strPrimaryGateway);
        m_strSecondaryGateway = text(section, "Pool Secondary Gateway", m_strSecondaryGateway);
        // Runs once after all the reads, so it covers addresses from either section as well as
        // those that kept their present value.
        CanonicalAddresses();
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
