// Building the router data's hardware and supported services from a model database entry, for a
// setup that writes a file without a router to ask.
#pragma once

#include "Stagekind/ModelDB.h"
#include "Platform/WinTypes.h"

#include <string>

class CRouterData;

struct ModelOptions {
    int firewall = 0;
    int nat = 0;
    int pat = 0;
    int ipx = 0;
    int dhcp = 0;
};

// Checks the entry and the card first: a built-in WAN name that maps to no interface type, a
// chosen card (other than "") that maps to none on a model with card slots, a card slot without a
// listed card, or an entry and card that give the router no interface at all, answers E_FAIL with
// the router data untouched. Then the interfaces and services are released and rebuilt:
// nEthernets Ethernet interfaces numbered from 0, the built-in WAN interface numbered 0, for each
// card slot an interface of the chosen card's type (none chosen: no card) numbered by the WAN
// interfaces of its keyword already there, then the supported services (IP routing, IP and
// NetBIOS access lists, internet servers, user list, DNS, then POTS, SPID detection and the
// options the entry or the user gave).
HRESULT BuildRouterFromModel(CRouterData& data, const _MODEL_DB_INFO& info, const std::string& card,
                             const ModelOptions& options);
