// Fuzz target: the reader of window resource files.
#include "Window/Resources.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    window::ResourceScript script;
    std::string error;
    window::ParseResourceScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.rc.json", script, error);
    return 0;
}
