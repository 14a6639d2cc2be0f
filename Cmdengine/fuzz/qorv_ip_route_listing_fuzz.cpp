// Router output into the IP routing generator's readers (learnt routes, a cable modem's
// gateway): no input may crash them or read out of bounds, and what they hand out is checked.
#include "Cmdengine/QorvIPRoutingService.h"
#include "Cmdengine/QorvServiceText.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    for (const auto& route : CQorvIPRoutingService::ReadLearntRoutes(text))
        if (!cmdengine::IsDottedQuad(route.network.c_str()) || !cmdengine::IsDottedQuad(route.mask.c_str()))
            std::abort();
    const std::string gateway = CQorvIPRoutingService::ReadGateway(text);
    if (!gateway.empty() && !cmdengine::IsDottedQuad(gateway.c_str()))
        std::abort();
    return 0;
}
