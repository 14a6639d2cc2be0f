/*
 * Holds a router's ordered list of DNS servers and one test host name, and moves both between
 * memory, INI files and archives. The shown reads and writes of the two members after construction
 * run inside Locked, mostly by copying to or from locals so that file work and comparisons with
 * other objects stay apart. Addresses are stored in the form CIPAddress::Canonical returns, and
 * text that HasCommandBreaker rejects is not stored by the setters or loaders. Each save, load and
 * archive method handles its own fields first and then passes on to CService, so both directions
 * must keep that order.
 */
#include "Devstore/DNSService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

#include <cstring>

using namespace devstore;

CDNSService::CDNSService(CRouterData** root) : CService(root)
{
    // Construction goes on even if the settings cannot be read: an exception ends with an empty
    // test target. The target also stays empty when kTestKey reads as 0 or when the configured
    // name holds a command breaker.
    try {
        CIniFile settings(CRouterData::kAdminFile);
        if (ReadIniInt(settings, CRouterData::kAdminSection, kTestKey, 1) != 0) {
            std::string target =
                ReadIniString(settings, CRouterData::kAdminSection, kTestTargetKey, kDefaultTestTarget, 255);
            if (!HasCommandBreaker(target.c_str()))
                m_strTestTarget = target;
        }
    } catch (...) {
        m_strTestTarget.clear();
    }
}

CDNSService::CDNSService(CDNSService& source) : CService(source)
{
    // The cast selects the overload taking CService&. With a plain CDNSService argument, overload
    // resolution would prefer the implicitly declared copy assignment, which copies the members
    // without Locked.
    CDNSService::operator=(static_cast<CService&>(source));
}

CDNSService::~CDNSService() = default;

HRESULT CDNSService::GetNumberOfDNSServers(int& count)
{
    return Locked([&] {
        count = static_cast<int>(m_servers.size());
        return S_OK;
    });
}

HRESULT CDNSService::GetDNSServer(char* buffer, unsigned long size, int index)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] {
        // The sign is tested before the cast, because a negative int turns into a huge size_t.
        // With two servers, only 0 and 1 pass.
        if (index < 0 || static_cast<size_t>(index) >= m_servers.size())
            return E_INVALIDARG;
        return CopyCut(m_servers[static_cast<size_t>(index)], buffer, size);
    });
}

HRESULT CDNSService::SetDNSServer(const char* address, int index)
{
    if (address == nullptr)
        return E_POINTER;
    // The address goes into a router command.
    if (address[0] == '\0' || HasCommandBreaker(address))
        return E_INVALIDARG;
    // Converted before the comparison below, so resubmitting a stored address in another notation
    // with the same canonical form counts as no change.
    const std::string canonical = CIPAddress::Canonical(address);
    bool changed = false;
    HRESULT hr = Locked([&] {
        // With two entries, index 1 replaces the second, while 2, 7 or -1 all append a third.
        if (index >= 0 && static_cast<size_t>(index) < m_servers.size()) {
            std::string& entry = m_servers[static_cast<size_t>(index)];
            if (entry != canonical) {
                entry = canonical;
                changed = true;
            }
        } else {
            m_servers.emplace_back(canonical);
            changed = true;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // Sent after Locked has returned, so the message is not raised from inside the locked body,
    // and only when the list really differs.
    if (changed)
        SendChangedMessage(MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED);
    return S_OK;
}

HRESULT CDNSService::ClearAllDNSServers()
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        // Must be read before clear(). Clearing an empty list succeeds without a message.
        changed = !m_servers.empty();
        m_servers.clear();
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (changed)
        SendChangedMessage(MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED);
    return S_OK;
}

HRESULT CDNSService::GetDNSTestTarget(CString& target)
{
    return Locked([&] {
        target = m_strTestTarget.c_str();
        return S_OK;
    });
}

HRESULT CDNSService::SetDNSTestTarget(const char* target)
{
    if (target == nullptr || HasCommandBreaker(target))
        return E_INVALIDARG;
    // Uses the same message as the server list, so a receiver cannot tell from the number alone
    // which of the two changed.
    return SetField(m_strTestTarget, std::string(target), MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED);
}

// Copies the servers and target only when the source is also a CDNSService; any other service
// hands over just its CService part. The source is read into locals through its own getters first,
// so the Locked bodies of the two objects are never nested.
CService& CDNSService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    if (auto* from = dynamic_cast<CDNSService*>(&source)) {
        CString target;
        from->GetDNSTestTarget(target);
        int count = 0;
        from->GetNumberOfDNSServers(count);
        std::vector<std::string> servers;
        for (int i = 0; i < count; ++i) {
            char buffer[255] = {};
            // The count and each entry are read in separate Locked calls, so the source may shrink
            // in between. The loop then stops and keeps the entries read so far.
            if (FAILED(from->GetDNSServer(buffer, sizeof buffer, i)))
                break;
            servers.emplace_back(buffer);
        }
        Locked([&] {
            m_strTestTarget = target.Str();
            m_servers = servers;
            return S_OK;
        });
    }
    CService::operator=(source);
    return *this;
}

// Equality needs a matching base part, the same dynamic kind, the same target and the same servers
// in the same order: {A, B} differs from {B, A}.
int CDNSService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* theirs = dynamic_cast<CDNSService*>(&other);
    if (theirs == nullptr)
        return 0;
    if (theirs == this)
        return 1;
    std::vector<std::string> servers;
    std::string target;
    theirs->Locked([&] {
        servers = theirs->m_servers;
        target = theirs->m_strTestTarget;
        return S_OK;
    });
    bool same = false;
    Locked([&] {
        same = m_servers == servers && m_strTestTarget == target;
        return S_OK;
    });
    return same ? 1 : 0;
}

long CDNSService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::vector<std::string> servers;
        std::string target;
        // Takes a snapshot, so the file is written outside Locked and the count always matches the
        // members that follow.
        Locked([&] {
            servers = m_servers;
            target = m_strTestTarget;
            return S_OK;
        });
        // The count bounds what ReadConfigFile takes, so member keys left in the section by a
        // longer list are not read back.
        if (!WriteIniInt(file, section, "DNSServerCnt", static_cast<int>(servers.size())))
            return E_FAIL;
        for (size_t i = 0; i < servers.size(); ++i)
            if (!WriteIniString(file, section, ItemKey("DNSServerMember", static_cast<int>(i)).c_str(),
                                servers[i].c_str()))
                return E_FAIL;
        if (!WriteIniString(file, section, "DNSTestTarget", target.c_str()))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CService::SaveConfigFile(file, section);
}

long CDNSService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::vector<std::string> servers;
        auto take = [&](const std::string& text) {
            // A text that would break a router command is not taken.
            if (!HasCommandBreaker(text.c_str()))
                servers.push_back(CIPAddress::Canonical(text));
        };
        const bool templates = kind == CFG_2_3_FORMAT || kind == CFG_BOTH;
        if (templates) {
            // The E0 pool is tried before E1, and the first one naming a server ends the search.
            // If E0 is blank and E1 names only a secondary, that secondary becomes the first
            // entry.
            for (int k = 0; k < 2; ++k) {
                std::string primary = ReadIniString(file, kDHCPSection,
                                                    ("PrimaryDNSAddressOnE" + std::to_string(k)).c_str(), "", 254);
                std::string secondary = ReadIniString(
                    file, kDHCPSection, ("SecondaryDNSAddressonE" + std::to_string(k)).c_str(), "", 254);
                if (!primary.empty())
                    take(primary);
                if (!secondary.empty())
                    take(secondary);
                // Tests the text as read, not the accepted list, so a pool whose addresses were
                // refused still stops the search.
                if (!primary.empty() || !secondary.empty())
                    break;
            }
        }
        // A file of both kinds whose templates name no server keeps the service's own list.
        if (!templates || (kind == CFG_BOTH && servers.empty())) {
            int count = 0;
            if (!ReadIniCount(file, section, "DNSServerCnt", &count))
                return E_FAIL;
            for (int i = 0; i < count; ++i) {
                std::string key = ItemKey("DNSServerMember", i);
                // A count larger than the members present fails the load before any member
                // variable has been touched.
                if (!IniHasKey(file, section, key.c_str()))
                    return E_FAIL;
                take(ReadIniString(file, section, key.c_str(), "", 255));
            }
        }
        HRESULT hr = Locked([&] {
            m_servers = servers;
            // The current target is the fallback, so a missing key or a refused text leaves it as
            // it was.
            std::string target = ReadIniString(file, section, "DNSTestTarget", m_strTestTarget, 255);
            if (!HasCommandBreaker(target.c_str()))
                m_strTestTarget = target;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (...) {
        return E_FAIL;
    }
    return CService::ReadConfigFile(file, section, kind);
}

long CDNSService::OnSaveToArchive(CArchiver& ar)
{
    try {
        HRESULT hr = Locked([&] {
            // The archive is positional: count, servers, target, then the base part.
            // OnRestoreFromArchive reads in exactly this order, so a change here needs the same
            // change there.
            ar << static_cast<int>(m_servers.size());
            for (const std::string& server : m_servers)
                ar << server;
            ar << m_strTestTarget;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CDNSService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        int count = ReadArchiveCount(ar);
        std::vector<std::string> servers;
        for (int i = 0; i < count; ++i) {
            std::string server;
            ar >> server;
            // Stricter than ReadConfigFile, which skips a refused address: here one such text
            // fails the whole restore. The members are assigned only after the servers and the
            // target have been read.
            if (HasCommandBreaker(server.c_str()))
                return E_FAIL;
            servers.push_back(CIPAddress::Canonical(server));
        }
        std::string target;
        ar >> target;
        if (HasCommandBreaker(target.c_str()))
            return E_FAIL;
        Locked([&] {
            m_servers = servers;
            m_strTestTarget = target;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
