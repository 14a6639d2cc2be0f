// trellan_strjoin: writes the string file of a resource module, "<library>.strings", at build time.
//
//   trellan_strjoin OUTPUT [FILE]... [--own FILE]...
//
// The files are joined in order (the reader keeps the last line of an id, so a later file wins).
// Files after --own belong to one deliverable each: an id given by two of them, twice by one, or
// by one of them and a file before is an error, and so is a line that is neither blank, a '#' comment nor "<id> <text>".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The id of a string line; "" for a blank or comment line; false when the line is no string.
bool LineId(const std::string& line, std::string& id)
{
    id.clear();
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#')
        return true;
    const size_t end = line.find_first_not_of("0123456789", start);
    if (end == start || end == std::string::npos || (line[end] != ' ' && line[end] != '\t'))
        return false;
    id = line.substr(start, end - start);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: trellan_strjoin OUTPUT [FILE]... [--own FILE]...\n");
        return 2;
    }
    const std::string output = argv[1];
    std::string joined;
    std::map<std::string, std::string> ownerOf;  // id -> "file:line" that gave it (an own file's first)
    for (int i = 2; i < argc; ++i) {
        bool own = false;
        std::string path = argv[i];
        if (path == "--own" && i + 1 < argc) {
            own = true;
            path = argv[++i];
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "trellan_strjoin: cannot read %s\n", path.c_str());
            return 1;
        }
        std::string line, id;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string where = path + ":" + std::to_string(number);
            if (!LineId(line, id)) {
                std::fprintf(stderr, "%s: not \"<id> <text>\"\n", where.c_str());
                return 1;
            }
            if (!id.empty()) {
                auto [at, added] = ownerOf.emplace(id, where);
                if (!added && own) {
                    std::fprintf(stderr, "%s: string %s is also given at %s\n", where.c_str(), id.c_str(),
                                 at->second.c_str());
                    return 1;
                }
            }
            joined += line;
            joined += '\n';
        }
    }
    const std::string temp = output + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << joined;
        if (!f) {
            std::fprintf(stderr, "trellan_strjoin: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "trellan_strjoin: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
