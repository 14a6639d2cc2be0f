// The reader of an HTTP/1.x response as the new router's configuration server sends it. The
// response is outside input: it is read with every offset checked and its size bounded.
#pragma once

#include "Linkwire/Router.h"
#include "Platform/WinTypes.h"

#include <string>
#include <string_view>

namespace cmdengine {

// Larger responses are refused: a command's page holds a reply as long as a router session keeps
// and its markup.
inline constexpr size_t kMaxHTTPResponse = CRouter::kLongestReply + 65536;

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

// The text of a command's page (the output of an exec command the server ran): the page with its
// markup left out (every "<...>", an unclosed one to the end) and the character references
// "&lt;", "&gt;", "&amp;", "&quot;" and "&#N;" (N from 1 to 255) read; any other "&" stays.
std::string ExecPageText(std::string_view page);

// A path segment with every byte outside letters, digits and "-._~" percent-encoded.
std::string EncodePathSegment(std::string_view text);

} // namespace cmdengine
