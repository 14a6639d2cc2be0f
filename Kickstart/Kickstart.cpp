// One step of the after-reboot launcher.

#include "Kickstart/Kickstart.h"

#include "Kickstart/LaunchSettings.h"
#include "Platform/Files.h"
#include "Platform/Path.h"

namespace kickstart {

// Opens one page per run and moves the reboot count on: 1 opens the setup page and stores 0, 0
// opens the local page, deletes the Start-up entry and stores -1. The settings file is looked up
// first, skipping a folder of that name, and its path must be set before Read.
std::string FindSettingsFile(const std::string& folder)
{
    for (const char* name : {"Trellan.cfg", "Trellan.tpl"}) {
        std::string path = platform::JoinPath(folder, name);
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return path;
    }
    return {};
}

int Run(const std::string& folder)
{
    CLaunchSettings settings;
    std::string path = FindSettingsFile(folder);
    if (path.empty())
        return -1;
    settings.SetPath(path);
    settings.Read();

    switch (settings.GetRebootCount()) {
    case 1:
        if (!settings.GetSetupUrl())
            return 0;
        // The result is not used: a refused page still moves the count on, while an empty one
        // returned above with it unchanged.
        CLaunchSettings::OpenPage(settings.GetSetupUrl(), folder);
        settings.SetRebootCount(0);
        settings.Write();
        return -1;
    case 0:
        if (!settings.GetLocalUrl())
            return 0;
        CLaunchSettings::OpenPage(settings.GetLocalUrl(), folder);
        CLaunchSettings::DeleteStartupEntry("Trellan");
        settings.SetRebootCount(-1);
        settings.Write();
        return 0;
    default:
        return -1;
    }
}

}  // namespace kickstart
