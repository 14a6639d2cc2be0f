/*
 * Keeps one process-wide folder behind a mutex and resolves shipped file names against it: slashes
 * are normalized first, then an absolute path is returned and a relative one is joined to the
 * folder.
 */
#include "Platform/ShippedFiles.h"

#include "Platform/Files.h"
#include "Platform/Path.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& ShippedLock()
{
    static std::mutex lock;
    return lock;
}

std::string& ShippedSlot()
{
    static auto* folder = new std::string;
    return *folder;
}

} // namespace

std::string ShippedFolder()
{
    {
        std::lock_guard<std::mutex> g(ShippedLock());
        if (!ShippedSlot().empty())
            return ShippedSlot();
    }
    // Reached with the lock released; an empty stored folder counts as not set.
    return GetProgramFolder();
}

void SetShippedFolder(std::string folder)
{
    std::lock_guard<std::mutex> g(ShippedLock());
    ShippedSlot() = std::move(folder);
}

std::string ShippedFile(std::string_view name)
{
    const std::string path = NormalizeSlashes(name);
    if (!path.empty() && path[0] == '/')
        return path;
    return JoinPath(ShippedFolder(), path);
}

} // namespace platform
