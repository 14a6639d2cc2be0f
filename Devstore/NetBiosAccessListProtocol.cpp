/*
 * Adds construction and assignment to the IP access-list entry for NetBIOS filter lines; it holds
 * no data, and CopyFrom does the copying.
 */
#include "Devstore/NetBiosAccessListProtocol.h"

CNetBiosAccessListProtocol::CNetBiosAccessListProtocol(CRouterData** root) : CIPAccessListEntry(root) {}

CNetBiosAccessListProtocol::CNetBiosAccessListProtocol(CNetBiosAccessListProtocol& source)
    : CIPAccessListEntry(source)
{
}

CNetBiosAccessListProtocol::~CNetBiosAccessListProtocol() = default;

CNetBiosAccessListProtocol& CNetBiosAccessListProtocol::operator=(CNetBiosAccessListProtocol& source)
{
    CopyFrom(source, true);
    return *this;
}
