// The kernel's address list as the Linux host object reads it from netlink.
#include "Localsys/LinuxHostPC.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : localsys::ParseAddressDump(bytes))
        if (!localsys::IsInterfaceName(entry.label) || entry.address.empty())
            __builtin_trap();
    return 0;
}
