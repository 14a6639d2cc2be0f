// The display backend: what the core asks of whatever shows it.
//
// The core owns every window, text and state; a backend measures text, shows windows and replays
// their display lists, runs modal loops, asks the user (message boxes, file dialogs, pop-up
// menus), opens links and shows help, and feeds the user's input back as the core's messages.
// Without a backend set, the headless backend serves: fixed font metrics (below), scripted
// answers and records for tests.
//
// Headless font metrics (documented, so geometry rules are testable):
//   - a DC with no font selected uses the system font: every character 7 pixels wide, height 16;
//   - any other font of cell height H pixels (|lfHeight|; point size p gives H = p * 96 / 72
//     rounded): tmHeight = H + H / 5, tmAveCharWidth = every character's width = H * 5 / 11
//     (at least 1), bold adds 1 pixel per character; "MS Sans Serif" 8 points: H 11, height 13,
//     width 5; tmAscent = H, tmDescent = H / 5, tmInternalLeading = H / 5 ... as TEXTMETRIC;
//   - dialog base units come from the dialog font: x = H * 6 / 11 (6 for 8 points), y = tmHeight
//     (13), so dialog units (x, y) are x * baseX / 4 and y * baseY / 8 pixels.
//   - a tab advances to the next multiple of 8 average widths; a line feed starts a new line.
#pragma once

#include "Window/DisplayList.h"
#include "Window/Geometry.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDialog;
struct NOTIFYICONDATA;

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmCharSet;
    BYTE tmPitchAndFamily;
};
using LPTEXTMETRIC = TEXTMETRIC*;

namespace window {

// A file dialog request and its answer.
struct FileDialogRequest {
    bool open = true;
    std::string title;
    std::string initialName;
    std::string initialFolder;
    std::string defaultExtension;
    std::string filter;      // "Text (*.txt)|*.txt|All|*.*||"
    DWORD flags = 0;
    HWND owner = nullptr;
    std::string chosenPath;  // set by the backend on OK
};

// What changed in a window (WindowChanged's `what`).
enum ChangeBits : unsigned {
    ChangeText = 1, ChangeGeometry = 2, ChangeVisibility = 4, ChangeState = 8, ChangeContent = 16,
    ChangeFocus = 32, ChangeStyle = 64, ChangeMenu = 128,
};

class IBackend {
public:
    virtual ~IBackend() = default;

    // Text measurement.
    virtual TEXTMETRIC Metrics(const FontDesc& font) = 0;
    virtual SIZE Extent(const FontDesc& font, std::string_view text) = 0;
    // Dialog base units of a dialog font (x, y); by default those documented above.
    virtual SIZE DialogBaseUnits(const FontDesc& font);
    // The screen's size in pixels; 1024 x 768 without a display. Any thread.
    virtual SIZE ScreenSize() { return SIZE{1024, 768}; }

    // The core's news (the headless backend ignores them).
    virtual void WindowCreated(HWND) {}
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowChanged(HWND, unsigned /*what*/) {}
    virtual void Painted(HWND, const DisplayList&) {}

    // Runs the modal loop of a created dialog until it ends; answers nothing: the dialog holds its
    // result. EndDialog hides the dialog (WindowChanged, ChangeVisibility) and ModalEnded() turns
    // true, which is when a loop returns.
    virtual void RunModal(CDialog& dialog) = 0;
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    virtual bool FileDialog(FileDialogRequest& request) = 0;
    // A pop-up menu: answers the chosen command id, 0 when dismissed.
    virtual UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) = 0;
    virtual bool OpenUrl(const std::string& url) = 0;
    virtual void Beep(UINT type) = 0;
    virtual void Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data) = 0;
    virtual void TrayIcon(DWORD op, const NOTIFYICONDATA& data) = 0;
    // Whether the desktop has a notification area that shows the icons.
    virtual bool TrayAvailable() { return true; }
    virtual void CursorChanged(HCURSOR) {}
};

// The backend in use (the headless one until SetBackend; set it once, before windows exist).
IBackend& Backend();
void SetBackend(std::shared_ptr<IBackend> backend);

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
struct HelpRecord {
    HWND hwnd;
    std::string file;
    UINT command;
    DWORD_PTR data;
};

// Fixed metrics, scripted answers and records.
class HeadlessBackend : public IBackend {
public:
    TEXTMETRIC Metrics(const FontDesc& font) override;
    SIZE Extent(const FontDesc& font, std::string_view text) override;
    void Painted(HWND hwnd, const DisplayList& list) override;

    // Modal dialogs: the next script runs inside DoModal (it may type, click and call EndDialog);
    // the queue is then pumped; a dialog still open afterwards ends with its default answer
    // (IDCANCEL unless SetModalDefault changed it). Scripts run in DoModal order.
    void RunModal(CDialog& dialog) override;
    void PushModalScript(std::function<void(CDialog&)> script) { m_modalScripts.push_back(std::move(script)); }
    void SetModalDefault(int answer) { m_modalDefault = answer; }

    // Message boxes take the next pushed answer, else the first button of their type.
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    void PushMessageBoxAnswer(int answer) { m_boxAnswers.push_back(answer); }

    // File dialogs take the next pushed path; an empty one (or none) is Cancel.
    bool FileDialog(FileDialogRequest& request) override;
    void PushFileAnswer(std::string path) { m_fileAnswers.push_back(std::move(path)); }

    UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
    void PushMenuAnswer(UINT command) { m_menuAnswers.push_back(command); }

    bool OpenUrl(const std::string& url) override;
    void Beep(UINT type) override;
    void Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data) override;
    void TrayIcon(DWORD op, const NOTIFYICONDATA& data) override;
    bool TrayAvailable() override { return trayAvailable; }
    void CursorChanged(HCURSOR cursor) override { m_cursor = cursor; }
    bool trayAvailable = true;

    // Records.
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<std::string> openedUrls;
    std::vector<UINT> beeps;
    std::vector<HelpRecord> helpCalls;
    std::vector<HMENU> poppedMenus;
    int unscriptedModals = 0;
    HCURSOR m_cursor = nullptr;
    void ClearRecords();

private:
    std::deque<std::function<void(CDialog&)>> m_modalScripts;
    std::deque<int> m_boxAnswers;
    std::deque<std::string> m_fileAnswers;
    std::deque<UINT> m_menuAnswers;
    int m_modalDefault = 2;  // IDCANCEL
};

// Installs a fresh headless backend and answers it (tests call this first).
HeadlessBackend& UseHeadlessBackend();
// The headless backend in use; installs one when another kind is in use.
HeadlessBackend& Headless();

// Cell height in pixels of a font given in tenths of a point (CreatePointFont).
int PointToPixels(int tenthsOfPoint);

}  // namespace window
