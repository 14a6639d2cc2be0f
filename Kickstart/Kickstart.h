// One run of the after-reboot launcher in folder (the folder of the router configuration file):
// answers the process's exit code, 0 or -1.
#pragma once

#include <string>

namespace kickstart {

// The configuration file the launcher uses in folder: "Trellan.cfg", else "Trellan.tpl"; empty
// when neither is there.
std::string FindSettingsFile(const std::string& folder);

int Run(const std::string& folder);

}  // namespace kickstart
