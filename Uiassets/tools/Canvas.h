// The pixel canvas trellan_paint draws on: filled shapes, lines, a 5 x 7 pixel font, and the
// BMP file it saves. Everything outside the canvas is clipped. The canvas knows which pixels were
// drawn on, so a picture can be saved with the rest see-through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paint {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Mixes a with b: t = 0 gives a, t = 256 gives b.
Rgb Mix(Rgb a, Rgb b, int t);
inline Rgb Lighter(Rgb c) { return Mix(c, Rgb{255, 255, 255}, 96); }
inline Rgb Darker(Rgb c) { return Mix(c, Rgb{0, 0, 0}, 96); }
// A colour from six hex digits ("3C78B4"); fallback when the text is not one.
Rgb FromHex(const std::string& hex, Rgb fallback);

class Canvas {
public:
    Canvas(int w, int h, Rgb fill);
    int Width() const { return m_w; }
    int Height() const { return m_h; }

    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const;
    void Rect(int x, int y, int w, int h, Rgb c);
    void Frame(int x, int y, int w, int h, Rgb c);
    void Disc(int cx, int cy, int r, Rgb c);
    void Ring(int cx, int cy, int r, Rgb c);
    // A line of the given thickness (square pen); dash > 0 leaves gaps of that many pixels.
    void Line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1, int dash = 0);
    // A filled polygon (even-odd rule) over the points' pixel centres.
    void Polygon(const std::vector<std::pair<int, int>>& points, Rgb c);
    // Text of the 5 x 7 font (upper case, digits, a few signs), one pixel between letters.
    void Text(int x, int y, const std::string& text, Rgb c);
    static int TextWidth(const std::string& text);

    // Whether something was drawn on the pixel.
    bool Drawn(int x, int y) const;

    // The canvas as a bottom-up 24-bit BMP file, or with seeThrough a 32-bit one with an alpha
    // channel (a version 4 header with bit masks) in which pixels nothing was drawn on are clear.
    bool Save(const std::string& path, bool seeThrough = false) const;

private:
    int m_w, m_h;
    std::vector<Rgb> m_px;
    std::vector<bool> m_drawn;
};

}  // namespace paint
