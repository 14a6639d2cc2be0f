#include "Devstore/StaticTranslation.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

CStaticTranslation::CStaticTranslation(CRouterData** root) : CUniqueListMember(root)
{
    InsideIPAddress = "";
    OutsideIPAddress = "";
}

CStaticTranslation::CStaticTranslation(CStaticTranslation& source) : CUniqueListMember(source)
{
    operator=(source);
}

CStaticTranslation::~CStaticTranslation() = default;

CStaticTranslation::Values CStaticTranslation::Snapshot()
{
    Values v{};
    Locked([&] {
        v = Values{InsideIPAddress, OutsideIPAddress, InsidePort, OutsidePort};
        return S_OK;
    });
    return v;
}

void CStaticTranslation::Store(const Values& v)
{
    Locked([&] {
        InsideIPAddress = v.inside;
        OutsideIPAddress = v.outside;
        InsidePort = v.insidePort;
        OutsidePort = v.outsidePort;
        return S_OK;
    });
}

CUniqueListMember& CStaticTranslation::operator=(CUniqueListMember& source)
{
    auto* other = dynamic_cast<CStaticTranslation*>(&source);
    if (other == this)
        return *this;
    if (other != nullptr)
        Store(other->Snapshot());
    CUniqueListMember::operator=(source);
    return *this;
}

CStaticTranslation& CStaticTranslation::operator=(CStaticTranslation& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(source);
    Store(source.Snapshot());
    return *this;
}

int CStaticTranslation::operator==(CUniqueListMember& other)
{
    auto* o = dynamic_cast<CStaticTranslation*>(&other);
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    if (o == this)
        return 1;
    return Snapshot() == o->Snapshot() ? 1 : 0;
}

HRESULT CStaticTranslation::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CStaticTranslation::OnSaveToArchive(CArchiver& ar)
{
    try {
        Values v = Snapshot();
        ar << v.inside.GetText() << v.outside.GetText() << v.insidePort << v.outsidePort;
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CStaticTranslation::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        Values v{};
        CString inside, outside;
        ar >> inside >> outside >> v.insidePort >> v.outsidePort;
        if (devstore::HasCommandBreaker(inside) || devstore::HasCommandBreaker(outside))
            return E_FAIL;
        v.inside = inside;
        v.outside = outside;
        Store(v);
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CStaticTranslation::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    Values v = Snapshot();
    using devstore::WriteIniInt;
    using devstore::WriteIniString;
    bool ok = WriteIniString(file, section, "InsideIPAddress", v.inside) &&
              WriteIniString(file, section, "OutsideIPAddress", v.outside) &&
              WriteIniInt(file, section, "InsidePort", v.insidePort) &&
              WriteIniInt(file, section, "OutsidePort", v.outsidePort);
    if (!ok)
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CStaticTranslation::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    Values v = Snapshot();
    v.insidePort = devstore::ReadIniInt(file, section, "InsidePort", v.insidePort);
    v.outsidePort = devstore::ReadIniInt(file, section, "OutsidePort", v.outsidePort);
    // Addresses go into router commands: a damaged value keeps the present one.
    auto address = [&](const char* key, const CIPAddress& present) {
        std::string text = devstore::ReadIniString(file, section, key, present.GetText().Str(), CIniFile::kMaxText);
        return devstore::HasCommandBreaker(text.c_str()) ? present : CIPAddress(text.c_str());
    };
    v.inside = address("InsideIPAddress", v.inside);
    v.outside = address("OutsideIPAddress", v.outside);
    Store(v);
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
