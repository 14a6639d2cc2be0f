/*
 * Checks, copies, compares and stores the values of one access-list line. CIPAccessListEntry does
 * this work for the whole family, and CIPAccessListProtocol adds its heading and an assignment
 * that keeps Established. Copying goes through CopyFrom, whose flag decides whether Established is
 * taken along. The archive and file methods handle the common values first, then the time range,
 * then the base part, and an archive must be read in exactly the order it was written.
 * CheckEntryValues has to run before FillEntry, which stores what it is given.
 */
#include "Devstore/IPAccessListProtocol.h"

#include "Devstore/IPEntryOps.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <stdexcept>

namespace devstore {

HRESULT CheckEntryValues(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
                         const char* sourceMask, const char* destination, const char* destinationMask,
                         unsigned long portOrMessage)
{
    // Tested first so that no later step receives a null text.
    if (source == nullptr || sourceMask == nullptr || destination == nullptr || destinationMask == nullptr)
        return E_POINTER;
    if (action != PERMIT_OR_DENY_PERMIT && action != PERMIT_OR_DENY_DENY)
        return E_INVALIDARG;
    // Relies on the enumerators running without gaps from TCP (2) to FRAGMENT (19), which shuts
    // out NONE (0) and UNKNOWN (1). A protocol numbered after FRAGMENT would be refused until this
    // bound is moved.
    if (protocol < SERVER_PROTOCOL_TCP || protocol > SERVER_PROTOCOL_FRAGMENT)
        return E_INVALIDARG;
    // One parameter serves as source port or ICMP message, so its range is checked for ICMP only:
    // 7 passes, while 0 and 8 are refused. With TCP, the same 8 is accepted as a port.
    if (protocol == SERVER_PROTOCOL_ICMP && (portOrMessage < 1 || portOrMessage > 7))
        return E_INVALIDARG;
    if (BreaksCommand({source, sourceMask, destination, destinationMask}))
        return E_INVALIDARG;
    return S_OK;
}

// FillEntry uses this answer to decide whether to store ports. For a protocol in the default
// branch, such as TFTP, the port members keep their values, which are -1 in a new entry.
bool ProtocolTakesPorts(SERVER_PROTOCOL_TYPE protocol)
{
    switch (protocol) {
    case SERVER_PROTOCOL_TCP:
    case SERVER_PROTOCOL_UDP:
    case SERVER_PROTOCOL_FTP:
    case SERVER_PROTOCOL_HTTP:
    case SERVER_PROTOCOL_SMTP:
    case SERVER_PROTOCOL_IP:
        return true;
    default:
        return false;
    }
}

}  // namespace devstore

namespace {

// A snapshot of the members, taken under the source's lock.
struct EntryValues {
    // Filled by position in CopyFrom and operator==, so the field order must match both
    // initialiser lists. Swapping two int fields here would still compile and would silently mix
    // up their values.
    PERMIT_OR_DENY_TYPE permitOrDeny;
    SERVER_PROTOCOL_TYPE protocol;
    CIPAddress source, sourceMask, destination, destinationMask;
    int icmpMessage, sourcePort, destinationPort, established;
    CString timeRange, timeRangeName;
};

}  // namespace

CIPAccessListEntry::CIPAccessListEntry(CRouterData** root) : CUniqueListMember(root)
{
    Source = "";
    SourceMask = "";
    Destination = "";
    DestinationMask = "";
}

CIPAccessListEntry::CIPAccessListEntry(CIPAccessListEntry& source) : CUniqueListMember(source)
{
    CopyFrom(source, true);
    Established = 0;
}

CIPAccessListEntry::~CIPAccessListEntry() = default;

void CIPAccessListEntry::CopyFrom(CIPAccessListEntry& src, bool withEstablished)
{
    // Copying an entry onto itself ends here, before any lock is taken.
    if (&src == this)
        return;
    // The values pass through a snapshot so that the two entries' Locked calls follow one another
    // and are not nested.
    EntryValues v{};
    src.Locked([&] {
        v = EntryValues{src.PermitOrDeny, src.Protocol,   src.Source,          src.SourceMask,
                        src.Destination,  src.DestinationMask, src.ICMPMessage, src.SourcePort,
                        src.DestinationPort, src.Established, src.TimeRange,   src.TimeRangeName};
        return S_OK;
    });
    Locked([&] {
        PermitOrDeny = v.permitOrDeny;
        Protocol = v.protocol;
        Source = v.source;
        SourceMask = v.sourceMask;
        Destination = v.destination;
        DestinationMask = v.destinationMask;
        ICMPMessage = v.icmpMessage;
        SourcePort = v.sourcePort;
        DestinationPort = v.destinationPort;
        if (withEstablished)
            Established = v.established;
        TimeRange = v.timeRange;
        TimeRangeName = v.timeRangeName;
        return S_OK;
    });
    // The qualified name is essential: a virtual call would reach this class's operator=, which
    // calls CopyFrom again without end.
    CUniqueListMember::operator=(src);
}

CUniqueListMember& CIPAccessListEntry::operator=(CUniqueListMember& source)
{
    // The parameter is only a list member, so the cast finds out whether it has access-list
    // values. If not, just the base part is copied.
    auto* entry = dynamic_cast<CIPAccessListEntry*>(&source);
    if (entry != nullptr)
        CopyFrom(*entry, false);
    else
        CUniqueListMember::operator=(source);
    return *this;
}

int CIPAccessListEntry::operator==(CUniqueListMember& other)
{
    auto* o = dynamic_cast<CIPAccessListEntry*>(&other);
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    if (o == this)
        return 1;
    // The other entry's values are copied out first, so its Locked call is over before this
    // entry's begins.
    EntryValues v{};
    o->Locked([&] {
        v = EntryValues{o->PermitOrDeny, o->Protocol,   o->Source,          o->SourceMask,
                        o->Destination,  o->DestinationMask, o->ICMPMessage, o->SourcePort,
                        o->DestinationPort, o->Established, o->TimeRange,   o->TimeRangeName};
        return S_OK;
    });
    int equal = 0;
    Locked([&] {
        // Established is in the snapshot but is left out here: two entries that differ only in it,
        // say 0 and 1, compare equal.
        equal = PermitOrDeny == v.permitOrDeny && Protocol == v.protocol && Source == v.source &&
                SourceMask == v.sourceMask && Destination == v.destination &&
                DestinationMask == v.destinationMask && ICMPMessage == v.icmpMessage &&
                SourcePort == v.sourcePort && DestinationPort == v.destinationPort &&
                TimeRange == v.timeRange && TimeRangeName == v.timeRangeName;
        return S_OK;
    });
    return equal;
}

HRESULT CIPAccessListEntry::GetConfigHeading(char* buffer, unsigned long size)
{
    // Heading is virtual, so this one method serves every derived entry type.
    return devstore::CopyWhole(Heading(), buffer, size);
}

long CIPAccessListEntry::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The nine common values go out before the two time-range texts; OnRestoreFromArchive
        // reads them back in this order.
        devstore::SaveEntryValues(*this, ar);
        ar << TimeRange << TimeRangeName;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CIPAccessListEntry::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        devstore::ArchivedEntryValues values = devstore::RestoreEntryValues(ar);
        CString range, rangeName;
        ar >> range >> rangeName;
        // Called for its check alone: CommandSafe throws on a text that would break a router
        // command. This happens before TakeEntryValues, so a refused text leaves the entry
        // unchanged.
        devstore::CommandSafe(range.Str());
        devstore::CommandSafe(rangeName.Str());
        devstore::TakeEntryValues(*this, values);
        TimeRange = range;
        TimeRangeName = rangeName;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CIPAccessListEntry::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The writes are chained with &&, so the first failure skips the rest, and the base part
        // is not written either.
        bool ok = devstore::WriteEntryValues(*this, file, section) &&
                  devstore::WriteIniString(file, section, "TimeRange", TimeRange) &&
                  devstore::WriteIniString(file, section, "TimeRangeName", TimeRangeName);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CIPAccessListEntry::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // A key missing from the section leaves its member as it was, so a partial section can be
        // read over a filled entry.
        devstore::ReadEntryValues(*this, file, section);
        TimeRange = devstore::ReadEntryText(file, section, "TimeRange", TimeRange);
        TimeRangeName = devstore::ReadEntryText(file, section, "TimeRangeName", TimeRangeName);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}

CIPAccessListProtocol::CIPAccessListProtocol(CRouterData** root) : CIPAccessListEntry(root) {}

// The base constructor resets Established, so copy construction and assignment differ: from a
// source holding 1, a constructed copy has 0 and an assigned one has 1.
CIPAccessListProtocol::CIPAccessListProtocol(CIPAccessListProtocol& source) : CIPAccessListEntry(source) {}

CIPAccessListProtocol::~CIPAccessListProtocol() = default;

CIPAccessListProtocol& CIPAccessListProtocol::operator=(CIPAccessListProtocol& source)
{
    CopyFrom(source, true);
    return *this;
}
