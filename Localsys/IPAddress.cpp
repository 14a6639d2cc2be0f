/*
 * Keeps an IPv4 address as text and parses that text again whenever octets, masks, arithmetic or
 * validity are asked for. Text that is assigned passes through Canonical, which tidies a
 * well-formed quad and keeps anything else as given, so the stored text may be no address at all.
 * Numeric results are written back as a quad. Irregular text is read in two ways: ScanOctets stops
 * at the first thing it cannot read, while CutGroups and GroupValue cut at the dots and take the
 * leading digits of a group.
 */
#include "Localsys/IPAddress.h"

#include "Localsys/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The four groups of a text cut at its dots: before the first, between the first and second,
// between the second and third, after the last. Missing groups are empty.
void CutGroups(const char* text, std::string_view groups[4])
{
    for (int i = 0; i < 4; ++i)
        groups[i] = {};
    if (text == nullptr)
        return;
    std::string_view s(text);
    size_t d1 = s.find('.');
    groups[0] = s.substr(0, d1);
    if (d1 == std::string_view::npos)
        return;
    size_t last = s.rfind('.');
    groups[3] = s.substr(last + 1);
    size_t d2 = s.find('.', d1 + 1);
    // Taken with one or two dots, when the last group still goes to slot 3: "1.2.3" gives "1",
    // "2", empty, "3", and "1.2" gives "1", empty, empty, "2".
    if (d2 == std::string_view::npos || d2 == last) {
        if (d2 != std::string_view::npos)
            groups[1] = s.substr(d1 + 1, d2 - d1 - 1);
        return;
    }
    groups[1] = s.substr(d1 + 1, d2 - d1 - 1);
    size_t d3 = s.find('.', d2 + 1);
    groups[2] = s.substr(d2 + 1, d3 - d2 - 1);
}

// Decimal value of the leading digits of a group (0 without digits), saturating.
unsigned long GroupValue(std::string_view g)
{
    unsigned long v = 0;
    for (char c : g) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + static_cast<unsigned long>(c - '0');
        if (v > 0xFFFFFFFFul)
            v = 0xFFFFFFFFul;
    }
    return v;
}

// Octets as "%d.%d.%d.%d" reads them: groups not read stay 0.
void ScanOctets(const char* text, int oct[4])
{
    for (int i = 0; i < 4; ++i)
        oct[i] = 0;
    if (text == nullptr)
        return;
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.')
                return;
            ++p;
        }
        // Blanks and a sign may precede a number: "10. 5.-1.7" gives 10, 5, -1, 7, while
        // "10.x.3.4" stops at the x and gives 10, 0, 0, 0.
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            ++p;
        bool neg = false;
        if (*p == '+' || *p == '-') {
            neg = *p == '-';
            ++p;
        }
        if (*p < '0' || *p > '9')
            return;
        long long v = 0;
        while (*p >= '0' && *p <= '9') {
            // Growth stops once the limit is reached, so the product cannot overflow; further
            // digits are still consumed, and the clamp below sets the final value.
            if (v < 0x7FFFFFFFLL)
                v = v * 10 + (*p - '0');
            ++p;
        }
        if (v > 0x7FFFFFFFLL)
            v = 0x7FFFFFFFLL;
        oct[i] = static_cast<int>(neg ? -v : v);
    }
}

CString Quad(int a, int b, int c, int d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", a, b, c, d);
    return CString(buf);
}

CString QuadOf(DWORD v)
{
    return Quad(static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

DWORD PackOctets(const int oct[4])
{
    return (static_cast<DWORD>(oct[0] & 0xFF) << 24) | (static_cast<DWORD>(oct[1] & 0xFF) << 16) |
           (static_cast<DWORD>(oct[2] & 0xFF) << 8) | static_cast<DWORD>(oct[3] & 0xFF);
}

}  // namespace

std::string CIPAddress::Canonical(std::string_view text)
{
    unsigned long octets[4] = {0, 0, 0, 0};
    int group = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c == '.') {
            // Leaves before a fifth group could index past octets.
            if (digits == 0 || ++group > 3)
                return std::string(text);
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            octets[group] = octets[group] * 10 + static_cast<unsigned long>(c - '0');
            if (octets[group] > 255)
                return std::string(text);
            ++digits;
        } else {
            return std::string(text);
        }
    }
    if (group != 3 || digits == 0)
        return std::string(text);
    char quad[16];
    std::snprintf(quad, sizeof quad, "%lu.%lu.%lu.%lu", octets[0], octets[1], octets[2], octets[3]);
    return quad;
}

CIPAddress::CIPAddress(const char* text) : m_strAddress(Canonical(text ? text : "")) {}

CIPAddress& CIPAddress::operator=(const char* text)
{
    m_strAddress = Canonical(text ? text : "");
    return *this;
}

CIPAddress& CIPAddress::operator=(const unsigned char* text)
{
    m_strAddress = Canonical(text ? reinterpret_cast<const char*>(text) : "");
    return *this;
}

CIPAddress& CIPAddress::operator=(DWORD value)
{
    m_strAddress = QuadOf(value);
    return *this;
}

void CIPAddress::SetIPString(const CString& text)
{
    m_strAddress = Canonical(text.Str());
}

DWORD CIPAddress::GetAsDWORD() const
{
    int oct[4];
    ScanOctets(m_strAddress, oct);
    return (static_cast<DWORD>(oct[0]) << 24) + (static_cast<DWORD>(oct[1]) << 16) +
           (static_cast<DWORD>(oct[2]) << 8) + static_cast<DWORD>(oct[3]);
}

int CIPAddress::IsValid() const
{
    std::string s(static_cast<const char*>(m_strAddress));
    if (s.find('.') == std::string::npos)
        return 0;
    // The added dot closes the last group, so the loop checks it like the others.
    s += '.';
    enum { InGroup, AfterDot } state = InGroup;
    int groups = 0;
    unsigned long value = 0;
    for (char c : s) {
        bool digit = c >= '0' && c <= '9';
        if (state == AfterDot) {
            if (!digit)
                return 0;
            state = InGroup;
            value = static_cast<unsigned long>(c - '0');
            continue;
        }
        if (digit) {
            value = value * 10 + static_cast<unsigned long>(c - '0');
            // Caps long digit runs before they overflow, at a value still above 255.
            if (value > 100000)
                value = 100000;
            continue;
        }
        if (c != '.')
            return 0;
        ++groups;
        if (groups > 4 || value > 255 || (groups == 1 && value == 0))
            return 0;
        value = 0;
        state = AfterDot;
    }
    return groups == 4 ? 1 : 0;
}

int CIPAddress::IsIPAddressValid() const
{
    if (m_strAddress == "0.0.0.0")
        return 0;
    std::string_view g[4];
    CutGroups(m_strAddress, g);
    for (auto& grp : g)
        if (GroupValue(grp) > 255)
            return 0;
    unsigned long first = GroupValue(g[0]);
    if (first == 127 || first >= 224)
        return 0;
    CIPAddress mask = GetClassMask();
    return VerifyHostAddress(m_strAddress, mask);
}

int CIPAddress::VerifyHostAddress(const char* address, const char* mask)
{
    DWORD a = BitAddress(address);
    DWORD m = BitAddress(mask);
    DWORD host = a & ~m;
    return (host != 0 && host != ~m) ? 1 : 0;
}

CIPAddress CIPAddress::GetClassMask() const
{
    // From 224 up no branch applies and mask stays as constructed; IsIPAddressValid refuses those
    // addresses before it calls here.
    int first = GetOctet(1);
    CIPAddress mask;
    if (first < 128)
        mask = "255.0.0.0";
    else if (first < 192)
        mask = "255.255.0.0";
    else if (first < 224)
        mask = "255.255.255.0";
    return mask;
}

int CIPAddress::GetOctet(int index) const
{
    if (index < 1 || index > 4)
        return 0;
    int oct[4];
    ScanOctets(m_strAddress, oct);
    return oct[index - 1];
}

void CIPAddress::SetOctet(int index, unsigned char value)
{
    if (index < 1 || index > 4)
        return;
    int oct[4];
    ScanOctets(m_strAddress, oct);
    oct[index - 1] = value;
    m_strAddress = Quad(oct[0], oct[1], oct[2], oct[3]);
}

CIPAddress& CIPAddress::operator++()
{
    int oct[4];
    ScanOctets(m_strAddress, oct);
    m_strAddress = QuadOf(PackOctets(oct) + 1u);
    return *this;
}

CIPAddress& CIPAddress::operator--()
{
    int oct[4];
    ScanOctets(m_strAddress, oct);
    m_strAddress = QuadOf(PackOctets(oct) - 1u);
    return *this;
}

CIPAddress& CIPAddress::operator+=(int n)
{
    int oct[4];
    ScanOctets(m_strAddress, oct);
    long long sum = static_cast<long long>(oct[3]) + n;
    if (sum > 254)
        sum -= 254;
    // Large steps wrap again so the octet stays within one host range (in one step: a step near
    // the int limit would take millions of turns).
    if (sum > 255)
        sum -= 254 * ((sum - 2) / 254);
    oct[3] = static_cast<int>(sum);
    m_strAddress = Quad(oct[0], oct[1], oct[2], oct[3]);
    return *this;
}

long CIPAddress::operator-(const CIPAddress& other) const
{
    // Invalid operands also give 0, so 0 does not prove that two addresses are equal.
    if (!IsValid() || !other.IsValid())
        return 0;
    long d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<long>(GetOctet(i + 1)) - other.GetOctet(i + 1);
    auto pos = [](long v) { return v > 0 ? v : 0; };
    const long b = 254;
    return pos(d[3]) + b * pos(d[2] - 1) + b * b * pos(d[1] - 1) + b * b * b * pos(d[0] - 1);
}

int CIPAddress::AsByte(unsigned char* buffer) const
{
    if (buffer == nullptr)
        return 0;
    size_t len = static_cast<size_t>(m_strAddress.GetLength());
    std::memcpy(buffer, static_cast<const char*>(m_strAddress), len);
    buffer[len] = 0;
    buffer[len + 1] = 0;
    return static_cast<int>(len + 2);
}

int CIPAddress::AsByte(unsigned char* buffer, size_t size) const
{
    if (buffer == nullptr || size < 2)
        return 0;
    size_t len = static_cast<size_t>(m_strAddress.GetLength());
    if (len > size - 2)
        len = size - 2;
    std::memcpy(buffer, static_cast<const char*>(m_strAddress), len);
    buffer[len] = 0;
    buffer[len + 1] = 0;
    return static_cast<int>(len + 2);
}

CString CIPAddress::GetOct(const char* text, int index)
{
    if (index < 1 || index > 4)
        return CString();
    std::string_view g[4];
    CutGroups(text, g);
    return CString(std::string(g[index - 1]).c_str());
}

// Missing groups count as 0 and larger ones keep their low 8 bits, so 300 counts as 44;
// IsIPAddressValid refuses such groups before it gets here.
DWORD CIPAddress::BitAddress(const char* text)
{
    std::string_view g[4];
    CutGroups(text, g);
    DWORD v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<DWORD>(GroupValue(g[i]) & 0xFF);
    return v;
}
