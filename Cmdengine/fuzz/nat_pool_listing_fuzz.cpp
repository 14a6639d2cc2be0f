// A router's running configuration into the NAT generator's reader of its pool and rule: no input
// may crash it or read out of bounds, and the pool it names is one word of the rule's line.
#include "Cmdengine/QorvNATService.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    const CQorvNATService::PoolReading found = CQorvNATService::ReadPools(text, "isp");
    if (found.rulePool.find_first_of(" \t\r\n") != std::string::npos ||
        (!found.rulePool.empty() && text.find(found.rulePool) == std::string::npos) ||
        (found.poolDefined && text.find("isp") == std::string::npos))
        std::abort();
    return 0;
}
