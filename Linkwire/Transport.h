// The byte link under a router session (telnet in TelnetTransport.h, serial console in
// SerialTransport.h).
#pragma once

#include "Platform/WinTypes.h"

#include <atomic>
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
    // option negotiation), which fails the link when the answer cannot be written. Called from
    // the reader thread only.
    virtual void Decode(const char* data, size_t size, std::string& text) = 0;
    // Writes text to the router; false when the link failed.
    bool Write(std::string_view text);
    // Whether a write failed (refused, or no byte taken within the write wait): the link is then
    // failed for good, and later writes answer false at once.
    bool Failed() const { return m_failed.load(); }
    void Close();

protected:
    virtual std::string Encode(std::string_view text) = 0;
    bool WriteRaw(std::string_view bytes);

    int m_fd = -1;

private:
    std::mutex m_writeLock;
    std::atomic<bool> m_failed{false};
};

} // namespace linkwire
