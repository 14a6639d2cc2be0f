/*
 * Keeps an address pool as three texts, a name with a start and an end address, on top of the
 * common service data. Callers' changes go through SetText, which refuses empty texts and command
 * breakers before passing the value and its message to SetField. Start and end are put in
 * canonical form on entry, whether they come from a setter, a config file or an archive, so
 * comparison can work on plain text. Saving and restoring handle this class's fields first and the
 * base service after them.
 */
#include "Devstore/IPPoolService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CIPPoolService::CIPPoolService(CRouterData** root) : CService(root) {}

// The argument's type selects the member-wise assignment, so the texts are copied as stored,
// without the setters' checks.
CIPPoolService::CIPPoolService(CIPPoolService& source) : CService(source)
{
    operator=(source);
}

CIPPoolService::~CIPPoolService() = default;

// Shared body of the three getters. The field is passed by reference and read only inside the
// lock.
HRESULT CIPPoolService::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(field, buffer, size); });
}

// Shared body of the three setters. The checks run before the lock is needed, and a refused text
// leaves the field untouched.
HRESULT CIPPoolService::SetText(std::string& field, const char* text, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    if (text[0] == '\0' || HasCommandBreaker(text))
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CIPPoolService::GetPoolName(char* buffer, unsigned long size) { return GetText(m_strPoolName, buffer, size); }
HRESULT CIPPoolService::GetPoolStart(char* buffer, unsigned long size) { return GetText(m_strPoolStart, buffer, size); }
HRESULT CIPPoolService::GetPoolEnd(char* buffer, unsigned long size) { return GetText(m_strPoolEnd, buffer, size); }
HRESULT CIPPoolService::SetPoolName(const char* name)
{
    return SetText(m_strPoolName, name, MT_DATA_IP_POOL_SERVICE_POOL_NAME_CHANGED);
}
// Null is tested here as well because Canonical receives the text before SetText could reject it.
// The canonical temporary lives until the full call ends, long enough for SetText to make its own
// copy.
HRESULT CIPPoolService::SetPoolStart(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    return SetText(m_strPoolStart, CIPAddress::Canonical(address).c_str(), MT_DATA_IP_POOL_SERVICE_POOL_START_CHANGED);
}
HRESULT CIPPoolService::SetPoolEnd(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    return SetText(m_strPoolEnd, CIPAddress::Canonical(address).c_str(), MT_DATA_IP_POOL_SERVICE_POOL_END_CHANGED);
}

CIPPoolService& CIPPoolService::operator=(CIPPoolService& source)
{
    if (&source == this)
        return *this;
    CService::operator=(static_cast<CService&>(source));
    // Locals carry the texts from one lock to the other, so the two services are never locked
    // together by this step.
    std::string name, start, end;
    source.Locked([&] {
        name = source.m_strPoolName;
        start = source.m_strPoolStart;
        end = source.m_strPoolEnd;
        return S_OK;
    });
    Locked([&] {
        m_strPoolName = name;
        m_strPoolStart = start;
        m_strPoolEnd = end;
        return S_OK;
    });
    return *this;
}

// Used when only the base type is known. It goes through the setters, so their checks and messages
// apply; a source of another service class gives only its base part.
CService& CIPPoolService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    if (auto* from = dynamic_cast<CIPPoolService*>(&source)) {
        char buffer[64] = {};
        if (SUCCEEDED(from->GetPoolName(buffer, sizeof buffer)))
            SetPoolName(buffer);
        if (SUCCEEDED(from->GetPoolStart(buffer, sizeof buffer)))
            SetPoolStart(buffer);
        if (SUCCEEDED(from->GetPoolEnd(buffer, sizeof buffer)))
            SetPoolEnd(buffer);
    }
    CService::operator=(source);
    return *this;
}

int CIPPoolService::operator==(CService& other)
{
    // The base part is compared first because it is the common ground of all services. The cast
    // then makes a service of another class unequal.
    if (!CService::operator==(other))
        return 0;
    auto* theirs = dynamic_cast<CIPPoolService*>(&other);
    if (theirs == nullptr)
        return 0;
    if (theirs == this)
        return 1;
    HRESULT (CIPPoolService::*getters[])(char*, unsigned long) = {
        &CIPPoolService::GetPoolName, &CIPPoolService::GetPoolStart, &CIPPoolService::GetPoolEnd};
    // The texts are compared by content, with std::string on one side, since two char arrays would
    // compare as addresses. A failed getter counts as unequal.
    for (auto get : getters) {
        char a[256] = {}, b[256] = {};
        if (FAILED((this->*get)(a, sizeof a)) || FAILED((theirs->*get)(b, sizeof b)) || std::string(a) != b)
            return 0;
    }
    return 1;
}

long CIPPoolService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Writing stops at the first failure, and the base part is then not saved either.
        bool ok = WriteIniString(file, section, "PoolName", m_strPoolName.c_str()) &&
                  WriteIniString(file, section, "PoolStart", m_strPoolStart.c_str()) &&
                  WriteIniString(file, section, "PoolEnd", m_strPoolEnd.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CService::SaveConfigFile(file, section);
}

long CIPPoolService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // Passes the field's present text as the fallback, so an absent key keeps the old value.
        auto text = [&](const char* key, std::string& field) {
            field = ReadSafeText(file, section, key, field, 127);
        };
        text("PoolName", m_strPoolName);
        text("PoolStart", m_strPoolStart);
        text("PoolEnd", m_strPoolEnd);
        // A file may hold another spelling of an address. Without this step the same pool could
        // differ from one set through SetPoolStart and SetPoolEnd.
        m_strPoolStart = CIPAddress::Canonical(m_strPoolStart);
        m_strPoolEnd = CIPAddress::Canonical(m_strPoolEnd);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CIPPoolService::OnSaveToArchive(CArchiver& ar)
{
    try {
        HRESULT hr = Locked([&] {
            // The order name, start, end is the archive format and must match
            // OnRestoreFromArchive.
            ar << m_strPoolName << m_strPoolStart << m_strPoolEnd;
            return S_OK;
        });
        if (FAILED(hr))
            return hr;
    } catch (const CArchiveException& e) {
        // Archive exceptions become a result code here, so a failure in this class's fields
        // reaches the caller as a return value.
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CIPPoolService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        // Reading into locals means that an exception or a refused text leaves all three fields as
        // they were, and that the lock is not held during archive input.
        std::string name, start, end;
        ar >> name >> start >> end;
        if (HasCommandBreaker(name.c_str()) || HasCommandBreaker(start.c_str()) || HasCommandBreaker(end.c_str()))
            return E_FAIL;
        Locked([&] {
            m_strPoolName = name;
            m_strPoolStart = CIPAddress::Canonical(start);
            m_strPoolEnd = CIPAddress::Canonical(end);
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
