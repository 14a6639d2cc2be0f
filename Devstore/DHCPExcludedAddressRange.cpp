/*
 * Copies, compares, saves and loads one record of two address texts. Text that comes from an
 * archive or an INI section passes CommandSafe and then CIPAddress::Canonical before it reaches
 * RangeStart or RangeEnd. Loads, saves and assignments handle the texts under Locked first and
 * then hand over to CUniqueListMember for the identity; in a load or save, a failed text step
 * returns before the base class is reached.
 */
#include "Devstore/DHCPExcludedAddressRange.h"

#include "Devstore/ModelUtil.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

CDHCPExcludedAddressRange::CDHCPExcludedAddressRange(CRouterData** root) : CUniqueListMember(root) {}

CDHCPExcludedAddressRange::CDHCPExcludedAddressRange(CDHCPExcludedAddressRange& source) : CUniqueListMember(source) {}

CDHCPExcludedAddressRange::~CDHCPExcludedAddressRange() = default;

CDHCPExcludedAddressRange& CDHCPExcludedAddressRange::operator=(CDHCPExcludedAddressRange& source)
{
    if (&source == this)
        return *this;
    // The texts travel through locals so that the two Locked calls follow each other and never
    // nest; two threads assigning a pair of records in opposite directions then cannot each hold
    // the lock the other waits for.
    CString start, end;
    source.Locked([&] {
        start = source.RangeStart;
        end = source.RangeEnd;
        return S_OK;
    });
    Locked([&] {
        RangeStart = start;
        RangeEnd = end;
        return S_OK;
    });
    CUniqueListMember::operator=(source);
    return *this;
}

int CDHCPExcludedAddressRange::operator==(CDHCPExcludedAddressRange& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    if (&other == this)
        return 1;
    CString start, end;
    other.Locked([&] {
        start = other.RangeStart;
        end = other.RangeEnd;
        return S_OK;
    });
    // Starts as unequal, so the result stays 0 if the comparison below does not run.
    int equal = 0;
    Locked([&] {
        equal = RangeStart == start && RangeEnd == end;
        return S_OK;
    });
    return equal;
}

HRESULT CDHCPExcludedAddressRange::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CDHCPExcludedAddressRange::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Start, end, then the base class data: OnRestoreFromArchive reads in this same order, so
        // change both together.
        ar << RangeStart << RangeEnd;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CDHCPExcludedAddressRange::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        CString start, end;
        ar >> start >> end;
        devstore::CommandSafe(start.Str());
        devstore::CommandSafe(end.Str());
        RangeStart = CIPAddress::Canonical(start.Str());
        RangeEnd = CIPAddress::Canonical(end.Str());
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CDHCPExcludedAddressRange::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The && stops at the first failed write, and the identity is then not written either.
        bool ok = devstore::WriteIniString(file, section, "Range Start", RangeStart) &&
                  devstore::WriteIniString(file, section, "Range End", RangeEnd);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CDHCPExcludedAddressRange::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The present text goes in as the default for the key, so it takes the same cleaning and
        // canonical steps as text from the file.
        std::string start = devstore::CommandSafe(
            devstore::ReadIniString(file, section, "Range Start", RangeStart.Str(), CIniFile::kMaxText));
        std::string end = devstore::CommandSafe(
            devstore::ReadIniString(file, section, "Range End", RangeEnd.Str(), CIniFile::kMaxText));
        RangeStart = CIPAddress::Canonical(start);
        RangeEnd = CIPAddress::Canonical(end);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
