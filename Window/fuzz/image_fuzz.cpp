// Fuzz target: the picture readers (BMP files, packed DIBs, PNG) and the DIB written back.
#include "Window/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    window::Image img;
    std::string error;
    if (window::ReadImage(bytes, img, error))
        (void)window::ToPackedDib(img);
    window::Image dib;
    if (window::ReadPackedDib(bytes, dib, error)) {
        auto packed = window::ToPackedDib(dib);
        window::Image again;
        window::ReadPackedDib(std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()), again, error);
    }
    return 0;
}
