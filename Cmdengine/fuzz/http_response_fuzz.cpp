// A response of the new router's configuration server, the VTY page in its body, and the text of
// a command's page as a router found again is told apart by it.
#include "Cmdengine/HTTPResponse.h"
#include "Cmdengine/QorvVersionParser.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    cmdengine::HTTP_RESPONSE response;
    if (SUCCEEDED(cmdengine::ReadHTTPResponse(raw, &response))) {
        int line = 0;
        cmdengine::ReadVtyLineNumber(response.body, &line);
        // a command's page: its text is never longer than the page, and identifies a router or not
        const std::string text = cmdengine::ExecPageText(response.body);
        if (text.size() > response.body.size())
            __builtin_trap();
        // a page without markup or references is its own text
        if (response.body.find_first_of("<&") == std::string::npos && text != response.body)
            __builtin_trap();
        CQorvVersionParser::RouterIdentity(text.c_str());
    }
    return 0;
}
