// One line of the NetBIOS filter: the members and file forms of an IP access-list entry under
// its own heading.
#pragma once

#include "Devstore/IPAccessListProtocol.h"

class CNetBiosAccessListProtocol : public CIPAccessListEntry {
public:
    static constexpr const char* kHeading = "NetBiosAccessListProtocol";

    explicit CNetBiosAccessListProtocol(CRouterData** root);
    CNetBiosAccessListProtocol(CNetBiosAccessListProtocol& source);
    ~CNetBiosAccessListProtocol() override;

    using CIPAccessListEntry::operator=;
    using CIPAccessListEntry::operator==;
    // Every member, Established included, then identity and root.
    CNetBiosAccessListProtocol& operator=(CNetBiosAccessListProtocol& source);

    const char* Heading() const override { return kHeading; }
};
