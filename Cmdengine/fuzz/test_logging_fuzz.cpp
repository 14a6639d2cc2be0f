// A router's running configuration into the link test's reader of its logging: no input may crash
// it, and what it makes to put back is two lines of its own forms, every one of them sent.
#include "Cmdengine/TestLogging.h"
#include "FuzzModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = qorv_fuzz::AsText(data, size);
    const std::string putBack = cmdengine::LoggingPutBack(text);
    const size_t cut = putBack.find('\n');
    if (cut == std::string::npos || putBack.find('\n', cut + 1) != std::string::npos ||
        !cmdengine::IsLoggingPutBackLine(putBack.substr(0, cut)) ||
        !cmdengine::IsLoggingPutBackLine(putBack.substr(cut + 1)) ||
        cmdengine::LoggingPutBackCommands(putBack).size() != putBack.size() + 5)
        std::abort();
    cmdengine::LoggingPutBackCommands(text);
    return 0;
}
