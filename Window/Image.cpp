/*
 * Turns BMP files, packed DIBs, DIBs with separate pixel bits and PNG data into an Image of
 * 0xAARRGGBB words stored top row first, and writes an Image back as a packed DIB. The DIB routes
 * all end in ReadDib, which checks header, colour table and pixel size before it reads each part;
 * PNG goes through libpng's simplified API. ReadImage picks the reader from the leading bytes. The
 * readers fill error and answer false on failure, leaving the caller's Image untouched except that
 * ImageFromDib decodes straight into it.
 */
#include "Window/Image.h"

#include "Window/Gdi.h"

#include <cstring>
#include <png.h>

namespace window {
namespace {

// Assembled byte by byte, so p needs no alignment and the value is read as little-endian on any
// host.
uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Position of the mask's lowest set bit: 0xF800 gives 11. Zero returns early, since the loop would
// never meet a set bit.
int Shift(uint32_t mask)
{
    if (!mask)
        return 0;
    int s = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Stretches a field already shifted down to 0..255: for mask 0x7C00 the maximum is 31, so 31 gives
// 255 and 16 gives 4080 / 31 = 131.
uint32_t Scale(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    const uint32_t max = mask >> Shift(mask);
    return max ? v * 255u / max : 0;
}

// header (at least 40 bytes), colour table, bits: the three parts of a DIB, each checked.
bool ReadDib(const unsigned char* p, size_t size, const unsigned char* bits, size_t bitsSize, Image& out,
             std::string& error)
{
    if (size < 40) {
        error = "bitmap header too short";
        return false;
    }
    const uint32_t hdr = U32(p);
    if (hdr < 40 || hdr > size) {
        error = "bad bitmap header size";
        return false;
    }
    const int32_t w = static_cast<int32_t>(U32(p + 4));
    const int32_t hRaw = static_cast<int32_t>(U32(p + 8));
    const uint16_t bpp = U16(p + 14);
    const uint32_t comp = U32(p + 16);
    uint32_t used = U32(p + 32);
    // INT32_MIN is tested before std::abs, because its positive counterpart does not fit an int.
    if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || w > kMaxImageSide || std::abs(hRaw) > kMaxImageSide) {
        error = "bad bitmap size";
        return false;
    }
    const bool topDown = hRaw < 0;
    const int h = std::abs(hRaw);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        error = "unsupported bit depth " + std::to_string(bpp);
        return false;
    }
    if (comp != BI_RGB && !(comp == BI_BITFIELDS && (bpp == 16 || bpp == 32))) {
        error = "unsupported compression " + std::to_string(comp);
        return false;
    }
    size_t tableOffset = hdr;
    uint32_t rm = 0x00FF0000u, gm = 0x0000FF00u, bm = 0x000000FFu, am = 0;
    if (bpp == 16 && comp == BI_RGB)
        rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
    if (comp == BI_BITFIELDS) {
        // With a 40-byte header the three masks follow it, at bytes 40 to 51, and the colour table
        // moves to 52; a larger header must hold all three inside itself.
        if (size < 52 || (hdr > 40 && hdr < 52)) {
            error = "bit masks missing";
            return false;
        }
        if (hdr == 40)
            tableOffset = 52;
        rm = U32(p + 40), gm = U32(p + 44), bm = U32(p + 48);
        // A header of version 3 or later also holds the alpha channel's mask.
        if (hdr >= 56 && bpp == 32)
            am = U32(p + 52);
    }
    if (bpp <= 8) {
        // Zero stands for the full table: 16 entries at 4 bits.
        if (used == 0)
            used = 1u << bpp;
        if (used > (1u << bpp)) {
            error = "colour table too large";
            return false;
        }
    } else {
        used = 0;
    }
    if (tableOffset + static_cast<size_t>(used) * 4 > size) {
        error = "colour table cut short";
        return false;
    }
    out.palette.clear();
    for (uint32_t i = 0; i < used; ++i) {
        const unsigned char* c = p + tableOffset + i * 4;
        out.palette.push_back((static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0]);
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 of data.
    const size_t row = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // No separate bits means a packed DIB, whose pixels start right after the colour table.
    if (!bits)
        bits = p + tableOffset + static_cast<size_t>(used) * 4, bitsSize = size - (tableOffset + static_cast<size_t>(used) * 4);
    if (row * static_cast<size_t>(h) > bitsSize) {
        error = "pixel data cut short";
        return false;
    }
    out.width = w;
    out.height = h;
    out.bitCount = bpp;
    out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        // A positive height stores the bottom row first, so y 0 reads row h - 1.
        const unsigned char* r = bits + row * static_cast<size_t>(topDown ? y : h - 1 - y);
        uint32_t* dst = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int x = 0; x < w; ++x) {
            uint32_t px = 0;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const size_t bit = static_cast<size_t>(x) * bpp;
                // The leftmost pixel sits in the high bits: at 4 bits, x 0 shifts by 4 and x 1 by
                // 0.
                const unsigned v = (r[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index past a short colour table becomes black instead of reading beyond it.
                px = v < out.palette.size() ? out.palette[v] : 0;
                break;
            }
            case 16: {
                const uint32_t v = U16(r + x * 2);
                px = (Scale((v & rm) >> Shift(rm), rm) << 16) | (Scale((v & gm) >> Shift(gm), gm) << 8) |
                     Scale((v & bm) >> Shift(bm), bm);
                break;
            }
            case 24:
                px = (static_cast<uint32_t>(r[x * 3 + 2]) << 16) | (static_cast<uint32_t>(r[x * 3 + 1]) << 8) | r[x * 3];
                break;
            case 32: {
                const uint32_t v = U32(r + x * 4);
                px = (Scale((v & rm) >> Shift(rm), rm) << 16) | (Scale((v & gm) >> Shift(gm), gm) << 8) |
                     Scale((v & bm) >> Shift(bm), bm);
                if (am)
                    px |= Scale((v & am) >> Shift(am), am) << 24;
                break;
            }
            default:
                break;
            }
            // Without an alpha mask the pixel is made opaque; with one, px already carries its
            // alpha.
            dst[x] = (am ? 0 : 0xFF000000u) | px;
        }
    }
    return true;
}

}  // namespace

bool ReadPackedDib(std::string_view bytes, Image& out, std::string& error)
{
    // Decoded into a local because ReadDib changes the palette before its last check can fail.
    Image img;
    if (!ReadDib(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0, img, error))
        return false;
    out = std::move(img);
    return true;
}

bool ReadBmp(std::string_view bytes, Image& out, std::string& error)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 14 || p[0] != 'B' || p[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    // Counted from the start of the file, while the DIB header starts at 14, after the file
    // header.
    const uint32_t off = U32(p + 10);
    if (off < 14 || off > bytes.size()) {
        error = "bad pixel offset";
        return false;
    }
    Image img;
    if (!ReadDib(p + 14, bytes.size() - 14, p + off, bytes.size() - off, img, error))
        return false;
    out = std::move(img);
    return true;
}

bool ReadPng(std::string_view bytes, Image& out, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("PNG: ") + png.message;
        return false;
    }
    // Checked before the pixel buffer is allocated from these dimensions.
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(kMaxImageSide) ||
        png.height > static_cast<png_uint_32>(kMaxImageSide)) {
        png_image_free(&png);
        error = "bad PNG size";
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(png.width) * png.height);
    // A row stride of 0 asks libpng for tightly packed rows, which matches the vector's layout.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.bitCount = 32;
    out.palette.clear();
    out.pixels = std::move(pixels);  // BGRA bytes in memory are 0xAARRGGBB little-endian words
    return true;
}

bool ReadImage(std::string_view bytes, Image& out, std::string& error)
{
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return ReadPng(bytes, out, error);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ReadBmp(bytes, out, error);
    error = "neither a PNG nor a BMP picture";
    return false;
}

std::vector<BYTE> ToPackedDib(const Image& image)
{
    // Images without a usable palette go out at 24 bits, which drops alpha.
    const bool paletted = image.bitCount <= 8 && !image.palette.empty();
    const int bpp = paletted ? image.bitCount : 24;
    const size_t row = ((static_cast<size_t>(image.width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
    const size_t colors = paletted ? image.palette.size() : 0;
    std::vector<BYTE> out(40 + colors * 4 + row * static_cast<size_t>(image.height), 0);
    BITMAPINFOHEADER h{40, image.width, image.height, 1, static_cast<WORD>(bpp), BI_RGB,
                       static_cast<DWORD>(row * static_cast<size_t>(image.height)), 0, 0, static_cast<DWORD>(colors), 0};
    std::memcpy(out.data(), &h, 40);
    for (size_t i = 0; i < colors; ++i) {
        const uint32_t c = image.palette[i];
        out[40 + i * 4] = static_cast<BYTE>(c & 0xFF);
        out[40 + i * 4 + 1] = static_cast<BYTE>((c >> 8) & 0xFF);
        out[40 + i * 4 + 2] = static_cast<BYTE>((c >> 16) & 0xFF);
    }
    BYTE* bits = out.data() + 40 + colors * 4;
    for (int y = 0; y < image.height; ++y) {
        // The height is written positive, so rows go bottom first.
        BYTE* r = bits + row * static_cast<size_t>(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t px = image.At(x, y) & 0xFFFFFF;
            if (paletted) {
                // The first equal entry wins; a colour not in the palette falls back to entry 0.
                size_t idx = 0;
                for (size_t k = 0; k < image.palette.size(); ++k)
                    if (image.palette[k] == px) {
                        idx = k;
                        break;
                    }
                const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
                // OR suffices because the buffer starts zeroed and each pixel has its own bits.
                r[bit / 8] |= static_cast<BYTE>(idx << (8 - bpp - bit % 8));
            } else {
                r[x * 3] = static_cast<BYTE>(px & 0xFF);
                r[x * 3 + 1] = static_cast<BYTE>((px >> 8) & 0xFF);
                r[x * 3 + 2] = static_cast<BYTE>((px >> 16) & 0xFF);
            }
        }
    }
    return out;
}

bool ImageFromDib(const BITMAPINFO* info, const void* bits, size_t bitsSize, Image& out, std::string& error)
{
    if (!info || !bits) {
        error = "no bitmap";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(info);
    const uint32_t hdr = U32(p);
    const uint16_t bpp = U16(p + 14);
    uint32_t used = U32(p + 32);
    // info comes without a length, so the header's own size field sets how far ReadDib may read;
    // this limits it.
    if (hdr < 40 || hdr > 124) {
        error = "bad bitmap header size";
        return false;
    }
    if (bpp <= 8 && used == 0)
        used = 1u << bpp;
    if (bpp > 8)
        used = 0;
    const size_t extra = U32(p + 16) == BI_BITFIELDS && hdr == 40 ? 12 : 0;
    // Capped at 256 entries; ReadDib rejects a larger count itself. A 4-bit DIB with a 40-byte
    // header and count 0 gives 40 + 16 * 4 = 104.
    const size_t headerAndTable = hdr + extra + std::min<size_t>(used, 256) * 4;
    return ReadDib(p, headerAndTable, static_cast<const unsigned char*>(bits), bitsSize, out, error);
}

}  // namespace window
