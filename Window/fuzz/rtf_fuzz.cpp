// Fuzz target: the RTF reader and the end-of-document scan the rich edit's stream uses.
#include "Window/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    window::RichText doc;
    std::string error;
    if (window::ParseRtf(text, doc, error))
        (void)doc.PlainText();
    (void)window::RtfDocumentEnd(text);
    return 0;
}
