// Shell folders, shortcuts and opening pages. Folders map to the freedesktop (XDG) ones; every one
// follows its environment variable, so tests point them at a temporary folder:
//   desktop            XDG_DESKTOP_DIR, else $HOME/Desktop
//   start menu         $XDG_DATA_HOME/applications (XDG_DATA_HOME defaults to $HOME/.local/share)
//   programs           <start menu>/programs
//   Start-up           $XDG_CONFIG_HOME/autostart (XDG_CONFIG_HOME defaults to $HOME/.config)
//   common start menu  <first of XDG_DATA_DIRS>/applications (default /usr/local/share)
//   common programs    <common start menu>/programs
//   common Start-up    <first of XDG_CONFIG_DIRS>/autostart (default /etc/xdg)
//   common desktop     TRELLAN_COMMON_DESKTOP_DIR, else the user's desktop
//   application data   $XDG_DATA_HOME
// Shortcuts are ".desktop" files (Type=Application) in those folders.
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_STARTMENU = 0x000b;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Fills path (MAX_PATH bytes) with the folder; create makes it (with its parents) when missing.
// FALSE for an unknown folder id, a path that does not fit, or a folder that cannot be made.
BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create);
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);

namespace platform {

// The folder for a CSIDL id (CSIDL_FLAG_CREATE ignored); empty for an unknown id.
std::string SpecialFolderPath(int csidl);

struct ShortcutInfo {
    std::string target;       // absolute path of the program
    std::string arguments;    // command-line text: blanks separate, double quotes group
    std::string workingDir;   // empty: the target's folder
    std::string description;  // shown as the entry's name; empty: the shortcut's name
    bool terminal = false;    // a console program: started in a terminal
};

// A shortcut name is a plain file name: no '/', '\\', control character, nor "." / "..".
bool IsValidShortcutName(const std::string& name);
// folder/name.desktop; empty when the folder id or the name is not valid.
std::string ShortcutFile(int csidl, const std::string& name);

// Writes the .desktop file (folder made when missing; replaced whole, never half-written).
// E_INVALIDARG for a relative target or a bad file name; E_FAIL when it cannot be written.
HRESULT CreateShortcut(const std::string& file, const ShortcutInfo& info);
// Reads a .desktop file back. E_FAIL for a missing or unreadable file, HRESULT_FROM_WIN32(
// ERROR_INVALID_DATA) for one that is not an application entry or whose command cannot be read.
HRESULT ResolveShortcut(const std::string& file, ShortcutInfo* info);
// S_OK when deleted, S_FALSE when there was none, E_FAIL when it could not be deleted.
HRESULT DeleteShortcut(const std::string& file);
// A regular file (not a folder) exists there.
bool ShortcutExists(const std::string& file);

// Same by folder id and name.
HRESULT CreateShortcut(int csidl, const std::string& name, const ShortcutInfo& info);
HRESULT DeleteShortcut(int csidl, const std::string& name);
bool ShortcutExists(int csidl, const std::string& name);

// Splits command-line text into arguments (blanks separate, double quotes group, no escapes)
// and joins them back (arguments holding a blank are quoted).
std::vector<std::string> SplitArguments(const std::string& text);
std::string JoinArguments(const std::vector<std::string>& args);

// Opens an http or https address with the desktop's opener (xdg-open through the launcher,
// not waited for). Anything else (other schemes, blanks, control characters) is refused:
// E_INVALIDARG; E_FAIL when the opener could not be started.
HRESULT OpenURL(const std::string& url);
// Opens an existing local document (absolute path of a regular file) the same way.
HRESULT OpenDocument(const std::string& path);
// The opener program: TRELLAN_URL_OPENER when it is an absolute path, else xdg-open from
// /usr/bin, /usr/local/bin or /bin (default /usr/bin/xdg-open).
std::string UrlOpenerPath();

}  // namespace platform
