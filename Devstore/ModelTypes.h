// Kinds shared across the router data model. The values are stored in archives and
// configuration files, so they are fixed.
#pragma once

// Kind of router configuration file.
enum CFG_TYPE : int {
    CFG_NONE = 0,
    CFG_ROUTER_DATA = 1,  // model layer only
    CFG_2_3_FORMAT = 2,   // wizard-template layer only
    CFG_BOTH = 3,
};

enum SERVICE_TYPE : int {
    SERVICE_UNKNOWN = 1,
    SERVICE_IP_POOL = 2,
    SERVICE_BRIDGING = 3,
    SERVICE_SECURITY = 4,
    SERVICE_DNS = 5,
    SERVICE_DHCP = 6,
    SERVICE_DHCPSERVER = 7,
    SERVICE_LOGGING = 8,
    SERVICE_IPROUTING = 9,
    SERVICE_APPLETALKROUTING = 10,
    SERVICE_NETBIOSROUTING = 11,
    SERVICE_IPXROUTING = 12,
    SERVICE_NAT = 13,
    SERVICE_PAT = 14,
    SERVICE_FIREWALL = 15,
    SERVICE_USER_LIST = 16,
    SERVICE_AUTO_SPID = 17,
    SERVICE_TECH_SUPPORT_INFO = 18,
    SERVICE_POTS = 19,
    SERVICE_INETSERVER = 20,
    SERVICE_IPACCESSLIST = 21,
    SERVICE_IPXACCESSLIST = 22,
    SERVICE_NETBIOSACCESSLIST = 23,
    SERVICE_TIMERANGEACCLIST = 24,
};

enum LINE_TYPE : int {
    LINE_UNKNOWN = 1,
    LINE_ASYNC = 2,
    LINE_CONSOLE = 3,
    LINE_AUX = 4,
    LINE_VTY = 5,
};

enum FLOW_CONTROL : int {
    FLOW_CONTROL_NONE = 1,
    FLOW_CONTROL_HARDWARE = 2,
};

enum AUTOCONFIGURE : int {
    AUTOCONFIGURE_1 = 1,
    AUTOCONFIGURE_2 = 2,
    AUTOCONFIGURE_3 = 3,
    AUTOCONFIGURE_4 = 4,
    AUTOCONFIGURE_5 = 5,
};

enum CONNECTION_C_TYPE : int {
    CONNECTION_C_UNKNOWN = 1,
    CONNECTION_C_TELNET = 2,
    CONNECTION_C_CONSOLE = 3,
    CONNECTION_C_FILE = 4,
    CONNECTION_C_NOT_CONNECTED = 5,
};

enum MESSAGE_STATUS : int {
    MESSAGE_STATUS_1 = 1,
    MESSAGE_STATUS_2 = 2,
    MESSAGE_STATUS_3 = 3,
};
