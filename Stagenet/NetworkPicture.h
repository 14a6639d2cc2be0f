// The network picture of the address pages: the router, the LAN sides and up to two destinations,
// composed from the package's bitmaps by the router's WAN destinations and the page's connection.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Platform/WinTypes.h"

#include <vector>

struct NetworkPictureInput {
    DEST_TYPE firstDestination = DEST_NONE;   // the router's first WAN destination (d0)
    DEST_TYPE secondDestination = DEST_NONE;  // the second one (d1)
    bool second = false;                      // this connection's destination type equals d1
    bool lan = false;                         // a LAN page
    int interfaceNumber = 0;
    int lanInterfaces = 1;
};

struct NetworkPicturePart {
    UINT bitmap;
    int x, y;
    bool operator==(const NetworkPicturePart&) const = default;
};

// The bitmaps in drawing order: router, first LAN, second LAN, first and second destination.
// secondLanX: where the second LAN stands (77 on the IP page, 75 on the IPX page).
std::vector<NetworkPicturePart> ComposeNetworkPicture(const NetworkPictureInput& in, int secondLanX);
