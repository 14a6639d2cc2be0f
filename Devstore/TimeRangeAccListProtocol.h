// One line of the time-range access list: permit or deny, protocol, addresses with masks, ports
// or ICMP message. The whole list applies within its service's daily window. A public record.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

class CTimeRangeAccListProtocol : public CUniqueListMember {
public:
    explicit CTimeRangeAccListProtocol(CRouterData** root);
    // Every member of the source, then Established set to 0.
    CTimeRangeAccListProtocol(CTimeRangeAccListProtocol& source);
    ~CTimeRangeAccListProtocol() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // Every member but Established, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity and every member but Established equal.
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Every member, Established included, then identity and root.
    CTimeRangeAccListProtocol& operator=(CTimeRangeAccListProtocol& source);

    int Established = 0;
    int ICMPMessage = -1;
    int SourcePort = -1;
    int DestinationPort = -1;
    PERMIT_OR_DENY_TYPE PermitOrDeny = PERMIT_OR_DENY_NONE;
    SERVER_PROTOCOL_TYPE Protocol = SERVER_PROTOCOL_NONE;
    CIPAddress Source;
    CIPAddress SourceMask;
    CIPAddress Destination;
    CIPAddress DestinationMask;

private:
    void CopyFrom(CTimeRangeAccListProtocol& source, bool withEstablished);
};
