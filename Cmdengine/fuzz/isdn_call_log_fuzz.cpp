// The router's log after test calls into the call verdict reader.
#include "Cmdengine/QorvISDNText.h"
#include "FuzzModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cmdengine::ReadCallVerdict(qorv_fuzz::AsText(data, size));
    return 0;
}
