// The IPX protocol on a connection: network number and framing. Its values live in the wizard
// template sections of the configuration file.
#pragma once

#include "Devstore/Layer3Node.h"

#include <string>

enum IPX_FRAMING_TYPE : int {
    IPX_FRAMING_UNKNOWN = 1,
    IPX_FRAMING_ARPA = 2,
    IPX_FRAMING_HDLC = 3,
    IPX_FRAMING_NOVELL_ETHER = 4,
    IPX_FRAMING_NOVELL_FDDI = 5,
    IPX_FRAMING_SAP = 6,
    IPX_FRAMING_SNAP = 7,
};

class CIPXNode : public CLayer3Node {
public:
    static constexpr const char* kLANSection0 = "Local LAN Ethernet0 Settings";
    static constexpr const char* kLANSection1 = "Local LAN Ethernet1 Settings";
    static constexpr const char* kWANSection = "Remote Network Interface Settings";

    explicit CIPXNode(CRouterData** root);
    // A new identity, then the plain assignment.
    CIPXNode(CIPXNode& source);
    ~CIPXNode() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer3Node::operator=;
    using CLayer3Node::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Number, framing through its setter, then the base part.
    CLayer3Node& operator=(CLayer3Node& source) override;
    int operator==(CLayer3Node& other) override;
    // Base part, then number and framing directly.
    CIPXNode& operator=(CIPXNode& source);

    HRESULT GetNetworkNumber(char* buffer, unsigned long size);
    // Any text; a text that would break a router command is refused (E_INVALIDARG).
    HRESULT SetNetworkNumber(const char* number);
    HRESULT GetFramingType(IPX_FRAMING_TYPE* type);
    HRESULT SetFramingType(IPX_FRAMING_TYPE type);

    // E_IPX_NETWORK_DUPLICATE when another IPX node of the model has the same number (read as
    // hexadecimal, so "A1" and "00a1" are one).
    HRESULT ValidateIPXNetwork();

protected:
    // Template section and keys of the node's connection.
    HRESULT TemplatePlace(const char* section, bool writing, std::string& numberSection,
                          std::string& numberKey, std::string& framingSection, std::string& framingKey);

    std::string m_strNetworkNumber;
    IPX_FRAMING_TYPE m_framingType = IPX_FRAMING_UNKNOWN;
};
