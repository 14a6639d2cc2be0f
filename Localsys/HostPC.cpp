/*
 * Creates the one host object as the subclass that fits the running system and gives access to the
 * settings it holds. Instance makes it on demand through Create, InitFromSystem fills its members
 * from the family's virtual reads, and ReleaseInstance deletes it. Simple getters and setters
 * share small templates that take m_lock; the mutex is recursive, so a method that holds it may
 * call another that locks again. Reads of the name servers first call ReadNameServersOnDemand,
 * which lets a family delay that work. Results travel through out-arguments, with an HRESULT for
 * success or failure.
 */
#include "Localsys/HostPC.h"

#include "Localsys/LinuxHostPC.h"
#include "Localsys/RegistryAccess.h"
#include "Localsys/TextUtil.h"
#include "Localsys/Win2000HostPC.h"
#include "Localsys/Win95HostPC.h"
#include "Localsys/Win98HostPC.h"
#include "Localsys/WinNT4HostPC.h"

#include <cstdio>
#include <cstring>
#include <new>

CHostPC* CHostPC::m_pHostPC = nullptr;
int CHostPC::bWrenUnListed = 0;
int CHostPC::bWren_HeronUnListed = 0;
int CHostPC::bRenewDHCPLease = 0;
CString CHostPC::strCFG_FileName;
CString CHostPC::strCountryName;

// ---- creation and lifetime ----

CHostPC::CHostPC()
{
    m_bServiceSelection = DisplayServiceProvider();
    LoadPackages();
}

CHostPC::~CHostPC()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Gives back the package managers held in m_packages; an entry may be null when its object
    // could not be made. The RAS client and TAPI line are left alone here, since this class only
    // stores the pointers it was given.
    for (auto& p : m_packages) {
        if (p.pProductManager != nullptr) {
            p.pProductManager->Release();
            p.pProductManager = nullptr;
        }
    }
}

HRESULT CHostPC::Instance(CHostPC** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Create's result is dropped, so callers must test the returned pointer and not just the
    // HRESULT. After a failure m_pHostPC is still null and the next call tries again. The pointer
    // is stored only once the constructor has finished, so code run by a constructor must not call
    // Instance: it would start a second creation.
    if (m_pHostPC == nullptr)
        Create(&m_pHostPC);
    *out = m_pHostPC;
    return S_OK;
}

HRESULT CHostPC::Create(CHostPC** out)
{
    if (out == nullptr)
        return E_POINTER;
    SYSTEM_TYPE type = ST_UNKNOWN;
    GetSystemType(&type);
    // Running out of memory or an exception from a family constructor ends in the same place as an
    // unknown system: a null pointer and E_FAIL. Nothing is assigned to the caller's pointer
    // before the new object is complete.
    try {
        // Tested before the Windows version, so the type found above has no influence on a Linux
        // PC.
        if (platform::GetSystem().IsLinux()) {
            *out = new CLinuxHostPC;
            return S_OK;
        }
        switch (type) {
        case ST_WIN95:
            *out = new CWin95HostPC;
            return S_OK;
        case ST_WIN98:
            *out = new CWin98HostPC;
            return S_OK;
        case ST_WINNT4:
            *out = new CWinNT4HostPC;
            return S_OK;
        case ST_WIN2000:
            *out = new CWin2000HostPC;
            return S_OK;
        default:
            break;
        }
    } catch (...) {
    }
    *out = nullptr;
    return E_FAIL;
}

HRESULT CHostPC::ReleaseInstance()
{
    // The pointer is cleared only after the delete, so the family destructor and a restart it
    // triggers still run with m_pHostPC set. Deleting null does nothing, which makes a second call
    // harmless.
    delete m_pHostPC;
    m_pHostPC = nullptr;
    return S_OK;
}

HRESULT CHostPC::GetSystemType(SYSTEM_TYPE* out)
{
    if (out == nullptr)
        return E_POINTER;
    OSVERSIONINFO info{};
    // GetVersionEx uses this size to tell which structure it was given and fails when it is not
    // set.
    info.dwOSVersionInfoSize = sizeof info;
    // A failed query is reported as ST_UNKNOWN with S_OK, so callers have to look at the type.
    if (!GetVersionEx(&info)) {
        *out = ST_UNKNOWN;
        return S_OK;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion < 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion == 0))
            *out = ST_WIN95;
        else
            *out = ST_WIN98;
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        *out = info.dwMajorVersion < 5 ? ST_WINNT4 : ST_WIN2000;
    } else {
        *out = ST_UNKNOWN;
    }
    return S_OK;
}

// ---- COM identity ----

const _INT_ENTRY* CHostPC::GetInterfaceMap()
{
    // The entry of nulls marks the end of the table. The offset is needed because IHostPC is the
    // second base class, so its part need not start where the CHostPC object starts.
    static const _INT_ENTRY entries[] = {
        {&IID_IHostPC, _INTMAP_OFFSET, platform::OffsetOfBase<IHostPC, CHostPC>()},
        {nullptr, nullptr, 0},
    };
    return entries;
}

HRESULT CHostPC::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // Both identifiers give the same pointer, as COM requires for comparing identities through
    // IUnknown. The reference is counted before the pointer is handed over, so the caller owes one
    // Release.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostPC)) {
        *ppv = static_cast<IHostPC*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CHostPC::AddRef()
{
    return InternalAddRef();
}

ULONG CHostPC::Release()
{
    // Only ReleaseInstance deletes the host object.
    return InternalRelease();
}

IHostPC* CHostPC::GetHostPC()
{
    // The caller receives a counted reference and has to give it back with Release.
    AddRef();
    return static_cast<IHostPC*>(this);
}

// ---- guarded accessors ----

namespace {

// Null is refused before the lock is taken. There is no try block, so this form suits members
// whose copy cannot throw, such as the flags and the port; members that may throw use the pattern
// of GetIPAddress.
template <class T>
HRESULT GetGuarded(std::recursive_mutex& lock, const T& member, T* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(lock);
    *out = member;
    return S_OK;
}

template <class T>
HRESULT SetGuarded(std::recursive_mutex& lock, T& member, const T& value)
{
    std::lock_guard<std::recursive_mutex> g(lock);
    member = value;
    return S_OK;
}

}  // namespace

HRESULT CHostPC::GetComPort(int* out) { return GetGuarded(m_lock, m_nComPort, out); }
HRESULT CHostPC::SetComPort(int port) { return SetGuarded(m_lock, m_nComPort, port); }
HRESULT CHostPC::GetCountry(CCountryType* out) { return GetGuarded(m_lock, m_country, out); }
HRESULT CHostPC::SetCountry(CCountryType country) { return SetGuarded(m_lock, m_country, country); }
HRESULT CHostPC::IsStackInstalled(int* out) { return GetGuarded(m_lock, m_bStackInstalled, out); }
HRESULT CHostPC::SetStackInstalled(int installed) { return SetGuarded(m_lock, m_bStackInstalled, installed); }
HRESULT CHostPC::SetStackValid(int valid) { return SetGuarded(m_lock, m_bStackValid, valid); }
HRESULT CHostPC::NeedWinsAddress(int* out) { return GetGuarded(m_lock, m_bNeedWins, out); }
HRESULT CHostPC::SetNeedWins(int need) { return SetGuarded(m_lock, m_bNeedWins, need); }
HRESULT CHostPC::GetLaptop(int* out) { return GetGuarded(m_lock, m_bLaptop, out); }
HRESULT CHostPC::Get24HourFormat(int* out) { return GetGuarded(m_lock, m_b24Hour, out); }
HRESULT CHostPC::Set24HourFormat(int on) { return SetGuarded(m_lock, m_b24Hour, on); }
// The constructor sets this flag from the result of DisplayServiceProvider.
HRESULT CHostPC::IsServiceSelectionEnabled(int* out) { return GetGuarded(m_lock, m_bServiceSelection, out); }
HRESULT CHostPC::GetRebootOnExit(int* out) { return GetGuarded(m_lock, m_bRebootOnExit, out); }
// Leaves m_strRebootMessage as it is, so a message stored earlier still accompanies the new flag.
HRESULT CHostPC::SetRebootOnExit(int reboot) { return SetGuarded(m_lock, m_bRebootOnExit, reboot); }

HRESULT CHostPC::CopyText(const CString& text, char* out, size_t size)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        // The qualification is required: inside the class the plain name would find this method
        // instead of the helper in localsys.
        localsys::CopyText(out, size, text);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CHostPC::GetDomainName(char* out) { return GetDomainName(out, kTextSize); }
HRESULT CHostPC::GetDomainName(char* out, size_t size) { return CopyText(m_strDomainName, out, size); }
HRESULT CHostPC::GetPrimaryDNS(char* out) { return GetPrimaryDNS(out, kTextSize); }
HRESULT CHostPC::GetPrimaryDNS(char* out, size_t size)
{
    // Has to run before GetText is evaluated, or a family that delays its reading would hand out
    // the still empty text on the first call.
    ReadNameServersOnDemand();
    return CopyText(m_ipPrimaryDNS.GetText(), out, size);
}
HRESULT CHostPC::GetSecondaryDNS(char* out) { return GetSecondaryDNS(out, kTextSize); }
HRESULT CHostPC::GetSecondaryDNS(char* out, size_t size)
{
    ReadNameServersOnDemand();
    return CopyText(m_ipSecondaryDNS.GetText(), out, size);
}
HRESULT CHostPC::GetPrimaryWINS(char* out) { return GetPrimaryWINS(out, kTextSize); }
HRESULT CHostPC::GetPrimaryWINS(char* out, size_t size)
{
    ReadNameServersOnDemand();
    return CopyText(m_ipPrimaryWINS.GetText(), out, size);
}
HRESULT CHostPC::GetSecondaryWINS(char* out) { return GetSecondaryWINS(out, kTextSize); }
HRESULT CHostPC::GetSecondaryWINS(char* out, size_t size)
{
    ReadNameServersOnDemand();
    return CopyText(m_ipSecondaryWINS.GetText(), out, size);
}

namespace {

// Works for the domain name as well as for addresses, since both can be assigned from a C string.
// The helper itself does not check what the text contains; for name servers that judgement is made
// in IsValid.
template <class T>
HRESULT SetText(std::recursive_mutex& lock, T& member, const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(lock);
        member = text;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

HRESULT CHostPC::SetDomainName(const char* name) { return SetText(m_lock, m_strDomainName, name); }
// The primary DNS server has no setter beside these three: SetPrimaryDNS is a family operation,
// and StorePrimaryDNS is the shared part for it.
HRESULT CHostPC::SetSecondaryDNS(const char* address) { return SetNameServer(m_ipSecondaryDNS, address); }
HRESULT CHostPC::SetPrimaryWINS(const char* address) { return SetNameServer(m_ipPrimaryWINS, address); }
HRESULT CHostPC::SetSecondaryWINS(const char* address) { return SetNameServer(m_ipSecondaryWINS, address); }

HRESULT CHostPC::GetIPAddress(CIPAddress* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        *out = m_ipAddress;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CHostPC::GetSubnetMask(CIPAddress* out)
{
    if (out == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        *out = m_ipSubnetMask;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CHostPC::GetRebootOnExit(int* out, char* message, unsigned long length)
{
    if (out == nullptr || message == nullptr)
        return E_POINTER;
    // One lock covers both outputs, so the flag and the message belong to the same state.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *out = m_bRebootOnExit;
    localsys::CopyText(message, length, m_strRebootMessage);
    return S_OK;
}

HRESULT CHostPC::SetRebootOnExit(int reboot, const char* message)
{
    if (message == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_bRebootOnExit = reboot;
        m_strRebootMessage = message;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CHostPC::GetRASClient(CRASClient** out)
{
    if (out == nullptr)
        return E_POINTER;
    // The bare pointer is handed out without a reference count; the lock protects the member, not
    // the client behind it.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *out = m_pRASClient;
    return S_OK;
}

HRESULT CHostPC::SetRASClient(CRASClient** client)
{
    // A null client is refused as well, so this method can replace the stored client but not clear
    // it. The host does not take ownership.
    if (client == nullptr || *client == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_pRASClient = *client;
    return S_OK;
}

HRESULT CHostPC::GetTAPILine(CTAPILine** out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *out = m_pTAPILine;
    return S_OK;
}

HRESULT CHostPC::SetTAPILine(CTAPILine** line)
{
    if (line == nullptr || *line == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_pTAPILine = *line;
    return S_OK;
}

HRESULT CHostPC::GetIPNetwork(CIPNetwork** out)
{
    // The caller gets the address of the member itself, not a copy: changes made through it change
    // the host, and it must not be used after ReleaseInstance.
    if (out == nullptr)
        return E_FAIL;
    *out = &m_ipNetwork;
    return S_OK;
}

// ---- other operations ----

HRESULT CHostPC::IsValid(int* out)
{
    if (out == nullptr)
        return E_POINTER;
    ReadNameServersOnDemand();
    std::lock_guard<std::recursive_mutex> g(m_lock);
    int valid = 1;
    if (!m_ipPrimaryDNS.GetText().IsEmpty()) {
        if (!m_ipPrimaryDNS.IsValid())
            valid = 0;
        else if (!m_ipSecondaryDNS.GetText().IsEmpty() && !m_ipSecondaryDNS.IsValid())
            valid = 0;
    } else {
        // Without a primary DNS server a valid primary WINS server is mandatory, so a PC with
        // neither gives 0. A secondary DNS server on its own does not help.
        if (m_ipPrimaryWINS.GetText().IsEmpty() || !m_ipPrimaryWINS.IsValid())
            valid = 0;
        else if (!m_ipSecondaryWINS.GetText().IsEmpty() && !m_ipSecondaryWINS.IsValid())
            valid = 0;
    }
    *out = valid;
    return S_OK;
}

HRESULT CHostPC::SetTimeFormatFromRegistry()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    char format[64] = "";
    CRegistryAccess(HKEY_CURRENT_USER).ReadString(format, sizeof format, "Control Panel\\International",
                                                  "sTimeFormat");
    // Windows writes 24-hour hours with a capital H: "HH:mm:ss" gives 1, "h:mm:ss tt" gives 0. A
    // format that stays empty also gives 0.
    m_b24Hour = std::strchr(format, 'H') != nullptr ? 1 : 0;
    return S_OK;
}

HRESULT CHostPC::GetIPHelper(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    CString text;
    for (int i = 1; i <= 3; ++i)
        if (m_ipSubnetMask.GetOctet(i) == 255)
            text.AppendFormat("%d.", m_ipAddress.GetOctet(i));
    localsys::CopyText(out, kTextSize, text);
    return S_OK;
}

HRESULT CHostPC::GetFirstIPAddress(CIPAddress* out, const char* address)
{
    if (out == nullptr || address == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Works on a copy, so the fallback mask serves this calculation only and the PC's stored mask
    // stays unchanged.
    CIPAddress mask = m_ipSubnetMask;
    if (!mask.IsValid())
        mask = "255.255.255.0";
    CIPNetwork network(address, mask);
    int valid = 0;
    network.IsValid(&valid);
    // Without a valid network there is no network address to start from.
    if (!valid)
        return E_FAIL;
    char net[CIPNetwork::kAddressTextSize];
    network.GetNetworkAddress(net);
    if (std::strstr(net, "0.0.0.") != nullptr)
        return E_FAIL;
    CIPAddress first(net);
    ++first;
    if (!first.IsValid()) {
        CString a(address);
        int dot = a.ReverseFind('.');
        first = static_cast<const char*>(a.Left(dot + 1) + "1");
    }
    *out = first;
    return S_OK;
}

// ---- helpers of the family subclasses ----

void CHostPC::InitFromSystem()
{
    // The family's read methods receive no buffer size, so this buffer has to be roomy enough for
    // what they write. They are virtual and pure in this class, so call this from the family
    // constructor's body and not from CHostPC's own constructor.
    char text[1024];
    text[0] = '\0';
    if (SUCCEEDED(ReadIPAddress(text))) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_ipAddress = text;
    }
    // Cleared again so that the address cannot pass for the mask.
    text[0] = '\0';
    if (SUCCEEDED(ReadSubnetMask(text))) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_ipSubnetMask = text;
    }
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        // Must follow both reads, because the network is built from the address and mask members.
        // A read that failed has left its member as it was.
        m_ipNetwork.SetIpNetwork(m_ipAddress, m_ipSubnetMask);
    }
    int flag = 0;
    if (SUCCEEDED(StackInstalled(&flag)))
        SetStackInstalled(flag);
    flag = 0;
    if (SUCCEEDED(IsStackValid(&flag)))
        SetStackValid(flag);
    DetectLaptop();
    CCountry country;
    // Starts at COUNTRY_NONE, the value stored if GetType leaves it untouched.
    CCountryType type = COUNTRY_NONE;
    country.GetType(&type);
    SetCountry(type);
    SetTimeFormatFromRegistry();
}

void CHostPC::RebootIfPending()
{
    int reboot = 0;
    char message[256];
    message[0] = '\0';
    // Flag and message are copied out first, so the lock is free again when the restart is
    // requested.
    if (SUCCEEDED(GetRebootOnExit(&reboot, message, sizeof message)) && reboot) {
        int done = 0;
        // Reboot is a family override, so this has to run in the family's destructor; by the time
        // ~CHostPC runs, that part of the object is gone. The outcome is ignored because a
        // destructor cannot report it.
        Reboot(&done, message);
    }
}

HRESULT CHostPC::StorePrimaryDNS(const char* address)
{
    return SetNameServer(m_ipPrimaryDNS, address);
}

HRESULT CHostPC::SetNameServer(CIPAddress& server, const char* address)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Keeps a family that reads on demand from later replacing a server stored here. SetText takes
    // the same lock again, which only a recursive mutex allows.
    m_bNameServersKnown = true;
    return SetText(m_lock, server, address);
}

HRESULT CHostPC::RestartWindows(int* done, const char* message)
{
    // The flag and the HRESULT agree: 1 comes with S_OK, 0 with E_FAIL. A null message is passed
    // on as an empty text.
    if (done == nullptr)
        return E_POINTER;
    *done = platform::GetSystem().RequestRestart(EWX_REBOOT, message ? message : "") ? 1 : 0;
    return *done ? S_OK : E_FAIL;
}
