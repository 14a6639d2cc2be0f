// CDNSResolve: one discovery exchange over a datagram socket. It sends the query for the
// discovery host name (broadcast, or to a given server) and accepts only the answer to that
// query: a random identifier and the question name must match, the reply must come from the
// port the query went to, and the address in the answer must be the sender's own.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <string>

class CAsyncObject;

class CDNSResolve {
public:
    CDNSResolve();
    ~CDNSResolve();
    CDNSResolve(const CDNSResolve&) = delete;
    CDNSResolve& operator=(const CDNSResolve&) = delete;

    // A datagram socket on any local port with broadcasting on. S_OK, else E_FAIL.
    HRESULT Setup();
    // Sends one query for hostName to port of server (a dotted quad; empty: the broadcast
    // address). S_OK, also when the send failed; E_INVALIDARG for an unusable name or server;
    // E_UNEXPECTED before Setup.
    HRESULT Resolve(const char* server, const char* hostName, int port);
    // Waits up to ms of the platform clock for answers, reading each datagram that arrives; ends
    // early once answered, on a socket error or when the request is cancelled.
    void Wait(DWORD ms, CAsyncObject* request);
    // Reads one waiting datagram; errorCode not 0 (or a failed read) sets the error flag.
    void OnReceive(int errorCode);
    void Close();

    int GetAnswered() const { return m_bAnswered; }
    int GetError() const { return m_bError; }
    int GetReady() const { return m_bReady; }
    // The dotted quad of the router that answered; empty until then.
    const CString& GetResponderAddress() const { return m_strResponder; }

private:
    CString m_strResponder;
    int m_bError = 0;
    int m_bAnswered = 0;
    int m_bReady = 0;
    int m_fd = -1;
    uint16_t m_id = 0;
    uint16_t m_port = 0;
    std::string m_host;
};
