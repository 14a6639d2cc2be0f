// A model root for the parser fuzz targets: a private current folder, registry store and key
// file, made once per process.
#pragma once

#include "Devstore/routerdata.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qorv_fuzz {

inline void PrepareProcess()
{
    static const bool done = [] {
        char tmpl[] = "/tmp/cmdengine-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl))
            std::abort();
        const std::string dir = tmpl;
        if (::chdir(dir.c_str()) != 0)
            std::abort();
        platform::UseRegistryStore((dir + "/registry.db").c_str());
        platform::UseKeyFile((dir + "/user.key").c_str());
        return true;
    }();
    (void)done;
}

// The input as a NUL-terminated text, as the session hands a reply to a parser.
inline std::string AsText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

} // namespace qorv_fuzz
