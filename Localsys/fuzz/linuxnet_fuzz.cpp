// The kernel's route table and nmcli's terse lines as the Linux host object reads them.
#include "Localsys/LinuxHostPC.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& route : localsys::ParseRouteTable(text))
        if (!localsys::IsInterfaceName(route.device))
            __builtin_trap();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto fields = localsys::SplitTerseLine(line);
        if (fields.empty())
            __builtin_trap();
        if (fields.size() == 2)
            localsys::IsConnectionUuid(fields[1]);
    }
    localsys::MaskPrefixLength(text.c_str());
    return 0;
}
