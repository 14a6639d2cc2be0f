// trellan_paint: paints the pictures of a resource module from a manifest (PictureManifest.h) into
// "<out>/<kind>/<id>.bmp" at build time. The drawings and their options are listed in Drawings.h.
// A bitmap is a 24-bit BMP on the pages' grey unless bg= says otherwise; an icon is a 32-bit BMP
// whose pixels nothing was drawn on are see-through (white to a reader without the alpha channel).
// An unknown drawing or option, a size out of range, or a picture left empty (nothing but its
// background) is an error.
#include "Canvas.h"
#include "Drawings.h"
#include "Parts.h"
#include "PictureManifest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
        const int w = std::atoi(size.c_str()), h = std::atoi(size.c_str() + size.find('x') + 1);
        if (w < 8 || h < 8 || w > 2048 || h > 2048) {
            std::fprintf(stderr, "%s:%d: size out of range\n", argv[1], picture.line);
            return 1;
        }
        paint::Options options;
        if (!paint::ParseOptions(picture.options, options, why)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], picture.line, why.c_str());
            return 1;
        }
        const paint::Rgb background = paint::FromHex(options.Text("bg"), picture.kind == "icon" ? paint::kWhite : paint::kFace);
        paint::Canvas canvas(w, h, background);
        if (!paint::Paint(canvas, picture.drawing, options, why)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], picture.line, why.c_str());
            return 1;
        }
        bool painted = false;
        for (int y = 0; y < h && !painted; ++y)
            for (int x = 0; x < w && !painted; ++x)
                painted = !(canvas.Get(x, y) == background);
        if (!painted) {
            std::fprintf(stderr, "%s:%d: the picture is empty\n", argv[1], picture.line);
            return 1;
        }
        const std::filesystem::path file = std::filesystem::path(argv[2]) / manifest::PictureFile(picture);
        std::filesystem::create_directories(file.parent_path());
        if (!canvas.Save(file.string(), picture.kind == "icon")) {
            std::fprintf(stderr, "trellan_paint: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
