/*
 * Keeps a support switch, two restart counters and two page addresses, and moves them between
 * memory, the archive and one fixed configuration section. The addresses start from the
 * administrator's file and are then replaced by the setters, an assignment, a restore or a
 * configuration read. After construction the fields are read and written inside Locked. Saving and
 * loading handle the fields of this class first and the base part last.
 */
#include "Devstore/OstraSystemService.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"

namespace {
constexpr const char* kSection = "Ostra Systems";
constexpr size_t kMaxURL = 511;

// Opens the administrator's file anew on each call, so constructing one object goes to that file
// twice, once for each address.
CString DefaultURL(const char* key)
{
    CIniFile ini(CRouterData::kAdminFile);
    return CString(devstore::ReadIniString(ini, CRouterData::kAdminSection, key, "", kMaxURL));
}
}  // namespace

COstraSystemService::COstraSystemService(CRouterData** root)
    : CUniqueListMember(root), m_strSetupURL(DefaultURL(kDefaultSetupURLKey)),
      m_strLocalURL(DefaultURL(kDefaultLocalURLKey))
{
}

COstraSystemService::COstraSystemService(COstraSystemService& source)
    : CUniqueListMember(source), m_strSetupURL(DefaultURL(kDefaultSetupURLKey)),
      m_strLocalURL(DefaultURL(kDefaultLocalURLKey))
{
    // The initialisers have already set the default addresses, so the copy still has them when the
    // source cannot be locked. Otherwise the source's addresses replace them.
    COstraSystemService::operator=(source);
}

COstraSystemService::~COstraSystemService() = default;

COstraSystemService& COstraSystemService::operator=(COstraSystemService& source)
{
    if (&source == this)
        return *this;
    int support = 0, reboot = -1, stack = 0;
    CString setup, local;
    // The source's values go into locals and are stored by a second Locked call, so the two calls
    // are never nested. If this one fails, the fields here stay as they were.
    HRESULT hr = source.Locked([&] {
        support = source.m_bSupport;
        reboot = source.m_nRebootCount;
        stack = source.m_nRebootIPStackStateCount;
        setup = source.m_strSetupURL;
        local = source.m_strLocalURL;
        return S_OK;
    });
    if (SUCCEEDED(hr))
        Locked([&] {
            m_bSupport = support;
            m_nRebootCount = reboot;
            m_nRebootIPStackStateCount = stack;
            m_strSetupURL = setup;
            m_strLocalURL = local;
            return S_OK;
        });
    CUniqueListMember::operator=(source);
    return *this;
}

int COstraSystemService::operator==(COstraSystemService& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    int support = 0, reboot = -1;
    CString setup, local;
    if (FAILED(other.Locked([&] {
            support = other.m_bSupport;
            reboot = other.m_nRebootCount;
            setup = other.m_strSetupURL;
            local = other.m_strLocalURL;
            return S_OK;
        })))
        return 0;
    // Starts as not equal, so a failed Locked on this object gives 0, just as a failure on the
    // other object does.
    int equal = 0;
    Locked([&] {
        equal = (m_bSupport == support && m_nRebootCount == reboot && m_strSetupURL == setup &&
                 m_strLocalURL == local)
                    ? 1
                    : 0;
        return S_OK;
    });
    return equal;
}

HRESULT COstraSystemService::GetEnableOstraSystemSupport(int& value)
{
    return Locked([&] { value = m_bSupport; return S_OK; });
}

// Like the other setters of this class, it stores the value as given and announces no change.
HRESULT COstraSystemService::SetEnableOstraSystemSupport(const int& value)
{
    return Locked([&] { m_bSupport = value; return S_OK; });
}

HRESULT COstraSystemService::GetRebootCount(int& value)
{
    return Locked([&] { value = m_nRebootCount; return S_OK; });
}

HRESULT COstraSystemService::SetRebootCount(const int& value)
{
    return Locked([&] { m_nRebootCount = value; return S_OK; });
}

HRESULT COstraSystemService::GetRebootIPStackStateCount(int& value)
{
    return Locked([&] { value = m_nRebootIPStackStateCount; return S_OK; });
}

HRESULT COstraSystemService::SetRebootIPStackStateCount(const int& value)
{
    return Locked([&] { m_nRebootIPStackStateCount = value; return S_OK; });
}

HRESULT COstraSystemService::GetISPSetupURL(CString& value)
{
    return Locked([&] { value = m_strSetupURL; return S_OK; });
}

HRESULT COstraSystemService::SetISPSetupURL(const CString& value)
{
    return Locked([&] { m_strSetupURL = value; return S_OK; });
}

HRESULT COstraSystemService::GetISPLocalURL(CString& value)
{
    return Locked([&] { value = m_strLocalURL; return S_OK; });
}

HRESULT COstraSystemService::SetISPLocalURL(const CString& value)
{
    return Locked([&] { m_strLocalURL = value; return S_OK; });
}

HRESULT COstraSystemService::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kSection, buffer, size);
}

long COstraSystemService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The restore must read the same four values in this order, followed by the base part. The
        // reboot count is not archived, so a restored object keeps the count it had.
        ar << m_bSupport << m_strSetupURL << m_strLocalURL << m_nRebootIPStackStateCount;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long COstraSystemService::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar >> m_bSupport >> m_strSetupURL >> m_strLocalURL >> m_nRebootIPStackStateCount;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long COstraSystemService::SaveConfigFile(CIniFile& file, const char*)
{
    HRESULT hr = Locked([&] {
        // With support on, the count becomes 1 in the object too, not just in the file: -1 turns
        // into 1 and stays so even if a write then fails. Since operator== compares this count, a
        // save can make the object differ from an earlier copy.
        if (m_bSupport)
            m_nRebootCount = 1;
        // The chain stops at the first write that fails, and the keys written before it are not
        // undone here.
        bool ok = devstore::WriteIniInt(file, kSection, "SetOstraSystemSupport", m_bSupport) &&
                  devstore::WriteIniInt(file, kSection, "RebootCount", m_nRebootCount) &&
                  devstore::WriteIniString(file, kSection, "ISPSetupURL", m_strSetupURL) &&
                  devstore::WriteIniString(file, kSection, "ISPLocalURL", m_strLocalURL);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kSection);
}

long COstraSystemService::ReadConfigFile(CIniFile& file, const char*, CFG_TYPE& type)
{
    HRESULT hr = Locked([&] {
        // The present values serve as defaults, so a missing key leaves its field alone.
        m_bSupport = devstore::ReadIniInt(file, kSection, "SetOstraSystemSupport", m_bSupport);
        m_strSetupURL = devstore::ReadIniString(file, kSection, "ISPSetupURL", m_strSetupURL.Str(), kMaxURL);
        m_strLocalURL = devstore::ReadIniString(file, kSection, "ISPLocalURL", m_strLocalURL.Str(), kMaxURL);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, kSection, type);
}
