// One line of an IP-style access list (permit or deny, protocol, source and destination with
// their masks, ports or ICMP message, time range). A public record: the services that fill it
// and the command generators use its members directly.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

#include <string>

enum PERMIT_OR_DENY_TYPE : int {
    PERMIT_OR_DENY_NONE = 0,
    PERMIT_OR_DENY_PERMIT = 2,
    PERMIT_OR_DENY_DENY = 3,
};

enum SERVER_PROTOCOL_TYPE : int {
    SERVER_PROTOCOL_NONE = 0,
    SERVER_PROTOCOL_UNKNOWN = 1,
    SERVER_PROTOCOL_TCP = 2,
    SERVER_PROTOCOL_UDP = 3,
    SERVER_PROTOCOL_CUSEEME = 4,
    SERVER_PROTOCOL_FTP = 5,
    SERVER_PROTOCOL_HTTP = 6,
    SERVER_PROTOCOL_H323 = 7,
    SERVER_PROTOCOL_RCMD = 8,
    SERVER_PROTOCOL_REALAUDIO = 9,
    SERVER_PROTOCOL_RPC = 10,
    SERVER_PROTOCOL_SMTP = 11,
    SERVER_PROTOCOL_SQLNET = 12,
    SERVER_PROTOCOL_STREAMWORKS = 13,
    SERVER_PROTOCOL_TFTP = 14,
    SERVER_PROTOCOL_VDOLIVE = 15,
    SERVER_PROTOCOL_WEB_AND_MAIL = 16,
    SERVER_PROTOCOL_ICMP = 17,
    SERVER_PROTOCOL_IP = 18,
    SERVER_PROTOCOL_FRAGMENT = 19,
};

namespace devstore {

// Checks of an entry given by values: E_POINTER for a null address text; E_INVALIDARG for an
// action other than permit or deny, a protocol outside 2..19, or ICMP with a message outside 1..7.
HRESULT CheckEntryValues(PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
                         const char* sourceMask, const char* destination, const char* destinationMask,
                         unsigned long portOrMessage);
// Whether the protocol takes source and destination ports (TCP, UDP, FTP, HTTP, SMTP, IP).
bool ProtocolTakesPorts(SERVER_PROTOCOL_TYPE protocol);

// Fills the address part of an entry checked by CheckEntryValues.
template <class T>
void FillEntry(T& entry, PERMIT_OR_DENY_TYPE action, SERVER_PROTOCOL_TYPE protocol, const char* source,
               const char* sourceMask, const char* destination, const char* destinationMask,
               unsigned long portOrMessage, unsigned long destinationPort)
{
    entry.PermitOrDeny = action;
    entry.Protocol = protocol;
    entry.Source = source;
    entry.SourceMask = sourceMask;
    entry.Destination = destination;
    entry.DestinationMask = destinationMask;
    if (protocol == SERVER_PROTOCOL_ICMP) {
        entry.ICMPMessage = static_cast<int>(portOrMessage);
    } else if (ProtocolTakesPorts(protocol)) {
        entry.SourcePort = static_cast<int>(portOrMessage);
        entry.DestinationPort = static_cast<int>(destinationPort);
    }
}

}  // namespace devstore

// The members and the persistence shared by the IP and the NetBIOS access-list entries.
class CIPAccessListEntry : public CUniqueListMember {
public:
    explicit CIPAccessListEntry(CRouterData** root);
    // Every member of the source, then Established set to 0.
    CIPAccessListEntry(CIPAccessListEntry& source);
    ~CIPAccessListEntry() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // Every member but Established, then identity and root (an entry of this family only).
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity and every member but Established equal.
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;

    // The record's heading; E_INVALIDARG (buffer untouched) when it does not fit whole.
    HRESULT GetConfigHeading(char* buffer, unsigned long size);
    virtual const char* Heading() const = 0;

    PERMIT_OR_DENY_TYPE PermitOrDeny = PERMIT_OR_DENY_NONE;
    SERVER_PROTOCOL_TYPE Protocol = SERVER_PROTOCOL_NONE;
    CIPAddress Source;
    CIPAddress SourceMask;
    CIPAddress Destination;
    CIPAddress DestinationMask;
    int ICMPMessage = -1;
    int SourcePort = -1;
    int DestinationPort = -1;
    int Established = 0;
    CString TimeRange;
    CString TimeRangeName;

protected:
    // Every member (Established too when asked), then identity and root.
    void CopyFrom(CIPAccessListEntry& source, bool withEstablished);
};

class CIPAccessListProtocol : public CIPAccessListEntry {
public:
    static constexpr const char* kHeading = "IPAccessListProtocol";

    explicit CIPAccessListProtocol(CRouterData** root);
    CIPAccessListProtocol(CIPAccessListProtocol& source);
    ~CIPAccessListProtocol() override;

    using CIPAccessListEntry::operator=;
    using CIPAccessListEntry::operator==;
    // Every member, Established included, then identity and root.
    CIPAccessListProtocol& operator=(CIPAccessListProtocol& source);

    const char* Heading() const override { return kHeading; }
};
