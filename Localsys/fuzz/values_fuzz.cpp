// The typed-value classes over any text: addresses, networks, hex numbers, phone numbers, country
// names. Buffers are exactly the documented size, so a write past them is caught.
#include "Localsys/Country.h"
#include "Localsys/HexString.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/Phone.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// Runs one address through parsing, arithmetic and byte output. Most answers are dropped, because
// any text is allowed and the call only has to return without a bad access; the two checks hold
// for every input.
void Address(const std::string& text, const std::string& other, int index, unsigned char octet, int step)
{
    CIPAddress a(text.c_str());
    CIPAddress b;
    b = other.c_str();
    a.IsValid();
    a.IsIPAddressValid();
    a.GetClassMask();
    a.GetAsDWORD();
    a.GetOctet(index);
    static_cast<void>(a - b);
    static_cast<void>(b - a);
    std::vector<unsigned char> bytes(static_cast<size_t>(a.GetText().GetLength()) + 2);
    if (a.AsByte(bytes.data()) != static_cast<int>(bytes.size()))
        Fail("AsByte answered another length than text + 2");
    // Index runs from -1 to 6 here, which gives sizes from 0 to 6, too short for many texts.
    std::vector<unsigned char> some(static_cast<size_t>(index < 0 ? 0 : index % 8));
    a.AsByte(some.data(), some.size());
    CIPAddress::GetOct(text.c_str(), index);
    const DWORD bits = CIPAddress::BitAddress(text.c_str());
    CIPAddress c;
    c = bits;
    // This holds for unreadable text too, since the comparison starts from the number the text
    // gave and not from the text.
    if (CIPAddress::BitAddress(c) != bits)
        Fail("an address made from a number does not read back as that number");
    // The changes come last, so that the reads above work on the address as it was parsed.
    a.SetOctet(index, octet);
    ++a;
    --b;
    a += step;
}

// Calls the network class with unrelated texts as address, mask and other address. The text buffer
// is reused by each output call and never compared.
void Network(const std::string& address, const std::string& mask, const std::string& other, int prefix, int index)
{
    CIPNetwork n(address.c_str(), mask.c_str());
    CIPNetwork m;
    m.SetIpNetwork(other.c_str(), prefix);
    n.SetIpNetwork(address.c_str(), mask.c_str());
    char text[CIPNetwork::kAddressTextSize];
    n.GetIpAddress(text);
    n.GetSubnetMask(text);
    n.GetNetworkAddress(text);
    n.GetBroadcastAddress(text);
    n.GetInverseSubnetMask(text);
    std::vector<char> some(static_cast<size_t>(index < 0 ? 0 : index % 24));
    n.GetIpAddress(some.data(), some.size());
    n.GetSubnetMask(some.data(), some.size());
    int result = 0;
    n.AvailableAddressCount(&result);
    n.IsValid(&result);
    n.IsIPAddressValid(&result, other.c_str());
    n.IsSubnetMaskValid(&result, other.c_str());
    n.IsInNetwork(&result, other.c_str());
    n.IsInNetwork(&result, other.c_str(), mask.c_str());
    CIPNetwork::IsBetweenNetwork(&result, address.c_str(), mask.c_str(), other.c_str());
    // Asked both ways round, so each network is once the object and once the argument.
    n.CheckForOverlap(&result, &m);
    m.CheckForOverlap(&result, &n);
    n.IsPrivateNetwork(&result);
    CIPNetwork::BuildNetworkMask(text, address.c_str(), other.c_str());
    int low = 0, high = 0;
    n.GetValidOct(text, other.c_str(), index, low, high);
    // Copies from one network, then assigns another over it, so both ways of copying run on
    // objects filled from fuzzed text.
    CIPNetwork copy(n);
    copy = m;
    CIPNetwork::BitAddress(other.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Index reaches outside the four octets on both sides, and the prefix below goes past both
    // ends of 0 to 32.
    const int index = in.ConsumeIntegralInRange<int>(-1, 6);
    const int prefix = in.ConsumeIntegralInRange<int>(-2, 34);
    const int step = in.ConsumeIntegral<int>();
    const unsigned char octet = in.ConsumeIntegral<unsigned char>();
    // A backslash followed by another character ends such a string early, so a seed can set where
    // a, b and c divide. What is left over goes to c.
    const std::string a = in.ConsumeRandomLengthString(64);
    const std::string b = in.ConsumeRandomLengthString(64);
    const std::string c = in.ConsumeRemainingBytesAsString();

    Address(a, b, index, octet, step);
    Network(a, b, c, prefix, index);

    CHexString hex;
    hex = a.c_str();
    hex.IsValidIPX();
    hex.IsSameIPX(b.c_str());
    CPhone phone;
    phone = a.c_str();
    if (phone.isValid() && phone.GetValue().IsEmpty())
        Fail("a valid phone number without digits");
    // Text that names no country goes through as well, so the name lookup must take whatever type
    // the first call answers.
    CCountry::NameOfType(CCountry::TypeOfName(a.c_str()));
    return 0;
}
