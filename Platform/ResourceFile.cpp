/*
 * Finds a resource file by scanning the module's folder for that kind for a regular file named
 * after the id.
 */
#include "Platform/ResourceFile.h"

#include "Platform/Resource.h"

#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace platform {

std::string FindResourceFile(HINSTANCE module, const char* kind, UINT id)
{
    // kind must be one folder name; a slash or ".." would lead elsewhere.
    if (!kind || !*kind || std::string_view(kind).find_first_of("/\\") != std::string_view::npos ||
        std::string_view(kind) == "..")
        return {};
    std::string library = ModulePath(module);
    if (library.empty())
        return {};
    std::string folder = library + ".res/" + kind;
    std::string stem = std::to_string(id) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // Id 12 gives the stem "12.": "12.png" matches, while "120.png", "12." and "12.tar.gz" do
        // not.
        if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
            name.find('.', stem.size()) == std::string::npos) {
            std::string path = folder + "/" + name;
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                found = path;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace platform
