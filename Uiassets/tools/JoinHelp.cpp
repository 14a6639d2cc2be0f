// trellan_helpjoin: writes a package's help text (the RTF file of numbered sections that the pages
// show by help id) at build time from its opening and the help sections of every deliverable.
//
//   trellan_helpjoin OUTPUT OPENING [SECTIONS-FILE]...
//
// The opening holds the prologue, HEADER and FOOTER blocks and no section; each sections file holds
// only sections: every line before its first "RTFID_" is blank. A section number (1 to 65535)
// given twice, in one file or two, is an error; so is a sections file without any section.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

bool ReadAll(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "trellan_helpjoin: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

int LineOf(const std::string& text, size_t at)
{
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: trellan_helpjoin OUTPUT OPENING [SECTIONS-FILE]...\n");
        return 2;
    }
    std::string joined;
    if (!ReadAll(argv[2], joined))
        return 1;
    if (joined.find("RTFID_") != std::string::npos) {
        std::fprintf(stderr, "%s:%d: the opening holds a section\n", argv[2], LineOf(joined, joined.find("RTFID_")));
        return 1;
    }
    std::map<unsigned long, std::string> seen;  // section -> "file:line"
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        std::string text;
        if (!ReadAll(path, text))
            return 1;
        const size_t first = text.find("RTFID_");
        if (first == std::string::npos) {
            std::fprintf(stderr, "%s: no section\n", path.c_str());
            return 1;
        }
        if (text.find_first_not_of(" \t\r\n") < first) {
            std::fprintf(stderr, "%s:1: text before the first section\n", path.c_str());
            return 1;
        }
        for (size_t at = first; at != std::string::npos; at = text.find("RTFID_", at + 6)) {
            const std::string where = path + ":" + std::to_string(LineOf(text, at));
            const size_t digits = at + 6;
            const size_t end = text.find_first_not_of("0123456789", digits);
            const unsigned long id =
                end > digits && end - digits <= 5 ? std::strtoul(text.substr(digits, end - digits).c_str(), nullptr, 10) : 0;
            if (id == 0 || id > 65535 || end == std::string::npos ||
                (text[end] != ' ' && text[end] != '\r' && text[end] != '\n')) {
                std::fprintf(stderr, "%s: not a section number\n", where.c_str());
                return 1;
            }
            auto [it, added] = seen.emplace(id, where);
            if (!added) {
                std::fprintf(stderr, "%s: section %lu is also given at %s\n", where.c_str(), id, it->second.c_str());
                return 1;
            }
        }
        if (!joined.empty() && joined.back() != '\n')
            joined += '\n';
        joined += text.substr(first);
    }
    const std::string output = argv[1], temp = output + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << joined;
        if (!f) {
            std::fprintf(stderr, "trellan_helpjoin: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "trellan_helpjoin: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
