// nmcli's name-server output and a resolver configuration as the Linux host object reads them:
// no input may crash the readers, and what they keep is a bounded list of usable addresses.
#include "Localsys/LinuxHostPC.h"

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace {

void Check(const std::vector<std::string>& servers)
{
    if (servers.size() > localsys::kMaxNameServers)
        __builtin_trap();
    for (const auto& server : servers) {
        in_addr a{};
        if (inet_pton(AF_INET, server.c_str(), &a) != 1 || server.rfind("127.", 0) == 0 || server == "0.0.0.0")
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto found = localsys::ParseNmcliNameServers(text);
    Check(found.dns);
    Check(found.wins);
    Check(localsys::ParseResolverConfig(text));
    return 0;
}
