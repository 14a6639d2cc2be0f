// Set-up shared by the model's fuzz targets: a scratch current folder with its own registry store
// and key file, local time in UTC (file times read back the same), and one message group.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace modelfuzz {

// Makes the scratch folder current for one run (the model reads and writes files of the current
// folder) and returns to the folder before, where the fuzzer keeps its own files.
class InScratch {
public:
    InScratch()
    {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr || ::chdir(fuzzsupport::Scratch().c_str()) != 0)
            fuzzsupport::Fail("no scratch folder for the model");
        m_old = cwd;
    }
    ~InScratch()
    {
        if (::chdir(m_old.c_str()) != 0)
            fuzzsupport::Fail("cannot return to the fuzzer's folder");
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::string m_old;
};

// The message group of the runs; the registry store, key file and time zone are set on the
// first call.
inline DWORD Group()
{
    static const DWORD group = [] {
        const std::string& folder = fuzzsupport::Scratch();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        if (!platform::UseRegistryStore((folder + "/registry.db").c_str()))
            fuzzsupport::Fail("no registry store for the model");
        platform::UseKeyFile((folder + "/user.key").c_str());
        return CMessageTarget::NewGroup();
    }();
    return group;
}

} // namespace modelfuzz
