// A model root for the parser fuzz targets: a private current folder, registry store and key
// file, made once per process.
#pragma once

#include "Devstore/routerdata.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qorv_fuzz {

inline std::string& FuzzFolder()
{
    static std::string dir;
    return dir;
}

// The folder goes when the process ends.
inline void PrepareProcess()
{
    static const bool done = [] {
        char tmpl[] = "/tmp/cmdengine-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl))
            std::abort();
        FuzzFolder() = tmpl;
        if (::chdir(tmpl) != 0)
            std::abort();
        platform::UseRegistryStore((FuzzFolder() + "/registry.db").c_str());
        platform::UseKeyFile((FuzzFolder() + "/user.key").c_str());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzFolder(), ec);
        });
        return true;
    }();
    (void)done;
}

// The input as a NUL-terminated text, as the session hands a reply to a parser.
inline std::string AsText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

} // namespace qorv_fuzz
