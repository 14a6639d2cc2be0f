// CWnd: every window of the layer, its handle and the calls on it.
//
// A window is a record of the layer (class, style, id, text, rectangles, parent, children in
// z-order and tab order, visibility, enabling, font, timers) with one C++ object attached to it.
// Windows made from a dialog template or by class name get a plain object of the class's wrapper
// (CEdit, CButton, ...), which a member object can take over with SubclassWindow / DDX_Control.
// The standard controls' behaviour lives in their window class (DefWindowProc), so a derived
// control calls Default() to let the control do its part.
//
// Handles: an HWND is an opaque number; a destroyed or never made handle answers as the platform
// does (IsWindow FALSE, SendMessage 0, GetDlgItem NULL, ...), never aborts. Rectangles of child
// windows are in their parent's client coordinates, of top-level windows in screen coordinates;
// the client area is the window less its frame (WS_BORDER 1 pixel, a dialog frame 3, a sizing frame
// 4, WS_EX_CLIENTEDGE 2 more) and, at the top, a caption (SM_CYCAPTION) and a menu bar
// (SM_CYMENU). Single-threaded per window: calls come from the window's own thread, except
// PostMessage and SendMessage, which cross threads through the owner's queue.
#pragma once

#include "Platform/CString.h"
#include "Window/CmdTarget.h"
#include "Window/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CDC;
class CFont;
class CMenu;
class CScrollBar;
class CDataExchange;

namespace window {
struct WindowData;
}

// Marks a message handler (kept for the callers' declarations).
#define afx_msg

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Z-order places for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    operator HWND() const { return GetSafeHwnd(); }

    // The object attached to a live window; null for NULL, a stale or an unknown handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

    // Creation. className: "Button", "Edit", "Static", "ListBox", "ComboBox", "SysListView32",
    // "SysTreeView32", "RICHEDIT", "msctls_progress32", "msctls_updown32", "tooltips_class32",
    // "#32770" (dialog) or null/"" for a plain window. FALSE when the parent is not a window or
    // WM_CREATE answers -1.
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                  int cy, HWND parent, HMENU idOrMenu, void* param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Attach this object to an existing window (its former object is released).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
    HWND Detach() { return UnsubclassWindow(); }

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL permanentOnly = FALSE) const;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    virtual void PostNcDestroy();
    // The message being handled now (set while a message is dispatched on this thread).
    static const MSG* GetCurrentMessage();

    // Timers (WM_TIMER through the thread's queue). SetTimer answers id, 0 on a dead window.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Identity and style.
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CString GetClassName() const;

    // Text.
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buf, int max) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // Relations.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* SetParent(CWnd* parent);
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* out) const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT flag = 2) const;
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* ctl, BOOL previous = FALSE) const;
    BOOL IsChild(const CWnd* wnd) const;
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();
    CWnd* GetLastActivePopup() const;

    // Geometry.
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT p) const;
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const;
    void ScreenToClient(LPRECT r) const;
    void MapWindowPoints(CWnd* to, LPRECT r) const;
    void MapWindowPoints(CWnd* to, LPPOINT p, UINT count) const;
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    CWnd* ChildWindowFromPoint(POINT p) const;
    static CWnd* WindowFromPoint(POINT p);

    // State.
    BOOL ShowWindow(int cmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    static CWnd* GetFocus();
    CWnd* SetFocus();
    static CWnd* GetCapture();
    CWnd* SetCapture();
    void SetRedraw(BOOL redraw = TRUE);
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    BOOL FlashWindow(BOOL invert);

    // Painting. Invalidations are gathered and painted when the queue is pumped.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* rgn = nullptr, UINT flags = 0);
    void ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr);
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);

    // Dialog-item helpers (on any window with children).
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, LPSTR buf, int max) const;
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Data exchange.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    // Menus (top-level windows).
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    CMenu* GetSystemMenu(BOOL revert) const;
    void DrawMenuBar();

    // Pop-ups owned by this window.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    // The application's help (records the call; the backend shows it).
    void WinHelp(DWORD_PTR data, UINT cmd = HELP_CONTEXT);

    // Icons.
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;

    // Properties kept for callers (SetWindowLong(GWL_USERDATA) and friends).
    LONG_PTR GetUserData() const;
    void SetUserData(LONG_PTR v);

    void EnableToolTips(BOOL enable = TRUE);
    void DragAcceptFiles(BOOL accept = TRUE) {}

protected:
    // Handlers every window may map; the default runs the window class's behaviour.
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    int OnCreate(LPCREATESTRUCT cs);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnEnable(BOOL enable);
    void OnShowWindow(BOOL show, UINT status);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnMouseMove(UINT flags, CPoint p);
    void OnLButtonDown(UINT flags, CPoint p);
    void OnLButtonUp(UINT flags, CPoint p);
    void OnLButtonDblClk(UINT flags, CPoint p);
    void OnRButtonDown(UINT flags, CPoint p);
    void OnRButtonUp(UINT flags, CPoint p);
    void OnMButtonDown(UINT flags, CPoint p);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnContextMenu(CWnd* wnd, CPoint p);
    BOOL OnHelpInfo(HELPINFO* info);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* mmi);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    LRESULT OnNcHitTest(CPoint p);
    UINT OnGetDlgCode();
    void OnWindowPosChanging(WINDOWPOS* wp);
    void OnWindowPosChanged(WINDOWPOS* wp);
    void OnSettingChange(UINT flags, LPCSTR section);
    void OnPaletteChanged(CWnd* wnd);
    BOOL OnQueryNewPalette();

public:
    // Layer internals (the window record); null when the window is gone.
    window::WindowData* Data() const;
    // Whether the layer deletes this object when its window is destroyed.
    bool m_bAutoDelete = false;

    DECLARE_MESSAGE_MAP()
};

// The pseudo-window every top-level window of a process is a child of for enumeration.
namespace window {
// Live top-level windows of this thread in creation order.
std::vector<HWND> TopLevelWindows();
// Paints every window with pending invalid areas now (the queue does this when pumped).
void PaintAll();
// Dispatches one message as the queue does: pre-translation from the target up, then the proc; a
// WM_KEYDOWN of Backspace, Tab, Enter, Esc or Space that pre-translation did not take is followed by
// its WM_CHAR (a backend feeding keys sends only the WM_KEYDOWN of these).
void DispatchQueued(const MSG& msg);
}  // namespace window

// ---- The flat calls ----
BOOL IsWindow(HWND hwnd);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int code);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buf, int max);
int GetWindowTextLength(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL ScreenToClient(HWND hwnd, LPPOINT p);
BOOL ClientToScreen(HWND hwnd, LPPOINT p);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
BOOL GetCursorPos(LPPOINT p);
BOOL SetCursorPos(int x, int y);
HWND GetCapture();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetActiveWindow();
HWND GetDesktopWindow();
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dlg, LPMSG msg);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
inline constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1;
// A batch of moves applied together by EndDeferWindowPos (in the order deferred).
using HDWP = void*;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);
// The caret of the focused edit, in its client coordinates (Window/Controls.h gives its rule).
BOOL GetCaretPos(LPPOINT p);
inline constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
                      GW_CHILD = 5;
