// CToolTipCtrl: the tips shown over tools (controls or rectangles of a window).
// A tool is (owner window, id); with TTF_IDISHWND the id is the tool window itself. Text ids load
// from the current resource module. The shown tip follows the pointer the way messages relayed to
// the control report it: ShownText() is what a display would show now ("" when none).
#pragma once

#include "Platform/CString.h"
#include "Window/Wnd.h"

#include <string>
#include <vector>

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3, TTM_ADDTOOL = WM_USER + 4,
                      TTM_DELTOOL = WM_USER + 5, TTM_RELAYEVENT = WM_USER + 7, TTM_GETTOOLINFO = WM_USER + 8,
                      TTM_UPDATETIPTEXT = WM_USER + 12, TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTF_IDISHWND = 0x1, TTF_SUBCLASS = 0x10;
inline constexpr DWORD TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;

struct TOOLINFO {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR toolId = 0);
    void Activate(BOOL activate);
    void SetDelayTime(UINT delay);
    void SetDelayTime(DWORD which, int delay);
    void RelayEvent(LPMSG msg);
    int GetToolCount() const;
    BOOL GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR toolId = 0) const;
    // The text of the tool of wnd (or id), "" when it has none.
    CString GetToolText(CWnd* wnd, UINT_PTR toolId = 0) const;
    bool IsActive() const;
    int GetDelay() const;
    CString ShownText() const;
};
