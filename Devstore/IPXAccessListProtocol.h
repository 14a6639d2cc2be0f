// One line of an IPX access list: permit or deny, source and destination network, node and
// socket, or a service number. A public record whose members its users read and write directly.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/UniqueListMember.h"
#include "Platform/CString.h"

class CIPXAccessListProtocol : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "IPXAccessListProtocol";

    explicit CIPXAccessListProtocol(CRouterData** root);
    // A new identity, then every member and the identity of the source.
    CIPXAccessListProtocol(CIPXAccessListProtocol& source);
    ~CIPXAccessListProtocol() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // Every member, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity and every member equal.
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    CIPXAccessListProtocol& operator=(CIPXAccessListProtocol& source);

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    PERMIT_OR_DENY_TYPE PermitOrDeny = PERMIT_OR_DENY_NONE;
    CString SourceNetwork;
    CString SourceNode;
    CString SourceSocket;
    CString DestinationNetwork;
    CString DestinationNode;
    CString DestinationSocket;
    // 0: made with sockets; 1: made with a service number.
    int SAP = 0;
    int Service = -1;
};
