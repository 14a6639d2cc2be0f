/*
 * Holds the IPX network number and framing type of a layer 3 node and moves them between memory,
 * configuration file and archive. The setters check a value and pass a change message along with
 * it, while loading and the typed assignment write the fields directly under the lock. In the
 * configuration file the place of the two values depends on the connection above the node, so
 * saving and loading both ask TemplatePlace for sections and keys first. That needs a parent node,
 * so a detached node can be neither saved to nor read from such a file.
 */
#include "Devstore/IPXNode.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RoutingOps.h"
#include "Localsys/HexString.h"

#include <cstring>

using namespace devstore;

namespace {

// Takes an int so that a number from a file or archive can be tested before it is cast to the
// enum. It relies on the enumerators running without gaps from UNKNOWN to SNAP.
bool ValidFraming(int type) { return type >= IPX_FRAMING_UNKNOWN && type <= IPX_FRAMING_SNAP; }

}  // namespace

CIPXNode::CIPXNode(CRouterData** root) : CLayer3Node(root) {}

CIPXNode::CIPXNode(CIPXNode& source) : CLayer3Node(source)
{
    operator=(source);
}

CIPXNode::~CIPXNode() = default;

HRESULT CIPXNode::GetNetworkNumber(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return CopyCut(m_strNetworkNumber, buffer, size); });
}

HRESULT CIPXNode::SetNetworkNumber(const char* number)
{
    if (number == nullptr)
        return E_POINTER;
    // Refused here so that the stored number holds no text that HasCommandBreaker objects to; both
    // loading paths apply a check of their own.
    if (HasCommandBreaker(number))
        return E_INVALIDARG;
    return SetField(m_strNetworkNumber, std::string(number), MT_DATA_IPX_NODE_NETWORK_NUMBER_CHANGED);
}

HRESULT CIPXNode::GetFramingType(IPX_FRAMING_TYPE* type) { return GetField(m_framingType, type); }

HRESULT CIPXNode::SetFramingType(IPX_FRAMING_TYPE type)
{
    if (!ValidFraming(type))
        return E_INVALIDARG;
    return SetField(m_framingType, type, MT_DATA_IPX_NODE_FRAMING_TYPE_CHANGED);
}

CIPXNode& CIPXNode::operator=(CIPXNode& source)
{
    if (&source == this)
        return *this;
    // The cast is needed to reach the base overload; the base part is copied first here, but last
    // in the overload below.
    CLayer3Node::operator=(static_cast<CLayer3Node&>(source));
    std::string number;
    IPX_FRAMING_TYPE framing = IPX_FRAMING_UNKNOWN;
    source.Locked([&] {
        number = source.m_strNetworkNumber;
        framing = source.m_framingType;
        return S_OK;
    });
    Locked([&] {
        m_strNetworkNumber = number;
        m_framingType = framing;
        return S_OK;
    });
    return *this;
}

CLayer3Node& CIPXNode::operator=(CLayer3Node& source)
{
    if (&source == this)
        return *this;
    // For assignments through a base reference. Each value is copied only if it could be read from
    // the source, and the framing goes through SetFramingType, so it is checked and carries its
    // change message, while the number is stored directly.
    if (auto* ipx = dynamic_cast<CIPXNode*>(&source)) {
        char number[256] = {};
        if (SUCCEEDED(ipx->GetNetworkNumber(number, sizeof number)))
            Locked([&] {
                m_strNetworkNumber = number;
                return S_OK;
            });
        IPX_FRAMING_TYPE framing = IPX_FRAMING_UNKNOWN;
        if (SUCCEEDED(ipx->GetFramingType(&framing)))
            SetFramingType(framing);
    }
    return CLayer3Node::operator=(source);
}

int CIPXNode::operator==(CLayer3Node& other)
{
    if (!CLayer3Node::operator==(other))
        return 0;
    auto* ipx = dynamic_cast<CIPXNode*>(&other);
    if (ipx == nullptr)
        return 0;
    if (ipx == this)
        return 1;
    char a[256] = {}, b[256] = {};
    IPX_FRAMING_TYPE fa = IPX_FRAMING_UNKNOWN, fb = IPX_FRAMING_UNKNOWN;
    if (FAILED(GetNetworkNumber(a, sizeof a)) || FAILED(ipx->GetNetworkNumber(b, sizeof b)) ||
        FAILED(GetFramingType(&fa)) || FAILED(ipx->GetFramingType(&fb)))
        return 0;
    // The numbers are compared as text, case included: "a1" and "A1" count as different, and so do
    // "1" and "01".
    return (std::strcmp(a, b) == 0 && fa == fb) ? 1 : 0;
}

// ---- validation ----

HRESULT CIPXNode::ValidateIPXNetwork()
{
    CRouterData* root = nullptr;
    HRESULT hr = GetRouterDataPtr(&root);
    if (FAILED(hr))
        return hr;
    if (root == nullptr)
        return E_UNEXPECTED;
    char number[64] = {};
    // The size given is one less than the zeroed buffer, so its last byte stays zero.
    if (FAILED(hr = GetNetworkNumber(number, 63)))
        return hr;
    int count = 0;
    hr = root->NetNumExists(&count, number);
    if (FAILED(hr))
        return hr;
    // One match is taken to be this node's own number: a count of 1 gives S_OK, and 2 means
    // another node uses it too.
    return count >= 2 ? E_IPX_NETWORK_DUPLICATE : S_OK;
}

// ---- configuration file ----

HRESULT CIPXNode::TemplatePlace(const char* section, bool writing, std::string& numberSection,
                                std::string& numberKey, std::string& framingSection, std::string& framingKey)
{
    // Works out where the two values live. Examples: under Ethernet interface 0 both go to
    // kLANSection0 as IPXLANNetworkNumberE0 and IPXLANFramingTypeE0; for DEST_RCN the number goes
    // to kWANSection as IPXWANNetworkNumberRCN and the framing to the node's own section as
    // FramingType.
    CLayer2Node* parent = nullptr;
    if (FAILED(GetParent(&parent)) || parent == nullptr)
        return E_FAIL;
    DEST_TYPE dest = DEST_NONE;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    if (FAILED(parent->GetDestinationType(&dest)) || FAILED(parent->GetType(&type)))
        return E_FAIL;
    bool ethernet = false;
    int n = -1;
    // When writing, the interface above the parent decides what is Ethernet and gives its number.
    // When reading, the parent's layer 2 type decides instead, and the number has to be found from
    // the section name.
    if (writing) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE itfType = INTERFACE_NONE;
        if (FAILED(parent->GetParent(&itf)) || itf == nullptr || FAILED(itf->GetType(&itfType)))
            return E_FAIL;
        ethernet = itfType == INTERFACE_ETHERNET;
        if (ethernet && FAILED(itf->GetInterfaceNumber(&n)))
            return E_FAIL;
    } else if (type == LAYER_2_ETHERNET) {
        // The section name ends with the interface's section, which holds its position in the
        // root's list; the interface at that position (being read) gives its number.
        ethernet = true;
        const int position = devstore::EthernetPlaceIn(section);
        if (position < 0)
            return E_FAIL;
        CRouterData* root = nullptr;
        CInterface* itf = nullptr;
        INTERFACE_TYPE itfType = INTERFACE_NONE;
        // The empty body is the success case: the last call in the condition has already put the
        // interface's number in n.
        if (SUCCEEDED(GetRouterDataPtr(&root)) && root != nullptr &&
            SUCCEEDED(root->GetInterface(position, &itf)) && itf != nullptr &&
            SUCCEEDED(itf->GetType(&itfType)) && itfType == INTERFACE_ETHERNET &&
            SUCCEEDED(itf->GetInterfaceNumber(&n))) {
        } else if (position == 0 || position == 1) {
            // Without a usable interface at that position, the position itself serves as the
            // number, but only for the two that have template keys: position 1 gives the E1 keys,
            // position 2 fails.
            n = position;
        } else {
            return E_FAIL;
        }
    }
    if (ethernet) {
        if (n == 0 || n == 1) {
            numberSection = framingSection = n == 0 ? kLANSection0 : kLANSection1;
            numberKey = "IPXLANNetworkNumberE" + std::to_string(n);
            framingKey = "IPXLANFramingTypeE" + std::to_string(n);
        } else {
            // The templates know two Ethernet interfaces: the others keep their values here.
            numberSection = framingSection = section;
            numberKey = "NetworkNumber";
            framingKey = "FramingType";
        }
        return S_OK;
    }
    // Reached only for connections that are not Ethernet; the destination type is not looked at
    // for the others.
    if (dest < DEST_NONE || dest > DEST_BACKUP_RCN)
        return E_FAIL;
    numberSection = kWANSection;
    numberKey = "IPXWANNetworkNumber";
    // Both backup destinations share one suffix and so one key, IPXWANNetworkNumberISDNBackup.
    // Destinations not named here use the plain key.
    if (dest == DEST_RCN)
        numberKey += "RCN";
    else if (dest == DEST_BACKUP_ISP || dest == DEST_BACKUP_RCN)
        numberKey += "ISDNBackup";
    framingSection = section;
    framingKey = "FramingType";
    return S_OK;
}

long CIPXNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::string numberSection, numberKey, framingSection, framingKey;
        if (FAILED(TemplatePlace(section, true, numberSection, numberKey, framingSection, framingKey)))
            return E_FAIL;
        std::string number;
        int framing = 0;
        // Both values are copied in one lock so that they belong together, and the file is written
        // after it is released.
        Locked([&] {
            number = m_strNetworkNumber;
            framing = m_framingType;
            return S_OK;
        });
        if (!WriteIniString(file, numberSection.c_str(), numberKey.c_str(), number.c_str()) ||
            !WriteIniInt(file, framingSection.c_str(), framingKey.c_str(), framing))
            return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    return CLayer3Node::SaveConfigFile(file, section);
}

long CIPXNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    if (section == nullptr)
        return E_POINTER;
    try {
        std::string numberSection, numberKey, framingSection, framingKey;
        if (FAILED(TemplatePlace(section, false, numberSection, numberKey, framingSection, framingKey)))
            return E_FAIL;
        // This kind keeps both values in the node's own section under plain keys, so the places
        // found above are replaced. TemplatePlace must still have succeeded, even though its
        // answer is not used.
        if (kind == CFG_ROUTER_DATA) {
            numberSection = framingSection = section;
            numberKey = "NetworkNumber";
            framingKey = "FramingType";
        }
        // For any other kind the two values stay as they are and only the base part is read.
        if (kind == CFG_ROUTER_DATA || kind == CFG_2_3_FORMAT || kind == CFG_BOTH) {
            HRESULT hr = Locked([&] {
                std::string number =
                    ReadSafeText(file, numberSection.c_str(), numberKey.c_str(), m_strNetworkNumber, 127);
                int framing = ReadIniInt(file, framingSection.c_str(), framingKey.c_str(), m_framingType);
                m_strNetworkNumber = number;
                // An unknown framing in the file is skipped and the present one kept, while the
                // number is still taken. The archive is stricter and fails the whole restore.
                if (ValidFraming(framing))
                    m_framingType = static_cast<IPX_FRAMING_TYPE>(framing);
                return S_OK;
            });
            if (FAILED(hr))
                return hr;
        }
    } catch (...) {
        return E_FAIL;
    }
    return CLayer3Node::ReadConfigFile(file, section, kind);
}

// ---- archive ----

long CIPXNode::OnSaveToArchive(CArchiver& ar)
{
    try {
        std::string number;
        int framing = 0;
        Locked([&] {
            number = m_strNetworkNumber;
            framing = m_framingType;
            return S_OK;
        });
        // Number, then framing, then the base part: OnRestoreFromArchive reads them in this order.
        ar << number << framing;
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CLayer3Node::OnSaveToArchive(ar);
}

long CIPXNode::OnRestoreFromArchive(CArchiver& ar)
{
    try {
        std::string number;
        int framing = 0;
        ar >> number >> framing;
        // Both values are checked before the lock, so a refused archive changes neither of them.
        if (HasCommandBreaker(number.c_str()) || !ValidFraming(framing))
            return E_FAIL;
        Locked([&] {
            m_strNetworkNumber = number;
            m_framingType = static_cast<IPX_FRAMING_TYPE>(framing);
            return S_OK;
        });
    } catch (const CArchiveException& e) {
        return ArchiveFailure(e);
    } catch (...) {
        return E_FAIL;
    }
    return CLayer3Node::OnRestoreFromArchive(ar);
}
