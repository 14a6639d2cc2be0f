/*
 * Keeps the IP addressing of a layer-2 node: address and mask texts, one address source, an
 * unnumbered interface reference, and the pool and DHCP server flags. Setters change members
 * inside Locked and send their data message only after it returns. The source getters and setters
 * are views of the single m_source, so selecting one source drops the previous one. Assignment
 * from a layer-3 node goes mostly through the setters, while assignment from a CIPNode copies
 * members directly. Saving and reading a config file derive key names from the node's parent, so
 * the node must already be placed in the model.
 */
#include "Devstore/IPNode.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/IniFile.h"

#include <string>

namespace {

// Both sections are shared by the whole file rather than owned by one node, so the key names
// inside them carry a destination or Ethernet suffix to keep nodes apart.
constexpr const char* kRemoteSection = "Remote Network Interface Settings";
constexpr const char* kDHCPServerSection = "DHCP Server in Router";

// Gives the ending of the WAN keys: DEST_ISP turns "WANIPAddress" into "WANIPAddressISP". Both
// backup destinations give the same ending and therefore the same keys. Other destinations,
// DEST_NONE among them, use the bare key.
const char* WanSuffix(DEST_TYPE dest)
{
    switch (dest) {
    case DEST_ISP:
        return "ISP";
    case DEST_RCN:
        return "RCN";
    case DEST_BACKUP_ISP:
    case DEST_BACKUP_RCN:
        return "ISDNBackup";
    default:
        return "";
    }
}

// Only 0 and 1 have a section of their own; another number gives an empty name. ReadConfigFile
// turns such numbers away before it asks.
std::string LanSection(int number)
{
    if (number == 0)
        return "Local LAN Ethernet0 Settings";
    if (number == 1)
        return "Local LAN Ethernet1 Settings";
    return std::string();
}

// Tells the wizard flags whether the WAN address of a destination is negotiated. The flags
// object gains these setters with the wizard-flags work; until then nothing is recorded.
template <class Flags>
void RecordNegotiated(Flags* flags, DEST_TYPE dest, int negotiated)
{
    // The setter names depend on the template parameter, so a flags type without them makes this
    // condition false instead of stopping the build. In a plain function the same test would be a
    // compile error.
    if constexpr (requires(Flags* f) {
                      f->SetWANIPAddressNegotiatedISP(1);
                      f->SetWANIPAddressNegotiatedRCN(1);
                  }) {
        if (flags == nullptr)
            return;
        // Only the two primary destinations have a flag. A backup destination or DEST_NONE passes
        // through without recording anything.
        if (dest == DEST_ISP)
            flags->SetWANIPAddressNegotiatedISP(negotiated);
        else if (dest == DEST_RCN)
            flags->SetWANIPAddressNegotiatedRCN(negotiated);
    } else {
        (void)flags;
        (void)dest;
        (void)negotiated;
    }
}

}  // namespace

CIPNode::CIPNode(CRouterData** root) : CLayer3Node(root) {}

// The qualified call with a CIPNode argument selects the member-wise assignment, so the new node
// takes the address texts as they are and no setter of this class runs during construction.
CIPNode::CIPNode(CIPNode& source) : CLayer3Node(source)
{
    CIPNode::operator=(source);
}

CIPNode::~CIPNode() = default;

HRESULT CIPNode::GetIPAddress(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (size == 0)
        return E_INVALIDARG;
    return Locked([&] { return devstore::CopyCut(m_strIPAddress, buffer, size); });
}

HRESULT CIPNode::GetSubnetMask(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    if (size == 0)
        return E_INVALIDARG;
    return Locked([&] { return devstore::CopyCut(m_strSubnetMask, buffer, size); });
}

// Stores address and mask as one pair. Null is tested before the first character is read, and an
// empty text is refused, so clearing the pair takes BlankIPAddress instead.
HRESULT CIPNode::SetIPNetwork(const char* address, const char* mask)
{
    if (address == nullptr || mask == nullptr)
        return E_POINTER;
    if (*address == '\0' || *mask == '\0')
        return E_INVALIDARG;
    // The texts end up in router commands.
    if (devstore::HasCommandBreaker(address) || devstore::HasCommandBreaker(mask))
        return E_INVALIDARG;
    // The stored texts are canonical as well, so the comparison below is between like forms, and
    // setting the same canonical pair again sends no message.
    const std::string canonicalAddress = CIPAddress::Canonical(address), canonicalMask = CIPAddress::Canonical(mask);
    // Set inside the lock and read after it, so that the messages go out with the lock released.
    bool changed = false;
    HRESULT hr = Locked([&] {
        if (m_strIPAddress == canonicalAddress && m_strSubnetMask == canonicalMask)
            return S_OK;
        m_strIPAddress = canonicalAddress;
        m_strSubnetMask = canonicalMask;
        changed = true;
        return S_OK;
    });
    // Both messages are sent even when only one text differs. Both texts are stored before the
    // first message, so a listener reacting to the mask message can already read the new address.
    if (SUCCEEDED(hr) && changed) {
        SendChangedMessage(MT_DATA_IP_NODE_SUBNET_MASK_CHANGED);
        SendChangedMessage(MT_DATA_IP_NODE_IP_ADDRESS_CHANGED);
    }
    return hr;
}

// The counterpart of SetIPNetwork for copying: it accepts empty texts, because a source node
// without an address must be able to pass that state on. The command check still applies.
HRESULT CIPNode::StoreNetwork(const std::string& address, const std::string& mask)
{
    if (devstore::HasCommandBreaker(address.c_str()) || devstore::HasCommandBreaker(mask.c_str()))
        return E_INVALIDARG;
    const std::string canonicalAddress = CIPAddress::Canonical(address), canonicalMask = CIPAddress::Canonical(mask);
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_strIPAddress != canonicalAddress || m_strSubnetMask != canonicalMask;
        m_strIPAddress = canonicalAddress;
        m_strSubnetMask = canonicalMask;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed) {
        SendChangedMessage(MT_DATA_IP_NODE_SUBNET_MASK_CHANGED);
        SendChangedMessage(MT_DATA_IP_NODE_IP_ADDRESS_CHANGED);
    }
    return hr;
}

// Clears the texts only; m_source stays as it was. SetNoIPAddress does the reverse, changing the
// source and leaving the texts. Blanking a node that is already blank sends no message.
HRESULT CIPNode::BlankIPAddress()
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = !m_strIPAddress.empty() || !m_strSubnetMask.empty();
        m_strIPAddress.clear();
        m_strSubnetMask.clear();
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed) {
        SendChangedMessage(MT_DATA_IP_NODE_SUBNET_MASK_CHANGED);
        SendChangedMessage(MT_DATA_IP_NODE_IP_ADDRESS_CHANGED);
    }
    return hr;
}

// Builds the network from the two text getters, so a stored text longer than 63 characters would
// arrive cut to fit the 64-byte buffers.
HRESULT CIPNode::GetIPNetwork(CIPNetwork* network)
{
    if (network == nullptr)
        return E_POINTER;
    char address[64] = {}, mask[64] = {};
    HRESULT hr = GetIPAddress(address, sizeof address);
    if (FAILED(hr))
        return hr;
    hr = GetSubnetMask(mask, sizeof mask);
    if (FAILED(hr))
        return hr;
    std::string m = mask;
    if (m.empty())
        m = CIPAddress(address).GetClassMask().GetText().GetString();
    network->SetIpNetwork(address, m.c_str());
    return S_OK;
}

// Answers 1 if the given source is the current one and 0 otherwise. Since one member is compared,
// at most one of the four public views can be 1, and all four are 0 while the source is unset or
// unnumbered.
HRESULT CIPNode::GetSourceView(IP_ADDRESS_SOURCE source, int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_source == source ? 1 : 0;
        return S_OK;
    });
}

HRESULT CIPNode::GetDHCPEnabled(int* value) { return GetSourceView(IP_ADDRESS_SOURCE_DHCP, value); }
HRESULT CIPNode::GetStaticEnabled(int* value) { return GetSourceView(IP_ADDRESS_SOURCE_STATIC, value); }
HRESULT CIPNode::GetIPNegotiatedEnabled(int* value)
{
    return GetSourceView(IP_ADDRESS_SOURCE_NEGOTIATED, value);
}
HRESULT CIPNode::GetNoIPAddress(int* value) { return GetSourceView(IP_ADDRESS_SOURCE_NONE, value); }

// Gives the stored source itself, which also tells unset and unnumbered apart; the int views above
// report 0 for both.
HRESULT CIPNode::GetAddressSource(IP_ADDRESS_SOURCE* source)
{
    if (source == nullptr)
        return E_POINTER;
    return Locked([&] {
        *source = m_source;
        return S_OK;
    });
}

// Compares the flag with the present state of the given source. With static current,
// SetDHCPEnabled(1) compares 1 with 0, switches to DHCP and sends the message. SetDHCPEnabled(0)
// then would compare 0 with 0 only if DHCP were not current. A source is therefore left by
// choosing another one, not by passing 0.
HRESULT CIPNode::SetSource(IP_ADDRESS_SOURCE source, int flag, unsigned int message)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        // A zero flag for the current source re-announces it without a change of source.
        int current = m_source == source ? 1 : 0;
        if (flag != current) {
            m_source = source;
            changed = true;
        }
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(message);
    return hr;
}

HRESULT CIPNode::SetDHCPEnabled(int flag)
{
    return SetSource(IP_ADDRESS_SOURCE_DHCP, flag, MT_DATA_IP_NODE_DHCP_ENABLED_CHANGED);
}

HRESULT CIPNode::SetStaticEnabled(int flag)
{
    return SetSource(IP_ADDRESS_SOURCE_STATIC, flag, MT_DATA_IP_NODE_STATIC_ENABLED_CHANGED);
}

HRESULT CIPNode::SetIPNegotiatedEnabled(int flag)
{
    return SetSource(IP_ADDRESS_SOURCE_NEGOTIATED, flag, MT_DATA_IP_NODE_IP_NEGOTIATED_ENABLED_CHANGED);
}

// Takes no flag, so it cannot re-announce: a second call finds the source already at none and
// sends nothing.
HRESULT CIPNode::SetNoIPAddress()
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_source != IP_ADDRESS_SOURCE_NONE;
        m_source = IP_ADDRESS_SOURCE_NONE;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_IP_NODE_NO_IP_ADDRESS_CHANGED);
    return hr;
}

// The stored type and number can outlive a switch to another source, so they are reported only
// while the source is unnumbered. Callers otherwise get 0 and 0 and never the leftover pair.
HRESULT CIPNode::GetIPUnnumbered(INTERFACE_TYPE* type, int* number)
{
    if (type == nullptr || number == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (m_source == IP_ADDRESS_SOURCE_UNNUMBERED) {
            *type = m_unnumberedType;
            *number = m_nUnnumberedNumber;
        } else {
            *type = static_cast<INTERFACE_TYPE>(0);
            *number = 0;
        }
        return S_OK;
    });
}

// Selects the unnumbered source together with the interface it borrows from. The range test relies
// on the order of the INTERFACE_TYPE values, so a new type must lie between INTERFACE_NONE and
// INTERFACE_T1 to be accepted. The initial number -1 cannot be set here.
HRESULT CIPNode::SetIPUnnumbered(INTERFACE_TYPE type, int number)
{
    if (type < INTERFACE_NONE || type > INTERFACE_T1 || number < 0)
        return E_INVALIDARG;
    bool changed = false;
    HRESULT hr = Locked([&] {
        if (m_unnumberedType == type && m_nUnnumberedNumber == number)
            return S_OK;
        m_unnumberedType = type;
        m_nUnnumberedNumber = number;
        m_source = IP_ADDRESS_SOURCE_UNNUMBERED;
        changed = true;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_IP_NODE_IP_UNNUMBERED_CHANGED);
    return hr;
}

HRESULT CIPNode::GetIPPoolEnabled(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bIPPoolEnabled;
        return S_OK;
    });
}

// With the pool at 0, flag 1 stores 1 and sends the message. With the pool at 1, flag 0 gets past
// the equality test, but changed becomes false and 1 is stored again, so the state stays on and no
// message follows.
HRESULT CIPNode::SetIPPoolEnabled(int flag)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        if (flag == m_bIPPoolEnabled)
            return S_OK;
        changed = m_bIPPoolEnabled != 1;
        m_bIPPoolEnabled = 1;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_IP_NODE_IP_POOL_ENABLED_CHANGED);
    return hr;
}

HRESULT CIPNode::GetDHCPServerEnabled(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    return Locked([&] {
        *value = m_bDHCPServerEnabled;
        return S_OK;
    });
}

// Stores the int unchanged instead of reducing it to 0 or 1, and the change test compares those
// raw values.
HRESULT CIPNode::SetDHCPServerEnabled(int value)
{
    bool changed = false;
    HRESULT hr = Locked([&] {
        changed = m_bDHCPServerEnabled != value;
        m_bDHCPServerEnabled = value;
        return S_OK;
    });
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(MT_DATA_IP_NODE_DHCP_SERVER_ENABLED_CHANGED);
    return hr;
}

// Later tests overwrite the result of earlier ones, so their order sets which error is reported.
// The node itself is not changed, not even when a class mask stands in for an empty one.
HRESULT CIPNode::ValidateIPNetwork()
{
    char address[64] = {}, mask[64] = {};
    HRESULT hr = GetIPAddress(address, sizeof address);
    if (FAILED(hr))
        return hr;
    hr = GetSubnetMask(mask, sizeof mask);
    if (FAILED(hr))
        return hr;
    // A node with neither text counts as valid, since it simply has no address. A mask without an
    // address goes on to the tests below.
    std::string a = address, m = mask;
    if (a.empty() && m.empty())
        return S_OK;
    if (m.empty())
        m = CIPAddress(a.c_str()).GetClassMask().GetText().GetString();
    CIPNetwork network(a.c_str(), m.c_str());

    HRESULT result = S_OK;
    int addressValid = 0, maskValid = 0;
    network.IsIPAddressValid(&addressValid, a.c_str());
    network.IsSubnetMaskValid(&maskValid, m.c_str());
    if (a.empty() || !CIPAddress(a.c_str()).IsValid() || !addressValid)
        result = E_IP_ADDRESS_INVALID;
    if (m.empty())
        result = E_IP_MASK_INVALID;
    // A bad mask replaces the earlier result: with a good address it gives E_IP_MASK_INVALID, with
    // a bad one the combined code. A bad address with a good mask keeps E_IP_ADDRESS_INVALID from
    // above.
    if (!maskValid)
        result = addressValid ? E_IP_MASK_INVALID : E_IP_ADDRESS_AND_MASK_INVALID;
    if (addressValid && maskValid) {
        // Finds this node's interface through its parent and the connected interface through the
        // root. Each pointer stays null if a step fails, which skips the PC check instead of
        // failing validation.
        CInterface* mine = nullptr;
        CLayer2Node* parent = nullptr;
        if (SUCCEEDED(GetParent(&parent)) && parent != nullptr)
            parent->GetParent(&mine);
        CInterface* connected = nullptr;
        CRouterData* root = nullptr;
        if (SUCCEEDED(GetRouterDataPtr(&root)) && root != nullptr) {
            CCurrentConnection* cc = nullptr;
            if (SUCCEEDED(root->GetCurrentConnection(&cc)) && cc != nullptr)
                cc->GetConnectedInterface(&connected);
        }
        // The null test matters: without it, two failed lookups would compare equal and pass for
        // the connected interface. Only on that interface must the address lie in the PC's own
        // network.
        if (mine != nullptr && mine == connected) {
            CHostPC* pc = nullptr;
            CIPNetwork* pcNetwork = nullptr;
            if (SUCCEEDED(CHostPC::Instance(&pc)) && pc != nullptr &&
                SUCCEEDED(pc->GetIPNetwork(&pcNetwork)) && pcNetwork != nullptr) {
                // The address is refused only if the question was answered and the answer was no.
                // A failed IsInNetwork call leaves the result alone.
                int inside = 0;
                if (SUCCEEDED(pcNetwork->IsInNetwork(&inside, a.c_str())) && !inside)
                    result = E_IP_NOT_IN_PC_NETWORK;
            }
        }
    }
    return result;
}

// Copies through the setters, so listeners are told about what changes. A source of another
// layer-3 class fails the cast, and then only the base part is copied.
CLayer3Node& CIPNode::operator=(CLayer3Node& source)
{
    if (&source == this)
        return *this;
    auto* other = dynamic_cast<CIPNode*>(&source);
    if (other != nullptr) {
        int v = 0;
        if (SUCCEEDED(other->GetDHCPEnabled(&v)) && v == 1)
            SetDHCPEnabled(1);
        if (SUCCEEDED(other->GetIPPoolEnabled(&v)) && v == 1)
            SetIPPoolEnabled(1);
        if (SUCCEEDED(other->GetStaticEnabled(&v)) && v == 1)
            SetStaticEnabled(1);
        if (SUCCEEDED(other->GetIPNegotiatedEnabled(&v)) && v == 1)
            SetIPNegotiatedEnabled(1);
        // This flag is written directly, so copying it does not send
        // MT_DATA_IP_NODE_DHCP_SERVER_ENABLED_CHANGED as SetDHCPServerEnabled would.
        if (SUCCEEDED(other->GetDHCPServerEnabled(&v)))
            Locked([&] {
                m_bDHCPServerEnabled = v;
                return S_OK;
            });
        INTERFACE_TYPE type = INTERFACE_UNKNOWN;
        int number = 0;
        if (SUCCEEDED(other->GetIPUnnumbered(&type, &number)))
            SetIPUnnumbered(type, number);
        // A copy keeps the address, the mask and the source "none" too, so that a copied model
        // keeps its addressing and compares equal to its source.
        if (SUCCEEDED(other->GetNoIPAddress(&v)) && v == 1)
            SetNoIPAddress();
        // StoreNetwork is used here because SetIPNetwork would refuse the two empty texts of a
        // source without an address, and the target would keep its old ones.
        char address[64] = {}, mask[64] = {};
        if (SUCCEEDED(other->GetIPAddress(address, sizeof address)) &&
            SUCCEEDED(other->GetSubnetMask(mask, sizeof mask)))
            StoreNetwork(address, mask);
    }
    return CLayer3Node::operator=(source);
}

CIPNode& CIPNode::operator=(CIPNode& source)
{
    if (&source == this)
        return *this;
    // The qualified call stays in the base class. An unqualified call with a layer-3 reference
    // would dispatch to the override above, with its setters and messages.
    CLayer3Node::operator=(static_cast<CLayer3Node&>(source));
    // The values pass through locals so that the two locks are held one after the other, never
    // together. Two threads assigning a to b and b to a thus cannot block each other here.
    int pool = 0, dhcpServer = 0, number = -1;
    std::string address, mask;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    IP_ADDRESS_SOURCE src = IP_ADDRESS_SOURCE_UNSET;
    source.Locked([&] {
        pool = source.m_bIPPoolEnabled;
        address = source.m_strIPAddress;
        mask = source.m_strSubnetMask;
        type = source.m_unnumberedType;
        number = source.m_nUnnumberedNumber;
        src = source.m_source;
        dhcpServer = source.m_bDHCPServerEnabled;
        return S_OK;
    });
    Locked([&] {
        m_bIPPoolEnabled = pool;
        m_strIPAddress = address;
        m_strSubnetMask = mask;
        m_unnumberedType = type;
        m_nUnnumberedNumber = number;
        m_source = src;
        m_bDHCPServerEnabled = dhcpServer;
        return S_OK;
    });
    return *this;
}

// The base comparison comes first, then the cast, so a node of another class is unequal. A getter
// that fails also counts as unequal.
int CIPNode::operator==(CLayer3Node& other)
{
    if (!CLayer3Node::operator==(other))
        return 0;
    auto* o = dynamic_cast<CIPNode*>(&other);
    if (o == nullptr)
        return 0;
    char a1[64] = {}, a2[64] = {}, m1[64] = {}, m2[64] = {};
    if (FAILED(GetIPAddress(a1, sizeof a1)) || FAILED(o->GetIPAddress(a2, sizeof a2)) ||
        FAILED(GetSubnetMask(m1, sizeof m1)) || FAILED(o->GetSubnetMask(m2, sizeof m2)))
        return 0;
    if (std::string(a1) != a2 || std::string(m1) != m2)
        return 0;
    using Getter = HRESULT (CIPNode::*)(int*);
    // These getters share one signature, so a table of member pointers covers them. The address
    // source is compared through its views rather than directly.
    for (Getter g : {&CIPNode::GetDHCPEnabled, &CIPNode::GetIPPoolEnabled, &CIPNode::GetStaticEnabled,
                     &CIPNode::GetIPNegotiatedEnabled, &CIPNode::GetDHCPServerEnabled}) {
        int x = 0, y = 0;
        if (FAILED((this->*g)(&x)) || FAILED((o->*g)(&y)) || x != y)
            return 0;
    }
    // GetIPUnnumbered hides leftover values: two static nodes, one still holding an old type and
    // number, both report 0 and 0 and compare equal here.
    INTERFACE_TYPE t1 = INTERFACE_UNKNOWN, t2 = INTERFACE_UNKNOWN;
    int n1 = 0, n2 = 0;
    if (FAILED(GetIPUnnumbered(&t1, &n1)) || FAILED(o->GetIPUnnumbered(&t2, &n2)))
        return 0;
    return t1 == t2 && n1 == n2 ? 1 : 0;
}

// The order written here is the archive format, with both enums stored as ints and the base part
// last. OnRestoreFromArchive must read in exactly this order, so a change in one needs the same
// change in the other.
long CIPNode::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_strIPAddress << m_strSubnetMask << static_cast<int>(m_unnumberedType)
           << m_nUnnumberedNumber << static_cast<int>(m_source) << m_bDHCPServerEnabled
           << m_bIPPoolEnabled;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::OnSaveToArchive(ar);
}

long CIPNode::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The enums were archived as ints and are read into ints before being cast. The texts wait
        // in locals so that neither is stored before the command check has passed.
        int type = 0, source = 0;
        std::string address, mask;
        ar >> address >> mask >> type >> m_nUnnumberedNumber >> source >> m_bDHCPServerEnabled >>
            m_bIPPoolEnabled;
        // The texts go into router commands: the setter's check applies.
        if (devstore::HasCommandBreaker(address.c_str()) || devstore::HasCommandBreaker(mask.c_str()))
            return E_FAIL;
        m_strIPAddress = CIPAddress::Canonical(address);
        m_strSubnetMask = CIPAddress::Canonical(mask);
        m_unnumberedType = static_cast<INTERFACE_TYPE>(type);
        m_source = static_cast<IP_ADDRESS_SOURCE>(source);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::OnRestoreFromArchive(ar);
}

// Writes the layout that ReadConfigFile expects for CFG_2_3_FORMAT and CFG_BOTH. The parent,
// destination and interface type are looked up before the lock is taken, and without them nothing
// is written.
long CIPNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    CLayer2Node* parent = nullptr;
    CInterface* itf = nullptr;
    DEST_TYPE dest = DEST_NONE;
    INTERFACE_TYPE itfType = INTERFACE_UNKNOWN;
    if (FAILED(GetParent(&parent)) || parent == nullptr || FAILED(parent->GetDestinationType(&dest)) ||
        FAILED(parent->GetParent(&itf)) || itf == nullptr || FAILED(itf->GetType(&itfType)))
        return E_FAIL;
    FileKeys keys;
    if (itfType == INTERFACE_ETHERNET) {
        int n = 0;
        if (FAILED(itf->GetInterfaceNumber(&n)))
            return E_FAIL;
        // Ethernet 0 gives "LANIPAddressE0", "LANIPSubnetMaskE0" and "SetRouterAsDHCPServerOnE0".
        // The third key has a different meaning per branch: the DHCP server flag for a LAN, the
        // address source for a WAN.
        keys.lan = true;
        keys.address = "LANIPAddressE" + std::to_string(n);
        keys.mask = "LANIPSubnetMaskE" + std::to_string(n);
        keys.third = "SetRouterAsDHCPServerOnE" + std::to_string(n);
        keys.lanSection = LanSection(n);
    } else {
        // DEST_NONE passes this test and yields keys without a suffix. The test depends on the
        // order of the DEST_TYPE values.
        if (dest < DEST_NONE || dest > DEST_BACKUP_RCN)
            return E_FAIL;
        std::string suffix = WanSuffix(dest);
        keys.address = "WANIPAddress" + suffix;
        keys.mask = "WANIPSubnetMask" + suffix;
        keys.third = "AutomaticWANIPAddressDiscover" + suffix;
    }
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // The chain stops at the first failed write, so keys written before it remain in the file
        // although the call returns E_FAIL.
        bool ok = WriteIniInt(file, section, "IPUnnumberedInterfaceType", m_unnumberedType) &&
                  WriteIniInt(file, section, "IPUnnumberedInterfaceNumber", m_nUnnumberedNumber) &&
                  WriteIniInt(file, section, "IPPoolEnabled", m_bIPPoolEnabled);
        if (keys.lan) {
            const char* lan = keys.lanSection.c_str();
            ok = ok && WriteIniString(file, lan, keys.address.c_str(), m_strIPAddress.c_str()) &&
                 WriteIniString(file, lan, keys.mask.c_str(), m_strSubnetMask.c_str()) &&
                 WriteIniInt(file, section, "AddressSource", m_source) &&
                 WriteIniInt(file, kDHCPServerSection, keys.third.c_str(), m_bDHCPServerEnabled);
        } else {
            ok = ok &&
                 WriteIniString(file, kRemoteSection, keys.address.c_str(), m_strIPAddress.c_str()) &&
                 WriteIniString(file, kRemoteSection, keys.mask.c_str(), m_strSubnetMask.c_str()) &&
                 WriteIniInt(file, kRemoteSection, keys.third.c_str(), m_source) &&
                 WriteIniInt(file, section, "DHCPServerEnabled", m_bDHCPServerEnabled);
        }
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer3Node::SaveConfigFile(file, section);
}

// Chooses keys as SaveConfigFile does, but tells LAN from WAN by the parent's layer-2 type and
// takes the Ethernet number from the section name, not from the interface.
long CIPNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    CLayer2Node* parent = nullptr;
    DEST_TYPE dest = DEST_NONE;
    LAYER_2_TYPE l2Type = LAYER_2_UNKNOWN;
    if (FAILED(GetParent(&parent)) || parent == nullptr || FAILED(parent->GetDestinationType(&dest)) ||
        FAILED(parent->GetType(&l2Type)))
        return E_FAIL;
    FileKeys keys;
    if (l2Type == LAYER_2_ETHERNET) {
        const int n = devstore::EthernetPlaceIn(section);
        if (n != 0 && n != 1)
            return E_FAIL;
        keys.lan = true;
        keys.address = "LANIPAddressE" + std::to_string(n);
        keys.mask = "LANIPSubnetMaskE" + std::to_string(n);
        keys.third = "SetRouterAsDHCPServerOnE" + std::to_string(n);
        keys.lanSection = LanSection(n);
    } else {
        if (dest < DEST_NONE || dest > DEST_BACKUP_RCN)
            return E_FAIL;
        std::string suffix = WanSuffix(dest);
        keys.address = "WANIPAddress" + suffix;
        keys.mask = "WANIPSubnetMask" + suffix;
        keys.third = "AutomaticWANIPAddressDiscover" + suffix;
    }
    // The root and the wizard flags are reached outside this node's lock.
    const bool wizardFormat = type == CFG_2_3_FORMAT || type == CFG_BOTH;
    CKVTSettings* kvt = nullptr;
    // The value -1 means there is nothing to record. It stays so for a LAN node and for the other
    // file format.
    int negotiated = -1;
    if (wizardFormat) {
        CRouterData* root = nullptr;
        HRESULT r = GetRouterDataPtr(&root);
        if (SUCCEEDED(r))
            r = root != nullptr ? root->GetKVTSettings(&kvt) : E_FAIL;
        if (FAILED(r))
            return r == E_POINTER ? r : E_FAIL;
    }
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // The present values serve as the fallback for each read, so a key that is absent from the
        // file leaves its member as it was.
        std::string address = m_strIPAddress, mask = m_strSubnetMask;
        if (wizardFormat) {
            if (keys.lan) {
                const char* lan = keys.lanSection.c_str();
                address = ReadIniString(file, lan, keys.address.c_str(), address, 128);
                mask = ReadIniString(file, lan, keys.mask.c_str(), mask, 128);
                m_source = static_cast<IP_ADDRESS_SOURCE>(ReadIniInt(file, section, "AddressSource", m_source));
                m_bDHCPServerEnabled =
                    ReadIniInt(file, kDHCPServerSection, keys.third.c_str(), m_bDHCPServerEnabled);
            } else {
                address = ReadIniString(file, kRemoteSection, keys.address.c_str(), address, 128);
                mask = ReadIniString(file, kRemoteSection, keys.mask.c_str(), mask, 128);
                m_source = static_cast<IP_ADDRESS_SOURCE>(
                    ReadIniInt(file, kRemoteSection, keys.third.c_str(), m_source));
                // Only a static source counts as not negotiated: static records 0, while DHCP,
                // unnumbered or none records 1.
                negotiated = m_source == IP_ADDRESS_SOURCE_STATIC ? 0 : 1;
                m_bDHCPServerEnabled = ReadIniInt(file, section, "DHCPServerEnabled", m_bDHCPServerEnabled);
            }
        } else {
            address = ReadIniString(file, section, "IPAddress", address, 128);
            mask = ReadIniString(file, section, "SubnetMask", mask, 128);
            m_source = static_cast<IP_ADDRESS_SOURCE>(ReadIniInt(file, section, "AddressSource", m_source));
            m_bDHCPServerEnabled = ReadIniInt(file, section, "DHCPServerEnabled", m_bDHCPServerEnabled);
        }
        m_unnumberedType = static_cast<INTERFACE_TYPE>(
            ReadIniInt(file, section, "IPUnnumberedInterfaceType", m_unnumberedType));
        m_nUnnumberedNumber = ReadIniInt(file, section, "IPUnnumberedInterfaceNumber", m_nUnnumberedNumber);
        m_bIPPoolEnabled = ReadIniInt(file, section, "IPPoolEnabled", m_bIPPoolEnabled);
        // The texts go into router commands: the setter's check applies.
        if (HasCommandBreaker(address.c_str()) || HasCommandBreaker(mask.c_str()))
            return E_FAIL;
        m_strIPAddress = CIPAddress::Canonical(address);
        m_strSubnetMask = CIPAddress::Canonical(mask);
        return S_OK;
    });
    if (FAILED(hr))
        return hr == E_POINTER ? hr : E_FAIL;
    // Runs after the lock is released and only once the texts have been accepted, so a refused
    // file does not reach the wizard flags.
    if (negotiated >= 0)
        RecordNegotiated(kvt, dest, negotiated);
    return CLayer3Node::ReadConfigFile(file, section, type);
}
