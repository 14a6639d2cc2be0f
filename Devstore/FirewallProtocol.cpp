/*
 * Keeps the settings of one firewall protocol as six integers and moves them about as a single
 * Values record. Snapshot and Store are the two points where the fields are copied out and in;
 * assignment, comparison, the archive and the configuration file work on the copy. File and
 * archive access for these values thus runs outside Locked.
 */
#include "Devstore/FirewallProtocol.h"

#include "Devstore/ModelUtil.h"
#include "Devstore/ServiceListOps.h"
#include "Localsys/IniFile.h"

CFirewallProtocol::CFirewallProtocol(CRouterData** root) : CUniqueListMember(root) {}

CFirewallProtocol::CFirewallProtocol(CFirewallProtocol& source) : CUniqueListMember(source)
{
    operator=(source);
}

CFirewallProtocol::~CFirewallProtocol() = default;

CFirewallProtocol::Values CFirewallProtocol::Snapshot()
{
    Values v{};
    Locked([&] {
        // The values are filled by position, so their order must match the declaration of Values.
        v = Values{static_cast<int>(ProtocolType), TimeOut, Maximum, WaitTime, ProgNum, JavaList};
        return S_OK;
    });
    return v;
}

void CFirewallProtocol::Store(const Values& v)
{
    // One Locked call covers all six, so a Snapshot taken by another thread does not mix old and
    // new values.
    Locked([&] {
        ProtocolType = static_cast<SERVER_PROTOCOL_TYPE>(v.protocolType);
        TimeOut = v.timeOut;
        Maximum = v.maximum;
        WaitTime = v.waitTime;
        ProgNum = v.progNum;
        JavaList = v.javaList;
        return S_OK;
    });
}

CUniqueListMember& CFirewallProtocol::operator=(CUniqueListMember& source)
{
    auto* other = dynamic_cast<CFirewallProtocol*>(&source);
    if (other == this)
        return *this;
    // A source of another kind gives null here, and only the base part is copied. Snapshot has
    // returned before Store begins, so the two Locked sections do not nest.
    if (other != nullptr)
        Store(other->Snapshot());
    CUniqueListMember::operator=(source);
    return *this;
}

CFirewallProtocol& CFirewallProtocol::operator=(CFirewallProtocol& source)
{
    if (&source == this)
        return *this;
    CUniqueListMember::operator=(source);
    Store(source.Snapshot());
    return *this;
}

int CFirewallProtocol::operator==(CUniqueListMember& other)
{
    auto* o = dynamic_cast<CFirewallProtocol*>(&other);
    // The base parts must agree as well; equal settings alone are not enough.
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    if (o == this)
        return 1;
    return Snapshot() == o->Snapshot() ? 1 : 0;
}

HRESULT CFirewallProtocol::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CFirewallProtocol::OnSaveToArchive(CArchiver& ar)
{
    try {
        Values v = Snapshot();
        // Restoring reads these by position, so both lists must change together.
        ar << v.protocolType << v.timeOut << v.maximum << v.waitTime << v.progNum << v.javaList;
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CFirewallProtocol::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        // Filled completely before Store runs. If the archive throws halfway, the object keeps its
        // previous values.
        Values v{};
        ar >> v.protocolType >> v.timeOut >> v.maximum >> v.waitTime >> v.progNum >> v.javaList;
        Store(v);
    } catch (const CArchiveException& e) {
        return devstore::ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CFirewallProtocol::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // Taken once, so the six keys describe the same moment even if a setting changes during the
    // writes.
    Values v = Snapshot();
    using devstore::WriteIniInt;
    bool ok = WriteIniInt(file, section, "ProtocolType", v.protocolType) &&
              WriteIniInt(file, section, "TimeOut", v.timeOut) && WriteIniInt(file, section, "Maximum", v.maximum) &&
              WriteIniInt(file, section, "WaitTime", v.waitTime) &&
              WriteIniInt(file, section, "ProgNum", v.progNum) && WriteIniInt(file, section, "JavaList", v.javaList);
    if (!ok)
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CFirewallProtocol::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    // Starting from the current values makes each one the fallback for its own key: with a TimeOut
    // of 30 and no such key in the section, 30 is stored back.
    Values v = Snapshot();
    using devstore::ReadIniInt;
    v.protocolType = ReadIniInt(file, section, "ProtocolType", v.protocolType);
    v.timeOut = ReadIniInt(file, section, "TimeOut", v.timeOut);
    v.maximum = ReadIniInt(file, section, "Maximum", v.maximum);
    v.waitTime = ReadIniInt(file, section, "WaitTime", v.waitTime);
    v.progNum = ReadIniInt(file, section, "ProgNum", v.progNum);
    v.javaList = ReadIniInt(file, section, "JavaList", v.javaList);
    Store(v);
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
