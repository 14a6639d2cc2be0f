/*
 * Keeps one integer flag on top of the CService base and carries it through copying, comparison,
 * ini files and archives. Outside changes go through the setter, which hands SetField a change
 * message id; plain assignment, file reading and archive restoring write the field directly under
 * Locked. In files and archives the flag is handled before the CService part. For archives this
 * order is binding, since values are read back in the sequence they were written.
 */
#include "Devstore/AutoSPIDService.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

using namespace devstore;

CAutoSPIDService::CAutoSPIDService(CRouterData** root) : CService(root) {}

CAutoSPIDService::CAutoSPIDService(CAutoSPIDService& source) : CService(source)
{
    // The argument's static type picks the CAutoSPIDService overload, so the flag is copied
    // without going through the setter.
    operator=(source);
}

CAutoSPIDService::~CAutoSPIDService() = default;

HRESULT CAutoSPIDService::GetAutoSPIDSupported(int* value) { return GetField(m_bAutoSPIDSupported, value); }

HRESULT CAutoSPIDService::SetAutoSPIDSupported(int value)
{
    return SetField(m_bAutoSPIDSupported, value, MT_DATA_AUTO_SPID_SERVICE_AUTO_SPID_SUPPORTED_CHANGED);
}

CAutoSPIDService& CAutoSPIDService::operator=(CAutoSPIDService& source)
{
    if (&source == this)
        return *this;
    CService::operator=(static_cast<CService&>(source));
    int value = 0;
    source.GetAutoSPIDSupported(&value);
    // The source has already been read at this point, so its getter does not run inside this
    // object's lock.
    Locked([&] {
        m_bAutoSPIDSupported = value;
        return S_OK;
    });
    return *this;
}

CService& CAutoSPIDService::operator=(CService& source)
{
    if (&source == this)
        return *this;
    // A source of another service type skips the flag, and only the service part is copied.
    if (auto* from = dynamic_cast<CAutoSPIDService*>(&source)) {
        int value = 0;
        if (SUCCEEDED(from->GetAutoSPIDSupported(&value)))
            SetAutoSPIDSupported(value);
    }
    CService::operator=(source);
    return *this;
}

int CAutoSPIDService::operator==(CService& other)
{
    if (!CService::operator==(other))
        return 0;
    auto* theirs = dynamic_cast<CAutoSPIDService*>(&other);
    if (theirs == nullptr)
        return 0;
    int a = 0, b = 0;
    if (FAILED(GetAutoSPIDSupported(&a)) || FAILED(theirs->GetAutoSPIDSupported(&b)))
        return 0;
    return a == b ? 1 : 0;
}

long CAutoSPIDService::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    int value = 0;
    GetAutoSPIDSupported(&value);
    if (!WriteIniInt(file, section, "AutoSPIDSupported", value))
        return E_FAIL;
    return CService::SaveConfigFile(file, section);
}

long CAutoSPIDService::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The current flag is passed as the fallback, so a section without this key leaves it
        // unchanged.
        m_bAutoSPIDSupported = ReadIniInt(file, section, "AutoSPIDSupported", m_bAutoSPIDSupported);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CService::ReadConfigFile(file, section, kind);
}

long CAutoSPIDService::OnSaveToArchive(CArchiver& ar)
{
    try {
        int value = 0;
        GetAutoSPIDSupported(&value);
        ar << value;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnSaveToArchive(ar);
}

long CAutoSPIDService::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        int value = 0;
        // The value is extracted before the field is touched, so an exception here leaves the old
        // flag in place.
        ar >> value;
        Locked([&] {
            m_bAutoSPIDSupported = value;
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CService::OnRestoreFromArchive(ar);
}
