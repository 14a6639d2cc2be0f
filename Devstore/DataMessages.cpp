/*
 * Ties the numbers of the data-change messages to readable text. One constant table, private to
 * this source, holds the pairs, and both public functions walk it: one answers a lookup directly,
 * the other hands every pair to CMessageTarget. The lookup does not depend on registration having
 * run, since it reads the table and not the bus. A new message needs only a new row to appear in
 * both places; without one its lookup gives null and its name is not registered from here.
 */
#include "Devstore/DataMessages.h"

#include "Parcelo/MessageTarget.h"

namespace {

// One row of the table. The rows are filled by position, number first and text second, so the
// order of the two fields must stay as it is. The array takes its size from its rows and both
// loops are range-based, so there is no count to maintain and no closing row to keep last. Rows
// can be added anywhere in the list.
struct DataMessageName {
    // The lookup key. Nothing enforces that a number appears once: with two rows for the same
    // number, GetDataMessageName would answer with the upper one, while RegisterDataMessageNames
    // would pass both on, the lower one later. Keep each number to a single row so that the two
    // functions agree.
    DWORD message;
    // Points to a string literal, which lives as long as the program and is not to be freed or
    // written to. The text is for display and does not identify the message:
    // MT_DATA_INTERFACE_STATUS_CHANGED and MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED share
    // "Interface attribute [InterfaceStatus] Changed". Its wording can also differ from the
    // constant, as the lease message of a DHCP pool speaks of [Type]. Compare numbers, not texts,
    // when deciding what happened.
    const char* text;
};

// Names as the bus shows them (spelling kept as registered).
const DataMessageName kNames[] = {
    {MT_DATA_ROUTER_MESSAGE_CREATED, "New Router Message Created"},
    {MT_DATA_BRIDGING_SERVICE_GROUP_NUMBER_CHANGED, "BridgingService attribute [GroupNumber] Changed"},
    {MT_DATA_BRIDGING_SERVICE_PROTOCOL_CHANGED, "BridgingService attribute [Protocol] Changed"},
    {MT_DATA_BRIDGING_SERVICE_FORWARD_TIME_CHANGED, "BridgingService attribute [ForwardTime] Changed"},
    {MT_DATA_BRIDGING_SERVICE_AGING_TIME_CHANGED, "BridgingService attribute [AgingTime] Changed"},
    {MT_DATA_BRIDGING_SERVICE_SPANNING_DISABLED_CHANGED, "BridgingService attribute [SpanningDisabled] Changed"},
    {MT_DATA_CABLE_INTERFACE_MAC_STATE_CHANGED, "CableInterface attribute [attribute [MACState] Changed"},
    {MT_DATA_CURRENT_CONNECTION_USER_NAME_CHANGED, "CurrentConnection attribute [UserName] Changed"},
    {MT_DATA_CURRENT_CONNECTION_PASSWORD_CHANGED, "CurrentConnection attribute [Password] Changed"},
    {MT_DATA_CURRENT_CONNECTION_ENABLE_PASSWORD_CHANGED, "CurrentConnection attribute [EnablePassword] Changed"},
    {MT_DATA_CURRENT_CONNECTION_DESIRED_IP_ADDRESS_CHANGED, "CurrentConnection attribute [DesiredIPAddress] Changed"},
    {MT_DATA_CURRENT_CONNECTION_CURRENT_IP_ADDRESS_CHANGED, "CurrentConnection attribute [CurrentIPAddress] Changed"},
    {MT_DATA_CURRENT_CONNECTION_DESIRED_CONNECTION_TYPE_CHANGED, "CurrentConnection attribute [DesiredConnectionType] Changed"},
    {MT_DATA_CURRENT_CONNECTION_CURRENT_CONNECTION_TYPE_CHANGED, "CurrentConnection attribute [CurrentConnectionType] Changed"},
    {MT_DATA_CURRENT_CONNECTION_DISCOVERED_CHANGED, "CurrentConnection attribute [Discovered] Changed"},
    {MT_DATA_DHCP_SERVICE_DHCP_SERVER_CHANGED, "DHCPService attribute [DHCPServer] Changed"},
    {MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED, "DNSService attribute [DNSServer] Changed"},
    {MT_DATA_DHCP_POOL_NAME_CHANGED, "DHCPServerService attribute [PoolName] Changed"},
    {MT_DATA_DHCP_POOL_NETWORK_ADDRESS_CHANGED, "DHCPServerService attribute [NetworkAddress] Changed"},
    {MT_DATA_DHCP_POOL_SUBNET_MASK_CHANGED, "DHCPServerService attribute [SubnetMask] Changed"},
    {MT_DATA_DHCP_POOL_PRIMARY_DNS_CHANGED, "DHCPServerService attribute [PrimaryDNS] Changed"},
    {MT_DATA_DHCP_POOL_SECONDARY_DNS_CHANGED, "DHCPServerService attribute [SecondaryDNS] Changed"},
    {MT_DATA_DHCP_POOL_PRIMARY_WINS_CHANGED, "DHCPServerService attribute [PrimaryWINS] Changed"},
    {MT_DATA_DHCP_POOL_SECONDARY_WINS_CHANGED, "DHCPServerService attribute [SecondaryWINS] Changed"},
    {MT_DATA_DHCP_POOL_PRIMARY_GATEWAY_CHANGED, "DHCPServerService attribute [PrimaryGateway] Changed"},
    {MT_DATA_DHCP_POOL_SECONDARY_GATEWAY_CHANGED, "DHCPServerService attribute [SecondaryGateway] Changed"},
    {MT_DATA_DHCP_POOL_LEASE_CHANGED, "DHCPServerService attribute [Type] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_EMAIL_ON_ERROR_CHANGED, "ErrorNotification attribute [EMailOnError] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_EMAIL_ADDRESS_CHANGED, "ErrorNotification attribute [EMailAddress] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_MAPI_PROFILE_CHANGED, "ErrorNotification attribute [MAPIProfile] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_MAPI_PASSWORD_CHANGED, "ErrorNotification attribute [MAPIPassword] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_SMTP_MAIL_SERVER_CHANGED, "ErrorNotification attribute [SMTPMailServer] Changed"},
    {MT_DATA_ERROR_NOTIFICATION_SMTP_PORT_ID_CHANGED, "ErrorNotification attribute [SMTPPortID] Changed"},
    {MT_DATA_ETHERNET_NODE_MAC_ADDRESS_CHANGED, "EthernetNode attribute [MACAddress] Changed"},
    {MT_DATA_GUI_SETTING_KEY_CHANGED, "GUISetting attribute [Key] Changed"},
    {MT_DATA_GUI_SETTING_VALUE_CHANGED, "GUISetting attribute [Value] Changed"},
    {MT_DATA_IP_NODE_IP_ADDRESS_CHANGED, "IPNode attribute [IPAddress] Changed"},
    {MT_DATA_IP_NODE_SUBNET_MASK_CHANGED, "IPNode attribute [SubnetMask] Changed"},
    {MT_DATA_IP_NODE_DHCP_ENABLED_CHANGED, "IPNode attribute [DHCPEnabled] Changed"},
    {MT_DATA_IP_NODE_IP_POOL_ENABLED_CHANGED, "IPNode attribute [IPPoolEnabled] Changed"},
    {MT_DATA_IP_NODE_STATIC_ENABLED_CHANGED, "IPNode attribute [StaticEnabled] Changed"},
    {MT_DATA_IP_NODE_IP_NEGOTIATED_ENABLED_CHANGED, "IPNode attribute [IPNegotiatedEnabled] Changed"},
    {MT_DATA_IP_NODE_DHCP_SERVER_ENABLED_CHANGED, "IPNode attribute [DHCPServerEnabled] Changed"},
    {MT_DATA_IP_NODE_IP_UNNUMBERED_CHANGED, "IPNode attribute [IPUnnumbered] Changed"},
    {MT_DATA_IP_NODE_NO_IP_ADDRESS_CHANGED, "IPNode attribute [NoIPAddress] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_DEFAULT_GATEWAY_CHANGED, "IPRoutingService attribute [DefaultGateway] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_ROUTING_TYPE_CHANGED, "IPRoutingService attribute [RoutingType] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_AUTONOMOUS_SYSTEM_CHANGED, "IPRoutingService attribute [AutonomousSystem] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_AREA_CHANGED, "IPRoutingService attribute [Area] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_PROCESS_ID_CHANGED, "IPRoutingService attribute [ProcessID] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_IP_ROUTER_CACHE_CHANGED, "IPRoutingService attribute [IPRouterCache] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_IP_PROXY_ARP_CHANGED, "IPRoutingService attribute [IPProxyARP] Changed"},
    {MT_DATA_IP_ROUTING_SERVICE_IP_CLASSLESS_CHANGED, "IPRoutingService attribute [IPClassless] Changed"},
    {MT_DATA_INTERFACE_STATUS_CHANGED, "Interface attribute [InterfaceStatus] Changed"},
    {MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, "Interface attribute [InterfaceStatus] Changed"},
    {MT_DATA_INTERFACE_TYPE_CHANGED, "Interface attribute [Type] Changed"},
    {MT_DATA_INTERFACE_INTERFACE_NUMBER_CHANGED, "Interface attribute [InterfaceNumber] Changed"},
    {MT_DATA_INTERFACE_SLOT_NUMBER_CHANGED, "Interface attribute [SlotNumber] Changed"},
    {MT_DATA_INTERFACE_PACKETS_IN_CHANGED, "Interface attribute [PacketsIn] Changed"},
    {MT_DATA_INTERFACE_PACKETS_OUT_CHANGED, "Interface attribute [PacketsOut] Changed"},
    {MT_DATA_INTERFACE_BYTES_IN_CHANGED, "Interface attribute [BytesIn] Changed"},
    {MT_DATA_INTERFACE_BYTES_OUT_CHANGED, "Interface attribute [BytesOut] Changed"},
    {MT_DATA_INTERFACE_BANDWIDTH_CHANGED, "Interface attribute [Bandwidth] Changed"},
    {MT_DATA_INTERFACE_SHUTDOWN_CHANGED, "Interface attribute [Shutdown] Changed"},
    {MT_DATA_INTERFACE_SKIP_TEST_CHANGED, "Interface attribute [SkipTest] Changed"},
    {MT_DATA_INTERFACE_KEEP_ALIVE_CHANGED, "Interface attribute [KeepAlive] Changed"},
    {MT_DATA_LINE_TYPE_CHANGED, "Line attribute [Type] Changed"},
    {MT_DATA_LINE_START_NUMBER_CHANGED, "Line attribute [StartNumber] Changed"},
    {MT_DATA_LINE_END_NUMBER_CHANGED, "Line attribute [EndNumber] Changed"},
    {MT_DATA_LINE_LOGIN_TYPE_CHANGED, "Line attribute [LoginType] Changed"},
    {MT_DATA_LINE_EXEC_TIMEOUT_CHANGED, "Line attribute [ExecTimeout] Changed"},
    {MT_DATA_LINE_LOGIN_PASSWORD_CHANGED, "Line attribute [LoginPassword] Changed"},
    {MT_DATA_NAT_SERVICE_POOL_START_CHANGED, "NATService attribute [PoolStart] Changed"},
    {MT_DATA_NAT_SERVICE_POOL_END_CHANGED, "NATService attribute [PoolEnd] Changed"},
    {MT_DATA_NAT_SERVICE_SUBNET_MASK_CHANGED, "NATService attribute [SubnetMask] Changed"},
    {MT_DATA_NAT_SERVICE_POOL_NAME_CHANGED, "NATService attribute [PoolName] Changed"},
    {MT_DATA_NAT_SERVICE_OUTSIDE_LAYER2_NODE_CHANGED, "NATService attribute [OutsideInterface] attribute Changed"},
    {MT_DATA_NAT_SERVICE_OVERLOADED_CHANGED, "NATService attribute [Overloaded] Changed"},
    {MT_DATA_ROUTER_DATA_CHANGED, "Router Data Changed"},
    {MT_DATA_ROUTER_ROUTER_NAME_CHANGED, "RouterData attribute [RouterName] Changed"},
    {MT_DATA_ROUTER_ROUTER_MODEL_CHANGED, "RouterData attribute [RouterModel] Changed"},
    {MT_DATA_ROUTER_QORV_VERSION_CHANGED, "RouterData attribute [QorvVersion] Changed"},
    {MT_DATA_ROUTER_PASSWORD_CHANGED, "RouterData attribute [Password] Changed"},
    {MT_DATA_ROUTER_ENABLE_PASSWORD_CHANGED, "RouterData attribute [EnablePassword] Changed"},
    {MT_DATA_ROUTER_USER_NAME_CHANGED, "RouterData attribute [UserName] Changed"},
    {MT_DATA_ROUTER_MBOARD_MEMORY_TOTAL_CHANGED, "RouterMBoard attribute [MemoryTotal] Changed"},
    {MT_DATA_ROUTER_MBOARD_MEMORY_USED_CHANGED, "RouterMBoard attribute [MemoryUsed] Changed"},
    {MT_DATA_ROUTER_MBOARD_MEMORY_FREE_CHANGED, "RouterMBoard attribute [MemoryFree] Changed"},
    {MT_DATA_ROUTER_MBOARD_CPU_5_SEC_CHANGED, "RouterMBoard attribute [CPU5Sec] Changed"},
    {MT_DATA_ROUTER_MBOARD_CPU_1_MIN_CHANGED, "RouterMBoard attribute [CPU1Min] Changed"},
    {MT_DATA_ROUTER_MBOARD_CPU_5_MIN_CHANGED, "RouterMBoard attribute [CPU5Min] Changed"},
    {MT_DATA_ROUTER_MESSAGE_MESSAGE_TIME_CHANGED, "RouterMessage attribute [MessageTime] Changed"},
    {MT_DATA_ROUTER_MESSAGE_MESSAGE_TYPE_CHANGED, "RouterMessage attribute [MessageType] Changed"},
    {MT_DATA_ROUTER_MESSAGE_MESSAGE_STATUS_CHANGED, "RouterMessage attribute [MessageStatus] Changed"},
    {MT_DATA_ROUTING_SERVICE_ROUTING_SUPPORTED_CHANGED, "RoutingService attribute [RoutingSupported] Changed"},
    {MT_DATA_SERVICE_TYPE_CHANGED, "Service attribute [Type] Changed"},
    {MT_DATA_SERVICE_ENABLED_CHANGED, "Service attribute [ServiceEnabled] Changed"},
    {MT_DATA_SERVICE_SKIP_TEST_CHANGED, "Service attribute [SkipTest] Changed"},
    {MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED, "TechSupportInfoService attribute [Info] Changed"},
    {MT_DATA_LAYER2_NODE_TYPE_CHANGED, "layer2Node attribute [Type] Changed"},
    {MT_DATA_LAYER2_NODE_DESTINATION_NAME_CHANGED, "layer2Node attribute [DestinationName] Changed"},
    {MT_DATA_LAYER2_NODE_BACKUP_INTERFACE_CHANGED, "layer2Node attribute [BackupInterface] attribute Changed"},
    {MT_DATA_LAYER2_NODE_DELAY_BACKUP_UP_CHANGED, "layer2Node attribute [DelayBackupUp] Changed"},
    {MT_DATA_LAYER2_NODE_DELAY_BACKUP_DOWN_CHANGED, "layer2Node attribute [DelayBackupDown] Changed"},
    {MT_DATA_LAYER2_NODE_SUBINTERFACE_NUMBER_CHANGED, "layer2Node attribute [SubinterfaceNumber] Changed"},
    {MT_DATA_LAYER2_NODE_DESTINATION_TYPE_CHANGED, "layer2Node attribute [DestinationType] Changed"},
    {MT_DATA_LAYER2_NODE_RCN_TYPE_CHANGED, "layer2Node attribute [RCNType] Changed"},
    {MT_DATA_LAYER2_NODE_NODE_NUMBER_CHANGED, "layer2Node attribute [Node Number] Changed"},
    {MT_DATA_LAYER3_NODE_TYPE_CHANGED, "layer3Node attribute [Type] Changed"},
};

}  // namespace

// Finds the text by comparing the number with each row from the top. For example,
// MT_DATA_DNS_SERVICE_DNS_SERVER_CHANGED gives "DNSService attribute [DNSServer] Changed";
// CDNSService passes that same number when its test target is set, so the name can stand for more
// than the attribute it mentions. The returned pointer refers to the table's literal, so the
// caller may keep it but must not release it.
const char* GetDataMessageName(DWORD message)
{
    // A linear scan needs no sorted table, so rows can stay grouped by the object they describe.
    // The cost is one comparison per row for a number that is not listed, which matters only if a
    // caller looks up names very often.
    for (const auto& n : kNames)
        if (n.message == message)
            return n.text;
    // Null means that the number has no row, which is an ordinary answer and not a failure. A
    // caller must test for it before building a std::string or printing the name, because neither
    // accepts a null pointer. A caller that wants some text for an unknown number has to supply
    // its own.
    return nullptr;
}

// Passes the whole table to CMessageTarget, without a filter and without reporting a result. It
// keeps no record of having run, so a second call passes every pair again. Code that gets its
// names from CMessageTarget can count on these only after this call, whereas GetDataMessageName
// needs no such preparation.
void RegisterDataMessageNames()
{
    // Goes through the rows in table order. The pointers handed over refer to literals, so they
    // remain valid whether the receiver copies the text or keeps the pointer. The method name is
    // spelled RegisterMesageName in the class that declares it, so the call has to match that
    // spelling.
    for (const auto& n : kNames)
        CMessageTarget::RegisterMesageName(n.message, n.text);
}
