// The discovery query and the reader of its answer (RFC 1035 layout, 16-bit fields most
// significant byte first). The reader treats the datagram as outside input: every offset is
// checked against its length.
#pragma once

#include "Platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cmdengine {

// A standard query for the host address (type 1, class 1) of host, with identifier id.
// E_INVALIDARG for an empty name, a label over 63 characters or a name over 255 bytes.
HRESULT BuildDNSQuery(uint16_t id, std::string_view host, std::vector<uint8_t>& out);

enum class DNSReply {
    NotOurs,   // not a response to this query (other id, other question, malformed)
    NoAddress, // our question, but an error code or no host address in the answers
    Address,   // *address holds the first host address (network byte order)
};

// Reads a datagram as the answer to the query of id for host (names compared without regard
// to case).
DNSReply ReadDNSReply(const uint8_t* data, size_t size, uint16_t id, std::string_view host, uint32_t* address);

} // namespace cmdengine
