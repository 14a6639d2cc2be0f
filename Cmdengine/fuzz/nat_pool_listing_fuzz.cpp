// A router's running configuration into the NAT generator's reader of its pool and rule: no input
// may crash it or read out of bounds, the pool it names is one word of the rule's line, and the
// lines it keeps to put back are lines of the input, the pool's first naming it.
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
    if (found.poolDefined == found.poolLines.empty() || found.rulePool.empty() != found.ruleLine.empty() ||
        (!found.ruleLine.empty() && found.ruleLine.find(found.rulePool) == std::string::npos) ||
        (found.poolDefined && found.poolLines.front().find("isp") == std::string::npos))
        std::abort();
    for (const std::string& line : found.poolLines)
        if (line.empty() || line.find('\n') != std::string::npos || text.find(line) == std::string::npos)
            std::abort();
    return 0;
}
