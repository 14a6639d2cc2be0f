// trellan_paint: paints the pictures of a resource module from a manifest (PictureManifest.h) into
// "<out>/<kind>/<id>.bmp" (24-bit BMP), at build time.
//
// Options: [ports=N] [mark=I[,J]] [globe] [tint=RRGGBB] [bg=RRGGBB]. drawing: panel (a back panel with N ports, the marked ones lit, a globe
// beside it when asked), router (the router seen from the front), add (a router with a plus),
// file (a sheet of paper), logo (the product's band), box (an empty check box), check (a ticked
// check box), mark (the error indicator: a red disc with a white bar and dot). bg: the background
// (white by default). An unknown drawing is an error.
#include "PictureManifest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

class Canvas {
public:
    Canvas(int w, int h, Rgb fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, fill) {}
    void Rect(int x, int y, int w, int h, Rgb c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Set(i, j, c);
    }
    void Frame(int x, int y, int w, int h, Rgb c)
    {
        Rect(x, y, w, 1, c);
        Rect(x, y + h - 1, w, 1, c);
        Rect(x, y, 1, h, c);
        Rect(x + w - 1, y, 1, h, c);
    }
    void Disc(int cx, int cy, int r, Rgb c)
    {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r)
                    Set(cx + i, cy + j, c);
    }
    bool Save(const std::string& path) const
    {
        const int row = (m_w * 3 + 3) & ~3;
        const uint32_t size = 54 + static_cast<uint32_t>(row) * m_h;
        std::vector<uint8_t> out(size, 0);
        auto put = [&out](size_t at, uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k)
                out[at + k] = static_cast<uint8_t>(v >> (8 * k));
        };
        out[0] = 'B';
        out[1] = 'M';
        put(2, size, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, static_cast<uint32_t>(m_w), 4);
        put(22, static_cast<uint32_t>(m_h), 4);
        put(26, 1, 2);
        put(28, 24, 2);
        put(34, static_cast<uint32_t>(row) * m_h, 4);
        for (int y = 0; y < m_h; ++y) {
            size_t line = 54 + static_cast<size_t>(m_h - 1 - y) * row;  // bottom-up
            for (int x = 0; x < m_w; ++x) {
                const Rgb& p = m_px[static_cast<size_t>(y) * m_w + x];
                out[line + x * 3] = p.b;
                out[line + x * 3 + 1] = p.g;
                out[line + x * 3 + 2] = p.r;
            }
        }
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return static_cast<bool>(f);
    }

private:
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<size_t>(y) * m_w + x] = c;
    }
    int m_w, m_h;
    std::vector<Rgb> m_px;
};

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGrey{160, 160, 160}, kDark{64, 64, 64},
    kLit{255, 140, 0}, kGreen{0, 170, 0}, kBlue{40, 90, 200}, kSea{70, 130, 220}, kLand{60, 160, 80};

Rgb Tint(const std::string& hex, Rgb fallback)
{
    if (hex.size() != 6)
        return fallback;
    unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

bool Paint(Canvas& c, int w, int h, const std::string& drawing, int ports, const std::vector<int>& marks, bool globe,
           Rgb body)
{
    if (drawing == "panel") {
        int pw = globe ? w * 3 / 4 : w;
        c.Rect(2, h / 4, pw - 4, h / 2, body);
        c.Frame(2, h / 4, pw - 4, h / 2, kDark);
        int slot = ports > 0 ? (pw - 8) / ports : 0;
        for (int i = 0; i < ports; ++i) {
            bool lit = false;
            for (int m : marks)
                lit = lit || m == i;
            c.Rect(6 + i * slot, h / 2 - 4, slot - 4, 8, lit ? kLit : kDark);
        }
        if (globe) {
            int r = std::min(w - pw, h) / 2 - 2;
            c.Disc(pw + (w - pw) / 2, h / 2, r, kSea);
            c.Disc(pw + (w - pw) / 2 - r / 3, h / 2 - r / 4, r / 2, kLand);
        }
    } else if (drawing == "router" || drawing == "add") {
        c.Rect(1, h / 3, w - 2, h / 3, body);
        c.Frame(1, h / 3, w - 2, h / 3, kDark);
        for (int i = 0; i < 3; ++i)
            c.Rect(4 + i * 5, h / 2 - 1, 3, 3, kGreen);
        if (drawing == "add") {
            c.Rect(w - 10, 2, 8, 2, kBlue);
            c.Rect(w - 7, 0, 2, 8, kBlue);
        }
    } else if (drawing == "logo") {
        c.Rect(0, 0, w, h, body);
        c.Rect(4, h / 2 - 2, w - 8, 4, kWhite);
        c.Disc(h / 2, h / 2, h / 3, kWhite);
        c.Disc(h / 2, h / 2, h / 5, body);
    } else if (drawing == "box" || drawing == "check") {
        c.Rect(2, 2, w - 4, h - 4, kWhite);
        c.Frame(2, 2, w - 4, h - 4, kDark);
        if (drawing == "check")
            for (int i = 0; i < w / 2 - 2; ++i) {
                c.Rect(4 + i / 2, h / 2 + i / 2 - 1, 2, 2, kGreen);
                c.Rect(w / 4 + i, h - 6 - i, 2, 2, kGreen);
            }
    } else if (drawing == "file") {
        c.Rect(w / 4, 2, w / 2, h - 4, kWhite);
        c.Frame(w / 4, 2, w / 2, h - 4, kBlack);
        for (int y = 8; y < h - 6; y += 4)
            c.Rect(w / 4 + 3, y, w / 2 - 6, 1, kGrey);
    } else if (drawing == "mark") {
        const Rgb red{0xD0, 0x20, 0x20};
        c.Disc(w / 2, h / 2, std::min(w, h) / 2 - 1, red);
        c.Rect(w / 2 - 1, h / 5, 2, h / 2 - 1, kWhite);
        c.Rect(w / 2 - 1, h * 3 / 4 - 1, 2, 2, kWhite);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: trellan_paint MANIFEST OUTPUT-FOLDER\n");
        return 2;
    }
    std::vector<manifest::Picture> pictures;
    std::string why;
    if (!manifest::Read(argv[1], pictures, why)) {
        std::fprintf(stderr, "trellan_paint: %s\n", why.c_str());
        return 1;
    }
    for (const manifest::Picture& picture : pictures) {
        const std::string& size = picture.size;
        int w = std::atoi(size.c_str()), h = std::atoi(size.c_str() + size.find('x') + 1);
        if (w < 8 || h < 8 || w > 2048 || h > 2048) {
            std::fprintf(stderr, "%s:%d: size out of range\n", argv[1], picture.line);
            return 1;
        }
        int ports = 0;
        std::vector<int> marks;
        bool globe = false;
        Rgb body = kGrey, background = kWhite;
        for (const std::string& option : picture.options) {
            if (option.rfind("ports=", 0) == 0) {
                ports = std::atoi(option.c_str() + 6);
            } else if (option.rfind("mark=", 0) == 0) {
                std::stringstream list(option.substr(5));
                std::string m;
                while (std::getline(list, m, ','))
                    marks.push_back(std::atoi(m.c_str()));
            } else if (option == "globe") {
                globe = true;
            } else if (option.rfind("tint=", 0) == 0) {
                body = Tint(option.substr(5), body);
            } else if (option.rfind("bg=", 0) == 0) {
                background = Tint(option.substr(3), background);
            } else {
                std::fprintf(stderr, "%s:%d: unknown option %s\n", argv[1], picture.line, option.c_str());
                return 1;
            }
        }
        Canvas canvas(w, h, background);
        if (!Paint(canvas, w, h, picture.drawing, ports, marks, globe, body)) {
            std::fprintf(stderr, "%s:%d: unknown drawing %s\n", argv[1], picture.line, picture.drawing.c_str());
            return 1;
        }
        const std::filesystem::path file = std::filesystem::path(argv[2]) / manifest::PictureFile(picture);
        std::filesystem::create_directories(file.parent_path());
        if (!canvas.Save(file.string())) {
            std::fprintf(stderr, "trellan_paint: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
