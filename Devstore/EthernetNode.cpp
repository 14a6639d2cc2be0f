/*
 * Adds a MAC address to the layer-2 node and carries it through assignment, comparison, the
 * configuration file and the archive. The address is kept as free text: HasCommandBreaker is the
 * test applied to it, in the setter and again when it is read back. Saving and restoring handle
 * the address first and the CLayer2Node part second, and both sides must keep that order.
 */
#include "Devstore/EthernetNode.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CEthernetNode::CEthernetNode(CRouterData** root) : CLayer2Node(root) {}

CEthernetNode::CEthernetNode(CEthernetNode& source) : CLayer2Node(source)
{
    // The typed overload writes the field directly, so an empty address is copied as well.
    CEthernetNode::operator=(source);
}

CEthernetNode::~CEthernetNode() = default;

HRESULT CEthernetNode::GetMACAddress(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(m_strMACAddress, buffer, size); });
}

HRESULT CEthernetNode::SetMACAddress(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    // As empty is refused, the setter cannot clear an address.
    if (*address == '\0' || devstore::HasCommandBreaker(address))
        return E_INVALIDARG;
    return SetField(m_strMACAddress, std::string(address), MT_DATA_ETHERNET_NODE_MAC_ADDRESS_CHANGED);
}

CLayer2Node& CEthernetNode::operator=(CLayer2Node& source)
{
    if (&source == this)
        return *this;
    // The source may be another kind of layer-2 node. The cast then gives null, our address stays
    // and only the layer-2 part is copied.
    if (auto* other = dynamic_cast<CEthernetNode*>(&source)) {
        char mac[64] = {};
        if (SUCCEEDED(other->GetMACAddress(mac, sizeof mac)))
            SetMACAddress(mac);
    }
    return CLayer2Node::operator=(source);
}

int CEthernetNode::operator==(CLayer2Node& other)
{
    if (!CLayer2Node::operator==(other))
        return 0;
    // A node of another kind is unequal even when the layer-2 parts match.
    auto* o = dynamic_cast<CEthernetNode*>(&other);
    if (o == nullptr)
        return 0;
    char a[CIniFile::kMaxText + 1] = {}, b[CIniFile::kMaxText + 1] = {};
    if (FAILED(GetMACAddress(a, sizeof a)) || FAILED(o->GetMACAddress(b, sizeof b)))
        return 0;
    // Wrapping one side in std::string compares the characters; two bare arrays would compare by
    // their addresses.
    return std::string(a) == b ? 1 : 0;
}

CEthernetNode& CEthernetNode::operator=(CEthernetNode& source)
{
    if (&source == this)
        return *this;
    // The qualified name bypasses virtual dispatch, which would land in the override above and
    // send the address through the setter.
    CLayer2Node::operator=(static_cast<CLayer2Node&>(source));
    // The address travels through a local, so the two objects are never inside Locked together
    // through this method.
    std::string mac;
    source.Locked([&] {
        mac = source.m_strMACAddress;
        return S_OK;
    });
    Locked([&] {
        m_strMACAddress = mac;
        return S_OK;
    });
    return *this;
}

long CEthernetNode::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_strMACAddress;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnSaveToArchive(ar);
}

long CEthernetNode::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        std::string mac;
        ar >> mac;
        // Tested before the store, so a refused address leaves the old one in place and the
        // layer-2 part unread.
        if (devstore::HasCommandBreaker(mac.c_str()))
            return E_FAIL;
        m_strMACAddress = mac;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnRestoreFromArchive(ar);
}

long CEthernetNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        return devstore::WriteIniString(file, section, "MACAddress", m_strMACAddress.c_str()) ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::SaveConfigFile(file, section);
}

long CEthernetNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The current address is the fallback for an absent key. A refused text ends the read
        // before the layer-2 part.
        std::string mac = devstore::ReadIniString(file, section, "MACAddress", m_strMACAddress, 127);
        if (devstore::HasCommandBreaker(mac.c_str()))
            return E_FAIL;
        m_strMACAddress = mac;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::ReadConfigFile(file, section, type);
}
