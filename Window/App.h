// The application object and the calls that reach past a window: message boxes, beeps, help,
// the shell's opening of links, the taskbar's notification area and file dialogs.
//
// Every one of them goes through the display backend (Window/Backend.h), so tests script the
// answers and read the records. ShellExecute opens only "http:", "https:" and "mailto:" links
// (case-blind); anything else is refused with SE_ERR_ACCESSDENIED (5) and opens nothing, so the
// caller's beep for a failed open sounds.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/CString.h"
#include "Window/Dialog.h"
#include "Window/Wnd.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDocTemplate;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // Both are malloc'ed copies the application owns (replace with free and a new copy).
    const char* m_pszAppName = nullptr;
    const char* m_pszHelpFilePath = nullptr;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual BOOL OnIdle(LONG count);
    // The help of the application's help file (recorded by the backend).
    virtual void WinHelp(DWORD_PTR data, UINT cmd = HELP_CONTEXT);
    HICON LoadIcon(UINT id) const;
    HICON LoadIcon(LPCSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCSTR id) const;
    HICON LoadStandardIcon(LPCSTR id) const;
    void AddDocTemplate(CDocTemplate* templ);
    const std::vector<CDocTemplate*>& DocTemplates() const { return m_templates; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

private:
    std::vector<CDocTemplate*> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The text with the application's name as caption; owner the main window.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);
BOOL Beep(DWORD frequency, DWORD duration);
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD_PTR data);

inline constexpr int SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int show);
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int show);

struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[64];
};
inline constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
// Adds, changes or removes an icon of the notification area; FALSE for a duplicate add, an
// unknown icon or a dead window.
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

// A window class name of the application's own (no behaviour of its own); the answer stays valid.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
inline constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20, CS_CLASSDC = 0x40,
                      CS_PARENTDC = 0x80, CS_SAVEBITS = 0x800;

namespace window {
// The icons in the notification area now, in the order added.
std::vector<NOTIFYICONDATA> TrayIcons();
// Whether the desktop shows a notification area (icons are kept either way).
bool TrayAvailable();
// A user's action on a tray icon: sends its callback message (wParam the id, lParam the mouse
// message, e.g. WM_LBUTTONDBLCLK). FALSE when there is no such icon.
BOOL TrayIconEvent(HWND hwnd, UINT id, UINT mouseMessage);
}  // namespace window

// ---- File dialogs ----

inline constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                       OFN_NOCHANGEDIR = 0x8, OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000,
                       OFN_EXPLORER = 0x80000, OFN_LONGNAMES = 0x200000;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCSTR lpstrFilter;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    LPCSTR lpstrDefExt;
};

// The file dialog: DoModal answers IDOK with the chosen path, IDCANCEL when cancelled. An open
// dialog with OFN_FILEMUSTEXIST refuses a missing file; a save dialog with OFN_OVERWRITEPROMPT
// asks before it names an existing file.
class CFileDialog : public CCmdTarget {
public:
    CFileDialog(BOOL open, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn{};

private:
    BOOL m_open;
    std::string m_defExt;
    std::string m_fileName;
    std::string m_filter;
    std::string m_initialDir;
    std::string m_title;
    CWnd* m_parent;
    CString m_path;
};

// Shows the wait cursor for its scope.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// ---- The message bus to windows ----

// A bus member that hears its messages on the window thread that made it: a message sent on that
// thread is handled at once, one sent on another thread is handed to that thread's queue and
// handled when the queue is pumped (the sender does not wait; the parameter must outlive the
// hand-over, as model objects do). Derived classes override OnWindowMessage. Leaves the bus, and
// drops messages still queued, when it is destroyed. It joins the bus as it is made: a message
// from another thread reaches the derived class only when the window thread pumps its queue.
class CWindowMessageTarget : public CMessageTarget {
public:
    explicit CWindowMessageTarget(DWORD group = 0, int messagesOn = 1, int reserved = 1);
    ~CWindowMessageTarget() override;
    long OnMessage(DWORD group, DWORD message, LPARAM param) final;
    virtual long OnWindowMessage(DWORD group, DWORD message, LPARAM param);

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
    std::weak_ptr<void> m_queue;
    std::thread::id m_thread;
};
