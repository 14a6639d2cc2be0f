#include "Trellan/DataFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace data_folder {

std::string Choose(const char* dataDir, const char* xdgDataHome, const char* home)
{
    if (dataDir && *dataDir)
        return dataDir;
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/trellan";
    if (home && *home)
        return std::string(home) + "/.local/share/trellan";
    return {};
}

bool IsEarlierData(const std::string& name)
{
    if (name == "TRELLAN.STM" || name == "trellan.ini")
        return true;
    if (name.size() <= 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".cfg";
}

namespace {

// Moves one file; across file systems by a copy that is removed only once it is complete.
bool MoveFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::exists(to, ec) || ec)
        return false;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) {
        fs::remove(to, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

std::string List(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + std::string("\"") + name + "\"";
    return out;
}

}  // namespace

Moved MoveEarlierData(const std::string& from, const std::string& to)
{
    Moved result;
    std::error_code ec;
    if (from.empty() || to.empty() || fs::equivalent(from, to, ec))
        return result;
    std::vector<std::string> names;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && !it->is_symlink(kind) && IsEarlierData(it->path().filename().string()))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        (MoveFile(fs::path(from) / name, fs::path(to) / name) ? result.moved : result.kept).push_back(name);
    return result;
}

std::string Note(const Moved& result, const std::string& from, const std::string& to)
{
    if (result.moved.empty() && result.kept.empty())
        return {};
    std::string text = "Your data now lives in " + to + ".";
    if (!result.moved.empty())
        text += " Moved there from " + from + ": " + List(result.moved) + ".";
    if (!result.kept.empty())
        text += " Left in " + from + ", because the data folder has a file of that name or it could not be moved: " +
                List(result.kept) + ".";
    return text;
}

}  // namespace data_folder
