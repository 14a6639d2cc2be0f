// Settings of the router session, from "trellan.ini" in the current folder, section
// "TrellanAdmin". A value that is missing or unusable gives the default.
//
//   DiscoveryHostName      name a factory-fresh router answers by DNS   (default "router.setup")
//   DiscoveryServer        where the query goes; empty: broadcast        (default "")
//   DiscoveryPort          UDP port of the query                         (default 53)
//   HTTPSetupPort          TCP port of the router's configuration server (default 80)
//   NewRouterEnableSecret  enable secret given to a new router; may be stored protected;
//                          empty: a random secret per set-up             (default "")
//   ISDNCallAddress        address pinged to make a dialer place a call  (default "192.0.2.1")
//   AnswerSettleTime       ms the line stays quiet after the router's prompt is back before a
//                          pause for its answer ends (late console messages; 0 to 5000)  (default 20)
#pragma once

#include <string>

class CQorvSettings {
public:
    CQorvSettings() = delete;
    static std::string DiscoveryHostName();
    // A dotted quad; empty for the broadcast address.
    static std::string DiscoveryServer();
    static int DiscoveryPort();
    static int HTTPSetupPort();
    // Clear text of the setting (empty when unset or when a protected value cannot be opened).
    static std::string NewRouterEnableSecret();
    // A dotted quad.
    static std::string ISDNCallAddress();
    static int AnswerSettleMs();
    // A random secret of letters and digits.
    static std::string RandomSecret(size_t length = 16);
};
