/*
 * Paints into a grid of pixels held in memory, stored row by row from the top, and writes that
 * grid out as a BMP file. Two arrays run side by side, the colour and a drawn-on mark, both
 * indexed by y * m_w + x. After the constructor only Set and Rect change them, and both clip, so
 * shapes built on them may reach over the edges. Later shapes cover earlier ones, so callers draw
 * from back to front. Save reads the colours, and the marks only for the see-through format.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace paint {
namespace {

// 5 x 7 glyphs, one string of seven rows a glyph, '#' set.
struct Glyph {
    char c;
    // Text reads columns 0 to 4 of each string, so a new glyph needs seven rows of five
    // characters. Anything but '#' leaves the pixel as it was.
    const char* rows[7];
};

constexpr Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####"}},
};

const Glyph* Find(char c)
{
    for (const Glyph& g : kFont)
        if (g.c == c)
            return &g;
    // Text treats null as a blank, so a character without a glyph, such as a lower-case letter,
    // still takes up its width.
    return nullptr;
}

}  // namespace

Rgb Mix(Rgb a, Rgb b, int t)
{
    // The arithmetic is signed, so mixing towards a darker colour works too, and the division
    // drops the fraction: with t = 96, 0 towards 255 gives 95 and 255 towards 0 gives 160. Keep t
    // within 0 to 256, or the result may not fit a byte.
    auto m = [t](int x, int y) { return static_cast<uint8_t>(x + (y - x) * t / 256); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Rgb FromHex(const std::string& hex, Rgb fallback)
{
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fallback;
    // The check above leaves exactly six hex digits, so strtoul reads the whole text and needs no
    // end pointer. The shifts and byte casts then cut 3C78B4 into 0x3C, 0x78 and 0xB4.
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The fill does not count as drawing: each mark starts false, and Save can leave those pixels
// clear. Widening w first keeps the product out of int arithmetic.
Canvas::Canvas(int w, int h, Rgb fill)
    : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, fill), m_drawn(static_cast<size_t>(w) * h, false)
{
}

void Canvas::Set(int x, int y, Rgb c)
{
    if (x >= 0 && y >= 0 && x < m_w && y < m_h) {
        m_px[static_cast<size_t>(y) * m_w + x] = c;
        m_drawn[static_cast<size_t>(y) * m_w + x] = true;
    }
}

bool Canvas::Drawn(int x, int y) const
{
    // The bounds tests must come first: && stops at the first false one, so the array is not
    // indexed outside its range.
    return x >= 0 && y >= 0 && x < m_w && y < m_h && m_drawn[static_cast<size_t>(y) * m_w + x];
}

Rgb Canvas::Get(int x, int y) const
{
    if (x >= 0 && y >= 0 && x < m_w && y < m_h)
        return m_px[static_cast<size_t>(y) * m_w + x];
    // Outside the canvas the answer is black, Rgb's default.
    return {};
}

void Canvas::Rect(int x, int y, int w, int h, Rgb c)
{
    // Clipping sits in the loop bounds, so Rect(-2, 0, 5, 1, c) paints x 0 to 2. A zero or
    // negative size gives an empty loop.
    for (int j = std::max(y, 0); j < std::min(y + h, m_h); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, m_w); ++i) {
            m_px[static_cast<size_t>(j) * m_w + i] = c;
            m_drawn[static_cast<size_t>(j) * m_w + i] = true;
        }
}

void Canvas::Frame(int x, int y, int w, int h, Rgb c)
{
    Rect(x, y, w, 1, c);
    Rect(x, y + h - 1, w, 1, c);
    Rect(x, y, 1, h, c);
    Rect(x + w - 1, y, 1, h, c);
}

void Canvas::Disc(int cx, int cy, int r, Rgb c)
{
    // The added r / 2 rounds the outline: for r = 3 the limit is 10, so (3, 1) belongs to the
    // disc, where 9 would leave a one-pixel tip on each side. r = 0 paints a single pixel.
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r + r / 2)
                Set(cx + i, cy + j, c);
}

void Canvas::Ring(int cx, int cy, int r, Rgb c)
{
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            const int d = i * i + j * j;
            // The second half leaves out what Disc paints for r - 1, so a ring fits exactly around
            // that smaller disc: r = 3 keeps d from 6 to 10.
            if (d <= r * r + r / 2 && d > (r - 1) * (r - 1) + (r - 1) / 2)
                Set(cx + i, cy + j, c);
        }
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c, int thickness, int dash)
{
    // Bresenham's method: dy is kept negative so that err weighs both axes at once and one pass
    // may step in x, y or both. From (0, 0) to (3, 1) it visits (0, 0), (1, 0), (2, 1) and (3, 1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, step = 0;
    // An even pen has its extra pixel to the right and below: thickness 2 covers offsets 0 to 1,
    // thickness 3 covers -1 to 1.
    const int lo = -(thickness - 1) / 2, hi = thickness / 2;
    for (;;) {
        // Dashes count steps along the line: with dash = 3, steps 0 to 2 are painted and 3 to 5
        // skipped.
        if (dash <= 0 || (step / dash) % 2 == 0)
            for (int j = lo; j <= hi; ++j)
                for (int i = lo; i <= hi; ++i)
                    Set(x0 + i, y0 + j, c);
        ++step;
        // The test follows the painting, so the end point is included and a line of zero length
        // still gives a dot.
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::Polygon(const std::vector<std::pair<int, int>>& points, Rgb c)
{
    if (points.size() < 3)
        return;
    int top = m_h, bottom = 0;
    for (const auto& [x, y] : points) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    for (int y = std::max(top, 0); y <= std::min(bottom, m_h - 1); ++y) {
        std::vector<int> xs;
        for (size_t i = 0; i < points.size(); ++i) {
            auto [ax, ay] = points[i];
            auto [bx, by] = points[(i + 1) % points.size()];
            if (ay == by)
                continue;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            // An edge owns its upper end but not its lower one, so a corner where one edge ends
            // and the next begins counts once and the crossings stay even in number. It also means
            // the polygon's lowest row is not painted.
            if (y < ay || y >= by)
                continue;
            // Multiplying before dividing keeps the slope: for an edge from (8, 1) to (14, 13),
            // row 7 gives 8 + 6 * 6 / 12 = 11.
            xs.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as the start and end of a filled span, both ends included,
        // hence the + 1.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            Rect(xs[i], y, xs[i + 1] - xs[i] + 1, 1, c);
    }
}

void Canvas::Text(int x, int y, const std::string& text, Rgb c)
{
    for (char ch : text) {
        if (const Glyph* g = Find(ch))
            for (int j = 0; j < 7; ++j)
                for (int i = 0; i < 5; ++i)
                    if (g->rows[j][i] == '#')
                        Set(x + i, y + j, c);
        // TextWidth must use the same advances, or centred text would shift.
        x += ch == ' ' ? 4 : 6;
    }
}

int Canvas::TextWidth(const std::string& text)
{
    int w = 0;
    for (char ch : text)
        w += ch == ' ' ? 4 : 6;
    // Takes off the gap after the last character: "A B" is 6 + 4 + 6 - 1 = 15.
    return w > 0 ? w - 1 : 0;
}

bool Canvas::Save(const std::string& path, bool seeThrough) const
{
    // Headers: the file's 14 bytes, then 40 (24-bit) or 108 (version 4, with the four masks).
    const uint32_t header = seeThrough ? 108 : 40, offset = 14 + header;
    const int bytes = seeThrough ? 4 : 3;
    // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, rounded up to
    // 16.
    const int row = (m_w * bytes + 3) & ~3;
    const uint32_t size = offset + static_cast<uint32_t>(row) * m_h;
    // Zeroing covers the row padding and the header fields not set below, among them the
    // compression field of the 24-bit format.
    std::vector<uint8_t> out(size, 0);
    // Writes the low n bytes of v, lowest first, as BMP wants, whatever the machine's own byte
    // order.
    auto put = [&out](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k)
            out[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, offset, 4);
    put(14, header, 4);
    put(18, static_cast<uint32_t>(m_w), 4);
    put(22, static_cast<uint32_t>(m_h), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bytes * 8), 2);
    put(34, static_cast<uint32_t>(row) * m_h, 4);
    if (seeThrough) {
        put(30, 3, 4);  // BI_BITFIELDS
        // Masks for red, green, blue and alpha, in that order. They must match the byte order b,
        // g, r, alpha written in the pixel loop.
        put(54, 0x00FF0000u, 4);
        put(58, 0x0000FF00u, 4);
        put(62, 0x000000FFu, 4);
        put(66, 0xFF000000u, 4);
        put(70, 0x73524742u, 4);  // "sRGB"
    }
    for (int y = 0; y < m_h; ++y) {
        const size_t line = offset + static_cast<size_t>(m_h - 1 - y) * row;  // bottom-up
        for (int x = 0; x < m_w; ++x) {
            const size_t at = static_cast<size_t>(y) * m_w + x;
            const Rgb& p = m_px[at];
            out[line + x * bytes] = p.b;
            out[line + x * bytes + 1] = p.g;
            out[line + x * bytes + 2] = p.r;
            if (seeThrough)
                out[line + x * bytes + 3] = m_drawn[at] ? 255 : 0;
        }
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // False when the file could not be opened or a write error has shown up by now.
    return static_cast<bool>(f);
}

}  // namespace paint
