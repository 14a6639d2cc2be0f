// The reader of an HTTP/1.x response as the new router's configuration server sends it. The
// response is outside input: it is read with every offset checked and its size bounded.
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

namespace cmdengine {

// Larger responses are refused.
inline constexpr size_t kMaxHTTPResponse = 65536;

struct HTTP_RESPONSE {
    int status = 0;     // 100..599
    std::string body;   // after the header block, cut to Content-Length when it is given
};

// S_OK with the status and body; E_FAIL for a response that is malformed, incomplete (fewer
// body bytes than Content-Length says, no end of the header block) or too large.
HRESULT ReadHTTPResponse(std::string_view raw, HTTP_RESPONSE* out);

// The line number a VTY page links to: the number after the first "line/" that follows the
// first "A HREF=/". E_FAIL when the page has no such link or number, or a number above 9999.
HRESULT ReadVtyLineNumber(std::string_view page, int* line);

// A path segment with every byte outside letters, digits and "-._~" percent-encoded.
std::string EncodePathSegment(std::string_view text);

} // namespace cmdengine
