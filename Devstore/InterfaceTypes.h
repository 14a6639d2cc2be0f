// Kinds and states of interfaces and their layer-2 and layer-3 nodes. The values are stored in
// archives and configuration files, so they are fixed.
#pragma once

enum INTERFACE_TYPE : int {
    INTERFACE_NONE = 1,
    INTERFACE_UNKNOWN = 2,
    INTERFACE_CSUDSU = 3,
    INTERFACE_ETHERNET = 4,
    INTERFACE_GROUP_ASYNC = 5,
    INTERFACE_CABLE = 6,
    INTERFACE_SERIAL = 7,
    INTERFACE_BRI = 8,
    INTERFACE_BRI_LEASED = 9,
    INTERFACE_LOOPBACK = 10,
    INTERFACE_E1 = 11,
    INTERFACE_T1 = 12,
};

// 0 means that no reading has been recorded yet.
enum INTERFACE_STATUS : int {
    INTERFACE_STATUS_UP = 1,
    INTERFACE_STATUS_DOWN = 2,
    INTERFACE_STATUS_ADMIN_DOWN = 3,
};

enum LAYER_2_TYPE : int {
    LAYER_2_UNKNOWN = 1,
    LAYER_2_PPP = 2,
    LAYER_2_HDLC = 3,
    LAYER_2_FRAME_RELAY = 4,
    LAYER_2_ETHERNET = 5,
};

enum DEST_TYPE : int {
    DEST_NONE = 1,
    DEST_ISP = 2,
    DEST_RCN = 3,
    DEST_BACKUP_ISP = 4,
    DEST_BACKUP_RCN = 5,
};

enum RCN_TYPE : int {
    RCN_UNKNOWN = 1,
    RCN_NEW_NETWORK = 2,
    RCN_EXISTING_NETWORK = 3,
};

enum LAYER_3_TYPE : int {
    LAYER_3_UNKNOWN = 1,
    LAYER_3_IP = 2,
    LAYER_3_IPX = 3,
    LAYER_3_APPLETALK = 4,
    LAYER_3_NETBIOS = 5,
};

enum AUTHENTICATION_TYPE : int {
    AUTHENTICATION_UNKNOWN = 1,
    AUTHENTICATION_CHAP = 2,
    AUTHENTICATION_PAP = 3,
    AUTHENTICATION_CHAP_PAP = 4,
    AUTHENTICATION_PAP_CHAP = 5,
};

// Where an IP node's address comes from. 5 is not used.
enum IP_ADDRESS_SOURCE : int {
    IP_ADDRESS_SOURCE_UNSET = 1,
    IP_ADDRESS_SOURCE_NONE = 2,
    IP_ADDRESS_SOURCE_STATIC = 3,
    IP_ADDRESS_SOURCE_DHCP = 4,
    IP_ADDRESS_SOURCE_NEGOTIATED = 6,
    IP_ADDRESS_SOURCE_UNNUMBERED = 7,
};

// Frame Relay local management interface type; the values carry no further meaning.
enum LMI_TYPE : int {
    LMI_TYPE_1 = 1,
    LMI_TYPE_2 = 2,
    LMI_TYPE_3 = 3,
    LMI_TYPE_4 = 4,
    LMI_TYPE_5 = 5,
};

// Clock source of a CSU/DSU interface and of a T1/E1 line (2 is accepted but has no name).
enum CLOCK_SOURCE : int {
    CLOCK_SOURCE_UNKNOWN = 1,
    CLOCK_SOURCE_INTERNAL = 3,
    CLOCK_SOURCE_LINE_PRIMARY = 4,
    CLOCK_SOURCE_LINE_SECONDARY = 5,
};

// Cable-modem MAC state; the router's text of each is in MacStateText.
enum MAC_STATE : int {
    MAC_STATE_UNKNOWN = 1,
    MAC_STATE_RESET_INTERFACE = 2,
    MAC_STATE_WAIT_FOR_LINK_UP = 3,
    MAC_STATE_DS_CHANNEL_SCANNING = 4,
    MAC_STATE_WAIT_UCD = 5,
    MAC_STATE_WAIT_MAP = 6,
    MAC_STATE_RANGING_1 = 7,
    MAC_STATE_RANGING_2 = 8,
    MAC_STATE_DHCP = 9,
    MAC_STATE_ESTABLISH_TOD = 10,
    MAC_STATE_SECURITY_ASSOCIATION = 11,
    MAC_STATE_CONFIGURATION_FILE = 12,
    MAC_STATE_REGISTRATION = 13,
    MAC_STATE_CHANGE_US_CHANNEL = 14,
    MAC_STATE_ESTABLISH_PRIVACY = 15,
    MAC_STATE_MAINTENANCE = 16,
};

// Cable-modem MAC error: 1 none, 2..31 the router's error tokens of the same names.
enum MAC_STATE_ERROR : int {
    MAC_STATE_ERROR_NONE = 1,
    ALL_FREQUENCIES_SEARCHED = 2,
    CONFIG_FILE_PARSE_FAILED = 3,
    LOSS_OF_SYNC = 4,
    T4_EXPIRED = 5,
    DHCP_WATCHDOG_EXPIRED = 6,
    TOD_WATCHDOG_EXPIRED = 7,
    PRIVACY_WATCHDOG_EXPIRED = 8,
    CHANGE_US_WATCHDOG_EXPIRED = 9,
    SECURITY_WATCHDOG_EXPIRED = 10,
    CONFIG_FILE_WATCHDOG_EXPIRED = 11,
    T2_EXPIRED = 12,
    T3_RETRIES_EXHAUSTED = 13,
    RANGING_ABORTED = 14,
    NO_MEMORY = 15,
    CANT_START_PROCESS = 16,
    CONFIG_FILE_READ_FAILED = 17,
    AUTHENTICATION_FAILURE = 18,
    SERVICE_NOT_AVAILABLE = 19,
    T6_RETRIES_EXHAUSTED = 20,
    MAINTENANCE_WATCHDOG_DRIVER = 21,
    NET_ACCESS_MISSING = 22,
    FAILED_WRITE_ACCESS_CONTROL = 23,
    FROM_DRIVER = 24,
    DHCP_FAILED = 25,
    CANT_START_DS_TUNER_PRCESS = 26,
    TOO_MANY_DS_LOCKS_LOST = 27,
    NO_SEND_TO_DS_TUNER_PROCESS = 28,
    DS_TUNER_WATCHDOG = 29,
    UNABLE_TO_SET_MIB_OBJECT = 30,
    MIB_OBJECT_PROCESS_WATCHDOG = 31,
};

// The router's text of a MAC state or error token; empty for a value outside the enum.
const char* MacStateText(MAC_STATE state);
const char* MacStateErrorText(MAC_STATE_ERROR error);
