/*
 * Copies, compares and persists one access list entry. Values pass between two entries through a
 * local snapshot, filled under the source's lock and used under this entry's own. The archive and
 * configuration methods leave the entry's values to shared helpers and then let CUniqueListMember
 * handle its part. Established gets special treatment: what happens to it depends on which copy
 * operation runs, and comparison ignores it.
 */
#include "Devstore/TimeRangeAccListProtocol.h"

#include "Devstore/IPEntryOps.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

namespace {

// Filled by position in CopyFrom and operator==, so the order of the members must match both
// lists. The first four are plain ints, and a swap among them would still compile.
struct RangeEntryValues {
    int established, icmpMessage, sourcePort, destinationPort;
    PERMIT_OR_DENY_TYPE permitOrDeny;
    SERVER_PROTOCOL_TYPE protocol;
    CIPAddress source, sourceMask, destination, destinationMask;
};

}  // namespace

CTimeRangeAccListProtocol::CTimeRangeAccListProtocol(CRouterData** root) : CUniqueListMember(root)
{
    Source = "";
    SourceMask = "";
    Destination = "";
    DestinationMask = "";
}

// A copy starts with Established at 0 whatever the source holds. With 1 in the source, a new copy
// gets 0, the typed assignment gives 1, and assignment through CUniqueListMember leaves the
// target's own value.
CTimeRangeAccListProtocol::CTimeRangeAccListProtocol(CTimeRangeAccListProtocol& source) : CUniqueListMember(source)
{
    CopyFrom(source, true);
    Established = 0;
}

CTimeRangeAccListProtocol::~CTimeRangeAccListProtocol() = default;

// The two locks are taken one after the other for these values, never nested, so two threads
// assigning a pair of entries to each other cannot block one another here. Self-assignment returns
// before the base part as well.
void CTimeRangeAccListProtocol::CopyFrom(CTimeRangeAccListProtocol& src, bool withEstablished)
{
    if (&src == this)
        return;
    RangeEntryValues v{};
    src.Locked([&] {
        v = RangeEntryValues{src.Established, src.ICMPMessage, src.SourcePort,   src.DestinationPort,
                             src.PermitOrDeny, src.Protocol,   src.Source,       src.SourceMask,
                             src.Destination,  src.DestinationMask};
        return S_OK;
    });
    Locked([&] {
        if (withEstablished)
            Established = v.established;
        ICMPMessage = v.icmpMessage;
        SourcePort = v.sourcePort;
        DestinationPort = v.destinationPort;
        PermitOrDeny = v.permitOrDeny;
        Protocol = v.protocol;
        Source = v.source;
        SourceMask = v.sourceMask;
        Destination = v.destination;
        DestinationMask = v.destinationMask;
        return S_OK;
    });
    CUniqueListMember::operator=(src);
}

CTimeRangeAccListProtocol& CTimeRangeAccListProtocol::operator=(CTimeRangeAccListProtocol& source)
{
    CopyFrom(source, true);
    return *this;
}

// A source that is some other kind of list member has none of these fields, so just the base part
// is taken from it.
CUniqueListMember& CTimeRangeAccListProtocol::operator=(CUniqueListMember& source)
{
    if (auto* entry = dynamic_cast<CTimeRangeAccListProtocol*>(&source))
        CopyFrom(*entry, false);
    else
        CUniqueListMember::operator=(source);
    return *this;
}

int CTimeRangeAccListProtocol::operator==(CUniqueListMember& other)
{
    auto* o = dynamic_cast<CTimeRangeAccListProtocol*>(&other);
    if (o == nullptr || !CUniqueListMember::operator==(other))
        return 0;
    if (o == this)
        return 1;
    RangeEntryValues v{};
    o->Locked([&] {
        v = RangeEntryValues{o->Established, o->ICMPMessage, o->SourcePort,   o->DestinationPort,
                             o->PermitOrDeny, o->Protocol,   o->Source,       o->SourceMask,
                             o->Destination,  o->DestinationMask};
        return S_OK;
    });
    // The lambda's return value is the lock step's HRESULT, so the outcome travels out through
    // this variable. It stays 0, unequal, if the comparison does not run.
    int equal = 0;
    Locked([&] {
        equal = PermitOrDeny == v.permitOrDeny && Protocol == v.protocol && Source == v.source &&
                SourceMask == v.sourceMask && Destination == v.destination && DestinationMask == v.destinationMask &&
                ICMPMessage == v.icmpMessage && SourcePort == v.sourcePort && DestinationPort == v.destinationPort;
        return S_OK;
    });
    return equal;
}

// The entry's values come first and the base part second, the order in which OnRestoreFromArchive
// takes them back.
long CTimeRangeAccListProtocol::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        devstore::SaveEntryValues(*this, ar);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CTimeRangeAccListProtocol::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The values are read completely before TakeEntryValues is called, so a read that throws
        // leaves this entry's fields as they were.
        devstore::TakeEntryValues(*this, devstore::RestoreEntryValues(ar));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CTimeRangeAccListProtocol::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    // The base part is written after the lock step, and not at all if the values could not be
    // written.
    HRESULT hr = Locked([&] { return devstore::WriteEntryValues(*this, file, section) ? S_OK : E_FAIL; });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CTimeRangeAccListProtocol::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        devstore::ReadEntryValues(*this, file, section);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
