// The host object's registry store: packages, routers, cost control, last address, mail settings.

#include "Localsys/HostPC.h"
#include "Localsys/MailClient.h"

#include "Localsys/TextUtil.h"
#include "Platform/Protect.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kPackagesKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Packages";
constexpr const char* kRoutersKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Routers";
constexpr const char* kMonitorKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Monitor";

// Owns one registry handle and closes it at the end of its scope, so the methods below can return
// from any step without leaking. Copying is deleted because two owners would close the same handle
// twice.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }
    // Hands the open and create calls the raw slot to fill. A handle already held is not closed
    // first, so pass a Key to one such call only, or call Close() before reusing it.
    HKEY* operator&() { return &m_key; }
    operator HKEY() const { return m_key; }
    void Close()
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// A string value of at most maxChars characters (longer ones are cut); false when missing.
bool QueryText(HKEY key, const char* name, std::string& out, size_t maxChars)
{
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Registry strings need not be stored with a terminator; the extra zero byte and the strnlen
    // bound end the text either way. If the value grows after the size was asked, the second call
    // fails and the result is false.
    std::vector<BYTE> data(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return false;
    out.assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), got));
    if (out.size() > maxChars)
        out.resize(maxChars);
    return true;
}

// A value of exactly four bytes; false when missing or of another size.
bool QueryDWORD(HKEY key, const char* name, DWORD& out)
{
    DWORD size = sizeof out;
    DWORD v = 0;
    // A longer value makes the call itself fail, and a shorter one is caught by the size test.
    // Reading into v first leaves out untouched on failure.
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        size != sizeof v)
        return false;
    out = v;
    return true;
}

bool SetText(HKEY key, const char* name, const char* text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool SetDWORD(HKEY key, const char* name, DWORD v)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

// Text of a fixed-size field that the caller may not have terminated.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

bool IsToken(char c)
{
    // Counting the terminator as a non-token character lets the token loop in FindPackage stop at
    // the end of the text without a test of its own.
    return c != ',' && c != ' ' && c != '\0';
}

}  // namespace

// ---- packages ----

void CHostPC::LoadPackages()
{
    // Fills m_packages in registry order, which is also the index order of GetPackage and the
    // search order of both find methods. Entries are appended, so a second run would list the
    // packages again. COM must already be initialised on the calling thread, or no product manager
    // can be created.
    Key packages;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPackagesKey, 0, KEY_READ, &packages) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[128];
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyEx(packages, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;  // a name longer than 127 characters names no package of ours
        if (rc != ERROR_SUCCESS)
            break;
        Key sub;
        if (RegOpenKeyEx(packages, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        std::string clsidText;
        if (!QueryText(sub, "", clsidText, 255))
            clsidText.clear();
        std::string svt;
        // Loading stops at the first package without "SVT"; asked before the object is made so
        // that nothing is created for a package that is left out.
        if (!QueryText(sub, "SVT", svt, 127))
            break;
        _PACKAGE_INFO info{};
        localsys::CopyText(info.szName, sizeof info.szName, name);
        localsys::CopyText(info.szSupportedTypes, sizeof info.szSupportedTypes, svt.c_str());
        // Stays null when the class text does not parse or the object cannot be created. The
        // package is listed all the same, so users of an entry must test the pointer.
        info.pProductManager = nullptr;
        CLSID clsid;
        if (platform::GuidFromString(clsidText.c_str(), &clsid)) {
            void* pm = nullptr;
            if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProductManager, &pm)))
                info.pProductManager = static_cast<IProductManager*>(pm);
        }
        m_packages.push_back(info);
    }
}

HRESULT CHostPC::GetNumberOfPackages(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_packages.size());
    return S_OK;
}

HRESULT CHostPC::GetPackage(int index, const _PACKAGE_INFO** out)
{
    if (out == nullptr)
        return E_POINTER;
    // The sign is tested before the cast, which would turn -1 into a huge index. The pointer
    // handed out goes into m_packages and is good only until that vector grows.
    if (index < 0 || static_cast<size_t>(index) >= m_packages.size())
        return E_INVALIDARG;
    *out = &m_packages[static_cast<size_t>(index)];
    return S_OK;
}

// Matches whole tokens, case included: with the types "A10, A20" the loop compares "A10", skips
// the comma and space, then compares "A20"; a model "A1" matches neither. The first package in
// load order wins. A miss returns S_FALSE, which SUCCEEDED() accepts, and leaves *out as it was,
// so compare the result with S_OK.
HRESULT CHostPC::FindPackage(const char* model, const _PACKAGE_INFO** out)
{
    if (model == nullptr || out == nullptr)
        return E_POINTER;
    for (const auto& p : m_packages) {
        const char* s = p.szSupportedTypes;
        while (*s) {
            while (*s && !IsToken(*s))
                ++s;
            const char* start = s;
            while (IsToken(*s))
                ++s;
            // start equals s when the list ends in separators; without this test an empty model
            // would match there.
            if (s > start && std::string(start, s) == model) {
                *out = &p;
                return S_OK;
            }
        }
    }
    return S_FALSE;
}

HRESULT CHostPC::FindPackageEx(const char* name, const _PACKAGE_INFO** out)
{
    if (name == nullptr || out == nullptr)
        return E_POINTER;
    *out = nullptr;
    for (const auto& p : m_packages) {
        if (CString(p.szName).CompareNoCase(name) == 0) {
            *out = &p;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// ---- routers ----

HRESULT CHostPC::ReadRouterRecord(HKEY key, const char* name, _ROUTER_INFO* info)
{
    // Fills info step by step from an open router key, so a failure leaves the earlier fields
    // written. The last step turns the stored package name into a pointer into m_packages; a
    // router whose package was not loaded fails there with E_INVALIDARG, with pPackage null and
    // the other fields filled.
    info->cbSize = sizeof(_ROUTER_INFO);
    localsys::CopyText(info->szName, sizeof info->szName, name);
    std::string text;
    if (!QueryText(key, "Address", text, 15))
        return E_FAIL;
    localsys::CopyText(info->szAddress, sizeof info->szAddress, text.c_str());
    if (!QueryDWORD(key, "Connect", info->dwConnect) || !QueryDWORD(key, "CP", info->dwCOMPort) ||
        !QueryDWORD(key, "TP", info->dwTelnetPort) || !QueryDWORD(key, "User", info->dwUser))
        return E_FAIL;
    if (!QueryText(key, "Package", text, 255))
        return E_FAIL;
    return FindPackageEx(text.c_str(), &info->pPackage);
}

// Counts subkeys without reading them, so GetRouter can still fail for an index below the count. A
// key that cannot be opened gives S_FALSE with a count of 0.
HRESULT CHostPC::GetNumberOfRouters(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key routers;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRoutersKey, 0, KEY_READ, &routers) != ERROR_SUCCESS)
        return S_FALSE;
    DWORD subkeys = 0;
    if (RegQueryInfoKey(routers, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr) != ERROR_SUCCESS)
        return S_FALSE;
    *count = static_cast<int>(subkeys);
    return S_OK;
}

// The index is a position in the registry's enumeration, so it can mean another router after
// records are added or removed; the overload that takes a name does not depend on it.
HRESULT CHostPC::GetRouter(int index, _ROUTER_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key routers;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRoutersKey, 0, KEY_READ, &routers) != ERROR_SUCCESS)
        return E_FAIL;
    if (index < 0)
        return E_INVALIDARG;
    char name[256];
    DWORD cch = sizeof name;
    LONG rc = RegEnumKeyEx(routers, static_cast<DWORD>(index), name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS)
        return E_INVALIDARG;
    if (rc != ERROR_SUCCESS)
        return E_FAIL;
    Key sub;
    if (RegOpenKeyEx(routers, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return E_FAIL;
    return ReadRouterRecord(sub, name, info);
}

HRESULT CHostPC::GetRouter(const char* name, _ROUTER_INFO* info)
{
    if (name == nullptr || info == nullptr)
        return E_POINTER;
    // The name becomes part of a registry path, where a backslash would lead to a deeper key, so
    // it has to pass IsSafeName before it is joined.
    if (!localsys::IsSafeName(name))
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key sub;
    std::string path = std::string(kRoutersKey) + "\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return E_FAIL;
    return ReadRouterRecord(sub, name, info);
}

// Creates the record or updates it. Address and package are written either way; the connection
// values are written for a new record, for one whose User is 0, or when overwrite is set. With
// User 1 stored and overwrite 0, a call changes Address and Package, leaves Connect, CP, TP and
// User alone and returns S_OK.
HRESULT CHostPC::SaveRouter(_ROUTER_INFO* info, int overwrite)
{
    if (info == nullptr)
        return E_POINTER;
    std::string name = FieldText(info->szName, sizeof info->szName);
    // Tested before the key is created, so a refused call leaves no empty record behind; pPackage
    // is dereferenced further down.
    if (info->pPackage == nullptr || !localsys::IsSafeName(name.c_str()))
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key sub;
    DWORD disposition = 0;
    std::string path = std::string(kRoutersKey) + "\\" + name;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                       nullptr, &sub, &disposition) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD existingUser = 0;
    if (disposition == REG_OPENED_EXISTING_KEY && !QueryDWORD(sub, "User", existingUser))
        existingUser = 0;
    std::string address = FieldText(info->szAddress, sizeof info->szAddress);
    std::string package = FieldText(info->pPackage->szName, sizeof info->pPackage->szName);
    if (!SetText(sub, "Address", address.c_str()) || !SetText(sub, "Package", package.c_str()))
        return E_FAIL;
    // A record entered by the user keeps its connection values.
    if (existingUser != 0 && !overwrite)
        return S_OK;
    if (!SetDWORD(sub, "Connect", info->dwConnect) || !SetDWORD(sub, "CP", info->dwCOMPort) ||
        !SetDWORD(sub, "TP", info->dwTelnetPort) || !SetDWORD(sub, "User", info->dwUser))
        return E_FAIL;
    return S_OK;
}

// The outcome of the delete is not reported: an accepted name gives S_OK even if no such record
// exists.
HRESULT CHostPC::ClearRouter(const char* name)
{
    if (name == nullptr)
        return E_POINTER;
    if (!localsys::IsSafeName(name))
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key routers;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRoutersKey, 0, KEY_ALL_ACCESS, &routers) == ERROR_SUCCESS)
        RegDeleteKey(routers, name);
    return S_OK;
}

// Deletes the records whose User is 0 or missing and keeps the others. A record that cannot be
// opened ends the run with E_FAIL, when earlier ones may already be gone.
HRESULT CHostPC::ClearRouterList(int)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key routers;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRoutersKey, 0, KEY_READ | KEY_WRITE, &routers) != ERROR_SUCCESS)
        return S_FALSE;
    // Names first, so that deleting records does not disturb the visit.
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyEx(routers, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    for (const auto& name : names) {
        DWORD user = 0;
        {
            // The inner block closes the record before it is deleted; Windows only marks a key for
            // deletion while a handle to it is open.
            Key sub;
            if (RegOpenKeyEx(routers, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
                return E_FAIL;
            if (!QueryDWORD(sub, "User", user))
                user = 0;
        }
        if (user == 0)
            RegDeleteKey(routers, name.c_str());
    }
    return S_OK;
}

// ---- cost control and last address ----

HRESULT CHostPC::GetCostControlInfo(const char* name, int* useOneB, int* useTimeRange, char* start, char* end)
{
    // start and end must each have room for kLongTextSize bytes, the size given to CopyText below.
    // All four values have to exist, and outputs are written as they are read, so after E_FAIL
    // some may already hold new values.
    if (name == nullptr || useOneB == nullptr || useTimeRange == nullptr || start == nullptr || end == nullptr)
        return E_POINTER;
    if (!localsys::IsSafeName(name))
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key sub;
    std::string path = std::string(kRoutersKey) + "\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD v = 0;
    // Only the lowest bit of the stored number counts: 3 reads as 1, 2 reads as 0.
    if (!QueryDWORD(sub, "UseOneBChannel", v))
        return E_FAIL;
    *useOneB = (v & 1) ? 1 : 0;
    if (!QueryDWORD(sub, "UseTimeRange", v))
        return E_FAIL;
    *useTimeRange = (v & 1) ? 1 : 0;
    std::string text;
    if (!QueryText(sub, "StartTime", text, 255))
        return E_FAIL;
    localsys::CopyText(start, kLongTextSize, text.c_str());
    if (!QueryText(sub, "EndTime", text, 255))
        return E_FAIL;
    localsys::CopyText(end, kLongTextSize, text.c_str());
    return S_OK;
}

HRESULT CHostPC::SaveCostControlInfo(const char* name, int useOneB, int useTimeRange, const char* start,
                                     const char* end)
{
    if (name == nullptr || start == nullptr || end == nullptr)
        return E_POINTER;
    if (!localsys::IsSafeName(name))
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key sub;
    std::string path = std::string(kRoutersKey) + "\\" + name;
    // Opens the key without creating it, so the router must already have been stored, as
    // SaveRouter does.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &sub) != ERROR_SUCCESS)
        return E_FAIL;
    if (!SetDWORD(sub, "UseOneBChannel", static_cast<DWORD>(useOneB)) ||
        !SetDWORD(sub, "UseTimeRange", static_cast<DWORD>(useTimeRange)) || !SetText(sub, "StartTime", start) ||
        !SetText(sub, "EndTime", end))
        return E_FAIL;
    return S_OK;
}

HRESULT CHostPC::GetLastConnectedIPAddress(char* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key product;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &product) != ERROR_SUCCESS)
        return E_FAIL;
    std::string text;
    if (!QueryText(product, "LastConfiguredIPAddress", text, 255))
        return E_FAIL;
    localsys::CopyText(out, kLongTextSize, text.c_str());
    return S_OK;
}

HRESULT CHostPC::SaveLastConnectedIPAddress(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    Key product;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_WRITE, &product) != ERROR_SUCCESS)
        return E_FAIL;
    return SetText(product, "LastConfiguredIPAddress", address) ? S_OK : E_FAIL;
}

// ---- mail settings ----

namespace {

// A string value into a field; a missing value or one longer than the field leaves it.
void ReadField(HKEY key, const char* name, char* field, size_t size)
{
    std::string text;
    // Asks for one character more than fits, so an overlong value shows itself instead of arriving
    // silently cut. For a 64-byte field a value of 64 or more characters arrives as 64, and 64 + 1
    // > 64 leaves the field alone; 63 characters are copied.
    if (!QueryText(key, name, text, size))
        return;
    if (text.size() + 1 > size)
        return;
    localsys::CopyText(field, size, text.c_str());
}

}  // namespace

// Sets defaults first and lets stored values replace them, so S_OK is returned even when the key
// cannot be opened or values are missing: mail off, SMTP on, empty texts. Opening creates the key
// on first use.
HRESULT CHostPC::GetEMailInfo(MAIL_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->bUseEMail = 0;
    info->bUseSMTP = 1;
    Key monitor;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kMonitorKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                       &monitor, nullptr) != ERROR_SUCCESS)
        return S_OK;
    ReadField(monitor, "EMS", info->szServer, sizeof info->szServer);
    ReadField(monitor, "EMU", info->szUser, sizeof info->szUser);
    std::string stored;
    if (QueryText(monitor, "EMP", stored, 4096)) {
        std::string clear;
        // A marked value that cannot be opened reads as empty, never as its stored text.
        if (platform::UnprotectSecret(stored, clear) != platform::SecretState::Unreadable &&
            clear.size() + 1 <= sizeof info->szPass)
            localsys::CopyText(info->szPass, sizeof info->szPass, clear.c_str());
        std::fill(clear.begin(), clear.end(), '\0');
    }
    ReadField(monitor, "EMA", info->szAddress, sizeof info->szAddress);
    DWORD v = 0;
    if (QueryDWORD(monitor, "UEM", v))
        info->bUseEMail = v;
    if (QueryDWORD(monitor, "SMTP", v))
        info->bUseSMTP = v;
    return S_OK;
}

HRESULT CHostPC::SetEMailInfo(MAIL_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    // A stored address is a plain mail address (or none): nothing else reaches the mail path.
    std::string address = FieldText(info->szAddress, sizeof info->szAddress);
    if (!address.empty() && !CMailClient::IsValidMailAddress(address.c_str()))
        return E_INVALIDARG;
    Key monitor;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kMonitorKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                       &monitor, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // Sealing comes before the first write, so a failure there keeps the old settings whole.
    std::string pass = FieldText(info->szPass, sizeof info->szPass);
    std::string sealed;
    // The password is never stored in clear; an empty one has nothing to protect.
    bool sealedOk = pass.empty() || platform::ProtectSecret(pass, sealed);
    // The wipe stands before the failure test so that both paths clear the plain copy.
    std::fill(pass.begin(), pass.end(), '\0');
    if (!sealedOk)
        return E_FAIL;
    // An empty password writes empty text to "EMP" and so replaces an earlier one. The chain stops
    // at the first failed write, leaving the values before it already changed.
    if (!SetText(monitor, "EMS", FieldText(info->szServer, sizeof info->szServer).c_str()) ||
        !SetText(monitor, "EMU", FieldText(info->szUser, sizeof info->szUser).c_str()) ||
        !SetText(monitor, "EMP", sealed.c_str()) ||
        !SetText(monitor, "EMA", FieldText(info->szAddress, sizeof info->szAddress).c_str()) ||
        !SetDWORD(monitor, "UEM", info->bUseEMail) || !SetDWORD(monitor, "SMTP", info->bUseSMTP))
        return E_FAIL;
    return S_OK;
}
