// Checks of the whole model that the pages run before they accept an answer: addressing,
// values already used elsewhere, names, phone numbers.
#include "Devstore/routerdata.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Channel.h"
#include "Devstore/DHCPService.h"
#include "Devstore/E1Interface.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/InetServer.h"
#include "Devstore/InetServerService.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelWalk.h"
#include "Devstore/NATService.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/SecurityServerService.h"
#include "Devstore/T1E1Line.h"
#include "Devstore/T1Interface.h"
#include "Localsys/HexString.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/Phone.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// The buffers of this size are zeroed when declared, so a getter that succeeds without writing
// leaves an empty text.
constexpr unsigned long kText = 256;

// Counts the texts equal to wanted.
int CountEqual(const std::vector<std::string>& texts, const char* wanted)
{
    // The comparison is exact, with case and spacing significant. An empty wanted text matches the
    // empty entries, so callers that want to ignore those must test for them first.
    int n = 0;
    for (const std::string& t : texts)
        if (t == wanted)
            ++n;
    return n;
}

// The B channels' texts: BRI lines' two channels, every channel of an E1 or T1 line.
HRESULT ChannelTexts(CRouterData& root, bool spid, std::vector<std::string>& out)
{
    // Texts are appended even when empty, which keeps one entry per channel. A null channel is an
    // error here, so the callers below need not test the pointer themselves.
    auto take = [&](CChannel* channel) -> HRESULT {
        if (channel == nullptr)
            return E_FAIL;
        char text[kText] = {};
        HRESULT hr = spid ? channel->GetSPID(text, sizeof text) : channel->GetLDN(text, sizeof text, 1);
        if (FAILED(hr))
            return hr;
        out.emplace_back(text);
        return S_OK;
    };
    return devstore::ForEachInterface(root, [&](CInterface* itf) -> HRESULT {
        HRESULT hr = S_OK;
        if (auto* bri = dynamic_cast<CBRIInterface*>(itf)) {
            CBRILine* line = nullptr;
            if (FAILED(hr = bri->GetBRILine(&line)) || line == nullptr)
                return FAILED(hr) ? hr : E_FAIL;
            CChannel* channel = nullptr;
            if (FAILED(hr = line->GetChannel1(&channel)) || FAILED(hr = take(channel)))
                return hr;
            // The pointer is cleared so that a second getter that succeeds without setting it is
            // caught as null, instead of the first channel being counted twice.
            channel = nullptr;
            if (FAILED(hr = line->GetChannel2(&channel)) || FAILED(hr = take(channel)))
                return hr;
            return S_OK;
        }
        // E1 and T1 interfaces hand out the same line type, so one loop serves both. Any other
        // interface has no B channels to offer and is passed over as a success.
        CT1E1Line* trunk = nullptr;
        if (auto* e1 = dynamic_cast<CE1Interface*>(itf))
            hr = e1->GetE1Line(&trunk);
        else if (auto* t1 = dynamic_cast<CT1Interface*>(itf))
            hr = t1->GetT1Line(&trunk);
        else
            return S_OK;
        // A null line with a successful hr must not return hr itself, as that would report success
        // with the channels missing; E_FAIL stands in for it.
        if (FAILED(hr) || trunk == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        int channels = 0;
        if (FAILED(hr = trunk->GetNumberOfChannels(&channels)))
            return hr;
        for (int c = 0; c < channels; ++c) {
            CChannel* channel = nullptr;
            if (FAILED(hr = trunk->GetChannel(c, &channel)) || FAILED(hr = take(channel)))
                return hr;
        }
        return S_OK;
    });
}

// A node whose setting cannot be read is answered with false, just like a negotiated one, so its
// address and network stay out of the checks that use this test.
bool IsNotNegotiated(CIPNode* ip)
{
    int negotiated = 0;
    return SUCCEEDED(ip->GetIPNegotiatedEnabled(&negotiated)) && negotiated != 1;
}

}  // namespace

// ---- the address list ----

HRESULT CRouterData::GetAllIPs(std::vector<std::string>& list)
{
    // The list keeps duplicates on purpose, since the duplicate checks count them, and it may hold
    // empty texts for addresses that are not set. After a failure it contains what was gathered up
    // to that point.
    list.clear();
    int services = 0;
    HRESULT hr = GetNumberOfServices(&services, SERVICE_UNKNOWN);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < services; ++i) {
        CService* service = nullptr;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        if (FAILED(hr = GetService(i, &service)) || service == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = service->GetType(&type)))
            return hr;
        char text[kText] = {};
        if (type == SERVICE_SECURITY) {
            auto* security = dynamic_cast<CSecurityServerService*>(service);
            if (security == nullptr)
                return E_FAIL;
            if (FAILED(hr = security->GetPrimaryServerAddress(text, sizeof text)))
                return hr;
            list.emplace_back(text);
            // Without this reset, a secondary server that is not written to the buffer would
            // repeat the primary address and look like a duplicate.
            text[0] = '\0';
            if (FAILED(hr = security->GetSecondaryServerAddress(text, sizeof text)))
                return hr;
            list.emplace_back(text);
        } else if (type == SERVICE_DHCP) {
            auto* dhcp = dynamic_cast<CDHCPService*>(service);
            if (dhcp == nullptr)
                return E_FAIL;
            if (FAILED(hr = dhcp->GetDHCPServer(text, sizeof text)))
                return hr;
            list.emplace_back(text);
        } else if (type == SERVICE_IPROUTING) {
            auto* routing = dynamic_cast<CIPRoutingService*>(service);
            if (routing == nullptr)
                return E_FAIL;
            if (FAILED(hr = routing->GetDefaultGateway(text, sizeof text)))
                return hr;
            list.emplace_back(text);
        } else if (type == SERVICE_INETSERVER) {
            // The NAT service's static translations are derived from these servers (and emptied
            // by each derivation): a server's address is counted once, as the server.
            auto* inet = dynamic_cast<CInetServerService*>(service);
            int count = 0;
            if (inet == nullptr)
                return E_FAIL;
            if (FAILED(hr = inet->GetNumberOfServers(&count)))
                return hr;
            for (int k = 0; k < count; ++k) {
                CInetServer* server = nullptr;
                if (FAILED(hr = inet->GetServer(k, &server)) || server == nullptr)
                    return FAILED(hr) ? hr : E_FAIL;
                std::string inside = static_cast<LPCTSTR>(server->InsideIPAddress);
                if (!inside.empty())
                    list.push_back(inside);
            }
        }
    }

    // Neighbouring routers are included, so an address given to one of them clashes with the same
    // address used inside this model.
    CRouterNeighborhood* neighbours = nullptr;
    if (FAILED(hr = GetRouterNeighborhood(&neighbours)) || neighbours == nullptr)
        return FAILED(hr) ? hr : E_FAIL;
    int routers = 0;
    if (FAILED(hr = neighbours->GetNumberOfRouters(&routers)))
        return hr;
    for (int i = 0; i < routers; ++i) {
        char text[64] = {};
        if (FAILED(hr = neighbours->GetRouterIPAddress(i, text, sizeof text)))
            return hr;
        list.emplace_back(text);
    }

    // Nodes with a negotiated address are left out, because they have no fixed address of their
    // own to compare.
    return devstore::ForEachLayer3(*this, [&](CInterface*, CLayer2Node*, CLayer3Node* leaf) -> HRESULT {
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        if (ip == nullptr || !IsNotNegotiated(ip))
            return S_OK;
        char text[kText] = {};
        HRESULT r = ip->GetIPAddress(text, sizeof text);
        if (FAILED(r))
            return r;
        list.emplace_back(text);
        return S_OK;
    });
}

// Pairs are counted, not addresses: one address held twice adds 1, held three times it adds 3,
// namely the first with the second and third, and the second with the third. If the list could not
// be completed, the count covers the gathered part and the error is returned.
HRESULT CRouterData::CheckForDupIPs(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    std::vector<std::string> list;
    HRESULT hr = GetAllIPs(list);
    for (size_t i = 0; i < list.size(); ++i) {
        // Empty entries stand for addresses that are not set, and two of them are no conflict.
        if (list[i].empty())
            continue;
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[j] == list[i])
                ++*count;
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CRouterData::IPExists(int* count, const char* address)
{
    if (count == nullptr || address == nullptr)
        return E_POINTER;
    *count = 0;
    std::vector<std::string> list;
    GetAllIPs(list);
    *count = CountEqual(list, address);
    return S_OK;
}

HRESULT CRouterData::NetNumExists(int* count, const char* netnum)
{
    if (count == nullptr || netnum == nullptr)
        return E_POINTER;
    *count = 0;
    // Network numbers are compared through CHexString and not as plain text, so the rule for equal
    // numbers lies in IsSameIPX.
    CHexString wanted;
    wanted = netnum;
    return devstore::ForEachLayer3(*this, [&](CInterface*, CLayer2Node*, CLayer3Node* leaf) -> HRESULT {
        auto* ipx = dynamic_cast<CIPXNode*>(leaf);
        LAYER_3_TYPE type = LAYER_3_UNKNOWN;
        HRESULT hr = leaf->GetType(&type);
        if (FAILED(hr))
            return hr;
        if (type != LAYER_3_IPX || ipx == nullptr)
            return S_OK;
        char number[64] = {};
        // One byte less than the buffer is offered, so the last byte stays zero and the text is
        // terminated in any case.
        if (FAILED(hr = ipx->GetNetworkNumber(number, 63)))
            return hr;
        if (wanted.IsSameIPX(number))
            ++*count;
        return S_OK;
    });
}

// ---- networks ----

HRESULT CRouterData::ValidateIPNetworks()
{
    // For callers that need only the error code; the texts naming the conflict are dropped.
    std::vector<std::string> named;
    return ValidateIPNetworks(named);
}

// Three stages run in order: servers against their DMZ, IP networks singly and against each other,
// then duplicate addresses. The first problem ends the check. named receives texts for a server
// outside the DMZ network, a NAT pool inside it and a duplicate address; for other errors,
// including an overlap, it stays empty.
HRESULT CRouterData::ValidateIPNetworks(std::vector<std::string>& named)
{
    named.clear();
    HRESULT hr = S_OK;
    int services = 0;
    if (FAILED(hr = GetNumberOfServices(&services, SERVICE_UNKNOWN)))
        return hr;
    for (int i = 0; i < services; ++i) {
        CService* service = nullptr;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        if (FAILED(hr = GetService(i, &service)) || service == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = service->GetType(&type)))
            return hr;
        auto* inet = dynamic_cast<CInetServerService*>(service);
        if (type != SERVICE_INETSERVER || inet == nullptr)
            continue;
        CInterface* dmz = nullptr;
        INTERFACE_TYPE dmzType = INTERFACE_NONE;
        // The DMZ checks apply only to an Ethernet DMZ. A service with no DMZ, or with one that
        // cannot be read, is skipped and does not fail the validation.
        if (FAILED(inet->GetDMZ(&dmz)) || dmz == nullptr || FAILED(dmz->GetType(&dmzType)) ||
            dmzType != INTERFACE_ETHERNET)
            continue;
        int servers = 0;
        if (FAILED(hr = inet->GetNumberOfServers(&servers)))
            return hr;
        for (int k = 0; k < servers; ++k) {
            CInetServer* server = nullptr;
            if (FAILED(hr = inet->GetServer(k, &server)) || server == nullptr)
                return FAILED(hr) ? hr : E_FAIL;
            CLayer2Node* node = nullptr;
            if (FAILED(hr = dmz->GetLayer2Node(&node, LAYER_2_ETHERNET, 0)) || node == nullptr)
                return FAILED(hr) ? hr : E_FAIL;
            CLayer3Node* leaf = nullptr;
            if (FAILED(hr = node->GetLayer3Node(&leaf, LAYER_3_IP)) || leaf == nullptr)
                return FAILED(hr) ? hr : E_FAIL;
            auto* ip = dynamic_cast<CIPNode*>(leaf);
            CIPNetwork network;
            if (ip == nullptr || FAILED(hr = ip->GetIPNetwork(&network)))
                return ip == nullptr ? E_FAIL : hr;
            // Membership can be judged only against a usable network, so a server is passed over
            // while the DMZ's address and mask do not form a valid one.
            int valid = 0;
            network.IsValid(&valid);
            if (!valid)
                continue;
            std::string inside = static_cast<LPCTSTR>(server->InsideIPAddress);
            char net[32] = {}, mask[32] = {};
            network.GetNetworkAddress(net);
            network.GetSubnetMask(mask);
            const std::string dmzNetwork = std::string(net) + " " + mask;
            // The flag starts at 0, so a membership call that leaves it alone counts the server as
            // outside.
            int in = 0;
            network.IsInNetwork(&in, inside.c_str());
            if (!in) {
                named = {inside, dmzNetwork};
                return E_SERVER_NOT_IN_DMZ_NETWORK;
            }
            // Once a server has passed the membership test, a NAT service must exist, because its
            // pool is checked against the same network. A model without one fails here.
            CService* first = nullptr;
            if (FAILED(hr = GetService(&first, SERVICE_NAT, 0)) || first == nullptr)
                return E_FAIL;
            auto* nat = dynamic_cast<CNATService*>(first);
            if (nat == nullptr)
                return E_FAIL;
            char start[64] = {}, end[64] = {};
            nat->GetPoolStart(start, sizeof start);
            nat->GetPoolEnd(end, sizeof end);
            int pool = 0;
            if (SUCCEEDED(network.IsInNetwork(&pool, start, end)) && pool) {
                named = {std::string(start) + " - " + end, dmzNetwork};
                return E_NAT_POOL_IN_DMZ_NETWORK;
            }
        }
    }

    // The networks are collected first and compared after the walk, since an overlap can be
    // between any two interfaces. Each is validated by its node before it is stored, so the
    // comparison works on accepted networks only.
    std::vector<std::unique_ptr<CIPNetwork>> networks;
    hr = devstore::ForEachLayer3(*this, [&](CInterface*, CLayer2Node*, CLayer3Node* leaf) -> HRESULT {
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        if (ip == nullptr || !IsNotNegotiated(ip))
            return S_OK;
        HRESULT r = ip->ValidateIPNetwork();
        if (FAILED(r))
            return r;
        auto network = std::make_unique<CIPNetwork>();
        if (FAILED(r = ip->GetIPNetwork(network.get())))
            return r;
        networks.push_back(std::move(network));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // Starting j after i tests each pair once and never a network against itself: three networks
    // give the pairs 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < networks.size(); ++i)
        for (size_t j = i + 1; j < networks.size(); ++j) {
            int overlap = 0;
            if (SUCCEEDED(networks[i]->CheckForOverlap(&overlap, networks[j].get())) && overlap)
                return E_IP_NETWORKS_OVERLAP;
        }

    std::vector<std::string> list;
    if (FAILED(hr = GetAllIPs(list)))
        return hr;
    // CountEqual also counts the entry being tested, so a unique address yields 1 and anything
    // above that is a real duplicate. The first one found is named.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].empty() && CountEqual(list, list[i].c_str()) > 1) {
            named = {list[i]};
            return E_IP_ADDRESS_DUPLICATE;
        }
    return S_OK;
}

// The walk stops at the first IPX node that fails, and that node's own error code is returned. A
// model without IPX nodes is valid.
HRESULT CRouterData::ValidateIPXNetworks()
{
    return devstore::ForEachLayer3(*this, [&](CInterface*, CLayer2Node*, CLayer3Node* leaf) -> HRESULT {
        LAYER_3_TYPE type = LAYER_3_UNKNOWN;
        HRESULT hr = leaf->GetType(&type);
        if (FAILED(hr))
            return hr;
        auto* ipx = dynamic_cast<CIPXNode*>(leaf);
        if (type != LAYER_3_IPX || ipx == nullptr)
            return S_OK;
        char number[64] = {};
        // The number is not used further; reading it makes a node that cannot supply one fail
        // before its network is validated.
        if (FAILED(ipx->GetNetworkNumber(number, sizeof number)))
            return E_FAIL;
        return ipx->ValidateIPXNetwork();
    });
}

// ---- values used elsewhere ----

HRESULT CRouterData::DLCIExists(int* count, int dlci)
{
    // Frame relay nodes on all interfaces are counted together, so the same DLCI on two different
    // interfaces gives 2.
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return devstore::ForEachLayer2(*this, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        auto* fr = dynamic_cast<CFrameRelayNode*>(node);
        if (fr == nullptr)
            return S_OK;
        int value = 0;
        HRESULT hr = fr->GetDLCI(&value);
        if (FAILED(hr))
            return hr;
        if (value == dlci)
            ++*count;
        return S_OK;
    });
}

// Both numbers of a node are compared, so a node that has the wanted number in both places adds 2.
// The texts must match exactly; the caller has to supply the number in the same form as the
// getters return it.
HRESULT CRouterData::PPPPhoneNumberExists(int* count, const char* number)
{
    if (count == nullptr || number == nullptr)
        return E_POINTER;
    *count = 0;
    return devstore::ForEachLayer2(*this, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (ppp == nullptr)
            return S_OK;
        char first[kText] = {}, second[kText] = {};
        HRESULT hr = ppp->GetPhoneNumber1(first, sizeof first, 1);
        if (FAILED(hr) || FAILED(hr = ppp->GetPhoneNumber2(second, sizeof second, 1)))
            return hr;
        *count += (std::strcmp(first, number) == 0) + (std::strcmp(second, number) == 0);
        return S_OK;
    });
}

// A null name is allowed and changes the question: the nodes that have any central name at all are
// then counted. An empty name, by contrast, counts the nodes without one.
HRESULT CRouterData::PPPCentralNameExists(int* count, const char* name)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return devstore::ForEachLayer2(*this, [&](CInterface*, CLayer2Node* node) -> HRESULT {
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (ppp == nullptr)
            return S_OK;
        char central[kText] = {};
        HRESULT hr = ppp->GetCentralName(central, sizeof central);
        if (FAILED(hr))
            return hr;
        if (name == nullptr ? central[0] != '\0' : std::strcmp(central, name) == 0)
            ++*count;
        return S_OK;
    });
}

// Works like the PPP check but on the POTS services, which are found by casting each service of
// the model. Each of the two numbers can add 1.
HRESULT CRouterData::POTSPhoneNumberExists(int* count, const char* number)
{
    if (count == nullptr || number == nullptr)
        return E_POINTER;
    *count = 0;
    int services = 0;
    HRESULT hr = GetNumberOfServices(&services, SERVICE_UNKNOWN);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < services; ++i) {
        CService* service = nullptr;
        if (FAILED(hr = GetService(i, &service)) || service == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        auto* pots = dynamic_cast<CPOTSService*>(service);
        if (pots == nullptr)
            continue;
        char first[kText] = {}, second[kText] = {};
        if (FAILED(hr = pots->GetPhoneNumber1(first, sizeof first, 1)) ||
            FAILED(hr = pots->GetPhoneNumber2(second, sizeof second, 1)))
            return hr;
        *count += (std::strcmp(first, number) == 0) + (std::strcmp(second, number) == 0);
    }
    return S_OK;
}

// The SPIDs come from all B channels in the model. If the collection fails part of the way, the
// count of those already read is still stored, next to the returned error.
HRESULT CRouterData::SPIDExists(int* count, const char* spid)
{
    if (count == nullptr || spid == nullptr)
        return E_POINTER;
    *count = 0;
    std::vector<std::string> texts;
    HRESULT hr = ChannelTexts(*this, true, texts);
    *count = CountEqual(texts, spid);
    return FAILED(hr) ? hr : S_OK;
}

// Same path as SPIDExists, with the channels' LDN texts collected in place of the SPIDs.
HRESULT CRouterData::LDNExists(int* count, const char* ldn)
{
    if (count == nullptr || ldn == nullptr)
        return E_POINTER;
    *count = 0;
    std::vector<std::string> texts;
    HRESULT hr = ChannelTexts(*this, false, texts);
    *count = CountEqual(texts, ldn);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CRouterData::InterfaceExists(int* count, INTERFACE_TYPE type, int number)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    // The range test relies on the order of the INTERFACE_TYPE values, with INTERFACE_T1 as the
    // highest accepted. A type added after it is rejected until this bound is moved.
    if (type < INTERFACE_NONE || type > INTERFACE_T1 || number < 0)
        return E_INVALIDARG;
    return devstore::ForEachInterface(*this, [&](CInterface* itf) -> HRESULT {
        INTERFACE_TYPE t = INTERFACE_NONE;
        int n = -1;
        if (FAILED(itf->GetType(&t)) || FAILED(itf->GetInterfaceNumber(&n)))
            return E_FAIL;
        if (t == type && n == number)
            ++*count;
        return S_OK;
    });
}

// Names are checked in walk order, with a little state carried from node to node, and the first
// broken rule is returned. Nodes without a central name skip every rule and leave the state as it
// was, so they do not separate two equal names.
HRESULT CRouterData::ValidatePPPNames()
{
    std::string keptCentral, keptBriUser;
    int briCount = 0;
    char routerName[kText] = {};
    // If no router name is obtained the buffer stays empty, and the comparison below can then
    // never match, because it is made only for central names that are not empty.
    GetRouterName(routerName, sizeof routerName);
    return devstore::ForEachLayer2(*this, [&](CInterface* itf, CLayer2Node* node) -> HRESULT {
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (ppp == nullptr)
            return S_OK;
        char central[kText] = {}, user[kText] = {};
        HRESULT hr = ppp->GetCentralName(central, sizeof central);
        if (FAILED(hr) || FAILED(hr = ppp->GetUserName(user, sizeof user)))
            return hr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        itf->GetType(&type);
        bool bri = type == INTERFACE_BRI;
        std::string c = central, u = user;
        if (!c.empty()) {
            // Only the central name seen just before is compared.
            if (!keptCentral.empty() && keptCentral == c)
                return E_PPP_CENTRAL_NAME_DUPLICATE;
            keptCentral = c;
            if (bri)
                ++briCount;
        }
        // The count already includes the current node, so it is 1 at the first named BRI node,
        // which only stores its user, and 2 at the second, whose user must equal the stored one.
        // Users anna and then bert give E_PPP_USER_NAMES_DIFFER. The store must follow the
        // comparison, or the user would be compared with itself.
        if (bri && !c.empty()) {
            if (briCount == 2 && u != keptBriUser)
                return E_PPP_USER_NAMES_DIFFER;
            keptBriUser = u;
        }
        if (!c.empty() && c == u)
            return E_PPP_USER_NAME_IS_CENTRAL_NAME;
        if (!c.empty() && c == routerName)
            return E_PPP_CENTRAL_NAME_IS_ROUTER_NAME;
        return S_OK;
    });
}

// ---- texts ----

HRESULT CRouterData::StripPhoneNumber(char* number)
{
    // The caller's buffer is rewritten in place, so it must be writable; an empty text is left
    // untouched.
    if (number == nullptr)
        return E_POINTER;
    if (*number == '\0')
        return S_OK;
    CPhone phone;
    phone = static_cast<const char*>(number);
    // The digits form is never longer than the text, so it fits in place.
    std::string digits = phone.GetValue().GetString();
    // The extra byte copies the terminator, which cuts off what remains of the longer original
    // text.
    std::memcpy(number, digits.c_str(), digits.size() + 1);
    return S_OK;
}

// The judgement is left to CPhone: the text is assigned to it and its validity is turned into S_OK
// or E_FAIL. The caller's text is not changed.
HRESULT CRouterData::ValidatePhoneNumber(const char* number)
{
    if (number == nullptr)
        return E_POINTER;
    CPhone phone;
    phone = number;
    return phone.isValid() ? S_OK : E_FAIL;
}

// Only the digits 0 to 9 are accepted, so 007 passes while -5, 1.5 and a text with a blank fail,
// as does an empty one. Length is not limited, so a text that passes may still be too large for an
// int.
HRESULT CRouterData::IsNumeric(const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (*text == '\0')
        return E_FAIL;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return E_FAIL;
    return S_OK;
}
