// The picture manifest both resource build tools read: one picture a line, '#' starts a comment.
//   <kind> <id> <width>x<height> <drawing> [option]...
// kind: bitmap or icon; id: decimal digits. trellan_paint paints each picture into
// "<folder>/<kind>/<id>.bmp"; trellan_rcjoin names it in the module's window resource file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace manifest {

struct Picture {
    int line = 0;  // 1-based line of the manifest
    std::string kind, id, size, drawing;
    std::vector<std::string> options;
};

// The picture's file below the folder its module's pictures are painted into.
inline std::string PictureFile(const Picture& p)
{
    return p.kind + "/" + p.id + ".bmp";
}

// Every picture of the manifest at path. False with the reason ("cannot read", or "<path>:<line>:
// not a picture line") when the file cannot be read or a line is not a picture.
inline bool Read(const std::string& path, std::vector<Picture>& out, std::string& why)
{
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        Picture p;
        p.line = number;
        if (!(words >> p.kind >> p.id >> p.size >> p.drawing) || (p.kind != "bitmap" && p.kind != "icon") ||
            p.id.find_first_not_of("0123456789") != std::string::npos || p.size.find('x') == std::string::npos) {
            why = path + ":" + std::to_string(number) + ": not a picture line";
            return false;
        }
        for (std::string option; words >> option;)
            p.options.push_back(option);
        out.push_back(std::move(p));
    }
    return true;
}

}  // namespace manifest
