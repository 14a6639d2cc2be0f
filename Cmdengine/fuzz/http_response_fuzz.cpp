// A response of the new router's configuration server, and the VTY page in its body.
#include "Cmdengine/HTTPResponse.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    cmdengine::HTTP_RESPONSE response;
    if (SUCCEEDED(cmdengine::ReadHTTPResponse(raw, &response))) {
        int line = 0;
        cmdengine::ReadVtyLineNumber(response.body, &line);
    }
    return 0;
}
