// Numbers and records of the window layer: messages, notifications, styles, answers and the
// structures that travel in message parameters. Values are those callers compare and store.
#pragma once

#include "Platform/WinTypes.h"

using COLORREF = DWORD;
using HGDIOBJ = void*;
using HPEN = void*;
using HBRUSH = void*;
using HFONT = void*;
using HBITMAP = void*;
using HPALETTE = void*;
using HRGN = void*;
using HICON = void*;
using HCURSOR = void*;
using HMENU = void*;
using HACCEL = void*;
using HDC = void*;
using HIMAGELIST = void*;
using HTREEITEM = void*;
using HRSRC = void*;
using HGLOBAL = void*;
using PBYTE = BYTE*;
using ATOM = WORD;

// Red sits in the low byte, so RGB(255, 128, 0) is 0x000080FF. Each part is masked, not clamped:
// 256 turns into 0 and -1 into 255. The top byte stays 0, which keeps a packed colour distinct
// from CLR_NONE and CLR_DEFAULT.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
// CLR_DEFAULT splits into 0, 0, 0 just like black, because the Get?Value functions ignore the top
// byte. Compare the whole value with the two markers before taking it apart.
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31, which is not the upper half of a 64-bit value; anything above bit 31 is
// dropped.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The high word is widened to DWORD before the shift. A bare WORD would be promoted to int, and
// shifting 0x8000 or more by 16 would run into the sign bit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
// The cast to SHORT restores the sign that the packed word lost: a low word of 0xFFFB comes back
// as -5. Plain LOWORD would give 65531, which matters for points left of or above the origin.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l))); }
// Carries a 16-bit number in a string pointer; larger numbers lose their upper bits. The result
// points at no text and must not be read as a string.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
// True when all bits above the low 16 are clear, so a null pointer passes too. Code that takes
// either a name or a number has to ask this before it reads characters.
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// ---- Window messages ----
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                      WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                      WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
                      WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
                      WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
                      WM_SYSCOLORCHANGE = 0x0015, WM_ENDSESSION = 0x0016, WM_SHOWWINDOW = 0x0018,
                      WM_SETTINGCHANGE = 0x001A, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
                      WM_GETMINMAXINFO = 0x0024, WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B,
                      WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046,
                      WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_HELP = 0x0053,
                      WM_CONTEXTMENU = 0x007B, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
                      WM_NCHITTEST = 0x0084, WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
                      WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111,
                      WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                      WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_CTLCOLOR = 0x0019,
                      WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                      WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
                      WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
                      WM_MOUSEWHEEL = 0x020A, WM_MDICREATE = 0x0220, WM_MDIDESTROY = 0x0221,
                      WM_MDIACTIVATE = 0x0222, WM_MDIMAXIMIZE = 0x0225, WM_MDIGETACTIVE = 0x0229,
                      WM_MDISETMENU = 0x0230, WM_MDIREFRESHMENU = 0x0234, WM_PALETTECHANGED = 0x0311,
                      WM_QUERYNEWPALETTE = 0x030F, WM_USER = 0x0400, WM_APP = 0x8000;
// Layer-private: the idle command-state update of frames and the delivery of queued bus messages.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Lies between WM_USER and WM_APP, in the range where controls number their own messages: WM_USER
// + 0x7B01 would be the same value. New control messages must keep clear of it.
inline constexpr UINT WM_WINDOW_BUS = 0x7F01;
// Layer-private: a paste into an edit; lParam the pasted text (UTF-8, NUL-ended), which the display
// read from the clipboard. An edit types it in character by character unless its class takes it whole.
inline constexpr UINT WM_LAYER_PASTE = 0x7F04;

// WM_COMMAND notification of the command-state update (routing only, never sent as a message).
inline constexpr int CN_COMMAND = 0;
// HIWORD yields 0 to 65535, so a code unpacked from a WM_COMMAND wParam cannot equal -1.
// CN_COMMAND, by contrast, is the same number as BN_CLICKED.
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// ---- Control notifications ----
inline constexpr UINT BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
inline constexpr UINT EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
                      EN_MAXTEXT = 0x0501;
inline constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1;
// These codes overlap between control kinds: 1 is LBN_SELCHANGE, CBN_SELCHANGE and STN_DBLCLK, and
// set-focus is 4 here but 3 for a combo box. A code means something only together with the control
// that sent it.
inline constexpr UINT LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
// Stays clear of the LBN_ codes 1 to 5, so a handler can tell it from the plain list box
// notifications.
inline constexpr UINT CLBN_CHKCHANGE = 40;
inline constexpr UINT CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4,
                      CBN_EDITCHANGE = 5, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9;
inline constexpr UINT NM_FIRST = 0;
// The codes count down from zero in unsigned arithmetic and wrap: NM_CLICK is 0xFFFFFFFE. Keep
// them in a UINT, as NMHDR::code does; an ordered comparison such as code < 0 is never true.
inline constexpr UINT NM_CLICK = static_cast<UINT>(NM_FIRST - 2), NM_DBLCLK = static_cast<UINT>(NM_FIRST - 3),
                      NM_RCLICK = static_cast<UINT>(NM_FIRST - 5), NM_SETFOCUS = static_cast<UINT>(NM_FIRST - 7),
                      NM_KILLFOCUS = static_cast<UINT>(NM_FIRST - 8);
inline constexpr UINT LVN_FIRST = static_cast<UINT>(0u - 100u);
// LVN_FIRST is itself a code in use, LVN_ITEMCHANGING. The families fill separate ranges, counted
// down from zero: NM_ 2 to 8, LVN_ 100 to 155, TVN_ 401 to 412, UDN_DELTAPOS 722. One switch can
// therefore hold them all.
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1,
                      LVN_INSERTITEM = LVN_FIRST - 2, LVN_DELETEITEM = LVN_FIRST - 3,
                      LVN_DELETEALLITEMS = LVN_FIRST - 4, LVN_COLUMNCLICK = LVN_FIRST - 8,
                      LVN_KEYDOWN = LVN_FIRST - 55;
inline constexpr UINT TVN_FIRST = static_cast<UINT>(0u - 400u);
inline constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1, TVN_SELCHANGED = TVN_FIRST - 2,
                      TVN_ITEMEXPANDING = TVN_FIRST - 5, TVN_ITEMEXPANDED = TVN_FIRST - 6,
                      TVN_DELETEITEM = TVN_FIRST - 9, TVN_KEYDOWN = TVN_FIRST - 12;
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(0u - 722u);

// ---- Styles ----
inline constexpr DWORD WS_OVERLAPPED = 0x00000000u, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u,
                       WS_MINIMIZE = 0x20000000u, WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u,
                       WS_CLIPSIBLINGS = 0x04000000u, WS_CLIPCHILDREN = 0x02000000u,
                       WS_MAXIMIZE = 0x01000000u, WS_CAPTION = 0x00C00000u, WS_BORDER = 0x00800000u,
                       WS_DLGFRAME = 0x00400000u, WS_VSCROLL = 0x00200000u, WS_HSCROLL = 0x00100000u,
                       WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_GROUP = 0x00020000u,
                       WS_TABSTOP = 0x00010000u, WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u;
// Comes to 0x00CF0000; WS_OVERLAPPED is zero, adds nothing and cannot be tested with &. WS_CAPTION
// is WS_BORDER and WS_DLGFRAME together, so test it by comparing the masked value with WS_CAPTION.
// The two box bits are also WS_GROUP and WS_TABSTOP, and which meaning applies depends on the kind
// of window.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// These belong in the separate extended style word (CREATESTRUCT::dwExStyle). In the ordinary
// style word the same bits mean something else: 0x00010000 is WS_EX_CONTROLPARENT here and
// WS_TABSTOP there.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u, WS_EX_TRANSPARENT = 0x00000020u,
                       WS_EX_CLIENTEDGE = 0x00000200u, WS_EX_STATICEDGE = 0x00020000u,
                       WS_EX_CONTROLPARENT = 0x00010000u;
inline constexpr DWORD DS_MODALFRAME = 0x80u, DS_SETFONT = 0x40u, DS_CONTROL = 0x0400u, DS_CENTER = 0x0800u;
// The values up to BS_OWNERDRAW are numbers, not flags: BS_AUTOCHECKBOX (3) contains the bits of
// BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with BS_TYPEMASK and compare for equality; BS_ICON and
// BS_BITMAP lie above the mask and are real bits.
inline constexpr DWORD BS_PUSHBUTTON = 0x0u, BS_DEFPUSHBUTTON = 0x1u, BS_CHECKBOX = 0x2u,
                       BS_AUTOCHECKBOX = 0x3u, BS_RADIOBUTTON = 0x4u, BS_3STATE = 0x5u,
                       BS_AUTO3STATE = 0x6u, BS_GROUPBOX = 0x7u, BS_AUTORADIOBUTTON = 0x9u,
                       BS_OWNERDRAW = 0xBu, BS_TYPEMASK = 0xFu, BS_BITMAP = 0x80u, BS_ICON = 0x40u;
inline constexpr DWORD ES_LEFT = 0x0u, ES_CENTER = 0x1u, ES_RIGHT = 0x2u, ES_MULTILINE = 0x4u,
                       ES_UPPERCASE = 0x8u, ES_LOWERCASE = 0x10u, ES_PASSWORD = 0x20u,
                       ES_AUTOVSCROLL = 0x40u, ES_AUTOHSCROLL = 0x80u, ES_READONLY = 0x800u,
                       ES_WANTRETURN = 0x1000u, ES_NUMBER = 0x2000u;
// The kind is a number within SS_TYPEMASK, so SS_ICON (3) would pass bit tests for both SS_CENTER
// and SS_RIGHT. From SS_NOPREFIX upwards the values are independent flags.
inline constexpr DWORD SS_LEFT = 0x0u, SS_CENTER = 0x1u, SS_RIGHT = 0x2u, SS_ICON = 0x3u,
                       SS_BLACKRECT = 0x4u, SS_ETCHEDHORZ = 0x10u, SS_BITMAP = 0xEu, SS_TYPEMASK = 0x1Fu,
                       SS_NOPREFIX = 0x80u, SS_NOTIFY = 0x100u, SS_CENTERIMAGE = 0x200u, SS_SUNKEN = 0x1000u;
// LBS_STANDARD reaches beyond the list box bits: 0xA00003 is LBS_NOTIFY, LBS_SORT, WS_VSCROLL and
// WS_BORDER.
inline constexpr DWORD LBS_NOTIFY = 0x1u, LBS_SORT = 0x2u, LBS_OWNERDRAWFIXED = 0x10u,
                       LBS_HASSTRINGS = 0x40u, LBS_NOINTEGRALHEIGHT = 0x100u, LBS_MULTIPLESEL = 0x8u,
                       LBS_STANDARD = 0xA00003u;
// The first three are values of a two-bit field. CBS_DROPDOWNLIST (3) has the CBS_DROPDOWN bit
// set, so testing that bit alone does not tell the two apart; compare style & 0x3.
inline constexpr DWORD CBS_SIMPLE = 0x1u, CBS_DROPDOWN = 0x2u, CBS_DROPDOWNLIST = 0x3u, CBS_SORT = 0x100u,
                       CBS_AUTOHSCROLL = 0x40u, CBS_HASSTRINGS = 0x200u;
// LVS_ICON is zero and LVS_LIST holds the bits of both LVS_REPORT and LVS_SMALLICON, so the view
// has to be masked with LVS_TYPEMASK and compared.
inline constexpr DWORD LVS_ICON = 0x0u, LVS_REPORT = 0x1u, LVS_SMALLICON = 0x2u, LVS_LIST = 0x3u,
                       LVS_TYPEMASK = 0x3u, LVS_SINGLESEL = 0x4u, LVS_SHOWSELALWAYS = 0x8u,
                       LVS_SORTASCENDING = 0x10u, LVS_AUTOARRANGE = 0x100u, LVS_NOSORTHEADER = 0x8000u;
// Low style bits are reused by each control class: 0x4 is TVS_LINESATROOT here, but ES_MULTILINE,
// LVS_SINGLESEL or UDS_ALIGNRIGHT elsewhere. Know the class of a window before testing them.
inline constexpr DWORD TVS_HASBUTTONS = 0x1u, TVS_HASLINES = 0x2u, TVS_LINESATROOT = 0x4u,
                       TVS_SHOWSELALWAYS = 0x20u, TVS_CHECKBOXES = 0x100u;
inline constexpr DWORD PBS_SMOOTH = 0x1u;
inline constexpr DWORD UDS_WRAP = 0x1u, UDS_SETBUDDYINT = 0x2u, UDS_ALIGNRIGHT = 0x4u,
                       UDS_AUTOBUDDY = 0x10u, UDS_ARROWKEYS = 0x20u;
inline constexpr DWORD TTS_ALWAYSTIP = 0x1u, TTS_NOPREFIX = 0x2u;
inline constexpr DWORD ES_SAVESEL = 0x8000u;

// ---- ShowWindow, SetWindowPos ----
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
                     SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
                     SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9;
// The SWP_NO... flags switch parts off, so flags of 0 ask for a move, a resize and a new place in
// the stacking order all at once.
inline constexpr UINT SWP_NOSIZE = 0x1u, SWP_NOMOVE = 0x2u, SWP_NOZORDER = 0x4u, SWP_NOREDRAW = 0x8u,
                      SWP_NOACTIVATE = 0x10u, SWP_FRAMECHANGED = 0x20u, SWP_SHOWWINDOW = 0x40u,
                      SWP_HIDEWINDOW = 0x80u;
// HWND_TOP is the null handle: a null "insert after" asks for the top, not for no change, which is
// what SWP_NOZORDER is for. HWND_BOTTOM and HWND_TOPMOST are markers as well, to be compared and
// not used as windows.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))

// cx and cy are a width and a height, unlike the right and bottom of a RECT. The flags say which
// fields count: with SWP_NOMOVE x and y carry no request, with SWP_NOSIZE neither do cx and cy.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
// Only ptMaxPosition is a position; ptMaxSize and the two track members hold a width in x and a
// height in y.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
// The order is cy, cx, y, x, the reverse of WINDOWPOS. All four are int, so a positional
// initialiser in the usual order compiles and silently swaps them; assign by name.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, while the WS_ constants are unsigned: a style with WS_POPUP (0x80000000) is negative
    // here. Test bits with &, not with > 0.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;
// iContextType decides how the next two fields read: a control id and its window for
// HELPINFO_WINDOW, a menu item id and its menu for HELPINFO_MENUITEM.
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
// Larger notification records such as NMTREEVIEW start with this one, so a receiver can read code
// through an LPNMHDR and then cast to the full record. That works only while the header stays
// their first member.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// ---- Dialog answers, message boxes ----
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
                     IDHELP = 9, IDC_STATIC = -1;
// Three four-bit fields with flags above them: buttons, icon, default button. MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124. Within a field the values are numbers, so mask first:
// MB_ICONWARNING (0x30) contains the bits of both MB_ICONERROR and MB_ICONQUESTION.
inline constexpr UINT MB_OK = 0x0u, MB_OKCANCEL = 0x1u, MB_ABORTRETRYIGNORE = 0x2u, MB_YESNOCANCEL = 0x3u,
                      MB_YESNO = 0x4u, MB_RETRYCANCEL = 0x5u, MB_TYPEMASK = 0xFu, MB_ICONHAND = 0x10u,
                      MB_ICONERROR = 0x10u, MB_ICONSTOP = 0x10u, MB_ICONQUESTION = 0x20u,
                      MB_ICONEXCLAMATION = 0x30u, MB_ICONWARNING = 0x30u, MB_ICONASTERISK = 0x40u,
                      MB_ICONINFORMATION = 0x40u, MB_ICONMASK = 0xF0u, MB_DEFBUTTON1 = 0x0u,
                      MB_DEFBUTTON2 = 0x100u, MB_DEFBUTTON3 = 0x200u, MB_DEFMASK = 0xF00u,
                      MB_APPLMODAL = 0x0u, MB_SYSTEMMODAL = 0x1000u, MB_TASKMODAL = 0x2000u,
                      MB_SETFOREGROUND = 0x10000u, MB_TOPMOST = 0x40000u;

// ---- Keys ----
inline constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                      VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                      VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                      VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F10 = 0x79;
// Bits for a mask of held buttons and keys, not key codes: MK_SHIFT is 0x4 while VK_SHIFT is 0x10.
inline constexpr UINT MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8;
inline constexpr UINT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                      DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20,
                      DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;

// ---- Hit tests, system commands, help ----
inline constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTTRANSPARENT = -1;
// The last hex digit is zero in each code because Windows uses the low four bits of the
// WM_SYSCOMMAND wParam itself. Mask with 0xFFF0 before comparing: 0xF012 then matches SC_MOVE.
inline constexpr UINT SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                      SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
// HELP_INDEX and HELP_CONTENTS are the same value, so a switch cannot have a case for each.
inline constexpr UINT HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_INDEX = 0x3, HELP_FINDER = 0xB,
                      HELP_CONTENTS = 0x3;
inline constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;

// ---- System colours and metrics ----
inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
                     COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
                     COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
                     COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
                     COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
                     COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
                     COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
                     COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW,
                     COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT, COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT,
                     COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
// Indexes to ask a metric by, not sizes in pixels.
inline constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
                     SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8,
                     SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15,
                     SM_CXHSCROLL = 21, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXSMICON = 49, SM_CYSMICON = 50,
                     SM_CXEDGE = 45, SM_CYEDGE = 46;
inline constexpr int NUMCOLORS = 24, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90,
                     HORZRES = 8, VERTRES = 10, RASTERCAPS = 38, SIZEPALETTE = 104;
// A bit to test in the answer for RASTERCAPS, not another index like the constants above.
inline constexpr int RC_PALETTE = 0x100;

// ---- Cursors and icons ----
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_HAND MAKEINTRESOURCE(32649)
// Shares its number with IDC_ARROW, as the next three do with other cursors, so the number alone
// does not say whether a cursor or an icon is meant. IDC_STATIC is neither; it is a control id.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
// Plain numbers, unlike the IDC_ and IDI_ macros; they need MAKEINTRESOURCE where a name pointer
// is expected.
inline constexpr UINT OBM_UPARROW = 32753, OBM_DNARROW = 32752, OBM_RGARROW = 32751, OBM_LFARROW = 32750;
inline constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0, LR_LOADFROMFILE = 0x10, LR_DEFAULTSIZE = 0x40, LR_SHARED = 0x8000;

// ---- Resource types ----
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
// In Windows resources strings are stored in blocks of 16, and the resource id names the block:
// string 35 is entry 3 of block 35 / 16 + 1 = 3.
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
// A group lists the sizes and depths of one cursor or icon, and the single images are RT_CURSOR or
// RT_ICON resources. The group type is the image type plus 11: 1 and 12, 3 and 14.
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

// ---- Timers ----
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
