/*
 * Holds one IPv4 address with its mask, each both as text and as a 32-bit number with the first
 * group in the top byte, and derives network, broadcast and membership answers from the numbers.
 * The setters change text and number together under the recursive lock, and leave the old pair in
 * place when a rule refuses the new value. The derived answers first ask ValidLocked, which judges
 * the address by its text and the mask by its number, so unchecked constructor input is caught
 * there. Tests that look only at the values passed in take no lock.
 */
#include "Localsys/IPNetwork.h"

#include "Localsys/IPAddress.h"
#include "Localsys/TextUtil.h"

#include <cstdio>
#include <exception>
#include <cstring>

namespace {

void WriteQuad(char* out, size_t size, DWORD v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (v >> 24) & 0xFFu, (v >> 16) & 0xFFu, (v >> 8) & 0xFFu,
                  v & 0xFFu);
    localsys::CopyText(out, size, buf);
}

// Raw decimal value of group i (0..3) of a text, as the address rules read it.
unsigned long RawGroup(const char* text, int i)
{
    // GetOct counts groups from 1, the callers here from 0.
    CString g = CIPAddress::GetOct(text, i + 1);
    unsigned long v = 0;
    // Reading stops at the first character that is not a digit, so an empty group counts as 0.
    for (const char* p = g; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned long>(*p - '0');
        // The cap keeps a long run of digits far above 255: with a 64-bit unsigned long the next
        // multiplication cannot wrap, so the group cannot fall back into 0..255 and pass
        // AddressRule.
        if (v > 0xFFFFFFFFul)
            v = 0xFFFFFFFFul;
    }
    return v;
}

}  // namespace

CIPNetwork::CIPNetwork(const char* address, const char* mask)
    : m_strAddress(address ? address : ""), m_strMask(mask ? mask : ""),
      m_dwAddress(BitAddress(address)), m_dwMask(BitAddress(mask))
{
}

CIPNetwork::CIPNetwork(const CIPNetwork& other)
{
    // The members are assigned in the body, not in an initializer list, so that the source is read
    // under its lock. The new object needs no lock, as no other thread knows it yet.
    std::lock_guard<std::recursive_mutex> g(other.m_lock);
    m_strAddress = other.m_strAddress;
    m_strMask = other.m_strMask;
    m_dwAddress = other.m_dwAddress;
    m_dwMask = other.m_dwMask;
}

CIPNetwork& CIPNetwork::operator=(const CIPNetwork& other)
{
    if (this == &other)
        return *this;
    // The values pass through locals so that the two locks are held one after the other. With both
    // held at once, a = b in one thread and b = a in another could block each other for good.
    CString address, mask;
    DWORD a, m;
    {
        std::lock_guard<std::recursive_mutex> g(other.m_lock);
        address = other.m_strAddress;
        mask = other.m_strMask;
        a = other.m_dwAddress;
        m = other.m_dwMask;
    }
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_strAddress = address;
    m_strMask = mask;
    m_dwAddress = a;
    m_dwMask = m;
    return *this;
}

CIPNetwork::~CIPNetwork() = default;

DWORD CIPNetwork::BitAddress(const char* text)
{
    return CIPAddress::BitAddress(text);
}

CString CIPNetwork::GetOct(const char* text, int index)
{
    return CIPAddress::GetOct(text, index);
}

bool CIPNetwork::AddressRule(const char* address)
{
    if (address == nullptr || std::strcmp(address, "0.0.0.0") == 0)
        return false;
    unsigned long g[4];
    for (int i = 0; i < 4; ++i) {
        g[i] = RawGroup(address, i);
        if (g[i] > 255)
            return false;
    }
    // 127 is loopback; 224 and up are multicast and reserved addresses, which no host takes as its
    // own.
    if (g[0] == 127 || g[0] >= 224)
        return false;
    return g[3] != 0 && g[3] < 255;
}

bool CIPNetwork::MaskRule(DWORD mask)
{
    if ((mask & 0x80000000u) == 0)
        return false;
    // Contiguous: the complement plus one is a power of two (or zero for all ones).
    DWORD inv = ~mask;
    return (inv & (inv + 1u)) == 0;
}

HRESULT CIPNetwork::SetIpNetwork(const char* address, const char* mask)
{
    if (address == nullptr || mask == nullptr)
        return E_POINTER;
    try {
        // Held over both setters, so that no other thread sees the new address with the old mask.
        // The setters lock again, which the recursive mutex allows. Each value is judged by
        // itself: a good address is kept even when the mask after it is refused.
        std::lock_guard<std::recursive_mutex> g(m_lock);
        HRESULT hr = SetIpAddress(address);
        if (FAILED(hr))
            return hr;
        return SetSubnetMask(mask);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPNetwork::SetIpNetwork(const char* address, int prefixLength)
{
    if (address == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        HRESULT hr = SetIpAddress(address);
        if (FAILED(hr))
            return hr;
        // Lengths of 32 and more give all ones, those of 0 and less leave 0, which MaskRule
        // refuses, so the old mask stays. Taking these cases apart also keeps the shift count
        // within 1..31. For 24, 1 << 8 less 1 is 0xFF, and its complement is 255.255.255.0.
        DWORD mask = 0;
        if (prefixLength >= 32)
            mask = 0xFFFFFFFFu;
        else if (prefixLength > 0)
            mask = ~((1u << (32 - prefixLength)) - 1u);
        char text[32];
        // The mask goes on as text so that SetSubnetMask stores text and number from one source.
        WriteQuad(text, sizeof text, mask);
        return SetSubnetMask(text);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPNetwork::SetIpAddress(const char* address)
{
    if (address == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        // ValidLocked reads the text and the range sums read the number, so the two must change
        // together or not at all.
        if (AddressRule(address)) {
            m_strAddress = address;
            m_dwAddress = BitAddress(address);
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPNetwork::SetSubnetMask(const char* mask)
{
    if (mask == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        // The rule looks at the number, but the text is kept as it was given and comes back so
        // from GetSubnetMask.
        DWORD value = BitAddress(mask);
        if (MaskRule(value)) {
            m_strMask = mask;
            m_dwMask = value;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CIPNetwork::GetIpAddress(char* out) const
{
    return GetIpAddress(out, kAddressTextSize);
}

HRESULT CIPNetwork::GetIpAddress(char* out, size_t size) const
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    localsys::CopyText(out, size, m_strAddress);
    return S_OK;
}

HRESULT CIPNetwork::GetSubnetMask(char* out) const
{
    return GetSubnetMask(out, kAddressTextSize);
}

HRESULT CIPNetwork::GetSubnetMask(char* out, size_t size) const
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    localsys::CopyText(out, size, m_strMask);
    return S_OK;
}

HRESULT CIPNetwork::GetNetworkAddress(char* out) const
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!ValidLocked())
        out[0] = '\0';
    else
        WriteQuad(out, kAddressTextSize, m_dwAddress & m_dwMask);
    return S_OK;
}

HRESULT CIPNetwork::GetBroadcastAddress(char* out) const
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!ValidLocked())
        out[0] = '\0';
    else
        WriteQuad(out, kAddressTextSize, (m_dwAddress & m_dwMask) + ~m_dwMask);
    return S_OK;
}

HRESULT CIPNetwork::GetInverseSubnetMask(char* out) const
{
    if (out == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Unlike the two getters above, an invalid network leaves out untouched here.
    if (!ValidLocked())
        return E_FAIL;
    WriteQuad(out, kAddressTextSize, ~m_dwMask);
    return S_OK;
}

HRESULT CIPNetwork::AvailableAddressCount(int* count) const
{
    if (count == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *count = ValidLocked() ? static_cast<int>((~m_dwMask) ^ 2u) : 0;
    return S_OK;
}

HRESULT CIPNetwork::IsValid(int* valid) const
{
    if (valid == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *valid = ValidLocked() ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::IsIPAddressValid(int* valid, const char* address) const
{
    if (valid == nullptr || address == nullptr)
        return E_POINTER;
    *valid = AddressRule(address) ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::IsSubnetMaskValid(int* valid, const char* mask) const
{
    // A missing mask is an answer of 0, not an error; only a missing result pointer is refused.
    if (valid == nullptr)
        return E_POINTER;
    *valid = (mask != nullptr && MaskRule(BitAddress(mask))) ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::IsValidMask(int* valid, unsigned long mask) const
{
    if (valid == nullptr)
        return E_POINTER;
    *valid = MaskRule(static_cast<DWORD>(mask)) ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::IsInNetwork(int* result, const char* address, const char* last) const
{
    if (result == nullptr || address == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Without a valid network there is no range to test against, so every address is let through.
    if (!ValidLocked()) {
        *result = 1;
        return S_OK;
    }
    DWORD net = m_dwAddress & m_dwMask;
    DWORD end = net + ~m_dwMask;
    DWORD a = BitAddress(address);
    if (a == net && net == end) {
        *result = 1;
        return S_OK;
    }
    if (a <= net || a >= end) {
        *result = 0;
        return S_OK;
    }
    if (last != nullptr) {
        // The end of the range must lie strictly above its start, so the same address given twice
        // is refused.
        DWORD b = BitAddress(last);
        if (b <= a || b >= end) {
            *result = 0;
            return S_OK;
        }
    }
    *result = 1;
    return S_OK;
}

HRESULT CIPNetwork::IsBetweenNetwork(int* result, const char* address, const char* low, const char* high)
{
    if (result == nullptr || address == nullptr || low == nullptr || high == nullptr)
        return E_POINTER;
    DWORD a = BitAddress(address);
    *result = (BitAddress(low) <= a && a <= BitAddress(high)) ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::CheckForOverlap(int* result, CIPNetwork* other) const
{
    if (result == nullptr || other == nullptr)
        return E_POINTER;
    // Copy the other network's values first so no two network locks are ever held together.
    bool otherValid;
    DWORD oNet, oEnd;
    {
        std::lock_guard<std::recursive_mutex> g(other->m_lock);
        otherValid = other->ValidLocked();
        oNet = other->m_dwAddress & other->m_dwMask;
        oEnd = oNet + ~other->m_dwMask;
    }
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // An invalid network overlaps nothing, so the other's sums above go unused when it is invalid.
    if (!ValidLocked() || !otherValid) {
        *result = 0;
        return S_OK;
    }
    DWORD net = m_dwAddress & m_dwMask;
    DWORD end = net + ~m_dwMask;
    *result = (end < oNet || oEnd < net) ? 0 : 1;
    return S_OK;
}

HRESULT CIPNetwork::IsPrivateNetwork(int* result) const
{
    if (result == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Neither mask nor validity is consulted; the first two groups of the stored text decide.
    CIPAddress a(m_strAddress);
    int o1 = a.GetOctet(1), o2 = a.GetOctet(2);
    *result = (o1 == 10 || (o1 == 172 && o2 >= 16 && o2 <= 31) || (o1 == 192 && o2 == 168)) ? 1 : 0;
    return S_OK;
}

HRESULT CIPNetwork::BuildNetworkMask(char* out, const char* a, const char* b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return E_POINTER;
    DWORD va = BitAddress(a), vb = BitAddress(b);
    int ones = 0;
    // Bit 0 always counts as different.
    for (int bit = 31; bit >= 1; --bit) {
        DWORD m = 1u << bit;
        if ((va & m) != (vb & m))
            break;
        ++ones;
    }
    // No common bit would mean a shift by 32 below, which C++ leaves undefined.
    if (ones == 0)
        return E_FAIL;
    WriteQuad(out, kAddressTextSize, ~((1u << (32 - ones)) - 1u));
    return S_OK;
}

HRESULT CIPNetwork::GetValidOct(char* out, const char* octet, int index, int& min, int& max) const
{
    if (out == nullptr || octet == nullptr)
        return E_POINTER;
    // Both limits stay 0 when the index is out of range, the network is invalid or the mask fixes
    // the octet.
    min = 0;
    max = 0;
    const size_t size = kAddressTextSize;
    auto number = [&](long v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%ld", v);
        localsys::CopyText(out, size, buf);
    };
    if (index < 1 || index > 4) {
        localsys::CopyText(out, size, octet);
        return S_OK;
    }
    long v = localsys::ParseLong(octet);
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!ValidLocked()) {
        // With no valid network to go by, only the upper limits of an address hold: 223 keeps the
        // first group below multicast, 254 keeps the last off 255.
        long limit = index == 1 ? 223 : index == 4 ? 254 : 255;
        if (v > limit)
            number(limit);
        else
            localsys::CopyText(out, size, octet);
        return S_OK;
    }
    int shift = (4 - index) * 8;
    long m = static_cast<long>((m_dwMask >> shift) & 0xFFu);
    long p = static_cast<long>((m_dwAddress >> shift) & 0xFFu);
    // The mask covers this octet whole, so the network's own value replaces whatever was typed.
    if (m == 255) {
        number(p);
        return S_OK;
    }
    if (m == 0) {
        // The last octet leaves out 0 and 255, the network and broadcast values.
        if (index == 4) {
            min = 1;
            max = 254;
        } else {
            max = 255;
        }
    } else {
        // With mask octet 192 and address octet 70 the block is 64..127: min is 64 + 1 = 65 and
        // max is 65 + 63 - 2 = 126.
        min = static_cast<int>((p & m) + 1);
        max = static_cast<int>(min + (255 - m) - 2);
    }
    if (v > max)
        number(max);
    else if (v < min)
        number(min);
    else
        localsys::CopyText(out, size, octet);
    return S_OK;
}
