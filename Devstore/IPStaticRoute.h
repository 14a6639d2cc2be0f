// One static route of the IP routing service. A public record: the command generators use its
// members directly.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Localsys/IPAddress.h"

class CLayer2Node;

class CIPStaticRoute : public CUniqueListMember {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    static constexpr const char* kHeading = "IPStaticRoute";

    explicit CIPStaticRoute(CRouterData** root);
    CIPStaticRoute(CIPStaticRoute& source);
    ~CIPStaticRoute() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // Node, destination, mask and next hop, then identity and root.
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    // Same identity, same node, equal texts.
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The route; its connection found again on root.
    HRESULT MoveToRoot(CRouterData* root) override;
    CIPStaticRoute& operator=(CIPStaticRoute& source);

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    CIPAddress Destination;
    CIPAddress DestinationMask;
    CLayer2Node* Layer2Node = nullptr;
    CIPAddress NextHop;

private:
    // The route's values, read or written together under its lock.
    struct Values {
        CIPAddress destination, mask, nextHop;
        CLayer2Node* node = nullptr;
    };
    Values Snapshot();
    void Store(const Values& values);
};
