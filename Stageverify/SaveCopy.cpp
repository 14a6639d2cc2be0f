/*
 * Checks a name the user typed and writes a file there by way of a temporary one. Names pass
 * through Slashed and the path resolver before the file system is asked, so the checks and the
 * write work on the same path. WriteCopy repeats the placing check itself, so callers need not
 * have made it.
 */
#include "Stageverify/SaveCopy.h"

#include "Platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace stageverify {

namespace {

std::string Slashed(const std::string& name)
{
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// "a.cfg" gives ".", "/a.cfg" gives "/" and "/x/a.cfg" gives "/x".
std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string CopyFileName(const std::string& name, const char* extension)
{
    const std::string path = Slashed(name);
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count: "my.dir/router" with "cfg" becomes
    // "my.dir/router.cfg".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasDot && path.compare(dot + 1, std::string::npos, extension) == 0)
        return name;
    return name + "." + extension;
}

bool CanPlaceCopy(const std::string& name)
{
    if (name.empty())
        return false;
    const std::string path = platform::ResolvePath(Slashed(name));
    if (path.empty() || path.back() == '/' || IsFolder(path))
        return false;
    const std::string folder = FolderPart(path);
    if (!IsFolder(folder)) {
        if (!IsFolder(FolderPart(folder)) || ::mkdir(folder.c_str(), 0700) != 0)
            return false;
    }
    // Creating an entry in a folder needs both write and search permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CanHoldFile(const std::string& name)
{
    if (name.empty())
        return false;
    const std::string path = platform::ResolvePath(Slashed(name));
    if (path.empty() || path.back() == '/' || IsFolder(path))
        return false;
    const std::string folder = FolderPart(path);
    return IsFolder(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

HRESULT WriteCopy(const std::string& name, const std::function<HRESULT(const std::string&)>& write)
{
    if (!CanPlaceCopy(name))
        return E_FAIL;
    const std::string path = platform::ResolvePath(Slashed(name));
    // Placed beside the target because rename cannot cross file systems.
    std::string folder = FolderPart(path) + "/.copy-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)  // 0700
        return E_FAIL;
    const size_t slash = path.find_last_of('/');
    const std::string temporary = folder + "/" + path.substr(slash + 1);
    HRESULT hr = write(temporary);
    // The mode is narrowed before the rename, so the file never appears under its final name with
    // wider access.
    if (SUCCEEDED(hr) && (::chmod(temporary.c_str(), 0600) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0))
        hr = E_FAIL;
    // Cleanup runs after success and failure alike; the error code overload keeps it from throwing
    // or changing hr.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return hr;
}

}  // namespace stageverify
