/*
 * Gives the MT_QORV_ message numbers their readable texts from one constant table.
 * RegisterQorvMessageNames hands each row to CMessageTarget, while QorvMessageDisplayName searches
 * the same rows itself, so a lookup gives the same answer whether or not the names were registered
 * before. Nothing here changes after compilation, and a message gets its text in both places
 * through a single row.
 */
#include "Cmdengine/QorvMessages.h"

#include "Parcelo/MessageTarget.h"

namespace {

struct NamedMessage {
    DWORD number;
    // Points to a string literal, which lives as long as the program; whoever receives it must
    // neither free nor write to it.
    const char* name;
};

// The number is the key, the text is not: "Router Configured" stands for the router, the Frame
// Relay node and the HDLC node alike, and both factory default messages share one text, so a text
// cannot be turned back into its message. Row order matters only if two rows carried the same
// number, since the lookup stops at the first. Being constexpr, the table needs no set-up at start
// and can be read from static initialisers too.
constexpr NamedMessage kNames[] = {
    {MT_QORV_SETTING_FACTORY_DEFAULT_NO_ERASE, "Setting to factory default"},
    {MT_QORV_SETTING_FACTORY_DEFAULT, "Setting to factory default"},
    {MT_QORV_CHECKING_ROUTER_TYPE, "Checking Router Type"},
    {MT_QORV_CHECKING_VERSION, "Checking Qorv version"},
    {MT_QORV_EXAMINING_FEATURES, "Examining Qorv Features"},
    {MT_QORV_FEATURES_OK, "Qorv Features OK"},
    {MT_QORV_LOGIN_SUCCESSFUL, "Login Successful"},
    {MT_QORV_HTTP_CONFIGURED, "HTTP configured"},
    {MT_QORV_ROUTER_DISCOVERED, "Router discovered"},
    {MT_QORV_DEFAULT_GATEWAY_PINGED, "Default gateway pinged"},
    {MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED, "IPX Route search succeeded"},
    {MT_QORV_INTERFACE_STARTED, "Interface Started"},
    {MT_QORV_INTERFACE_SHUT_DOWN, "Interface Shut down"},
    {MT_QORV_ROUTER_CONNECTED, "Router connected Qorv"},
    {MT_QORV_QUERY_SUCCESS, "Query Success"},
    {MT_QORV_ROUTER_CONFIGURED, "Router Configured"},
    {MT_QORV_FIND_NEIGHBORHOOD_COMPLETE, "Find Neighborhood complete"},
    {MT_QORV_TEST_CONNECTION_SUCCESS, "Test Connection Success"},
    {MT_QORV_TEST_CONNECTION_FAIL, "Test Connection Fail"},
    {MT_QORV_TEST_INTERFACE_SUCCESS, "Test Interface Success"},
    {MT_QORV_TEST_INTERFACE_FAIL, "Test Interface Fail"},
    {MT_QORV_RELOAD_ROUTER_COMPLETE, "Reload Router complete"},
    {MT_QORV_RELOAD_ROUTER_ERROR, "Reload Router error"},
    {MT_QORV_ETHERNET_IP_CHANGING, "Ethernet IP changing"},
    {MT_QORV_ETHERNET_IP_CHANGED, "Ethernet IP changed"},
    {MT_QORV_ERASE_CONFIG_COMPLETE, "Erase Config complete"},
    {MT_QORV_ERASE_CONFIG_ERROR, "Erase Config error"},
    {MT_QORV_RELOAD_DISCONNECTING, "Reload Disconnecting"},
    {MT_QORV_RELOAD_DISCONNECTED, "Reload Disconnected"},
    {MT_QORV_LOGIN_INVALID, "Login Invalid"},
    {MT_QORV_LOGIN_SUCCESS_ROUTER_READY, "Login Success Router Ready"},
    {MT_QORV_ENABLE_PASSWORD_NOT_GOOD, "Enable Password not good"},
    {MT_QORV_ROUTER_NOT_CONNECTED, "Router not connected Qorv"},
    {MT_QORV_ROUTER_DISCONNECTED, "Router Disconnected Qorv"},
    {MT_QORV_HTTP_NOT_CONFIGURED, "HTTP not configured"},
    {MT_QORV_ROUTER_DISCOVERY_ERROR, "Error in router discovery"},
    {MT_QORV_ROUTER_DISCOVERY_TIMEOUT, "Router Discovery Timeout"},
    {MT_QORV_HTTP_NOT_SETUP, "HTTP not setup"},
    {MT_QORV_DEFAULT_GATEWAY_NOT_PINGED, "Default gateway not pinged"},
    {MT_QORV_IPX_ROUTE_SEARCH_FAILED, "IPX Route search failes"},
    {MT_QORV_QUERY_FAIL, "Query Fail"},
    {MT_QORV_ETHERNET_IP_CHANGE_ERROR, "Ethernet IP error in change"},
    {MT_QORV_ETHERNET_INTERFACE_CONFIGURED, "Ethernet interface configured"},
    {MT_QORV_CABLE_INTERFACE_CONFIGURED, "Cable interface configured"},
    {MT_QORV_BRI_INTERFACE_CONFIGURED, "BRI Interface Configured"},
    {MT_QORV_BRI_INTERFACE_AUTO_DETECTING, "BRI Interface Auto Detecting"},
    {MT_QORV_BRI_INTERFACE_AUTO_DETECTED, "BRI Interface Auto Detected"},
    {MT_QORV_ETHERNET_NODE_CONFIGURED, "Ethernet node configured"},
    {MT_QORV_PPP_NODE_CONFIGURED, "PPP node configured"},
    {MT_QORV_FRAME_RELAY_NODE_CONFIGURED, "Router Configured"},
    {MT_QORV_HDLC_NODE_CONFIGURED, "Router Configured"},
    {MT_QORV_IP_NODE_CONFIGURED, "IP node configured"},
    {MT_QORV_IP_ROUTING_SERVICE_CONFIGURED, "IP Routing service configured"},
    {MT_QORV_NAT_SERVICE_CONFIGURED, "NAT service configured"},
    {MT_QORV_BRIDGING_SERVICE_CONFIGURED, "Bridging service configured"},
    {MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED, "DHCP server service configured"},
    {MT_QORV_CONSOLE_LINE_CONFIGURED, "Console line configured"},
    {MT_QORV_VTY_LINE_CONFIGURED, "VTY line configured"},
    {MT_QORV_VERIFYING_FR_ENCAPSULATION, "Verifying FR Encapsulation"},
    {MT_QORV_VERIFYING_FR_DLCI, "Verifying FR DLCI"},
    {MT_QORV_VERIFYING_PPP_ENCAPSULATION, "Verifying PPP Encapsulation"},
    {MT_QORV_VERIFYING_USER_NAME, "Verifying User Name"},
    {MT_QORV_VERIFYING_PASSWORD, "Verifying Password"},
    {MT_QORV_VERIFYING_HDLC_ENCAPSULATION, "Verifying HDLC Encapsulation"},
    {MT_QORV_VERIFYING_ISDN_PHONE_NUMBERS, "Verifying ISDN Phone Numbers"},
    {MT_QORV_VERIFYING_CONNECTION, "Verifying Connection"},
    {MT_QORV_VERIFYING_USER_NAME_PASSWORD, "Verifying User Name Password"},
    {MT_QORV_TESTING_COMPLETED, "Testing Completed"},
    {MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED, "IP Address not discovered thru IPCP"},
};

} // namespace

// Walks the table from top to bottom and registers one name per row. It keeps no note of having
// run, so a second call passes every row to CMessageTarget again.
void RegisterQorvMessageNames()
{
    for (const NamedMessage& m : kNames)
        CMessageTarget::RegisterMesageName(m.number, m.name);
}

// Searches row by row, which is enough for a table this short and lets new rows go in anywhere
// without sorting. MT_QORV_QUERY_FAIL, for example, runs past the rows above it and returns "Query
// Fail".
const char* QorvMessageDisplayName(DWORD message)
{
    for (const NamedMessage& m : kNames) {
        if (m.number == message)
            return m.name;
    }
    // An unlisted number gives an empty text, not null, so a caller can print or copy the result
    // unchecked but must test for an empty string to notice an unknown message.
    return "";
}
