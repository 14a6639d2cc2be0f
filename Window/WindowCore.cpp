// The window records, their handles, window classes, dispatch and the default behaviour.
#include "Window/Wnd.h"

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <unordered_map>

using window::WindowData;

namespace window {

// Focus, capture, active window, top-level list and dirty list exist once per thread, so code that
// reads or changes them has to run on the thread of the windows concerned.
thread_local ThreadState t_threadState;

ThreadState& ThisThread()
{
    return t_threadState;
}

namespace {

// Owns the window records of all threads. The lock guards the map and the counter, not the
// contents of a record, which belong to the window's own thread.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<WindowData>> windows;
    // Handles count up in steps of 4 (0x10000, 0x10004, ...) and are not given out again after a
    // window goes, so a stale handle finds nothing rather than a newer window.
    uintptr_t next = 0x10000;
};

HandleTable& Table()
{
    // Allocated once and not deleted, so the table is still there for code that runs while static
    // objects are destroyed at exit.
    static HandleTable* t = new HandleTable;
    return *t;
}

std::mutex& ClassLock()
{
    static std::mutex m;
    return m;
}
std::vector<std::unique_ptr<WindowClass>>& Classes()
{
    static auto* v = new std::vector<std::unique_ptr<WindowClass>>;
    return *v;
}

}  // namespace

// Counts every change that may give the painter work: an invalidated window, or a change of
// visibility, style or parent. A walk that found nothing to paint need not be done again
// until it moves.
std::atomic<uint64_t> g_paintWork{0};

// The window goes on the calling thread's list, and it is that thread's painter that will find it.
// The counter is only compared for change and guards no other data, so relaxed order is enough.
void MarkDirty(HWND hwnd)
{
    ThisThread().dirty.insert(reinterpret_cast<uintptr_t>(hwnd));
    g_paintWork.fetch_add(1, std::memory_order_relaxed);
}

void HookQueue(const std::shared_ptr<MessageQueue>& q)
{
    // The dispatcher and painter are installed once per thread; later calls return at once.
    if (ThisThread().hooked)
        return;
    ThisThread().hooked = true;
    q->SetDispatcher(&DispatchQueued);
    q->SetPainter([]() -> bool {
        // Hidden windows stay on the list until they are shown; a walk over them all at every
        // pump would cost more than the pumping itself.
        static thread_local uint64_t idleAt = ~uint64_t{0};
        // Read before the walk, so a change made while walking leaves the counter ahead of the
        // value stored in idleAt, and the next pump walks again.
        const uint64_t work = g_paintWork.load(std::memory_order_relaxed);
        if (work == idleAt)
            return false;
        for (auto it = ThisThread().dirty.begin(); it != ThisThread().dirty.end();) {
            WindowData* w = Lookup(reinterpret_cast<HWND>(*it));
            // Already painted, validated or destroyed since it was marked, so there is nothing
            // left to do for it.
            if (!w || w->invalid.IsRectEmpty()) {
                it = ThisThread().dirty.erase(it);
                continue;
            }
            if (!::IsWindowVisible(w->hwnd) || !w->redraw) {
                ++it;
                continue;
            }
            // The handle is copied and the entry removed before the handler runs, because the
            // handler may destroy the record or change the list that the iterator points into.
            HWND h = w->hwnd;
            ThisThread().dirty.erase(it);
            Send(h, WM_PAINT, 0, 0);
            if (WindowData* again = Lookup(h))
                again->invalid.SetRectEmpty();  // a handler that painted nothing validates too
            // One window is painted per call. The iterator is no longer usable after the handler,
            // and returning true tells the queue that work was done.
            return true;
        }
        idleAt = work;
        return false;
    });
}

LRESULT CallProc(WindowData* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* obj = w->object;
    // A record with no CWnd attached gets the default behaviour directly. Otherwise the object's
    // WindowProc decides, and the record is not touched after it, since the handler may have
    // destroyed the window.
    if (!obj)
        return GenericDefProc(*w, message, wParam, lParam);
    CurrentMessage cur(w->hwnd, message, wParam, lParam);
    return obj->WindowProc(message, wParam, lParam);
}

// Takes the handle out of both its parent's children and the thread's top-level list; a handle
// that is absent from either is no error.
void Unlink(WindowData& w)
{
    if (WindowData* p = Lookup(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    }
    auto& tl = ThisThread().topLevel;
    tl.erase(std::remove(tl.begin(), tl.end(), w.hwnd), tl.end());
}

// Tears down a window and everything below it: WM_DESTROY reaches the window first, then its
// children, then the pop-ups it owns. The record leaves the table last, and WM_NCDESTROY follows.
// It must run on the window's own thread, whose focus, capture and lists it clears.
void DestroyTree(HWND h)
{
    WindowData* w = Lookup(h);
    if (!w || w->destroying)
        return;
    // Set before any message goes out, so a handler that destroys the window again returns at the
    // check above.
    w->destroying = true;
    // Focus may sit on a descendant, and IsChild can only tell while the parent links are still in
    // place.
    if (ThisThread().focus && (ThisThread().focus == h || ::IsChild(h, ThisThread().focus)))
        ThisThread().focus = nullptr;
    if (ThisThread().capture == h)
        ThisThread().capture = nullptr;
    if (ThisThread().active == h)
        ThisThread().active = nullptr;
    Send(h, WM_DESTROY, 0, 0);
    if ((w = Lookup(h)) == nullptr)
        return;
    // A copy, because each child unlinks itself from the original list as it goes.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        DestroyTree(k);
    // Owned pop-ups go with their owner.
    std::vector<HWND> owned;
    {
        // The owned windows are only collected under the lock and destroyed after it is released.
        // DestroyTree takes the same lock through Lookup, and the mutex cannot be locked twice by
        // one thread.
        std::lock_guard<std::mutex> g(Table().lock);
        for (auto& [k, d] : Table().windows)
            if (d->owner == h && !d->destroying)
                owned.push_back(d->hwnd);
    }
    for (HWND o : owned)
        DestroyTree(o);
    if ((w = Lookup(h)) == nullptr)
        return;
    if (w->queue)
        w->queue->KillTimers(h);
    Unlink(*w);
    // Holds the record past its removal from the table, so it is freed at the end of the function,
    // after WM_NCDESTROY and outside the lock.
    std::unique_ptr<WindowData> owned_data;
    {
        std::lock_guard<std::mutex> g(Table().lock);
        auto it = Table().windows.find(reinterpret_cast<uintptr_t>(h));
        if (it != Table().windows.end()) {
            owned_data = std::move(it->second);
            Table().windows.erase(it);
        }
    }
    ThisThread().dirty.erase(reinterpret_cast<uintptr_t>(h));
    Backend().WindowDestroyed(h);
    if (owned_data && owned_data->object) {
        CWnd* obj = owned_data->object;
        // Called on the object directly, because Send would no longer find the handle in the
        // table.
        CurrentMessage cur(h, WM_NCDESTROY, 0, 0);
        obj->WindowProc(WM_NCDESTROY, 0, 0);
    }
}

// Gives the record its handle and hands ownership to the table. Linking it into its parent's
// children or the top-level list is left to the caller.
HWND RegisterWindow(std::unique_ptr<WindowData> data)
{
    std::lock_guard<std::mutex> g(Table().lock);
    WindowData* w = data.get();
    w->hwnd = reinterpret_cast<HWND>(Table().next);
    Table().next += 4;
    Table().windows.emplace(reinterpret_cast<uintptr_t>(w->hwnd), std::move(data));
    return w->hwnd;
}

void CollectTabStops(HWND dlg, std::vector<HWND>& out)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return;
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            continue;
        // A container is replaced by the stops inside it and is no stop itself, even with
        // WS_TABSTOP set.
        if (w->exStyle & WS_EX_CONTROLPARENT) {
            CollectTabStops(c, out);
            continue;
        }
        if (w->style & WS_TABSTOP)
            out.push_back(c);
    }
}

const WindowClass* FindClass(std::string_view name)
{
    // Runs once, on the first search, and before ClassLock is taken, so that the registration can
    // use RegisterWindowClass, which takes that lock itself.
    static const bool registered = [] {
        extern void RegisterBuiltinClasses();
        RegisterBuiltinClasses();
        return true;
    }();
    (void)registered;
    std::lock_guard<std::mutex> g(ClassLock());
    // The lengths are compared first because a string_view need not end in a null character, and
    // so that "Edit" does not match a longer name that starts with it. Case is ignored.
    for (const auto& c : Classes())
        if (c->name.size() == name.size() && ::strncasecmp(c->name.c_str(), name.data(), name.size()) == 0)
            return c.get();
    return nullptr;
}

void RegisterWindowClass(const WindowClass& cls)
{
    std::lock_guard<std::mutex> g(ClassLock());
    // Registering a name again overwrites the entry in place, so class pointers handed out earlier
    // stay valid and show the new definition.
    for (auto& c : Classes())
        if (::strcasecmp(c->name.c_str(), cls.name.c_str()) == 0) {
            *c = cls;
            return;
        }
    Classes().push_back(std::make_unique<WindowClass>(cls));  // entries are handed out by address
}

// The pointer returned is borrowed and the lock is already released, so it lasts only until the
// window is destroyed. Any Send can cause that, which is why callers look the handle up again
// afterwards.
WindowData* Lookup(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> g(Table().lock);
    auto it = Table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == Table().windows.end() ? nullptr : it->second.get();
}

// Copies the shared pointer under the lock, so another thread can reach the queue without reading
// the record later.
std::shared_ptr<MessageQueue> QueueOf(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> g(Table().lock);
    auto it = Table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == Table().windows.end() ? nullptr : it->second->queue;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Another thread's window is reached through its queue (its record is read only there).
    std::shared_ptr<MessageQueue> queue = QueueOf(hwnd);
    if (!queue)
        return 0;
    if (!queue->IsOwnThread()) {
        // Shared between the task and this call, so the promise lives until the task has set its
        // value.
        auto done = std::make_shared<std::promise<LRESULT>>();
        auto result = done->get_future();
        queue->PostTask([=] {
            // Looked up again on the owner's thread, since the window may have gone before the
            // task got its turn; the answer is then 0.
            WindowData* w = Lookup(hwnd);
            done->set_value(w ? CallProc(w, message, wParam, lParam) : 0);
        });
        // Blocks until the owner's thread runs the task. Pointers passed in lParam therefore stay
        // valid for the handler.
        return result.get();
    }
    WindowData* w = Lookup(hwnd);
    return w ? CallProc(w, message, wParam, lParam) : 0;
}

std::vector<HWND> TopLevelWindows()
{
    return ThisThread().topLevel;
}

void PaintAll()
{
    // Painting is done by the painter that HookQueue installed, so draining the queue is enough.
    // Posted messages are dispatched along the way.
    if (auto q = MessageQueue::ExistingForThisThread())
        q->RunUntilIdle();
}

void DispatchQueued(const MSG& msg)
{
    WindowData* w = Lookup(msg.hwnd);
    if (!w)
        return;
    MSG copy = msg;
    // Pre-translation from the target up through its parents.
    for (HWND h = msg.hwnd; h;) {
        WindowData* d = Lookup(h);
        if (!d)
            break;
        // An object that returns true has consumed the message: it is neither sent to its target
        // nor followed by WM_CHAR.
        if (d->object && d->object->PreTranslateMessage(&copy))
            return;
        h = d->parent;
    }
    Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // The loop's translation: keys that type a character follow with it.
    if (msg.message == WM_KEYDOWN && !(::GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) &&
        !(::GetKeyState(static_cast<int>(VK_MENU)) & 0x8000)) {
        WPARAM ch = 0;
        // For these five keys the key code is also the character code, so it can be passed on
        // unchanged. Other keys give no character here.
        switch (msg.wParam) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE:
            ch = msg.wParam;
            break;
        default:
            break;
        }
        // The WM_KEYDOWN handler may have destroyed the window, as Escape in a dialog often does.
        if (ch && Lookup(msg.hwnd))
            Send(msg.hwnd, WM_CHAR, ch, msg.lParam);
    }
}

// Returns four widths in a CRect, not a rectangle. With a caption of 20, a sizing frame of 4 and a
// client edge, the frame comes to 6 and the result is (6, 26, 6, 6); a menu of 18 raises the top
// to 44.
CRect WindowData::ClientInsets() const
{
    int l = 0, t = 0;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
    // border alone is no caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        t += ::GetSystemMetrics(SM_CYCAPTION);
    int frame = 0;
    // Just one kind of frame counts, the sizing frame ahead of the dialog frame ahead of the thin
    // border. DS_MODALFRAME is ignored for children, where the same style bit can have another
    // meaning for the control's class.
    if (style & WS_THICKFRAME)
        frame = ::GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (style & DS_MODALFRAME && !(style & WS_CHILD)))
        frame = ::GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        frame = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += 2;
    l += frame;
    t += frame;
    if (menu && !(style & WS_CHILD))
        t += ::GetSystemMetrics(SM_CYMENU);
    return CRect(l, t, frame, frame);
}

CRect WindowData::ClientRect() const
{
    CRect in = ClientInsets();
    // Clamped at 0, so a window smaller than its frame has an empty client area rather than a
    // negative one.
    return CRect(0, 0, std::max(0, rect.Width() - in.left - in.right), std::max(0, rect.Height() - in.top - in.bottom));
}

CPoint WindowData::ClientOrigin() const
{
    CRect in = ClientInsets();
    CPoint p(rect.left + in.left, rect.top + in.top);
    // Adds up the client origins of the parents until it reaches a window without WS_CHILD, which
    // gives screen coordinates.
    if (WindowData* par = Lookup(parent); par && (style & WS_CHILD)) {
        CPoint o = par->ClientOrigin();
        p.Offset(o.x, o.y);
    }
    return p;
}

LRESULT NotifyParent(WindowData& w, UINT code)
{
    HWND parent = w.parent;
    if (!parent)
        return 0;
    // The id goes in the low word and the code in the high word: id 100 with code 1 gives
    // 0x00010064. Ids above 16 bits lose their upper part.
    return Send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w.id), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(w.hwnd));
}

LRESULT NotifyParentEx(WindowData& w, UINT code, NMHDR* hdr)
{
    // The header must not be null, and it is filled in even when there is no parent to tell. Since
    // Send waits for the answer, the caller can keep it on the stack.
    hdr->hwndFrom = w.hwnd;
    hdr->idFrom = static_cast<UINT_PTR>(w.id);
    hdr->code = code;
    if (!w.parent)
        return 0;
    return Send(w.parent, WM_NOTIFY, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(hdr));
}

void InvalidateAll(WindowData& w, bool erase)
{
    // The whole client area replaces whatever part was invalid before. An empty one becomes a
    // single pixel, so the painter does not drop the window.
    w.invalid = w.ClientRect();
    if (w.invalid.IsRectEmpty())
        w.invalid = CRect(0, 0, 1, 1);
    w.erase = w.erase || erase;
    MarkDirty(w.hwnd);
}

void Changed(WindowData& w, unsigned what)
{
    // Counted because a change of visibility can make a window that was passed over ready to
    // paint, without MarkDirty being called.
    g_paintWork.fetch_add(1, std::memory_order_relaxed);
    Backend().WindowChanged(w.hwnd, what);
}

// Moves the focus and returns the window that had it. An unknown target returns null and changes
// nothing; a null target only takes the focus away.
HWND MoveFocus(HWND to)
{
    HWND old = ThisThread().focus;
    if (old == to)
        return old;
    if (to && !Lookup(to))
        return nullptr;
    // Stored before either message, so a handler that calls GetFocus already sees the new window.
    ThisThread().focus = to;
    if (old && Lookup(old))
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the target;
    // WM_SETFOCUS would then be untrue and is not sent.
    if (to && ThisThread().focus == to && Lookup(to)) {
        Send(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        if (WindowData* w = Lookup(to))
            Changed(*w, ChangeFocus);
    }
    return old;
}

LRESULT GenericDefProc(WindowData& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        w.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        Changed(w, ChangeText);
        if (w.style & WS_VISIBLE)
            InvalidateAll(w);
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // One byte is kept for the terminator. A buffer of 5 for the text "Window" receives "Wind"
        // and returns 4.
        size_t n = std::min<size_t>(w.text.size(), wParam - 1);
        std::memcpy(buf, w.text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    case WM_SETFONT:
        w.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateAll(w);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w.font);
    case WM_PAINT: {
        CPaintDC dc(w.object);
        return 0;
    }
    case WM_ERASEBKGND: {
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        if (!dc)
            return 0;
        // Only classes with a background of their own fill it; the others leave it to their paint.
        int colour = -1;
        if (w.cls && ::strcasecmp(w.cls->name.c_str(), "#32770") == 0)
            colour = COLOR_BTNFACE;
        else if (w.cls && ::strcasecmp(w.cls->name.c_str(), "MDIClient") == 0)
            colour = COLOR_APPWORKSPACE;
        else if (w.cls && (::strcasecmp(w.cls->name.c_str(), "Edit") == 0 || ::strcasecmp(w.cls->name.c_str(), "ListBox") == 0))
            colour = (w.style & (WS_DISABLED | ES_READONLY)) ? COLOR_BTNFACE : COLOR_WINDOW;
        if (colour < 0)
            return 0;
        CRect r = w.ClientRect();
        dc->FillSolidRect(&r, ::GetSysColor(colour));
        return 1;
    }
    case WM_CLOSE:
        ::DestroyWindow(w.hwnd);
        return 0;
    case WM_SETCURSOR:
        // The parent is asked first, all the way up for nested children. TRUE means that one of
        // them set the cursor, and the window below then leaves it alone.
        if ((w.style & WS_CHILD) && w.parent && Send(w.parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        return FALSE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_GETDLGCODE:
        return w.cls ? w.cls->dlgCode : 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
        // Climbs from child to parent until a window handles it or the top-level one is reached.
        // For WM_CONTEXTMENU wParam is replaced at each step by the handle of the window passing
        // it on.
        if ((w.style & WS_CHILD) && w.parent)
            return Send(w.parent, message, message == WM_HELP ? wParam : reinterpret_cast<WPARAM>(w.hwnd), lParam);
        return message == WM_HELP ? TRUE : 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            // The structure lives on the stack, which is enough because Send returns only after
            // WM_HELP has been handled.
            HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, w.id, w.hwnd, 0, {0, 0}};
            Send(w.hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of its code, so 0xF063 is handled as
        // 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent as WM_CLOSE rather than destroying the window at once, so a handler can ask the
            // user or refuse.
            Send(w.hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ::ShowWindow(w.hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ::ShowWindow(w.hwnd, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ::ShowWindow(w.hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOR:
        return 0;
    default:
        return 0;
    }
}

}  // namespace window

using namespace window;

// ---- CCmdTarget ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry without a thunk ends the table for DispatchMap, and the null base getter in the
    // map ends the chain of classes.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxEntryKind::Message, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::DispatchMap(AfxEntryKind kind, UINT message, UINT code, UINT id, AfxMsgArgs& args)
{
    // Maps are searched from the most derived class to its bases, so a derived class's entry is
    // tried before an inherited one.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->kind != kind)
                continue;
            bool match = false;
            switch (kind) {
            case AfxEntryKind::Message:
                match = e->nMessage == message;
                break;
            case AfxEntryKind::Command:
                // An entry covers the ids from nID to nLastID inclusive; an entry for a single
                // command has both equal.
                match = e->nCode == code && id >= e->nID && id <= e->nLastID;
                break;
            case AfxEntryKind::UpdateUI:
                match = id >= e->nID && id <= e->nLastID;
                break;
            case AfxEntryKind::Notify:
                // Only the low 16 bits are compared, because OnCmdMsg passes the code on cut to a
                // word. A code of -2 arrives as 0xFFFE and still matches an entry that holds -2.
                match = LOWORD(e->nCode) == LOWORD(code) && id >= e->nID && id <= e->nLastID;
                break;
            case AfxEntryKind::ReflectCommand:
                match = e->nCode == code;
                break;
            case AfxEntryKind::ReflectNotify:
                match = LOWORD(e->nCode) == LOWORD(code);
                break;
            case AfxEntryKind::ReflectCtlColor:
                match = true;
                break;
            }
            if (!match)
                continue;
            args.id = id;
            // A handler that returns false has declined, and the search goes on through later
            // entries and base classes.
            if (e->thunk(this, args))
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (pHandlerInfo) {
        // Only asks whether a handler exists.
        if (nCode == CN_UPDATE_COMMAND_UI)
            return HasHandler(AfxEntryKind::UpdateUI, 0, nID);
        return HasHandler(AfxEntryKind::Command, static_cast<UINT>(nCode), nID);
    }
    // Gives handlers a place to write a result when the caller has supplied none.
    LRESULT dummy = 0;
    AfxMsgArgs args{WM_COMMAND, 0, 0, &dummy, nID, pExtra};
    if (nCode == CN_UPDATE_COMMAND_UI)
        return DispatchMap(AfxEntryKind::UpdateUI, WM_COMMAND, 0, nID, args);
    // A notification arrives with WM_NOTIFY in the high word and its own code in the low word.
    // CN_UPDATE_COMMAND_UI is sorted out first, and a plain command code of 0 has a high word of 0
    // and goes on to the command entries.
    if (HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY) {
        args.message = WM_NOTIFY;
        auto* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (n && n->pResult)
            args.result = n->pResult;
        return DispatchMap(AfxEntryKind::Notify, WM_NOTIFY, LOWORD(static_cast<UINT>(nCode)), nID, args);
    }
    return DispatchMap(AfxEntryKind::Command, WM_COMMAND, static_cast<UINT>(nCode), nID, args);
}

