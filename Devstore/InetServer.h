// A LAN server published to the internet: its kind, its LAN (inside) and public (outside)
// addresses and ports, and the interface it belongs to. A public record: the wizard and the
// derivation use its members directly.
#pragma once

#include "Devstore/IPAccessListProtocol.h"
#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

class CInterface;

class CInetServer : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "InetServer";
    // The shared section of the template layer that holds the servers' addresses.
    static constexpr const char* kAddressSection = "Local Internet Servers";

    explicit CInetServer(CRouterData** root);
    CInetServer(CInetServer& source);
    ~CInetServer() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // The six members, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity, equal interfaces (both none counts as equal), kind, addresses and ports.
    int operator==(CUniqueListMember& other) override;
    // The addresses go to the kind's pair of "Local Internet Servers" and to the own section, which
    // is read after the pair; in a whole file the server saved last of its kind takes the pair
    // (TemplateKeyClaims).
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The server; its interface found again on root.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Identity and root, then the six members.
    CInetServer& operator=(CInetServer& source);
    int operator==(CInetServer& other) { return operator==(static_cast<CUniqueListMember&>(other)); }

    HRESULT GetConfigHeading(char* buffer, unsigned long size);
    // The keys of a kind's inside and outside address in kAddressSection; false for other kinds.
    static bool AddressKeys(SERVER_PROTOCOL_TYPE type, const char** insideKey, const char** outsideKey);

    CInterface* Interface = nullptr;
    SERVER_PROTOCOL_TYPE ProtocolType = SERVER_PROTOCOL_NONE;
    CIPAddress InsideIPAddress;
    CIPAddress OutsideIPAddress;
    int InsidePort = -1;
    int OutsidePort = -1;

private:
    struct Values {
        CInterface* itf;
        SERVER_PROTOCOL_TYPE type;
        CIPAddress inside, outside;
        int insidePort, outsidePort;
    };
    Values Snapshot();
    void Store(const Values& v);
    HRESULT InterfaceByID(long id, CInterface** itf);
};
