// A datagram as the answer to the discovery query: never read past its end.
#include "Cmdengine/DNSMessage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t address = 0;
    // the identifier the seeds carry, and the discovery host name of the seeds
    cmdengine::ReadDNSReply(data, size, 0x4242, "router.setup", &address);
    return 0;
}
