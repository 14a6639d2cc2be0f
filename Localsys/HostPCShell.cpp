// Command line, shortcuts and PC detection of the host object.

#include "Localsys/HostPC.h"

#include "Localsys/RegistryAccess.h"
#include "Localsys/TextUtil.h"
#include "Platform/Files.h"
#include "Platform/Shell.h"

#include <string>
#include <vector>

HRESULT CHostPC::ParseCommandLine(const char* commandLine, char* path, char* name, char* arguments)
{
    if (commandLine == nullptr || path == nullptr || name == nullptr || arguments == nullptr)
        return E_POINTER;
    // Only a quoted path is recognised. The line "C:\App\host.exe" -x, with the quotes around the
    // path, gives the path C:\App\host.exe, the name host and the arguments " -x" with their
    // leading blank. Without a quote all three outputs are empty, and the result is still S_OK.
    std::string line(commandLine);
    std::string p, n, a;
    size_t open = line.find('"');
    if (open != std::string::npos) {
        size_t close = line.find('"', open + 1);
        // When the closing quote is missing, the rest of the line counts as the path and the
        // arguments stay empty.
        p = close == std::string::npos ? line.substr(open + 1) : line.substr(open + 1, close - open - 1);
        size_t slash = p.find_last_of("\\/");
        if (slash != std::string::npos) {
            n = p.substr(slash + 1);
            // Only the last extension is removed: my.app.exe becomes my.app. The name stays empty
            // when the path has no folder part.
            size_t dot = n.rfind('.');
            if (dot != std::string::npos)
                n.resize(dot);
        }
        // Text after the closing quote counts as arguments only when the line begins with the
        // quoted path.
        if (open == 0 && close != std::string::npos)
            a = line.substr(close + 1);
    }
    localsys::CopyText(path, kLongTextSize, p.c_str());
    localsys::CopyText(name, kLongTextSize, n.c_str());
    localsys::CopyText(arguments, kLongTextSize, a.c_str());
    return S_OK;
}

std::string CHostPC::ShortcutPath(const char* name, SHORTCUT_TYPE folder, bool forCreate)
{
    // The name becomes part of a file name, so it is checked before any path is built from it.
    if (name == nullptr || !platform::IsValidShortcutName(name))
        return {};
    if (folder == SCT_CURRENT_DIR) {
        // The current folder may change between calls, so a shortcut made there is not looked up
        // again: deleting and existence checks get an empty path.
        if (!forCreate)
            return {};
        char cwd[4096];
        DWORD n = GetCurrentDirectory(sizeof cwd, cwd);
        if (n == 0 || n >= sizeof cwd)
            return {};
        return std::string(cwd, n) + "/" + name + ".desktop";
    }
    SYSTEM_TYPE type = ST_UNKNOWN;
    GetSystemType(&type);
    // The NT family keeps the shortcuts of all users; a Linux PC keeps the user's own.
    bool common = !platform::GetSystem().IsLinux() && (type == ST_WINNT4 || type == ST_WIN2000);
    int csidl = -1;
    switch (folder) {
    case SCT_DESKTOP:
        csidl = common ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
        break;
    case SCT_START_MENU:
        csidl = common ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
        break;
    case SCT_PROGRAMS:
        csidl = common ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
        break;
    case SCT_STARTUP:
        csidl = common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
        break;
    // Combined flags such as SCT_DESKTOP | SCT_STARTUP end here too, so exactly one folder must be
    // given. It also means that the -1 above does not reach ShortcutFile.
    default:
        return {};
    }
    return platform::ShortcutFile(csidl, name);
}

HRESULT CHostPC::CreateShortCut(const char* target, const char* name, const char* arguments, SHORTCUT_TYPE folder)
{
    if (target == nullptr || name == nullptr)
        return E_POINTER;
    std::string file = ShortcutPath(name, folder, true);
    if (file.empty())
        return E_INVALIDARG;
    platform::ShortcutInfo info;
    info.target = target;
    info.arguments = arguments ? arguments : "";
    std::string t(target);
    // The target starts in its own folder: C:\App\host.exe gives the working folder C:\App. A
    // target without a separator leaves it empty.
    size_t slash = t.find_last_of("\\/");
    info.workingDir = slash == std::string::npos ? std::string() : t.substr(0, slash);
    info.description = name;
    // A host started on the console alone comes back in a terminal, where its user can answer it.
    for (const auto& a : platform::SplitArguments(info.arguments))
        info.terminal = info.terminal || a == "--headless";
    HRESULT hr = platform::CreateShortcut(file, info);
    if (FAILED(hr))
        return hr;
    // Reads the new file back, so success means that the shortcut can also be resolved and not
    // just that it was written.
    platform::ShortcutInfo check;
    return platform::ResolveShortcut(file, &check);
}

HRESULT CHostPC::DeleteShortcut(const char* name, SHORTCUT_TYPE folder)
{
    if (name == nullptr)
        return E_POINTER;
    // False excludes SCT_CURRENT_DIR, which therefore ends in E_INVALIDARG, like an unusable name.
    std::string file = ShortcutPath(name, folder, false);
    if (file.empty())
        return E_INVALIDARG;
    return platform::DeleteShortcut(file);
}

HRESULT CHostPC::ShortcutExists(const char* name, SHORTCUT_TYPE folder, int* exists)
{
    if (name == nullptr || exists == nullptr)
        return E_POINTER;
    // An unusable name or folder is not an error here: the answer is 0 with S_OK, unlike in
    // DeleteShortcut.
    std::string file = ShortcutPath(name, folder, false);
    *exists = (!file.empty() && platform::ShortcutExists(file)) ? 1 : 0;
    return S_OK;
}

HRESULT CHostPC::StackInstalled(int* installed)
{
    if (installed == nullptr)
        return E_POINTER;
    *installed = 0;
    // Asks the system each time, while IsStackInstalled returns the stored flag that
    // InitFromSystem fills from here. The comparison is exact, including case.
    for (const auto& protocol : platform::GetSystem().InstalledProtocols()) {
        if (protocol == "TCP/IP") {
            *installed = 1;
            break;
        }
    }
    return S_OK;
}

HRESULT CHostPC::IsEthernetCardInstalled(int* installed)
{
    if (installed == nullptr)
        return E_POINTER;
    try {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        *installed = 0;
        CRegistryAccess registry(HKEY_LOCAL_MACHINE);
        char pattern[kLongTextSize];
        pattern[0] = '\0';
        // The family supplies a key pattern in which %s stands for the adapter. Failing to get it
        // gives E_FAIL with the answer already set to 0.
        if (FAILED(GetNetworkCardKey(pattern)))
            return E_FAIL;
        std::string p(pattern);
        // Cutting before the placeholder leaves the key whose subkeys are the adapters: a pattern
        // A\B\%s\C gives the parent A\B, and adapter 0001 is then looked up as A\B\0001.
        size_t mark = p.find("\\%s");
        if (mark == std::string::npos)
            return E_FAIL;
        std::string parent = p.substr(0, mark);
        std::vector<std::string> adapters;
        registry.SubkeyNames(parent.c_str(), adapters);
        // No adapter at all is E_FAIL, whereas adapters without a match give S_OK and 0.
        if (adapters.empty())
            return E_FAIL;
        for (const auto& adapter : adapters) {
            std::string key = parent + "\\" + adapter;
            // An adapter whose key has a "Remove" subkey is passed over, so it cannot count even
            // if it mentions Ethernet. The first remaining match ends the search.
            int removed = 0;
            registry.FindSubkey(&removed, key.c_str(), "Remove");
            if (removed)
                continue;
            int ethernet = 0;
            registry.FindValueText(&ethernet, key.c_str(), "Ethernet");
            if (ethernet) {
                *installed = 1;
                break;
            }
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
