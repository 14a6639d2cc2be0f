// The launcher's settings read from a damaged configuration file, then written and read back.
#include "Kickstart/LaunchSettings.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <cstring>
#include <string>

// Stores the input bytes as a configuration file, reads it and checks that both pages keep within
// kMaxUrl. The settings are then written back, and a second object must read the same count from
// the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::NewFile("Trellan.cfg");
    fuzzsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    CLaunchSettings settings;
    settings.SetPath(path);
    settings.Read();
    // The getter answers nullptr for an empty page, which must not be passed to std::string.
    const std::string setup = settings.GetSetupUrl() ? settings.GetSetupUrl() : "";
    const std::string local = settings.GetLocalUrl() ? settings.GetLocalUrl() : "";
    if (setup.size() > CLaunchSettings::kMaxUrl || local.size() > CLaunchSettings::kMaxUrl)
        fuzzsupport::Fail("a page longer than its bound");
    (void)CLaunchSettings::IsLocalPage(setup);
    if (settings.Write()) {
        CLaunchSettings again;
        again.SetPath(path);
        again.Read();
        if (again.GetRebootCount() != settings.GetRebootCount())
            fuzzsupport::Fail("progress not read back");
    }
    return 0;
}
