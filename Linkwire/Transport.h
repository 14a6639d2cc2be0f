// The byte links under a router session: a telnet connection or a serial console.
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

// Telnet client: accepts the server's echo and suppress-go-ahead, refuses every other option,
// doubles 0xFF when writing and strips commands when reading.
class TelnetTransport : public Transport {
public:
    // address: dotted quad. Answers S_OK, E_INVALIDARG for a bad address or port, or a failure.
    HRESULT Open(const char* address, int port, DWORD timeoutMs);
    void Decode(const char* data, size_t size, std::string& text) override;

    static constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                                   SE = 240, OPT_ECHO = 1, OPT_SGA = 3;

protected:
    std::string Encode(std::string_view text) override;

private:
    enum class State { Data, Iac, Option, Sub, SubIac, Cr };
    void Negotiate(unsigned char verb, unsigned char option);
    State m_state = State::Data;
    unsigned char m_verb = 0;
    bool m_remoteOn[256] = {};
    bool m_localOn[256] = {};
};

// Serial console: raw mode, 9600 baud 8N1 unless told otherwise.
class SerialTransport : public Transport {
public:
    HRESULT Open(const std::string& device, unsigned baud = 9600);
    void Decode(const char* data, size_t size, std::string& text) override;

    // Device path of COM port index (0 = COM1) from TRELLAN_COM1..TRELLAN_COM4, defaults
    // /dev/ttyS0../dev/ttyS3; empty for an index out of range.
    static std::string DevicePathFor(int index);

protected:
    std::string Encode(std::string_view text) override;
};

} // namespace linkwire
