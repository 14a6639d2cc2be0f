// Router output into the IPX routing generator's readers (learnt routes and servers): no input
// may crash them or read out of bounds, and what they hand out is checked.
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvIPXRoutingService.h"
#include "Cmdengine/QorvServiceText.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    for (const auto& route : CQorvIPXRoutingService::ReadLearntRoutes(text))
        if (!cmdengine::IsIpxNetwork(route.destination.c_str()) || !cmdengine::IsIpxAddress(route.nextHop.c_str()))
            std::abort();
    for (const auto& server : CQorvIPXRoutingService::ReadLearntServers(text))
        if (FAILED(CheckWordArgument(server.name.c_str())) || !cmdengine::IsIpxAddress(server.address.c_str()))
            std::abort();
    return 0;
}
