// Queries of the router data shared by the firewall folder's states: the published servers of the
// internet-server service by kind, ISP links, LAN interfaces by number.
#pragma once

#include "Devstore/InetServerService.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <array>

class CRouterData;
class CInterface;

namespace guard {

// The server kinds the pages handle, in page order: combined web and mail, web, mail, FTP.
inline constexpr std::array<SERVER_PROTOCOL_TYPE, 4> kServerKinds = {
    SERVER_PROTOCOL_WEB_AND_MAIL, SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP, SERVER_PROTOCOL_FTP};
using ServerSet = std::array<CInetServer*, 4>;

// The internet-server service, or null.
CInetServerService* ServerService(CRouterData& data);
// The last entry of each kind (kServerKinds order), null for a kind without one.
ServerSet FindInetServers(CInetServerService* service);
// A WAN layer-2 node has the ISP as its destination.
bool HasIspLink(CRouterData& data);
int LanCount(CRouterData& data);
// The LAN interface numbered number, or null.
CInterface* LanByNumber(CRouterData& data, int number);
// Number of an interface; -1 for null or on failure.
int NumberOf(CInterface* itf);
// A typed address that may go into the model and on to a router command: a valid host address
// and a safe command argument.
bool IsUsableAddress(const CString& text);

}  // namespace guard
