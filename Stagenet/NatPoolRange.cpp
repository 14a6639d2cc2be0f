/*
 * Checks a NAT pool typed as a range or as a network with its mask, and works out the first
 * address, last address and mask. Both functions test in a fixed order and return at the first
 * failure through Refuse, so a refusal names one field and one help number. The in-use callback is
 * asked about an address after its format checks have passed. An accepted answer keeps field 0.
 */
#include "Stagenet/NatPoolRange.h"

#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"

namespace {

bool HostAddress(const std::string& text)
{
    CIPAddress address(text.c_str());
    return address.IsValid() && address.IsIPAddressValid();
}

std::string Quad(DWORD v)
{
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

NatPoolAnswer Refuse(int field, UINT help)
{
    NatPoolAnswer a;
    a.field = field;
    a.help = help;
    return a;
}

}  // namespace

namespace nat_pool {

NatPoolAnswer FromRange(const std::string& first, const std::string& last, const AddressInUse& used)
{
    if (first.empty())
        return Refuse(kFirst, 9535);
    if (last.empty())
        return Refuse(kLast, 9536);
    // The ends are compared as unsigned 32-bit numbers, so equal ends pass this test.
    const DWORD a = CIPAddress::BitAddress(first.c_str()), b = CIPAddress::BitAddress(last.c_str());
    if (b < a || !HostAddress(first))
        return Refuse(kFirst, 9527);
    if (used(first))
        return Refuse(kFirst, 9529);
    if (!HostAddress(last))
        return Refuse(kLast, 9528);
    if (used(last))
        return Refuse(kLast, 9530);
    char mask[20] = {};
    if (FAILED(CIPNetwork::BuildNetworkMask(mask, first.c_str(), last.c_str())))
        return Refuse(kLast, 9528);
    NatPoolAnswer answer;
    answer.first = first;
    answer.last = last;
    answer.mask = mask;
    return answer;
}

NatPoolAnswer FromNetwork(const std::string& network, const std::string& mask, const AddressInUse& used)
{
    const DWORD n = CIPAddress::BitAddress(network.c_str()), m = CIPAddress::BitAddress(mask.c_str());
    const bool maskValid = CIPAddress(mask.c_str()).IsValid() != 0;
    // The network address itself is no host address of its class when the block starts on a
    // class boundary (200.1.1.0/24): its first host must be one.
    if ((n & ~m) != 0 || !CIPAddress(network.c_str()).IsValid() || !HostAddress(Quad(n | 1u)))
        return Refuse(kNetwork, 9531);
    if (used(network))
        return Refuse(kNetwork, 9532);
    // A contiguous mask: its inverse plus one is a power of two.
    const DWORD inverse = ~m;
    const bool contiguous = (inverse & (inverse + 1)) == 0;
    if (!maskValid || m == 0 || m > 0xFFFFFFFCu || !contiguous)
        return Refuse(kMask, 9533);
    NatPoolAnswer answer;
    answer.first = Quad(n | 1u);
    answer.last = Quad((inverse | n) & ~1u);
    answer.mask = mask;
    return answer;
}

}  // namespace nat_pool
