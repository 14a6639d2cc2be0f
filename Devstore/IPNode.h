// IP addressing of a layer-2 node: address, mask, where the address comes from, DHCP server and
// address pool flags.
#pragma once

#include "Devstore/Layer3Node.h"

#include <string>

class CIPNetwork;

class CIPNode : public CLayer3Node {
public:
    explicit CIPNode(CRouterData** root);
    // Everything, the address included (member-wise).
    CIPNode(CIPNode& source);
    ~CIPNode() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer3Node::operator=;
    using CLayer3Node::operator==;
    // Partly in fixed sections shared by the whole file (LAN or WAN keys).
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Through the setters: the source's address source, pool and DHCP server flags, unnumbered
    // interface, address and mask; then type and identity.
    CLayer3Node& operator=(CLayer3Node& source) override;
    int operator==(CLayer3Node& other) override;
    // Member-wise: everything copied directly, no checks and no messages.
    CIPNode& operator=(CIPNode& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CIPNode& other) { return operator==(static_cast<CLayer3Node&>(other)); }

    // Cut to size - 1 characters and terminated; E_INVALIDARG for size 0.
    HRESULT GetIPAddress(char* buffer, unsigned long size);
    HRESULT GetSubnetMask(char* buffer, unsigned long size);
    // Both texts non-empty; not validated here (see ValidateIPNetwork), but a text holding a
    // control character or "|" is refused.
    HRESULT SetIPNetwork(const char* address, const char* mask);
    HRESULT BlankIPAddress();
    // An empty mask gives the address's class mask.
    HRESULT GetIPNetwork(CIPNetwork* network);

    HRESULT GetDHCPEnabled(int* value);
    HRESULT GetStaticEnabled(int* value);
    HRESULT GetIPNegotiatedEnabled(int* value);
    HRESULT GetNoIPAddress(int* value);
    // A flag that differs from "this source is the current one" selects the source.
    HRESULT SetDHCPEnabled(int flag);
    HRESULT SetStaticEnabled(int flag);
    HRESULT SetIPNegotiatedEnabled(int flag);
    HRESULT SetNoIPAddress();
    // 0 and 0 unless the source is unnumbered.
    HRESULT GetIPUnnumbered(INTERFACE_TYPE* type, int* number);
    HRESULT SetIPUnnumbered(INTERFACE_TYPE type, int number);
    HRESULT GetIPPoolEnabled(int* value);
    // Can switch the pool on, never off.
    HRESULT SetIPPoolEnabled(int flag);
    HRESULT GetDHCPServerEnabled(int* value);
    HRESULT SetDHCPServerEnabled(int value);
    HRESULT GetAddressSource(IP_ADDRESS_SOURCE* source);

    // S_OK, or E_IP_ADDRESS_INVALID, E_IP_MASK_INVALID, E_IP_ADDRESS_AND_MASK_INVALID,
    // E_IP_NOT_IN_PC_NETWORK.
    HRESULT ValidateIPNetwork();

private:
    HRESULT GetSourceView(IP_ADDRESS_SOURCE source, int* value);
    HRESULT SetSource(IP_ADDRESS_SOURCE source, int flag, unsigned int message);
    // Stores both texts as they are (empty ones too); messages on change.
    HRESULT StoreNetwork(const std::string& address, const std::string& mask);
    // Keys and sections of the shared part of the file.
    struct FileKeys {
        bool lan = false;
        std::string lanSection;
        std::string address, mask, third;
    };

    int m_bIPPoolEnabled = 0;
    std::string m_strIPAddress;
    std::string m_strSubnetMask;
    INTERFACE_TYPE m_unnumberedType = INTERFACE_UNKNOWN;
    int m_nUnnumberedNumber = -1;
    IP_ADDRESS_SOURCE m_source = IP_ADDRESS_SOURCE_UNSET;
    int m_bDHCPServerEnabled = 0;
};
