// CHTTPSetupClient: well-formed HTTP/1.0 GET requests to a new router's configuration server,
// one TCP connection per request, with no proxy and no cache. Waits go through the platform
// clock and end when the request is cancelled.
#pragma once

#include "Cmdengine/HTTPResponse.h"
#include "Platform/WinTypes.h"

#include <string>

class CAsyncObject;

class CHTTPSetupClient {
public:
    // address: a dotted quad.
    CHTTPSetupClient(std::string address, int port);

    // Longest wait for a connection and for the whole response.
    static constexpr DWORD kTimeoutMs = 10000;

    // GET path (beginning with "/"). S_OK with the response read, whatever its status;
    // E_INVALIDARG for a path with a blank or control character; E_ABORT when cancelled;
    // E_FAIL when no connection, no complete response or a malformed one.
    HRESULT Get(const std::string& path, CAsyncObject* request, cmdengine::HTTP_RESPONSE* response);

private:
    std::string m_address;
    int m_port;
};
