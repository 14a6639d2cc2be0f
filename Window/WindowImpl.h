// Internals of the window layer: the window record, window classes and the handle table.
// Only the layer's own sources include this header.
#pragma once

#include "Window/DisplayList.h"
#include "Window/MessageQueue.h"
#include "Window/Wnd.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace window {

// Control-specific state of a window (the items of a list box, an edit's selection, ...).
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowData;
using ClassProc = LRESULT (*)(WindowData& w, UINT message, WPARAM wParam, LPARAM lParam);

// A window class: its behaviour and the wrapper object made for windows created by class name.
struct WindowClass {
    std::string name;
    ClassProc proc = nullptr;       // null: the generic default behaviour only
    CWnd* (*makeObject)() = nullptr;
    UINT dlgCode = 0;               // answer to WM_GETDLGCODE
};

// Case-blind look-up; "" and null find the plain window class. Null when unknown.
const WindowClass* FindClass(std::string_view name);
void RegisterWindowClass(const WindowClass& cls);

struct WindowData {
    HWND hwnd = nullptr;
    CWnd* object = nullptr;
    const WindowClass* cls = nullptr;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::string text;
    CRect rect;                // parent client coordinates (screen for top-level windows)
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first: also the tab order
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    HMENU menu = nullptr;
    LONG_PTR userData = 0;
    bool destroying = false;
    bool minimized = false;
    bool maximized = false;
    CRect restored;            // the rectangle before it was maximized
    bool redraw = true;
    CRect invalid;             // client coordinates; empty: nothing to paint
    bool erase = false;
    std::shared_ptr<MessageQueue> queue;
    std::unique_ptr<ControlState> control;
    DisplayList lastPaint;     // what the last WM_PAINT drew
    DisplayList direct;        // drawing outside WM_PAINT since the last paint
    int paintCount = 0;
    HWND lastActivePopup = nullptr;
    bool toolTips = false;

    CRect ClientInsets() const;    // left/top/right/bottom border widths
    CRect ClientRect() const;      // (0, 0, w, h)
    CPoint ClientOrigin() const;   // client (0, 0) in screen coordinates
    template <class T>
    T* State()
    {
        return dynamic_cast<T*>(control.get());
    }
};

// The window state of one thread.
struct ThreadState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::vector<const MSG*> current;
    std::set<uintptr_t> dirty;
    std::vector<HWND> topLevel;
    bool hooked = false;
};
ThreadState& ThisThread();

// Marks the message being handled (GetCurrentMessage) for its scope.
struct CurrentMessage {
    MSG msg;
    CurrentMessage(HWND h, UINT m, WPARAM w, LPARAM l) : msg{h, m, w, l, 0, {0, 0}}
    {
        ThisThread().current.push_back(&msg);
    }
    ~CurrentMessage() { ThisThread().current.pop_back(); }
    CurrentMessage(const CurrentMessage&) = delete;
    CurrentMessage& operator=(const CurrentMessage&) = delete;
};

// Gives the record a handle and enters it in the handle table.
HWND RegisterWindow(std::unique_ptr<WindowData> data);
// Connects the thread's queue to the window layer once.
void HookQueue(const std::shared_ptr<MessageQueue>& queue);
// Takes the window out of its parent's (or the thread's top-level) list.
void Unlink(WindowData& w);
// Destroys the window and its descendants and owned windows (WM_DESTROY, WM_NCDESTROY).
void DestroyTree(HWND hwnd);
// The tab stops of a dialog in Tab order, entering control-parent children.
void CollectTabStops(HWND dlg, std::vector<HWND>& out);
// Whether a visible, enabled button or label of the window (its pages included) marks the letter.
bool HasMnemonic(HWND dlg, UINT vk);

// The record of a live window; null for a dead or unknown handle.
WindowData* Lookup(HWND hwnd);
// The queue of the thread that owns the window; null for a dead handle (any thread may ask).
std::shared_ptr<MessageQueue> QueueOf(HWND hwnd);
// Sends to the window's object (same thread) or through its queue (other threads).
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The generic default behaviour (before or without a class).
LRESULT GenericDefProc(WindowData& w, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_COMMAND(id, code, hwnd) to the window's parent; answers the parent's answer.
LRESULT NotifyParent(WindowData& w, UINT code);
// Sends WM_NOTIFY with a header filled from the window (hdr's first member must be NMHDR).
LRESULT NotifyParentEx(WindowData& w, UINT code, NMHDR* hdr);
void InvalidateAll(WindowData& w, bool erase = true);
// Puts a window with an invalid area on this thread's list to paint.
void MarkDirty(HWND hwnd);
// Raw focus change, as SetFocus (WM_KILLFOCUS then WM_SETFOCUS).
HWND MoveFocus(HWND to);
// Tells the backend that something it shows changed.
void Changed(WindowData& w, unsigned what);
// A size for a top-level window that is resizable or overlapped, raised to the smallest size it
// asks for (WM_GETMINMAXINFO); other windows and a maximized one keep the size given.
SIZE AtLeastSmallestSize(HWND hwnd, SIZE size);

}  // namespace window
