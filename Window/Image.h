// Pictures: BMP (device-independent bitmap) and PNG files read into one pixel form, and the
// packed DIB form the bitmap resources are served in. Readers check every size and offset and
// refuse what they cannot read with a reason; they never read outside their input.
#pragma once

#include "Platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct BITMAPINFO;

namespace window {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // top row first, 0xAARRGGBB
    int bitCount = 32;              // of the source (1, 4, 8, 24, 32)
    std::vector<uint32_t> palette;  // colour table of a paletted source, 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// Largest picture accepted (each side).
inline constexpr int kMaxImageSide = 16384;

// A BMP file (with its file header) or a packed DIB (header, colour table, bits). BI_RGB with 1, 4,
// 8, 24 or 32 bits, BI_BITFIELDS with 16 or 32, bottom-up or top-down.
bool ReadBmp(std::string_view bytes, Image& out, std::string& error);
bool ReadPackedDib(std::string_view bytes, Image& out, std::string& error);
bool ReadPng(std::string_view bytes, Image& out, std::string& error);
// By signature: PNG or BMP.
bool ReadImage(std::string_view bytes, Image& out, std::string& error);
// The packed DIB of a picture: paletted sources keep their colour table and bit depth (8 bits and
// less), others become 24 bits; rows bottom-up, 4-byte aligned.
std::vector<BYTE> ToPackedDib(const Image& image);
// A picture from a DIB given as header and bits (SetDIBitsToDevice); false on a bad header.
bool ImageFromDib(const BITMAPINFO* info, const void* bits, size_t bitsSize, Image& out, std::string& error);

}  // namespace window
