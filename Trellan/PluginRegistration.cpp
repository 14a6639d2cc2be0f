/*
 * Builds full paths from a list of plug-in names and calls the registration entry point of each
 * library. The two steps share no state: the caller passes the paths from one to the other.
 * Reading stops at the first refused name, while registering turns a failure into that file's
 * result and goes on.
 */
#include "Trellan/PluginRegistration.h"

#include "Platform/Com.h"
#include "Platform/Path.h"
#include "Platform/Resource.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

std::string Absolute(const std::string& file)
{
    if (!file.empty() && file[0] == '/')
        return file;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return file;
    return std::string(cwd) + "/" + file;
}

}  // namespace

bool ReadPluginList(std::vector<std::string>& files, std::string& error, const char* listFile)
{
    std::string folder = platform::FolderOf(platform::ModulePath(nullptr));
    std::string list = folder + "/" + (listFile ? listFile : "trellan.plugins");
    std::ifstream in(list);
    if (!in) {
        error = "cannot read " + list;
        return false;
    }
    // Counts blank and comment lines too, so the number in the error message is the line's place
    // in the list file.
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::string name = line.substr(start);
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos) {
            error = list + ":" + std::to_string(number) + ": not a file of the program's folder: " + name;
            return false;
        }
        // Entries are appended, and those read before a refused line stay in files. The line "
        // a.so \r" gives the folder, "/" and "a.so".
        files.push_back(folder + "/" + name);
    }
    return true;
}

std::vector<PLUGIN_RESULT> RegisterPlugins(const std::vector<std::string>& files, bool unregister)
{
    std::vector<PLUGIN_RESULT> results;
    for (const std::string& file : files) {
        // Only the load uses the full path; the result keeps the name as given.
        std::string path = Absolute(file);
        HMODULE module = LoadLibrary(path.c_str());
        if (!module) {
            results.push_back({file, CO_E_DLLNOTFOUND});
            continue;
        }
        auto entry = reinterpret_cast<PFN_DllRegisterServer>(
            GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
        results.push_back({file, entry ? entry() : CO_E_ERRORINDLL});
        FreeLibrary(module);
    }
    return results;
}
