/*
 * Implements the part common to all services (type, enabled flag and skip-test flag) and the
 * factory that turns a type into an object of the matching class. A section name becomes a type
 * through GetType(heading), and InstantiateService makes the object and sets its type. When a
 * record is then loaded, TypeFitsClass compares the stored type with the object, so that type and
 * class cannot drift apart. Setters change a field inside Locked and send their message
 * afterwards. Saving and loading handle the three fields here and then go on to CUniqueListMember.
 */
#include "Devstore/Service.h"

#include "Devstore/AutoSPIDService.h"
#include "Devstore/BridgingService.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DHCPService.h"
#include "Devstore/DNSService.h"
#include "Devstore/DataMessages.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/IPPoolService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXAccessListService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/NATService.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Devstore/POTSService.h"
#include "Devstore/SecurityServerService.h"
#include "Devstore/TechSupportInfoService.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Devstore/UserListService.h"
#include "Localsys/IniFile.h"

#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

struct Heading {
    SERVICE_TYPE type;
    const char* text;
};

// Each type in kMatchOrder needs an entry here, because GetType(heading) uses the text from
// HeadingOf without a null test. SERVICE_UNKNOWN has no entry, so HeadingOf gives null for it.
const Heading kHeadings[] = {
    {SERVICE_IP_POOL, "SERVICE_IP_POOL"},
    {SERVICE_BRIDGING, "SERVICE_BRIDGING"},
    {SERVICE_SECURITY, "SERVICE_SECURITY"},
    {SERVICE_DNS, "SERVICE_DNS"},
    {SERVICE_DHCP, "SERVICE_DHCP"},
    {SERVICE_DHCPSERVER, "SERVICE_DHCPSERVER"},
    {SERVICE_LOGGING, "SERVICE_LOGGING"},
    {SERVICE_IPROUTING, "SERVICE_IPROUTING"},
    {SERVICE_APPLETALKROUTING, "SERVICE_APPLETALKROUTING"},
    {SERVICE_NETBIOSROUTING, "SERVICE_NETBIOSROUTING"},
    {SERVICE_IPXROUTING, "SERVICE_IPXROUTING"},
    {SERVICE_NAT, "SERVICE_NAT"},
    {SERVICE_PAT, "SERVICE_PAT"},
    {SERVICE_FIREWALL, "SERVICE_FIREWALL"},
    {SERVICE_USER_LIST, "SERVICE_USER_LIST"},
    {SERVICE_AUTO_SPID, "SERVICE_AUTO_SPID"},
    {SERVICE_TECH_SUPPORT_INFO, "SERVICE_TECH_SUPPORT_INFO"},
    {SERVICE_POTS, "SERVICE_POTS"},
    {SERVICE_INETSERVER, "SERVICE_INETSERVER"},
    {SERVICE_IPACCESSLIST, "SERVICE_IPACCESSLIST"},
    {SERVICE_IPXACCESSLIST, "SERVICE_IPXACCESSLIST"},
    {SERVICE_NETBIOSACCESSLIST, "SERVICE_NETBIOSACCESSLIST"},
    {SERVICE_TIMERANGEACCLIST, "SERVICE_TIMERANGEACCLIST"},
};

// The order in which a section name is tested; later matches win.
const SERVICE_TYPE kMatchOrder[] = {
    SERVICE_IP_POOL,        SERVICE_BRIDGING,          SERVICE_SECURITY,
    SERVICE_DNS,            SERVICE_DHCP,              SERVICE_DHCPSERVER,
    SERVICE_INETSERVER,     SERVICE_IPACCESSLIST,      SERVICE_NETBIOSACCESSLIST,
    SERVICE_TIMERANGEACCLIST, SERVICE_IPXACCESSLIST,   SERVICE_LOGGING,
    SERVICE_IPROUTING,      SERVICE_APPLETALKROUTING,  SERVICE_NETBIOSROUTING,
    SERVICE_IPXROUTING,     SERVICE_PAT,               SERVICE_NAT,
    SERVICE_FIREWALL,       SERVICE_USER_LIST,         SERVICE_AUTO_SPID,
    SERVICE_TECH_SUPPORT_INFO, SERVICE_POTS,
};

}  // namespace

CService::CService(CRouterData** root) : CUniqueListMember(root) {}

CService::CService(CService& source) : CUniqueListMember(source)
{
    // Only the service part is copied at this point, as a derived object's own fields do not exist
    // yet. The derived copy constructor fills them after this one returns.
    CService::operator=(source);
}

CService::~CService() = default;

const char* CService::HeadingOf(SERVICE_TYPE type)
{
    for (const auto& h : kHeadings)
        if (h.type == type)
            return h.text;
    return nullptr;
}

CService& CService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    // Each value is fetched and then set in two separate calls, so the source's Locked call is
    // over before this object's begins. A value that cannot be read is skipped and this object
    // keeps its own.
    if (SUCCEEDED(source.GetType(&type)))
        SetType(type);
    int flag = 0;
    if (SUCCEEDED(source.GetSkipTest(&flag)))
        SetSkipTest(flag);
    if (SUCCEEDED(source.GetServiceEnabled(&flag)))
        SetServiceEnabled(flag);
    CUniqueListMember::operator=(source);
    return *this;
}

int CService::operator==(CService& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    SERVICE_TYPE a = SERVICE_UNKNOWN, b = SERVICE_UNKNOWN;
    int ea = 0, eb = 0, sa = 0, sb = 0;
    // A value that cannot be read makes the services unequal; the defaults above are never
    // compared in its place.
    if (FAILED(GetType(&a)) || FAILED(other.GetType(&b)) || FAILED(GetSkipTest(&sa)) ||
        FAILED(other.GetSkipTest(&sb)) || FAILED(GetServiceEnabled(&ea)) ||
        FAILED(other.GetServiceEnabled(&eb)))
        return 0;
    return (a == b && sa == sb && ea == eb) ? 1 : 0;
}

HRESULT CService::GetType(SERVICE_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_type;
        return S_OK;
    });
}

HRESULT CService::SetType(SERVICE_TYPE type)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        // Comparing and assigning happen in one Locked step, so if two threads set the same new
        // type, only the first sees a change and sends the message.
        changed = m_type != type;
        m_type = type;
        return S_OK;
    });
    // Sent after Locked has returned, so this call no longer holds the lock while the message goes
    // out. Setting the value already present sends nothing.
    if (changed)
        SendChangedMessage(MT_DATA_SERVICE_TYPE_CHANGED);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CService::GetServiceEnabled(int* enabled)
{
    if (enabled == nullptr)
        return E_POINTER;
    return Locked([&] {
        *enabled = m_bServiceEnabled;
        return S_OK;
    });
}

HRESULT CService::SetServiceEnabled(int enabled)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        // The numbers are compared as they are, not as true or false: going from 1 to 2 counts as
        // a change and sends the message.
        changed = m_bServiceEnabled != enabled;
        m_bServiceEnabled = enabled;
        return S_OK;
    });
    if (changed)
        SendChangedMessage(MT_DATA_SERVICE_ENABLED_CHANGED);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CService::GetSkipTest(int* skip)
{
    if (skip == nullptr)
        return E_POINTER;
    return Locked([&] {
        *skip = m_bSkipTest;
        return S_OK;
    });
}

HRESULT CService::SetSkipTest(int skip)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_bSkipTest != skip;
        m_bSkipTest = skip;
        return S_OK;
    });
    if (changed)
        SendChangedMessage(MT_DATA_SERVICE_SKIP_TEST_CHANGED);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CService::GetConfigHeading(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    HRESULT hr = GetType(&type);
    if (FAILED(hr))
        return hr;
    // A service whose type was never set has no heading and gets E_INVALIDARG; the buffer is then
    // left untouched.
    const char* heading = HeadingOf(type);
    if (heading == nullptr)
        return E_INVALIDARG;
    return devstore::CopyWhole(heading, buffer, size);
}

HRESULT CService::GetType(const char* heading, SERVICE_TYPE* type)
{
    if (heading == nullptr || type == nullptr)
        return E_POINTER;
    // There is no break, so that the last match in kMatchOrder wins. "SERVICE_DHCPSERVER 1" begins
    // with both "SERVICE_DHCP" and "SERVICE_DHCPSERVER"; the longer one stands later in the order
    // and replaces the shorter. Moving it before SERVICE_DHCP would turn such sections into the
    // wrong kind.
    for (SERVICE_TYPE t : kMatchOrder) {
        const char* text = HeadingOf(t);
        // Only the length of the known heading is compared, so a section name may carry anything
        // after it.
        if (std::strncmp(heading, text, std::strlen(text)) == 0)
            *type = t;
    }
    // A heading that matches nothing also gives S_OK and leaves *type as the caller had it. The
    // caller must set it beforehand, for example to SERVICE_UNKNOWN, to notice this.
    return S_OK;
}

namespace {

// The class of a kind on root, its type not yet set; null for a kind that has no class.
CService* MakeClassOf(CRouterData** root, SERVICE_TYPE type)
{
    CService* service = nullptr;
    switch (type) {
    case SERVICE_IP_POOL: service = new CIPPoolService(root); break;
    case SERVICE_BRIDGING: service = new CBridgingService(root); break;
    case SERVICE_SECURITY: service = new CSecurityServerService(root); break;
    case SERVICE_DNS: service = new CDNSService(root); break;
    case SERVICE_DHCP: service = new CDHCPService(root); break;
    case SERVICE_DHCPSERVER: service = new CDHCPServerService(root); break;
    // These three kinds have no fields of their own and share the plain base class, so the class
    // alone cannot tell them apart.
    case SERVICE_LOGGING:
    case SERVICE_APPLETALKROUTING:
    case SERVICE_NETBIOSROUTING: service = new CService(root); break;
    case SERVICE_IPROUTING: service = new CIPRoutingService(root); break;
    case SERVICE_IPXROUTING: service = new CIPXRoutingService(root); break;
    // NAT and PAT share one class and differ in the second argument as well as in the type set
    // later.
    case SERVICE_NAT: service = new CNATService(root, 0); break;
    case SERVICE_PAT: service = new CNATService(root, 1); break;
    case SERVICE_FIREWALL: service = new CFirewallService(root); break;
    case SERVICE_USER_LIST: service = new CUserListService(root); break;
    case SERVICE_AUTO_SPID: service = new CAutoSPIDService(root); break;
    case SERVICE_TECH_SUPPORT_INFO: service = new CTechSupportInfoService(root); break;
    case SERVICE_POTS: service = new CPOTSService(root); break;
    case SERVICE_INETSERVER: service = new CInetServerService(root); break;
    case SERVICE_IPACCESSLIST: service = new CIPAccessListService(root); break;
    case SERVICE_IPXACCESSLIST: service = new CIPXAccessListService(root); break;
    case SERVICE_NETBIOSACCESSLIST: service = new CNetBiosAccessListService(root); break;
    case SERVICE_TIMERANGEACCLIST: service = new CTimeRangeAccListService(root); break;
    default: return nullptr;
    }
    return service;
}

}  // namespace

HRESULT CService::InstantiateService(CRouterData** root, SERVICE_TYPE type, CService** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    CService* service = MakeClassOf(root, type);
    if (service == nullptr)
        return E_FAIL;
    // The constructors are not given the type, so it is set here. From then on TypeFitsClass
    // accepts no other type for this object.
    HRESULT hr = service->SetType(type);
    if (FAILED(hr)) {
        // The object has not been handed out yet, so it must be deleted here; *out stays null. On
        // success the caller receives the pointer and nothing here deletes it.
        delete service;
        return hr;
    }
    *out = service;
    return hr;
}

long CService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // OnRestoreFromArchive reads these three by position, so the order must stay the same in
        // both. A derived class writes its own fields before this part.
        ar << m_bServiceEnabled << m_bSkipTest << static_cast<int>(m_type);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

// Tells whether a stored type may be put on this object. It calls GetType, which takes the lock
// itself, so both callers run it before their own Locked step.
bool CService::TypeFitsClass(int type)
{
    SERVICE_TYPE chosen = SERVICE_UNKNOWN;
    GetType(&chosen);
    // Once a type is set, only that same type fits: a DNS service refuses a record that says NAT.
    // With no type set, SERVICE_UNKNOWN fits here and other values go on to the probe.
    if (type == chosen || chosen != SERVICE_UNKNOWN)
        return type == chosen;
    // Made outside any list: the type must be one that makes this object's class.
    CRouterData* none = nullptr;
    // A sample object is built just to learn its class and is destroyed on return. A number that
    // is no known kind gives null and does not fit. The variable none is declared first so that it
    // outlives the probe that was given its address.
    std::unique_ptr<CService> probe(MakeClassOf(&none, static_cast<SERVICE_TYPE>(type)));
    if (!probe)
        return false;
    const CService& made = *probe;
    // typeid on these references gives the class of the actual object, not CService. An untyped
    // CNATService therefore accepts both SERVICE_NAT and SERVICE_PAT.
    return typeid(made) == typeid(*this);
}

long CService::OnRestoreFromArchive(CArchiver& ar)
{
    int enabled = 0, skip = 0, type = 0;
    try {
        // Read into locals, so an archive that ends early leaves the three fields unchanged.
        ar >> enabled >> skip >> type;
    } catch (...) {
        return E_FAIL;
    }
    // The class was chosen by the type written before the record; another type here would let
    // callers treat the service as a kind it is not.
    if (!TypeFitsClass(type))
        return E_FAIL;
    // The fields are assigned directly and not through the setters, so loading sends none of their
    // changed messages.
    HRESULT hr = Locked([&] {
        m_bServiceEnabled = enabled;
        m_bSkipTest = skip;
        m_type = static_cast<SERVICE_TYPE>(type);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CService::SaveConfigFile(CIniFile& file, const char* section)
{
    HRESULT hr = Locked([&] {
        // The names written here are the ones ReadConfigFile looks up. A derived class passes the
        // same section on, so its entries and these stand side by side.
        bool ok = devstore::WriteIniInt(file, section, "Type", static_cast<int>(m_type)) &&
                  devstore::WriteIniInt(file, section, "SkipTestFlag", m_bSkipTest) &&
                  devstore::WriteIniInt(file, section, "ServiceEnabled", m_bServiceEnabled);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    SERVICE_TYPE present = SERVICE_UNKNOWN;
    GetType(&present);
    // The present type is the default, so a section without a "Type" entry passes the test below
    // and keeps the type it has.
    int type = devstore::ReadIniInt(file, section, "Type", static_cast<int>(present));
    // The class was chosen by the section's heading; the type must be the one it chose.
    if (!TypeFitsClass(type))
        return E_FAIL;
    HRESULT hr = Locked([&] {
        m_type = static_cast<SERVICE_TYPE>(type);
        // As with the type, a missing entry keeps the present value.
        m_bSkipTest = devstore::ReadIniInt(file, section, "SkipTestFlag", m_bSkipTest);
        m_bServiceEnabled = devstore::ReadIniInt(file, section, "ServiceEnabled", m_bServiceEnabled);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
