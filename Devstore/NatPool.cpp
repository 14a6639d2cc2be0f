/*
 * Holds one address range with its mask and name, and copies, compares and persists it. Snapshot
 * and Store are the only places here that touch the four values after construction; the other
 * methods work on a private copy and so hold no lock during comparison or file work. Each
 * persistence method handles the four values first and then hands over to the base class, so
 * saving and restoring must keep the same order.
 */
#include "Devstore/NatPool.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

CNatPool::CNatPool(CRouterData** root) : CUniqueListMember(root)
{
    FirstAddress = "";
    LastAddress = "";
    NetworkSubnetMask = "";
    PoolName = "";
}

CNatPool::CNatPool(CNatPool& source) : CUniqueListMember(source)
{
    operator=(source);
}

CNatPool::~CNatPool() = default;

// Copies all four values under one lock, so a caller gets a start, end, mask and name that belong
// together.
CNatPool::Values CNatPool::Snapshot()
{
    Values v{};
    Locked([&] {
        v = Values{FirstAddress, LastAddress, NetworkSubnetMask, PoolName};
        return S_OK;
    });
    return v;
}

// Replaces the four values under one lock; a concurrent Snapshot sees the old set or the new one,
// not a mixture.
void CNatPool::Store(const Values& v)
{
    Locked([&] {
        FirstAddress = v.first;
        LastAddress = v.last;
        NetworkSubnetMask = v.mask;
        PoolName = v.name;
        return S_OK;
    });
}

CNatPool& CNatPool::operator=(CNatPool& source)
{
    if (&source == this)
        return *this;
    // Snapshot has released its lock before Store takes one, so two pools assigned to each other
    // on different threads do not wait on each other here.
    Store(source.Snapshot());
    CUniqueListMember::operator=(source);
    return *this;
}

int CNatPool::operator==(CNatPool& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    if (&other == this)
        return 1;
    return Snapshot() == other.Snapshot() ? 1 : 0;
}

HRESULT CNatPool::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CNatPool::OnSaveToArchive(CArchiver& ar)
{
    try {
        Values v = Snapshot();
        // The addresses go out as text, in the order OnRestoreFromArchive reads them.
        ar << v.first.GetText() << v.last.GetText() << v.mask.GetText() << v.name;
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CNatPool::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        // Everything is read into locals and tested first, so a short archive or a refused text
        // leaves the four values as they were.
        CString first, last, mask, name;
        ar >> first >> last >> mask >> name;
        for (const CString* text : {&first, &last, &mask, &name})
            if (devstore::HasCommandBreaker(*text))
                return E_FAIL;
        Store(Values{CIPAddress(first), CIPAddress(last), CIPAddress(mask), name});
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CNatPool::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    Values v = Snapshot();
    // The range has keys of its own: the template's "NAT Settings" keys belong to the service.
    using devstore::WriteIniString;
    // The chain stops at the first failed write; keys before it may already be in the file.
    bool ok = WriteIniString(file, section, "Pool Name", v.name) &&
              WriteIniString(file, section, "Pool Start", v.first) &&
              WriteIniString(file, section, "Pool End", v.last) && WriteIniString(file, section, "Pool Mask", v.mask);
    if (!ok)
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CNatPool::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    Values v = Snapshot();
    // The present text serves as the default, and it also replaces a text with a command breaker,
    // where the archive restore fails instead.
    auto text = [&](const char* key, const CString& present) {
        std::string read = devstore::ReadIniString(file, section, key, present.Str(), CIniFile::kMaxText);
        return devstore::HasCommandBreaker(read.c_str()) ? present : CString(read.c_str());
    };
    v.first = CIPAddress(text("Pool Start", v.first.GetText()));
    v.last = CIPAddress(text("Pool End", v.last.GetText()));
    v.mask = CIPAddress(text("Pool Mask", v.mask.GetText()));
    v.name = text("Pool Name", v.name);
    Store(v);
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
