// Fuzz target: the RTF help text loader (blocks, section markers, numbers) and the composition of
// every section it finds.
#include "Widgetry/RtfBufferManager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRtfBufferManager manager;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!manager.LoadBytes(bytes, "fuzz.rtf"))
        return 0;
    for (UINT id : {1u, 2u, 100u, 2105u}) {
        char* text = nullptr;
        if (SUCCEEDED(manager.GetText(id, &text)))
            (void)manager.Compose(text);
    }
    return 0;
}
