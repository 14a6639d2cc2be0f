// Serial console link to a router.
#pragma once

#include "Linkwire/Transport.h"

#include <string>

namespace linkwire {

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
