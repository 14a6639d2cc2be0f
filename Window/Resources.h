// Window resources of a module: dialog templates, menus, accelerators, bitmaps, icons and cursors.
//
// A module's window resources live in a readable companion file beside it,
// "<module file>.rc.json" (strings stay in "<module file>.strings", Platform/Resource.h). Its
// form, in short (Window/ResourceFormat.md holds the whole):
//   {"dialogs": [{"id": 3003, "style": ["child", "control"], "size": [286, 239],
//                 "font": ["MS Sans Serif", 8],
//                 "controls": [{"id": 1100, "kind": "combobox", "rect": [10, 20, 120, 80],
//                               "style": ["dropdownlist", "sort"], "text": "", "data": ["a"]}]}],
//    "menus": [{"id": 3201, "items": [{"popup": "&File", "items": [{"text": "E&xit", "id": 57665},
//                                                                  {"separator": true}]}]}],
//    "accelerators": [{"id": 3200, "keys": [{"key": "N", "ctrl": true, "id": 3759}]}],
//    "bitmaps": {"2500": "logo.bmp"}, "icons": {"2500": ["app16.png", "app32.png"]},
//    "cursors": {"3275": {"file": "split.png", "hotspot": [8, 8]}}}
// Picture files (BMP or PNG) are named relative to the resource file. Positions and sizes of
// dialogs are dialog units. A malformed file makes every look-up in it fail; the reason, with the
// file and line, is LastResourceError(). Files are read once and again when they change.
#pragma once

#include "Platform/Resource.h"
#include "Window/Geometry.h"
#include "Window/WinDefs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace window {

struct Image;

struct ControlTemplate {
    int id = -1;
    std::string className;  // window class ("Button", "Edit", ...)
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    CRect rect;             // dialog units
    UINT image = 0;         // picture (bitmap or icon) of a static control
    std::vector<std::string> data;  // initial entries of a list or combo box
    int line = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    CRect rect;             // dialog units: position and client size
    std::string fontFace = "MS Sans Serif";
    int fontPoints = 8;
    std::vector<ControlTemplate> controls;
    std::string file;
    int line = 0;
};

struct MenuItemTemplate {
    std::string text;
    UINT id = 0;
    bool separator = false;
    bool popup = false;
    bool grayed = false;
    bool checked = false;
    bool menuBarBreak = false;
    std::vector<MenuItemTemplate> items;
};

struct AccelTemplate {
    BYTE virt = 0;   // FVIRTKEY | FCONTROL | FSHIFT | FALT
    WORD key = 0;
    WORD cmd = 0;
};

struct CursorTemplate {
    std::string file;
    POINT hotspot{0, 0};
};

// One parsed resource file.
struct ResourceScript {
    std::string path;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<MenuItemTemplate>> menus;
    std::map<UINT, std::vector<AccelTemplate>> accelerators;
    std::map<UINT, std::string> bitmaps;
    std::map<UINT, std::vector<std::string>> icons;
    std::map<UINT, CursorTemplate> cursors;
};

// Parses resource text; false with "<file>:<line>: <reason>" in error.
bool ParseResourceScript(const std::string& text, const std::string& file, ResourceScript& out, std::string& error);
// The script of a module (null module: the program); null when it has none or it is malformed.
std::shared_ptr<const ResourceScript> ScriptOf(HINSTANCE module);
// Serves the file as the module's resources (tests; a module without a companion file).
bool SetModuleResourceFile(HINSTANCE module, const std::string& path);
// The reason the last look-up of this thread failed ("" when none).
std::string LastResourceError();
void SetLastResourceError(std::string text);

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);
// A picture of the module, read from its file; null when missing or unreadable.
std::shared_ptr<Image> LoadPicture(HINSTANCE module, UINT bitmapId);
// Icon handles: the picture and its size.
std::shared_ptr<Image> IconImage(HICON icon);
CSize IconSize(HICON icon);
HICON MakeIcon(std::shared_ptr<Image> image, bool cursor = false, POINT hotspot = {0, 0});
// The cursor set last with SetCursor.
HCURSOR CurrentCursor();
// The standard cursor of an IDC_ id (IDC_WAIT, ...), or null.
HCURSOR StandardCursor(LPCSTR id);
// The system's icon of an IDI_ id (IDI_WARNING, ...): a plain square that a display backend
// draws as the desktop's own.
HICON StandardIcon(LPCSTR id);

}  // namespace window

HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);
HICON LoadIcon(HINSTANCE module, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
// RT_BITMAP resources come as packed DIBs; RT_GROUP_ICON as a directory of the group's pictures
// (read with LookupIconIdFromDirectoryEx, which picks the best size as LoadImage does) and RT_ICON
// as one picture file's bytes (made an icon with CreateIconFromResourceEx).
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC res);
LPVOID LockResource(HGLOBAL res);
DWORD SizeofResource(HMODULE module, HRSRC res);
BOOL FreeResource(HGLOBAL res);
HMODULE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags);
int LookupIconIdFromDirectory(PBYTE dir, BOOL icon);
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags);
HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version);
