/*
 * Turns the router's two destinations and the page's connection into a list of bitmaps with
 * positions. A bitmap number of 0 means that the part is absent: it is left out of the list.
 * Nothing is drawn or stored here.
 */
#include "Stagenet/NetworkPicture.h"

namespace {

bool IsProvider(DEST_TYPE d) { return d == DEST_ISP || d == DEST_BACKUP_ISP; }
bool IsCorporate(DEST_TYPE d) { return d == DEST_RCN || d == DEST_BACKUP_RCN; }

// A destination's bitmap; lit: drawn as the connection of this page (or any on a LAN page).
UINT DestinationBitmap(DEST_TYPE d, bool lit)
{
    if (IsProvider(d))
        return lit ? 2421 : 2424;
    if (IsCorporate(d))
        return lit ? 2422 : 2423;
    return 0;
}

}  // namespace

std::vector<NetworkPicturePart> ComposeNetworkPicture(const NetworkPictureInput& in, int secondLanX)
{
    const UINT a = DestinationBitmap(in.firstDestination, in.lan || in.second);
    const UINT e = DestinationBitmap(in.secondDestination, in.lan || !in.second);
    UINT g = 2416;
    // The router bitmap depends on the second destination: without one it stays 2416, whatever the
    // first is.
    if (e != 0)
        g = in.lan ? 2415 : (in.second ? 2417 : 2414);
    const UINT b = in.lan && in.interfaceNumber == 0 ? 2418 : 2420;
    UINT c = 0;
    if (in.lan && in.interfaceNumber != 0)
        c = 2419;
    else if (in.lanInterfaces >= 2)
        c = 2425;

    std::vector<NetworkPicturePart> parts;
    parts.push_back({g, 15, 80});
    parts.push_back({b, 7, 0});
    if (c != 0)
        parts.push_back({c, secondLanX, 0});
    // A lone first destination stands at x 21; it moves to 0 when the second needs the place at x
    // 50.
    if (a != 0)
        parts.push_back({a, e != 0 ? 0 : 21, 107});
    if (e != 0)
        parts.push_back({e, 50, 107});
    return parts;
}
