/*
 * Maps a kind number to a newly allocated parser, handed out through the base pointer; the version
 * argument is ignored.
 */
#include "Cmdengine/QorvParserFactory.h"

#include "Cmdengine/QorvCPUParser.h"
#include "Cmdengine/QorvInterfaceNumberParser.h"
#include "Cmdengine/QorvInventoryParser.h"
#include "Cmdengine/QorvMemoryParser.h"
#include "Cmdengine/QorvNBXNeighborParser.h"
#include "Cmdengine/QorvVersionParser.h"

#include <new>

HRESULT CQorvParserFactory::Create(int kind, const char*, CQorvParser** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Allocation does not throw: a failed one leaves *out null, which the final return turns into
    // E_OUTOFMEMORY. An unknown kind leaves through the default branch, also with *out null.
    switch (kind) {
    case QORV_PARSER_VERSION:
        *out = new (std::nothrow) CQorvVersionParser;
        break;
    case QORV_PARSER_INVENTORY:
        *out = new (std::nothrow) CQorvInventoryParser;
        break;
    case QORV_PARSER_MEMORY:
        *out = new (std::nothrow) CQorvMemoryParser;
        break;
    case QORV_PARSER_CPU:
        *out = new (std::nothrow) CQorvCPUParser;
        break;
    case QORV_PARSER_INTERFACE_NUMBERS:
        *out = new (std::nothrow) CQorvInterfaceNumberParser;
        break;
    case QORV_PARSER_NEIGHBORS:
        *out = new (std::nothrow) CQorvNBXNeighborParser;
        break;
    default:
        return E_FAIL;
    }
    return *out ? S_OK : E_OUTOFMEMORY;
}
