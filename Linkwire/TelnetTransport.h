// Telnet client link to a router.
#pragma once

#include "Linkwire/Transport.h"

namespace linkwire {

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

} // namespace linkwire
