/*
 * Holds the settings of one authentication server: two small numbers, two addresses and a secret
 * key, on top of the service part kept by CService. The setters check a value before they store it
 * and name the message that belongs to the field. Copying, comparing, saving and loading handle
 * these five fields here and pass the rest to the CService method of the same name. Where those
 * methods touch the fields directly they do so inside Locked, and the key goes through SealSecret
 * before it reaches a file or an archive.
 */
#include "Devstore/SecurityServerService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IPAddress.h"

using namespace devstore;

CSecurityServerService::CSecurityServerService(CRouterData** root) : CService(root) {}

CSecurityServerService::CSecurityServerService(CSecurityServerService& source) : CService(source)
{
    // One Locked call on the source covers all five reads, so the values belong to the same state
    // of it. They are assigned directly, so an empty text is copied too, which operator= would not
    // do.
    source.Locked([&] {
        m_serverType = source.m_serverType;
        m_testStatus = source.m_testStatus;
        m_strPrimaryServerAddress = source.m_strPrimaryServerAddress;
        m_strSecondaryServerAddress = source.m_strSecondaryServerAddress;
        m_strServerKey = source.m_strServerKey;
        return S_OK;
    });
}

CSecurityServerService::~CSecurityServerService() = default;

HRESULT CSecurityServerService::GetServerType(SERVER_TYPE* type)
{
    return GetField(m_serverType, type);
}

HRESULT CSecurityServerService::SetServerType(SERVER_TYPE type)
{
    // The enum is an int underneath, so a cast can bring in a value such as 0 or 4. It is refused
    // before the field is touched.
    if (type < 1 || type > 3)
        return E_INVALIDARG;
    return SetField(m_serverType, type, MT_DATA_SECURITY_SERVER_SERVICE_SERVER_TYPE_CHANGED);
}

HRESULT CSecurityServerService::GetServerTestStatus(TEST_STATUS* status)
{
    return GetField(m_testStatus, status);
}

HRESULT CSecurityServerService::SetServerTestStatus(TEST_STATUS status)
{
    if (status < 1 || status > 6)
        return E_INVALIDARG;
    return SetField(m_testStatus, status, MT_DATA_SECURITY_SERVER_SERVICE_SERVER_TEST_STATUS_CHANGED);
}

HRESULT CSecurityServerService::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // The field comes in by reference and is read only inside Locked. Passing it by value would
    // copy the string before the lock is taken, while a setter may be changing it.
    return Locked([&] { return CopyCut(field, buffer, size); });
}

HRESULT CSecurityServerService::SetText(std::string& field, const char* text, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    // The null test has to come first because this line reads the first character. A refused text
    // leaves the field as it was.
    if (*text == '\0' || HasCommandBreaker(text))
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CSecurityServerService::GetPrimaryServerAddress(char* buffer, unsigned long size)
{
    return GetText(m_strPrimaryServerAddress, buffer, size);
}

HRESULT CSecurityServerService::GetSecondaryServerAddress(char* buffer, unsigned long size)
{
    return GetText(m_strSecondaryServerAddress, buffer, size);
}

HRESULT CSecurityServerService::GetServerKey(char* buffer, unsigned long size)
{
    return GetText(m_strServerKey, buffer, size);
}

HRESULT CSecurityServerService::SetPrimaryServerAddress(const char* address)
{
    // SetText checks and stores the canonical form, not the text as given. The temporary string
    // behind c_str() lives until the whole call ends, and SetText makes its own copy before that.
    // A null address skips Canonical and comes back as E_POINTER.
    return SetText(m_strPrimaryServerAddress, address ? CIPAddress::Canonical(address).c_str() : nullptr,
                   MT_DATA_SECURITY_SERVER_SERVICE_PRIMARY_SERVER_ADDRESS_CHANGED);
}

HRESULT CSecurityServerService::SetSecondaryServerAddress(const char* address)
{
    return SetText(m_strSecondaryServerAddress, address ? CIPAddress::Canonical(address).c_str() : nullptr,
                   MT_DATA_SECURITY_SERVER_SERVICE_SECONDARY_SERVER_ADDRESS_CHANGED);
}

HRESULT CSecurityServerService::SetServerKey(const char* key)
{
    return SetText(m_strServerKey, key, MT_DATA_SECURITY_SERVER_SERVICE_SERVER_KEY_CHANGED);
}

CService& CSecurityServerService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CSecurityServerService*>(&source)) {
        SERVER_TYPE type = SERVER_TYPE_1;
        TEST_STATUS status = TEST_STATUS_1;
        std::string primary, secondary, key;
        // The values are copied out first so that the setters run after the source's Locked call
        // has ended; this object and the source are not locked together here.
        other->Locked([&] {
            type = other->m_serverType;
            status = other->m_testStatus;
            primary = other->m_strPrimaryServerAddress;
            secondary = other->m_strSecondaryServerAddress;
            key = other->m_strServerKey;
            return S_OK;
        });
        // The setters judge their values one by one and their results are not looked at: a refused
        // value leaves that field alone and the others are still copied.
        SetServerType(type);
        SetServerTestStatus(status);
        SetPrimaryServerAddress(primary.c_str());
        SetSecondaryServerAddress(secondary.c_str());
        SetServerKey(key.c_str());
    }
    // A source of another class skips the block above and gives only its service part.
    CService::operator=(source);
    return *this;
}

int CSecurityServerService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    // Two services with equal service parts can still be of different classes; without this test
    // the five fields of the other could not be read.
    auto* o = dynamic_cast<CSecurityServerService*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    struct Values {
        SERVER_TYPE type;
        TEST_STATUS status;
        std::string primary, secondary, key;
        bool operator==(const Values&) const = default;
    };
    // Takes a copy of the five fields under the object's own Locked call. The two objects are read
    // one after the other and compared with no lock held.
    auto values = [](CSecurityServerService* s) {
        Values v{};
        s->Locked([&] {
            v = Values{s->m_serverType, s->m_testStatus, s->m_strPrimaryServerAddress, s->m_strSecondaryServerAddress,
                       s->m_strServerKey};
            return S_OK;
        });
        return v;
    };
    return values(this) == values(o) ? 1 : 0;
}

long CSecurityServerService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        std::string sealed = SealSecret(m_strServerKey);
        // The && chain stops at the first entry that cannot be written; entries before it have
        // already been handed to the file.
        bool ok = WriteIniString(file, section, "PrimaryServerAddress", m_strPrimaryServerAddress.c_str()) &&
                  WriteIniString(file, section, "SecondaryServerAddress", m_strSecondaryServerAddress.c_str()) &&
                  WriteIniString(file, section, "ServerKey", sealed.c_str()) &&
                  WriteIniInt(file, section, "ServerType", m_serverType) &&
                  WriteIniInt(file, section, "TestStatus", m_testStatus);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CService::SaveConfigFile(file, section);
}

long CSecurityServerService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The present value serves as the default, so a missing entry keeps it. All entries are
        // read into locals before the first field is assigned, so a text that fails the read
        // leaves the five fields unchanged.
        int type = ReadIniInt(file, section, "ServerType", m_serverType);
        int status = ReadIniInt(file, section, "TestStatus", m_testStatus);
        // The texts go into router commands: one that would break a command fails the read.
        std::string primary = CommandSafe(
            ReadIniString(file, section, "PrimaryServerAddress", m_strPrimaryServerAddress, CIniFile::kMaxText));
        std::string secondary = CommandSafe(
            ReadIniString(file, section, "SecondaryServerAddress", m_strSecondaryServerAddress, CIniFile::kMaxText));
        // A missing key keeps the present key; a protected one that cannot be opened reads empty.
        std::string stored = ReadIniString(file, section, "ServerKey", std::string(), CIniFile::kMaxText);
        std::string key =
            stored.empty() ? m_strServerKey : CommandSafe(OpenFileSecret(stored, "Security server key"));
        m_serverType = static_cast<SERVER_TYPE>(type);
        m_testStatus = static_cast<TEST_STATUS>(status);
        m_strPrimaryServerAddress = CIPAddress::Canonical(primary);
        m_strSecondaryServerAddress = CIPAddress::Canonical(secondary);
        m_strServerKey = key;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CSecurityServerService::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The archive holds values by position, without names. OnRestoreFromArchive reads them in
        // this same order, with the service part after them, so a change here needs the same
        // change there.
        ar << static_cast<int>(m_serverType) << static_cast<int>(m_testStatus) << m_strPrimaryServerAddress
           << m_strSecondaryServerAddress << SealSecret(m_strServerKey);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::OnSaveToArchive(ar);
}

long CSecurityServerService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        int type = 0, status = 0;
        std::string primary, secondary, stored;
        // Everything is read into locals and checked first, so a short archive or a refused text
        // leaves the object as it was.
        ar >> type >> status >> primary >> secondary >> stored;
        std::string key = OpenSecret(stored);
        // The restored texts bypass SetText, so its test for command breakers is repeated here, on
        // the key in its opened form.
        for (const std::string* text : {&primary, &secondary, &key})
            if (HasCommandBreaker(text->c_str()))
                return E_FAIL;
        Locked([&] {
            m_serverType = static_cast<SERVER_TYPE>(type);
            m_testStatus = static_cast<TEST_STATUS>(status);
            m_strPrimaryServerAddress = CIPAddress::Canonical(primary);
            m_strSecondaryServerAddress = CIPAddress::Canonical(secondary);
            m_strServerKey = key;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    // Reached only when the five values were read, because the service part follows them in the
    // archive.
    return CService::OnRestoreFromArchive(ar);
}
