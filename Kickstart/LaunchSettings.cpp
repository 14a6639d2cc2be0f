// The after-reboot launcher's settings.

#include "Kickstart/LaunchSettings.h"

#include "Platform/Path.h"
#include "Platform/Profile.h"
#include "Platform/Shell.h"
#include "Platform/System.h"

#include <string>

namespace {

// Keeps the launcher's count and two page addresses in one section of a profile file, and decides
// which pages may reach the desktop's opener. OpenPage sorts an address into a local page or a web
// address by the text helpers here and refuses the rest. Removing the Start-up entry depends on
// the system it runs on.
bool HasControl(const std::string& text)
{
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and count as
    // control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool EndsWithNoCase(const std::string& text, const char* tail)
{
    std::string t(tail);
    // The length is compared first; for a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= t.size() && platform::EqualNoCase(text.substr(text.size() - t.size()), t);
}

bool StartsWithNoCase(const std::string& text, const char* head)
{
    std::string h(head);
    return text.size() >= h.size() && platform::EqualNoCase(text.substr(0, h.size()), h);
}

}  // namespace

CLaunchSettings::CLaunchSettings() = default;

void CLaunchSettings::Read()
{
    m_rebootCount = static_cast<int>(
        GetPrivateProfileIntA(kSection, "RebootCount", m_rebootCount, m_path.c_str()));
    // Holds 511 characters and the closing zero; a longer value is cut to fit.
    char buffer[kMaxUrl + 1];
    GetPrivateProfileStringA(kSection, "ISPSetupURL", "", buffer, sizeof buffer, m_path.c_str());
    m_setupUrl = buffer;
    GetPrivateProfileStringA(kSection, "ISPLocalURL", "", buffer, sizeof buffer, m_path.c_str());
    m_localUrl = buffer;
}

int CLaunchSettings::Write() const
{
    const std::string count = std::to_string(m_rebootCount);
    if (!WritePrivateProfileStringA(kSection, "RebootCount", count.c_str(), m_path.c_str()))
        return 0;
    if (!WritePrivateProfileStringA(kSection, "ISPSetupURL", m_setupUrl.c_str(), m_path.c_str()))
        return 0;
    if (!WritePrivateProfileStringA(kSection, "ISPLocalURL", m_localUrl.c_str(), m_path.c_str()))
        return 0;
    return 1;
}

bool CLaunchSettings::IsLocalPage(const std::string& url)
{
    if (url.empty() || HasControl(url) || url[0] == '.')
        return false;
    // Without separators or a colon the name cannot leave the folder it is joined to or carry a
    // scheme.
    if (url.find_first_of("/\\:") != std::string::npos)
        return false;
    return EndsWithNoCase(url, ".htm") || EndsWithNoCase(url, ".html");
}

int CLaunchSettings::OpenPage(const std::string& url, const std::string& folder)
{
    if (url.empty())
        return 0;
    if (IsLocalPage(url)) {
        std::string page = platform::JoinPath(platform::JoinPath(folder, "Third Party Software"), url);
        return platform::OpenDocument(page) == S_OK ? 1 : 0;
    }
    if (StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:"))
        return platform::OpenURL(url) == S_OK ? 1 : 0;
    return 0;
}

int CLaunchSettings::DeleteStartupEntry(const std::string& name)
{
    // The setup put the entry in the user's own autostart folder on a Linux PC, in the one of all
    // users on the NT family.
    OSVERSIONINFO info{};
    // GetVersionExA needs the size filled in before the call.
    info.dwOSVersionInfoSize = sizeof info;
    bool common = !platform::GetSystem().IsLinux() && GetVersionExA(&info) &&
                  info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    return platform::DeleteShortcut(common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP, name) == S_OK ? 1 : 0;
}
