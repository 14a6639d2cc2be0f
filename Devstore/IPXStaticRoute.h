// One static route of the IPX routing service. A public record: the command generators use its
// members directly.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>

class CLayer2Node;

class CIPXStaticRoute : public CUniqueListMember {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    static constexpr const char* kHeading = "IPXStaticRoute";
    // Key word of the interface identity in file sections (the routing service's node list
    // uses it too).
    static constexpr const char* kInterfaceWord = "RoutingInterfaceMember";

    explicit CIPXStaticRoute(CRouterData** root);
    CIPXStaticRoute(CIPXStaticRoute& source);
    ~CIPXStaticRoute() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    CUniqueListMember& operator=(CUniqueListMember& source) override;
    int operator==(CUniqueListMember& other) override;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The route; its connection found again on root.
    HRESULT MoveToRoot(CRouterData* root) override;
    CIPXStaticRoute& operator=(CIPXStaticRoute& source);

    std::string Destination;
    CLayer2Node* Layer2Node = nullptr;
    std::string NextHop;

private:
    // The route's values, read or written together under its lock.
    struct Values {
        std::string destination, nextHop;
        CLayer2Node* node = nullptr;
    };
    Values Snapshot();
};
