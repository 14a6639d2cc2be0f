// The node of an Ethernet (LAN) interface: the LAN's layer-3 nodes and a MAC address.
#pragma once

#include "Devstore/Layer2Node.h"

#include <string>

class CEthernetNode : public CLayer2Node {
public:
    explicit CEthernetNode(CRouterData** root);
    CEthernetNode(CEthernetNode& source);
    ~CEthernetNode() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer2Node::operator=;
    using CLayer2Node::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // MAC address through the setter (an empty one is not copied), then the layer-2 part.
    CLayer2Node& operator=(CLayer2Node& source) override;
    int operator==(CLayer2Node& other) override;
    // The layer-2 part, then the MAC address directly.
    CEthernetNode& operator=(CEthernetNode& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CEthernetNode& other) { return operator==(static_cast<CLayer2Node&>(other)); }

    HRESULT GetMACAddress(char* buffer, unsigned long size);
    // Non-empty, no format check; a control character or "|" is refused.
    HRESULT SetMACAddress(const char* address);

private:
    std::string m_strMACAddress;
};
