/*
 * Builds the query for one host name and reads a datagram that may answer it. The reader first
 * matches identifier, response bit and repeated question, then looks at the error code, then walks
 * the answers up to the first host address. Nothing is kept between the two calls, so both must be
 * given the same id and host.
 */
#include "Cmdengine/DNSMessage.h"

#include <cctype>
#include <cstring>
#include <string>

namespace cmdengine {

namespace {

// Identifier, flags and four counts, two bytes each.
constexpr size_t kHeader = 12;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xff));
}

// Skips a name at *pos; false when it runs past the end or a length byte is reserved.
bool SkipName(const uint8_t* data, size_t size, size_t* pos)
{
    size_t p = *pos;
    // A name of 255 bytes holds at most 127 labels and the closing zero, so 128 passes are enough.
    for (int labels = 0; labels < 128; ++labels) {
        if (p >= size)
            return false;
        const uint8_t len = data[p];
        if (len == 0) {
            *pos = p + 1;
            return true;
        }
        // A compression pointer takes two bytes and ends the name. It is stepped over and not
        // followed, so pointers that form a circle cannot trap the loop.
        if ((len & 0xc0) == 0xc0) {
            if (p + 2 > size)
                return false;
            *pos = p + 2;
            return true;
        }
        if (len & 0xc0)
            return false;
        // May land past the end; the test at the top of the next pass catches that before a byte
        // is read.
        p += 1 + len;
    }
    return false;
}

// Reads the question's name (no compression is allowed there) in lower case.
bool ReadQuestionName(const uint8_t* data, size_t size, size_t* pos, std::string* name)
{
    size_t p = *pos;
    name->clear();
    for (int labels = 0; labels < 128; ++labels) {
        if (p >= size)
            return false;
        const uint8_t len = data[p];
        if (len == 0) {
            *pos = p + 1;
            return true;
        }
        // The limit of 63 also refuses compression pointers, whose first byte is at least 0xc0.
        if (len > 63 || p + 1 + len > size)
            return false;
        if (!name->empty())
            *name += '.';
        for (size_t i = 0; i < len; ++i)
            *name += static_cast<char>(std::tolower(data[p + 1 + i]));
        p += 1 + len;
    }
    return false;
}

// Brings host into the form ReadQuestionName yields, so that the two compare as plain strings:
// "Router..Local." becomes "router.local".
std::string CanonicalName(std::string_view host)
{
    std::string name;
    size_t start = 0;
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos)
            dot = host.size();
        if (dot > start) {
            if (!name.empty())
                name += '.';
            for (size_t i = start; i < dot; ++i)
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(host[i])));
        }
        start = dot + 1;
    }
    return name;
}

} // namespace

HRESULT BuildDNSQuery(uint16_t id, std::string_view host, std::vector<uint8_t>& out)
{
    out.clear();
    Put16(out, id);
    Put16(out, 0);  // flags: a standard query
    Put16(out, 1);  // one question
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    size_t start = 0, nameBytes = 0;
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        if (dot == std::string_view::npos)
            dot = host.size();
        const size_t len = dot - start;
        // A refusal leaves the header and any earlier labels in out, so its content counts on S_OK
        // alone.
        if (len > 63)
            return E_INVALIDARG;
        if (len > 0) {
            // Each label follows its length: "abc.de" goes out as 3 a b c 2 d e, and nameBytes
            // becomes 4 + 3 = 7.
            out.push_back(static_cast<uint8_t>(len));
            out.insert(out.end(), host.begin() + start, host.begin() + dot);
            nameBytes += 1 + len;
        }
        start = dot + 1;
    }
    // The + 1 is the closing zero pushed below. A host of dots alone has no labels and is refused
    // like an empty one.
    if (nameBytes == 0 || nameBytes + 1 > 255)
        return E_INVALIDARG;
    out.push_back(0);
    Put16(out, 1);  // host address
    Put16(out, 1);  // internet
    return S_OK;
}

DNSReply ReadDNSReply(const uint8_t* data, size_t size, uint16_t id, std::string_view host, uint32_t* address)
{
    if (!data || size < kHeader || Read16(data) != id || !(data[2] & 0x80))
        return DNSReply::NotOurs;
    if (Read16(data + 4) != 1)
        return DNSReply::NotOurs;
    size_t pos = kHeader;
    std::string asked;
    if (!ReadQuestionName(data, size, &pos, &asked) || asked != CanonicalName(host))
        return DNSReply::NotOurs;
    if (pos + 4 > size || Read16(data + pos) != 1 || Read16(data + pos + 2) != 1)
        return DNSReply::NotOurs;
    pos += 4;
    // Read after the question matched, so an error reply to some other question counts as NotOurs.
    if ((data[3] & 0x0f) != 0)
        return DNSReply::NoAddress;
    const uint16_t answers = Read16(data + 6);
    for (uint16_t i = 0; i < answers; ++i) {
        // Ten fixed bytes follow the name: type, class, a time to live of four bytes, and the data
        // length at offset 8.
        if (!SkipName(data, size, &pos) || pos + 10 > size)
            return DNSReply::NoAddress;
        const uint16_t type = Read16(data + pos);
        const uint16_t cls = Read16(data + pos + 2);
        const uint16_t length = Read16(data + pos + 8);
        pos += 10;
        if (pos + length > size)
            return DNSReply::NoAddress;
        if (type == 1 && cls == 1 && length == 4) {
            // A null address is allowed when the verdict alone is wanted.
            if (address)
                std::memcpy(address, data + pos, 4);
            return DNSReply::Address;
        }
        // Steps over other records, such as an alias that comes before the address.
        pos += length;
    }
    return DNSReply::NoAddress;
}

} // namespace cmdengine
