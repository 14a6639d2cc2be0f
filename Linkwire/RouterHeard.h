// What the routers of this process have sent, over every session (CRouter's reader threads count
// it): a page can tell a router that is still sending from one that fell silent.
#pragma once

#include "Platform/WinTypes.h"

#include <cstdint>

namespace linkwire {

struct Heard {
    uint64_t chars = 0;  // characters received in all
    ULONGLONG atMs = 0;  // when the last of them came (platform clock milliseconds, 0 before any)
};
Heard HeardFromRouters();

}  // namespace linkwire
