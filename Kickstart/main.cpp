// kickstart: opens the provider's setup page, and after the next logon its local page, from the
// router configuration file in the current folder. Takes no arguments and shows no window.

#include "Kickstart/Kickstart.h"
#include "Platform/Files.h"

int main()
{
    char cwd[512];
    DWORD n = GetCurrentDirectoryA(sizeof cwd - 1, cwd);
    if (n == 0 || n >= sizeof cwd - 1)
        return -1;
    return kickstart::Run(std::string(cwd, n));
}
