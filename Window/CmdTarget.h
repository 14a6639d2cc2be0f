// CCmdTarget and message maps.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() in its source; the maps chain to the base
// class's map. Window messages are looked up by number, WM_COMMAND by (notification, id range),
// WM_NOTIFY by (code, id range), command-state updates by id range. ON_*_REFLECT entries are
// offered to the control itself before its parent sees the notification.
#pragma once

#include "Window/Object.h"
#include "Window/WinDefs.h"

class CCmdTarget;
// A forward declaration is enough here, since the structs and CCmdTarget use nothing but pointers
// to it. The update macros need the full type, through AfxRunUpdate, and get it from the include
// at the end of this header.
class CCmdUI;

// Arguments of one dispatch, as a map entry's thunk sees them.
struct AfxMsgArgs {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Must point to a real LRESULT for commands and updates too: AFX_THUNK binds a reference to it
    // before the handler body runs.
    LRESULT* result;
    UINT id;       // command or control id (commands, notifications, command-state updates)
    void* extra;   // CCmdUI* for updates, NMHDR* for notifications
};

// Tells apart entries that carry the same message number: ON_COMMAND and ON_UPDATE_COMMAND_UI both
// store WM_COMMAND. It also fixes what the thunk takes `extra` to be, as the cast there is
// unchecked.
enum class AfxEntryKind : int {
    Message,       // nMessage
    Command,       // WM_COMMAND: nCode, nID..nLastID
    UpdateUI,      // command-state update: nID..nLastID
    Notify,        // WM_NOTIFY: nCode, nID..nLastID
    ReflectCommand,
    ReflectNotify,
    ReflectCtlColor,
};

// The entry macros fill this by position, so a change in the order of the fields has to be made in
// the macros as well.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AfxEntryKind kind;
    // A plain function pointer, which works because the lambda from AFX_THUNK captures nothing. It
    // returns true when the handler took the message, false to decline it.
    bool (*thunk)(CCmdTarget* target, const AfxMsgArgs& args);  // null ends the table
};

// One class's table and the link to its base. The link is a function, not a map pointer, so a base
// table need not be built before the chain is followed to it. No entry count is kept; the null
// thunk marks the end.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What the ON_NOTIFY thunks cast `extra` to. A notification has to be dispatched with a pointer to
// this pair, not to a bare NMHDR, and the handler gives its result through pResult.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Base of the classes that own a message map. The thunks receive a CCmdTarget* and static_cast it
// to the class named in BEGIN_MESSAGE_MAP, so an entry must run only on an object of that class or
// one derived from it.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command, a control notification (nCode = notification, or MAKELONG(code, WM_NOTIFY)
    // with pExtra an AFX_NOTIFY*) or a command-state update (nCode = CN_UPDATE_COMMAND_UI, pExtra
    // the CCmdUI*) to this object's map. TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // Runs the first map entry of the kind that matches; TRUE when one ran and took the message.
    BOOL DispatchMap(AfxEntryKind kind, UINT message, UINT code, UINT id, AfxMsgArgs& args);

    // Whether the map (this object's, as OnCmdMsg routes it) has a handler, without running it.
    BOOL HasHandler(AfxEntryKind kind, UINT code, UINT id) const;

    // Wait cursor while a command runs.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Virtual, so a call through a CCmdTarget pointer reaches the map of the object's own class.
    // The static function beside it names one fixed class, which is what the chain to the base
    // needs.
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    // A class without its own map inherits this name from its nearest base that has one, so
    // END_MESSAGE_MAP still links correctly when such a class is given as baseClass.
    static const AFX_MSGMAP* GetThisMessageMap();
};

// Leaves the access at public, so members declared after the macro are public unless another
// specifier follows. GetMessageMap is protected in the derived class but stays callable through
// CCmdTarget.
#define DECLARE_MESSAGE_MAP()                                  \
protected:                                                     \
    static const AFX_MSGMAP* GetThisMessageMap();              \
    const AFX_MSGMAP* GetMessageMap() const override;          \
                                                               \
public:

// Opens a function body and an array initializer that END_MESSAGE_MAP closes, so nothing but
// entries may stand between the two. The table is a function-local static, built on the first
// call. ThisClass is the type AFX_THUNK casts to, and the thunks, being written inside a member
// function, may call protected and private handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {

// Adds the entry with the null thunk that ends the table, then closes the array and the function.
// Without it a search would run past the array. The map is static as well, so the returned pointer
// stays valid.
#define END_MESSAGE_MAP()                                                   \
    {0, 0, 0, 0, AfxEntryKind::Message, nullptr}                            \
    };                                                                      \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &map;                                                            \
    }

// A map entry's thunk: `self` is the object, `a` the arguments.
#define AFX_THUNK(...)                                                              \
    [](CCmdTarget* t_, const AfxMsgArgs& a) -> bool {                               \
        [[maybe_unused]] auto* self = static_cast<ThisClass*>(t_);                  \
        [[maybe_unused]] LRESULT& r = *a.result;                                    \
        __VA_ARGS__                                                                 \
    }
// Variadic, so a handler body with a comma outside parentheses still arrives whole. A body that
// does not assign r leaves the result as the dispatcher set it, which is how the void handlers
// below work.
#define AFX_MSG_ENTRY(msg, ...) {msg, 0, 0, 0, AfxEntryKind::Message, AFX_THUNK(__VA_ARGS__)},

// Generic and command entries.
#define ON_MESSAGE(msg, fn) AFX_MSG_ENTRY(msg, r = self->fn(a.wParam, a.lParam); return true;)
// msgVar is read once, when the table is built on the first call to GetThisMessageMap. It must
// hold its registered number by then, because a later change does not reach the entry.
#define ON_REGISTERED_MESSAGE(msgVar, fn) ON_MESSAGE(msgVar, fn)
// Stores code 0 and the same id at both ends of the range, so the range has to be matched
// inclusively. BN_CLICKED is 0 too, which makes ON_BN_CLICKED(id, fn) build the same entry: a menu
// command and a button with one id share a handler.
#define ON_COMMAND(id, fn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxEntryKind::Command, AFX_THUNK(self->fn(); return true;)},
// The handler gets the id and may decline: a return of 0 makes the thunk report the command as not
// taken.
#define ON_COMMAND_EX(id, fn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxEntryKind::Command, AFX_THUNK(return self->fn(a.id) != 0;)},
// Both ends belong to the range: 100 to 104 covers five ids. The handler receives the actual id to
// tell them apart.
#define ON_COMMAND_RANGE(first, last, fn) \
    {WM_COMMAND, 0, static_cast<UINT>(first), static_cast<UINT>(last), AfxEntryKind::Command, AFX_THUNK(self->fn(a.id); return true;)},
// AfxRunUpdate clears the routing flag, calls the handler, and returns false if the handler called
// ContinueRouting or the CCmdUI pointer is null. The inner lambda may capture by reference because
// it runs before the thunk returns.
#define ON_UPDATE_COMMAND_UI(id, fn)                                                        \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), \
     AfxEntryKind::UpdateUI, AFX_THUNK(return AfxRunUpdate(static_cast<CCmdUI*>(a.extra), [&](CCmdUI* ui_) { self->fn(ui_); });)},
// The handler gets just the CCmdUI, so it has to read m_nID to learn which id of the range is
// being updated.
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                 \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(first), static_cast<UINT>(last), \
     AfxEntryKind::UpdateUI, AFX_THUNK(return AfxRunUpdate(static_cast<CCmdUI*>(a.extra), [&](CCmdUI* ui_) { self->fn(ui_); });)},
// Takes the notification code first and the id second, while the ON_BN_, ON_EN_ and similar
// shorthands take the id first and supply the code.
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxEntryKind::Command, AFX_THUNK(self->fn(); return true;)},
// One handler for a row of controls that send the same code; it is passed the id of the sender.
#define ON_CONTROL_RANGE(code, first, last, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), AfxEntryKind::Command, AFX_THUNK(self->fn(a.id); return true;)},
// Goes in the control's own map, so no id is needed and both id fields are 0. The notification
// counts as taken once the handler has run.
#define ON_CONTROL_REFLECT(code, fn) \
    {WM_COMMAND, static_cast<UINT>(code), 0, 0, AfxEntryKind::ReflectCommand, AFX_THUNK(self->fn(); return true;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// An edit control sends EN_UPDATE before it redraws the changed text and EN_CHANGE after, so this
// is the one for adjusting the control's size to its text.
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// A list box sends this and LBN_DBLCLK only if it was created with LBS_NOTIFY.
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
// Sent when the user accepts an item, whereas CBN_SELCHANGE also comes while the user moves
// through the list with the arrow keys.
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
// A static control sends this only with the SS_NOTIFY style.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
// Common-control codes are negative, so the cast to UINT wraps them; the code looked up must be
// converted the same way. The handler writes its result through pResult and not through r.
#define ON_NOTIFY(code, id, fn)                                                                  \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxEntryKind::Notify, \
     AFX_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(a.extra); self->fn(n_->pNMHDR, n_->pResult); return true;)},
// As ON_NOTIFY, but the handler is passed the control id first, since several controls share it.
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                            \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), AfxEntryKind::Notify, \
     AFX_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(a.extra); self->fn(a.id, n_->pNMHDR, n_->pResult); return true;)},
#define ON_NOTIFY_REFLECT(code, fn)                                                 \
    {WM_NOTIFY, static_cast<UINT>(code), 0, 0, AfxEntryKind::ReflectNotify,         \
     AFX_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(a.extra); self->fn(n_->pNMHDR, n_->pResult); return true;)},
// Lets the control look at its own notification and still leave it to the parent: when the handler
// returns 0, the thunk reports it as not taken.
#define ON_NOTIFY_REFLECT_EX(code, fn)                                      \
    {WM_NOTIFY, static_cast<UINT>(code), 0, 0, AfxEntryKind::ReflectNotify, \
     AFX_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(a.extra); return self->fn(n_->pNMHDR, n_->pResult) != 0;)},

// Window messages with cracked arguments.
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, r = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(a.lParam)); return true;)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, self->OnDestroy(); return true;)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, self->OnNcDestroy(); return true;)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, self->OnClose(); return true;)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, self->OnPaint(); return true;)
// wParam holds the device context to erase. A nonzero result tells Windows the background is done;
// with 0 it stays marked for erasing.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, r = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(a.wParam))); return true;)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(a.wParam)); return true;)
// The client width and height are unsigned 16-bit halves of lParam: 0x01E00280 gives 0x0280 = 640
// wide and 0x01E0 = 480 high.
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(a.wParam), LOWORD(static_cast<uintptr_t>(a.lParam)), HIWORD(static_cast<uintptr_t>(a.lParam))); return true;)
// Positions can be negative on a desktop with several monitors, so the halves are sign-extended:
// 0xFFF6 becomes -10, where LOWORD would give 65526.
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, self->OnMove(GET_X_LPARAM(a.lParam), GET_Y_LPARAM(a.lParam)); return true;)
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam))); return true;)
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam))); return true;)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, self->OnEnable(static_cast<BOOL>(a.wParam)); return true;)
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(a.wParam), static_cast<UINT>(a.lParam)); return true;)
// The low half of lParam is the repeat count, the high half the scan code and key flags. The
// key-down and key-up entries split it the same way.
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, self->OnChar(static_cast<UINT>(a.wParam), LOWORD(static_cast<uintptr_t>(a.lParam)), HIWORD(static_cast<uintptr_t>(a.lParam))); return true;)
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, self->OnKeyDown(static_cast<UINT>(a.wParam), LOWORD(static_cast<uintptr_t>(a.lParam)), HIWORD(static_cast<uintptr_t>(a.lParam))); return true;)
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, self->OnKeyUp(static_cast<UINT>(a.wParam), LOWORD(static_cast<uintptr_t>(a.lParam)), HIWORD(static_cast<uintptr_t>(a.lParam))); return true;)
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, self->OnMouseMove(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, self->OnLButtonDown(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, self->OnLButtonUp(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, self->OnLButtonDblClk(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, self->OnRButtonDown(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, self->OnRButtonUp(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
#define ON_WM_MBUTTONDOWN() AFX_MSG_ENTRY(WM_MBUTTONDOWN, self->OnMButtonDown(static_cast<UINT>(a.wParam), CPoint(a.lParam)); return true;)
// lParam carries the hit-test code in its low half and the mouse message in its high half. A
// result of TRUE stops further cursor handling, so the cursor the handler set stays.
#define ON_WM_SETCURSOR() AFX_MSG_ENTRY(WM_SETCURSOR, r = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam)), LOWORD(static_cast<uintptr_t>(a.lParam)), HIWORD(static_cast<uintptr_t>(a.lParam))); return true;)
// The point is in screen coordinates, unlike that of the mouse button entries, and is (-1, -1)
// when the menu was asked for from the keyboard.
#define ON_WM_CONTEXTMENU() AFX_MSG_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam)), CPoint(a.lParam)); return true;)
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELP, r = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(a.lParam)); return true;)
// Windows uses the low four bits of wParam itself, and they are passed on here, so a handler
// should mask the value with 0xFFF0 before comparing it with an SC_ constant.
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(a.wParam), a.lParam); return true;)
// The handler answers by changing the MINMAXINFO in place; there is no result to return.
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(a.lParam)); return true;)
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, r = self->OnQueryEndSession(); return true;)
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, self->OnEndSession(static_cast<BOOL>(a.wParam)); return true;)
// The position is the high half of wParam and so limited to 16 bits; it has meaning only for the
// thumb codes. lParam is null when the window's own scroll bar sent the message. The cast to
// CScrollBar* is unchecked.
#define ON_WM_VSCROLL() AFX_MSG_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(a.wParam), HIWORD(a.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(a.lParam)))); return true;)
#define ON_WM_HSCROLL() AFX_MSG_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(a.wParam), HIWORD(a.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(a.lParam)))); return true;)
// The point is in screen coordinates, and the result is the HT code that decides how Windows
// treats the mouse there.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, r = self->OnNcHitTest(CPoint(a.lParam)); return true;)
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, r = self->OnGetDlgCode(); return true;)
// Comes before the change takes effect, so the handler can still alter the size, position or flags
// in the WINDOWPOS.
#define ON_WM_WINDOWPOSCHANGING() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(a.lParam)); return true;)
#define ON_WM_WINDOWPOSCHANGED() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(a.lParam)); return true;)
// lParam is the child being activated and wParam the one losing activation. Both children get the
// message, so comparing lParam with the object's own m_hWnd tells the handler which side it is on.
#define ON_WM_MDIACTIVATE() AFX_MSG_ENTRY(WM_MDIACTIVATE, self->OnMDIActivate(self->m_hWnd == reinterpret_cast<HWND>(a.lParam), CWnd::FromHandle(reinterpret_cast<HWND>(a.lParam)), CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam))); return true;)
// The section name in lParam can be null, so a handler has to test it before reading the string.
#define ON_WM_SETTINGCHANGE() AFX_MSG_ENTRY(WM_SETTINGCHANGE, self->OnSettingChange(static_cast<UINT>(a.wParam), reinterpret_cast<LPCSTR>(a.lParam)); return true;)
#define ON_WM_PALETTECHANGED() AFX_MSG_ENTRY(WM_PALETTECHANGED, self->OnPaletteChanged(CWnd::FromHandle(reinterpret_cast<HWND>(a.wParam))); return true;)
#define ON_WM_QUERYNEWPALETTE() AFX_MSG_ENTRY(WM_QUERYNEWPALETTE, r = self->OnQueryNewPalette(); return true;)
// The brush from CtlColor becomes the result. A null brush makes the thunk return false, so the
// control has declined and the colour can be asked for elsewhere. lParam is passed as a plain
// number here, not as a window handle.
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    {WM_CTLCOLOR, 0, 0, 0, AfxEntryKind::ReflectCtlColor,                                          \
     AFX_THUNK(r = reinterpret_cast<LRESULT>(self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(a.wParam)), static_cast<UINT>(a.lParam))); return r != 0;)},

#include "Window/CmdUI.h"
