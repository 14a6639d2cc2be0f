// The byte link under a router session (telnet in TelnetTransport.h, serial console in
// SerialTransport.h).
#pragma once

#include "Platform/WinTypes.h"

#include <mutex>
#include <string>
#include <string_view>

namespace linkwire {

class Transport {
public:
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport();

    int Fd() const { return m_fd; }
    // Turns bytes read from the link into the router's text; may answer on the link (telnet
    // option negotiation). Called from the reader thread only.
    virtual void Decode(const char* data, size_t size, std::string& text) = 0;
    // Writes text to the router; false when the link failed.
    bool Write(std::string_view text);
    void Close();

protected:
    virtual std::string Encode(std::string_view text) = 0;
    bool WriteRaw(std::string_view bytes);

    int m_fd = -1;

private:
    std::mutex m_writeLock;
};

} // namespace linkwire
