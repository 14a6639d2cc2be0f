// What the chosen service file says about the PC's network: its content read into a private
// router data, and pool 0 of its DHCP server on its one LAN interface.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Platform/WinTypes.h"

#include <string>

class CCurrentConnection;
class CHostPC;
class CRouterData;

namespace pc_network {

// Reads the chosen service file into file (a configuration file whole, a template's flag lines
// into its wizard flags); nothing without a file. A file that cannot be read leaves file as it is
// and answers the read's failure.
HRESULT ReadServiceFile(CRouterData& file);
// A file in provider mode makes the PC's address a fixed one, also over the console: its wizard
// flags get AutomaticStackChangeByTrellan 0, ChgIPStackOnConsole 1 and ForceStaticOnPC 1. S_OK when
// provider mode is on, S_FALSE when it is off (nothing changed), a failed write.
HRESULT ApplyProviderMode(CRouterData& file);
// S_OK with the pool's network and mask (an empty mask: the class mask of the network address
// plus one); S_FALSE without exactly one LAN interface whose IP node serves DHCP, the DHCP server
// service, a pool or a pool network.
HRESULT ServicePool(CRouterData& file, std::string* network, std::string* mask);
// The PC's address and mask read now and the network's address; false when they cannot be read.
bool PCNetwork(CHostPC& host, std::string* ip, std::string* mask, std::string* network);
// 1 when the PC takes its address from DHCP.
int IsDhcp(CHostPC& host);
// Whether the router is reached over loopback: the address the session has it at, else the one it
// is to be reached at, is a loopback address; with neither yet, the router is found by the answer
// of the discovery server, which one on loopback gives from this PC. No address of the PC's would
// change how it is reached there.
bool RouterOnLoopback(CCurrentConnection& connection);
// Whether the router, reached as type says, is one over telnet on loopback.
bool TelnetOnLoopback(CCurrentConnection& connection, CONNECTION_C_TYPE type);

}  // namespace pc_network
