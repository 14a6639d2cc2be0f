/*
 * Binds window objects to the records of the handle table: m_hWnd and WindowData::object point at
 * each other, and creating, subclassing and destroying a window change both links. CreateEx fills
 * and registers a record, then sends the creation messages. A message enters at WindowProc,
 * OnWndMsg tries child reflection, command routing and the message maps, and DefWindowProc hands
 * what is left to the window class. WM_NCDESTROY cuts the link and may delete the object. Focus,
 * capture, the active window and the top-level list belong to the calling thread. A handler can
 * destroy its own window, which leaves record pointers taken earlier dangling.
 */
#include "Window/Wnd.h"

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/Gdi.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <unordered_map>

using namespace window;

// ---- CWnd ----

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop;
// These constants are markers without a window. SetWindowPos recognises them by address, so
// callers have to pass a pointer to these very objects; a copy would be taken for an ordinary
// window.
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // An object that was detached, or whose window another object took over, must not destroy that
    // window, hence the check that the record still points here.
    if (WindowData* w = Lookup(m_hWnd); w && w->object == this) {
        // Destroying the window leads to PostNcDestroy, which would delete this object a second
        // time if the flag were still set.
        m_bAutoDelete = false;
        DestroyWindow();
        // If the record outlived the call, its pointer is cleared so that later messages do not
        // reach a dead object.
        if (WindowData* still = Lookup(m_hWnd); still && still->object == this)
            still->object = nullptr;
    }
}

// Answers the attached object itself and creates no temporary wrapper. Null therefore means either
// a dead handle or a live window without an object.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->object : nullptr;
}

// The record is given out when this object is attached to it or when no object is; null when the
// window is dead or belongs to another object.
WindowData* CWnd::Data() const
{
    WindowData* w = Lookup(m_hWnd);
    return w && w->object == this ? w : (w && !w->object ? w : nullptr);
}

// The innermost message on this thread, since a handler that sends another message nests a second
// entry. The pointer is good only while that message is being handled.
const MSG* CWnd::GetCurrentMessage()
{
    return ThisThread().current.empty() ? nullptr : ThisThread().current.back();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    // WS_CHILD is forced here, so this overload fails in CreateEx when the parent is null or has
    // no live window.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param)
{
    // Turns edges into a position and a size, and passes the control id in the menu slot, from
    // which it is read back when the style has WS_CHILD.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, void* param)
{
    // One object serves one live window. A handle left over from a dead window does not block a
    // new creation, because the look-up fails for it.
    if (Lookup(m_hWnd)) {
        SetLastError(static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        return FALSE;
    }
    CREATESTRUCT cs{param, nullptr, idOrMenu, parent, cy, cx, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    // PreCreateWindow may rewrite any field, so the code below reads cs and not the parameters. A
    // refusal here leaves nothing to undo, as no record exists yet.
    if (!PreCreateWindow(cs))
        return FALSE;
    const WindowClass* cls = FindClass(cs.lpszClass ? cs.lpszClass : "");
    if (!cls) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    WindowData* parentData = Lookup(cs.hwndParent);
    const DWORD st = static_cast<DWORD>(cs.style);
    if ((st & WS_CHILD) && !parentData) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    auto data = std::make_unique<WindowData>();
    WindowData* w = data.get();
    w->cls = cls;
    // Takes the registered spelling of the name; the look-up ignores case, so the caller's
    // spelling may differ.
    w->className = cls->name;
    w->style = st;
    w->exStyle = cs.dwExStyle;
    w->text = cs.lpszName ? cs.lpszName : "";
    // Negative sizes become zero, so the rectangle is not inverted: x = 10 with cx = -5 gives left
    // = 10 and right = 10.
    w->rect = CRect(cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy));
    // The same two arguments mean different things by style: a child gets a parent and a numeric
    // id, any other window an owner and a menu handle.
    if (st & WS_CHILD) {
        w->parent = cs.hwndParent;
        w->id = static_cast<int>(reinterpret_cast<uintptr_t>(cs.hMenu));
    } else {
        w->owner = cs.hwndParent;
        w->menu = cs.hMenu;
    }
    w->object = this;
    w->queue = MessageQueue::ForThisThread();
    HookQueue(w->queue);
    if (parentData)
        w->font = parentData->font;
    HWND h = RegisterWindow(std::move(data));
    // Set before the first message goes out, so that handlers running during creation can already
    // use this object's methods.
    m_hWnd = h;
    if (parentData)
        parentData->children.push_back(h);
    else
        ThisThread().topLevel.push_back(h);
    // The first message: a window that asks for a smallest size opens at least that large.
    const SIZE opening = AtLeastSmallestSize(h, SIZE{w->rect.Width(), w->rect.Height()});
    // The size query runs a handler, which may have destroyed the window; w would then point at a
    // freed record.
    if (!Lookup(h))
        return FALSE;
    w->rect = CRect(w->rect.TopLeft(), CSize(opening.cx, opening.cy));
    // The creation structure is brought in line with the raised size, so WM_NCCREATE and WM_CREATE
    // handlers read the size the window really opens with.
    cs.cx = opening.cx;
    cs.cy = opening.cy;
    Backend().WindowCreated(h);
    // An answer of -1 from either message cancels the creation. WM_CREATE is not sent once
    // WM_NCCREATE has refused.
    if (Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 ||
        Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(h);
        m_hWnd = nullptr;
        return FALSE;
    }
    // WM_CREATE may have destroyed the window without answering -1; that also counts as a failed
    // creation.
    if (!Lookup(h))
        return FALSE;
    // Width goes in the low 16 bits and height in the high 16 bits: a client area of 300 by 200 is
    // sent as 0x00C8012C.
    Send(h, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(w->ClientRect().Width()), static_cast<WORD>(w->ClientRect().Height())));
    Send(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
    // Looked up afresh because the size and move handlers may have ended the window.
    if (WindowData* again = Lookup(h); again && (again->style & WS_VISIBLE))
        InvalidateAll(*again);
    return Lookup(h) != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    // The target must be alive, and this object must not already hold a live window, which would
    // otherwise lose its object.
    if (!w || Lookup(m_hWnd))
        return FALSE;
    CWnd* old = w->object;
    if (old == this)
        return TRUE;
    w->object = this;
    m_hWnd = hwnd;
    // The former object loses its handle before it may be deleted, so its destructor finds no
    // record and leaves the window alone. One without the auto-delete flag lives on, detached, and
    // stays its owner's business.
    if (old) {
        old->m_hWnd = nullptr;
        if (old->m_bAutoDelete)
            delete old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // The control must already have an object, because its handle is taken from there; a missing
    // control or a null parent gives FALSE.
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND h = m_hWnd;
    WindowData* w = Lookup(h);
    if (w && w->object == this) {
        const WindowClass* cls = w->cls;
        // The window keeps working with a fresh object of its class, or a plain CWnd when the
        // class has no factory. Nobody else owns that object, so it is marked to delete itself
        // when the window ends.
        CWnd* plain = cls && cls->makeObject ? cls->makeObject() : new CWnd;
        plain->m_bAutoDelete = true;
        plain->m_hWnd = h;
        w->object = plain;
    }
    // Cleared even if another object was attached, and the old handle is still returned.
    m_hWnd = nullptr;
    return h;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return Send(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL) const
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return;
    // Works on a copy, because a handler may create or destroy children and so invalidate
    // iterators into the real list.
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
        Send(k, message, wParam, lParam);
        // A child handles the message before its own descendants do. FromHandle gives null if that
        // handling destroyed the child, which ends the descent there.
        if (deep)
            if (CWnd* c = FromHandle(k))
                c->SendMessageToDescendants(message, wParam, lParam, deep);
    }
}

// The map's result counts only when OnWndMsg reports the message as handled; otherwise the window
// class decides the answer.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    // Commands and notifications are routed by id and code and do not go on to the plain message
    // entries below. Unhandled ones return FALSE and end in DefWindowProc.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        if (lParam && OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    // lParam carries the handle of the control about to be drawn. If the control does not answer,
    // the message goes on to this window's own map.
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOR) {
        // Offered to the control first (ON_WM_CTLCOLOR_REFLECT).
        if (CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
            if (child->OnChildNotify(message, wParam, lParam, &r)) {
                *result = r;
                return TRUE;
            }
    }
    // The map's answer is ignored, so a handler cannot prevent the clean-up. The handle is cleared
    // before PostNcDestroy because that call may delete this object; afterwards no member may be
    // touched, and TRUE keeps WindowProc from calling DefWindowProc on it.
    if (message == WM_NCDESTROY) {
        AfxMsgArgs args{message, wParam, lParam, &r, 0, nullptr};
        DispatchMap(AfxEntryKind::Message, message, 0, 0, args);
        m_hWnd = nullptr;
        PostNcDestroy();
        *result = 0;
        return TRUE;
    }
    AfxMsgArgs args{message, wParam, lParam, &r, 0, nullptr};
    if (DispatchMap(AfxEntryKind::Message, message, 0, 0, args)) {
        *result = r;
        return TRUE;
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return 0;
    if (w->cls && w->cls->proc)
        return w->cls->proc(*w, message, wParam, lParam);
    return GenericDefProc(*w, message, wParam, lParam);
}

// Replays the message being handled with its original parameters. Changed arguments in an override
// thus have no effect on what the window class sees. Called outside message handling, it answers
// 0.
LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    // Example: an accelerator for id 100 arrives as wParam 0x00010064 with lParam 0, and its code
    // 1 is replaced so that it matches the same map entry as the menu item.
    if (!lParam)
        code = CN_COMMAND;  // menus (0) and accelerators (1) are both commands
    if (lParam) {
        CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
        LRESULT r = 0;
        // The control may deal with its own notification first; the parent's map is searched only
        // if it declines. The test against this prevents a window from reflecting to itself.
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    // Relies on OnWndMsg having checked lParam; a direct caller must pass a valid header.
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* child = FromHandle(hdr->hwndFrom); child && child != this)
        if (child->OnChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result))
            return TRUE;
    AFX_NOTIFY n{result, hdr};
    // The code goes in the low half and WM_NOTIFY in the high half, which keeps notifications
    // apart from commands with the same id. Code -2 becomes 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code), WM_NOTIFY)),
                    &n, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    // A caller that does not want the answer may pass null; the local variable then receives it.
    AfxMsgArgs args{message, wParam, lParam, result ? result : &r, 0, nullptr};
    if (message == WM_COMMAND)
        return DispatchMap(AfxEntryKind::ReflectCommand, message, HIWORD(wParam), 0, args);
    if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY n{args.result, hdr};
        args.extra = &n;
        return DispatchMap(AfxEntryKind::ReflectNotify, message, hdr->code, 0, args);
    }
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOR) {
        // The reflected handler gets the kind of control here, in place of the control's handle
        // that came with the message.
        args.lParam = 6;  // CTLCOLOR_STATIC
        return DispatchMap(AfxEntryKind::ReflectCtlColor, message, 0, 0, args);
    }
    return FALSE;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* info)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, info);
}

// The last call made on the object for its window. An object with the flag set must come from new,
// and an override that drops this base call has to free such an object itself.
void CWnd::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

int CWnd::GetDlgCtrlID() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? w->id : 0;
}

int CWnd::SetDlgCtrlID(int id)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return 0;
    int old = w->id;
    w->id = id;
    return old;
}

DWORD CWnd::GetStyle() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? w->style : 0;
}

DWORD CWnd::GetExStyle() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? w->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return FALSE;
    DWORD old = w->style;
    // Removal comes first, so a bit named in both masks ends up set: 0x5 with remove 0x1 and add
    // 0x2 gives 0x6. FALSE means that nothing changed or the window is dead.
    w->style = (w->style & ~remove) | add;
    if (old != w->style)
        Changed(*w, ChangeStyle);
    return old != w->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return FALSE;
    DWORD old = w->exStyle;
    w->exStyle = (w->exStyle & ~remove) | add;
    if (old != w->exStyle)
        Changed(*w, ChangeStyle);
    return old != w->exStyle;
}

CString CWnd::GetClassName() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? CString(w->className) : CString();
}

void CWnd::SetWindowText(LPCSTR text)
{
    // Null is sent as an empty string, so WM_SETTEXT handlers get a real pointer.
    Send(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int CWnd::GetWindowText(LPSTR buf, int max) const
{
    return ::GetWindowText(m_hWnd, buf, max);
}

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLength();
    // One byte more than the length leaves room for the terminator: for "abc" the buffer has 4
    // bytes, 3 are reported as copied, and the resize drops the terminator. A negative answer
    // yields an empty text.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    int got = static_cast<int>(Send(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(s.data())));
    s.resize(static_cast<size_t>(std::max(0, got)));
    text = s;
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(Send(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    Send(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(Send(m_hWnd, WM_GETFONT, 0, 0)));
}

CWnd* CWnd::GetParent() const
{
    WindowData* w = Lookup(m_hWnd);
    // Prefers the parent and falls back on the owner; GetOwner uses the opposite order.
    return w ? FromHandle(w->parent ? w->parent : w->owner) : nullptr;
}

CWnd* CWnd::GetOwner() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? FromHandle(w->owner ? w->owner : w->parent) : nullptr;
}

void CWnd::SetOwner(CWnd* owner)
{
    if (WindowData* w = Lookup(m_hWnd))
        w->owner = owner ? owner->m_hWnd : nullptr;
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return nullptr;
    HWND old = w->parent;
    WindowData* np = parent ? Lookup(parent->m_hWnd) : nullptr;
    // Checked before the window is unlinked, so a dead new parent leaves the tree as it was. Null
    // is also the answer when there was no old parent, so it does not prove failure.
    if (parent && !np)
        return nullptr;
    Unlink(*w);
    w->parent = np ? np->hwnd : nullptr;
    if (np) {
        np->children.push_back(w->hwnd);
        w->style |= WS_CHILD;
    } else {
        ThisThread().topLevel.push_back(w->hwnd);
    }
    Changed(*w, ChangeGeometry);
    return FromHandle(old);
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    // Climbs while the window is a child with a parent, so a top-level window answers itself.
    for (WindowData* w = Lookup(h); w && w->parent && (w->style & WS_CHILD); w = Lookup(h))
        h = w->parent;
    return FromHandle(h);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

void CWnd::GetDlgItem(int id, HWND* out) const
{
    if (out)
        *out = ::GetDlgItem(m_hWnd, id);
}

CWnd* CWnd::GetWindow(UINT cmd) const
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : FromHandle(w->children.front());
    if (cmd == GW_OWNER)
        return FromHandle(w->owner);
    const std::vector<HWND>* sib = nullptr;
    if (WindowData* p = Lookup(w->parent))
        sib = &p->children;
    else
        sib = &ThisThread().topLevel;
    // The remaining commands work relative to this window's place among its siblings, and running
    // off either end gives null instead of wrapping round.
    auto it = std::find(sib->begin(), sib->end(), m_hWnd);
    if (it == sib->end())
        return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST:
        return FromHandle(sib->front());
    case GW_HWNDLAST:
        return FromHandle(sib->back());
    case GW_HWNDNEXT:
        return std::next(it) == sib->end() ? nullptr : FromHandle(*std::next(it));
    case GW_HWNDPREV:
        return it == sib->begin() ? nullptr : FromHandle(*std::prev(it));
    default:
        return nullptr;
    }
}

CWnd* CWnd::GetTopWindow() const
{
    return GetWindow(GW_CHILD);
}

CWnd* CWnd::GetNextWindow(UINT flag) const
{
    return GetWindow(flag);
}


CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, BOOL previous) const
{
    WindowData* d = Lookup(m_hWnd);
    WindowData* c = ctl ? Lookup(ctl->m_hWnd) : nullptr;
    // Only a direct child qualifies, since the group is sought in this window's own child list.
    if (!d || !c || c->parent != m_hWnd)
        return nullptr;
    // The group: from the last WS_GROUP at or before ctl to before the next WS_GROUP.
    auto& kids = d->children;
    auto pos = std::find(kids.begin(), kids.end(), ctl->m_hWnd);
    size_t i = static_cast<size_t>(pos - kids.begin());
    size_t first = i;
    while (first > 0 && !(Lookup(kids[first])->style & WS_GROUP))
        --first;
    size_t last = i + 1;
    while (last < kids.size() && !(Lookup(kids[last])->style & WS_GROUP))
        ++last;
    size_t n = last - first;
    for (size_t step = 1; step < n; ++step) {
        // Walks round the group in a circle. With first = 2, n = 3 and ctl at 3, the next
        // candidate is 2 + (1 + 1) % 3 = 4 and the previous one 2 + (1 + 3 - 1) % 3 = 2. The loop
        // stops before step n, which would be ctl itself, so a group with no other usable control
        // gives null.
        size_t j = previous ? first + (i - first + n - step) % n : first + (i - first + step) % n;
        WindowData* w = Lookup(kids[j]);
        if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            return FromHandle(kids[j]);
    }
    return nullptr;
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return wnd && ::IsChild(m_hWnd, wnd->m_hWnd);
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(ThisThread().active);
}

CWnd* CWnd::SetActiveWindow()
{
    HWND old = ThisThread().active;
    // Activation is recorded for the top-level window even when called on a child. This only
    // changes the thread's state and sends no message from here. A dead window leaves the state
    // unchanged.
    if (Lookup(m_hWnd))
        ThisThread().active = GetTopLevelParent() ? GetTopLevelParent()->m_hWnd : m_hWnd;
    return FromHandle(old);
}

CWnd* CWnd::GetLastActivePopup() const
{
    // The most recently made visible top-level window owned by this one.
    HWND found = nullptr;
    // Later entries overwrite earlier ones, so the last match in list order wins; with no match
    // the window itself is the answer.
    for (HWND h : ThisThread().topLevel) {
        WindowData* w = Lookup(h);
        if (w && w->owner == m_hWnd && (w->style & WS_VISIBLE) && !w->destroying)
            found = h;
    }
    return found ? FromHandle(found) : const_cast<CWnd*>(this);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::ClientToScreen(LPPOINT p) const
{
    ::ClientToScreen(m_hWnd, p);
}

// A rectangle is converted as two points, which relies on left, top and right, bottom lying next
// to each other in memory like the two members of a POINT.
void CWnd::ClientToScreen(LPRECT r) const
{
    if (!r)
        return;
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::ScreenToClient(LPPOINT p) const
{
    ::ScreenToClient(m_hWnd, p);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    if (!r)
        return;
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const
{
    // Goes by way of screen coordinates; a null target leaves the result in them.
    ClientToScreen(r);
    if (to)
        to->ScreenToClient(r);
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT count) const
{
    for (UINT i = 0; p && i < count; ++i) {
        ClientToScreen(&p[i]);
        if (to)
            to->ScreenToClient(&p[i]);
    }
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, cx, cy, repaint);
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint)
{
    // Edges become a size here: (10, 20, 110, 70) moves to 10, 20 with size 100 by 50.
    if (r)
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    HWND after = nullptr;
    // Both topmost markers are mapped to HWND_TOP, so no separate topmost level is passed on. Null
    // and wndTop leave the handle null.
    if (insertAfter == &wndBottom)
        after = HWND_BOTTOM;
    else if (insertAfter == &wndTopMost || insertAfter == &wndNoTopMost)
        after = HWND_TOP;
    else if (insertAfter && insertAfter != &wndTop)
        after = insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return;
    const CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CRect area = screen;
    CWnd* owner = alternateOwner ? alternateOwner : GetOwner();
    // A hidden, minimized or dead owner gives no useful area, so the window is then centred on the
    // screen.
    if (owner && Lookup(owner->m_hWnd) && ::IsWindowVisible(owner->m_hWnd) && !owner->IsIconic())
        owner->GetWindowRect(&area);
    CRect mine;
    GetWindowRect(&mine);
    // Computed in screen coordinates. An area from 100 to 500 and a window 200 wide give 100 +
    // (400 - 200) / 2 = 200.
    CPoint tl(area.left + (area.Width() - mine.Width()) / 2, area.top + (area.Height() - mine.Height()) / 2);
    // A top-level window stays on the screen.
    if (!(w->style & WS_CHILD)) {
        // The upper limit is applied first and the lower one last, so the top left corner wins for
        // an oversized window: 1200 wide on a 1000 wide screen gives the limit -200, then 0.
        tl.x = std::max(screen.left, std::min(tl.x, static_cast<LONG>(screen.right - mine.Width())));
        tl.y = std::max(screen.top, std::min(tl.y, static_cast<LONG>(screen.bottom - mine.Height())));
    }
    // A child's position is kept in its parent's client coordinates, so the screen position has to
    // be converted before the move.
    if (w->style & WS_CHILD)
        if (CWnd* p = GetParent())
            p->ScreenToClient(&tl);
    SetWindowPos(nullptr, tl.x, tl.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::ChildWindowFromPoint(POINT p) const
{
    WindowData* d = Lookup(m_hWnd);
    if (!d)
        return nullptr;
    // The list runs from the top of the z-order, so the first hit is the uppermost child. Hidden
    // children are passed over, disabled ones are not. The point is in client coordinates, like
    // the children's rectangles.
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (w && (w->style & WS_VISIBLE) && w->rect.PtInRect(p))
            return FromHandle(c);
    }
    return CRect(d->ClientRect()).PtInRect(p) ? const_cast<CWnd*>(this) : nullptr;
}

CWnd* CWnd::WindowFromPoint(POINT screen)
{
    // The list is searched from its end, so of two overlapping windows the later entry is found.
    for (auto it = ThisThread().topLevel.rbegin(); it != ThisThread().topLevel.rend(); ++it) {
        WindowData* w = Lookup(*it);
        if (!w || !(w->style & WS_VISIBLE) || !w->rect.PtInRect(screen))
            continue;
        CWnd* cur = w->object;
        for (;;) {
            // Starts from the screen point at each level, because each window has its own client
            // origin. The descent ends when the window answers itself, or null for a point on its
            // border.
            POINT p = screen;
            cur->ScreenToClient(&p);
            CWnd* child = cur->ChildWindowFromPoint(p);
            if (!child || child == cur)
                return cur;
            cur = child;
        }
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int cmdShow)
{
    return ::ShowWindow(m_hWnd, cmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    WindowData* w = Lookup(m_hWnd);
    return w && w->minimized;
}

BOOL CWnd::IsZoomed() const
{
    WindowData* w = Lookup(m_hWnd);
    return w && w->maximized;
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(ThisThread().focus);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(ThisThread().capture);
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (WindowData* w = Lookup(m_hWnd)) {
        w->redraw = redraw != 0;
        // Switching back on invalidates the whole window; switching off leaves the invalid area as
        // it is.
        if (redraw)
            InvalidateAll(*w);
    }
}

BOOL CWnd::SetForegroundWindow()
{
    SetActiveWindow();
    // The answer only says whether the window is alive.
    return Lookup(m_hWnd) != nullptr;
}

void CWnd::BringWindowToTop()
{
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CWnd::FlashWindow(BOOL)
{
    return FALSE;
}

void CWnd::Invalidate(BOOL erase)
{
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    if (WindowData* w = Lookup(m_hWnd)) {
        if (!rect || CRect(rect).PtInRect(w->invalid.TopLeft()))
            w->invalid.SetRectEmpty();
    }
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT)
{
    // The region and the flags are not consulted: the background is erased in each case.
    InvalidateRect(rect, TRUE);
    UpdateWindow();
    return TRUE;
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scroll, LPCRECT clip)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return;
    DrawOp op{DrawKind::Scroll, scroll ? CRect(scroll) : w->ClientRect()};
    op.dx = dx;
    op.dy = dy;
    // Clipping narrows the area that moves, and with it the strips invalidated below.
    if (clip)
        op.rect.IntersectRect(&op.rect, clip);
    // Kept with the drawing done outside WM_PAINT and also sent to the backend at once, so that
    // the record and the shown picture agree.
    w->direct.push_back(op);
    Backend().Painted(m_hWnd, DisplayList{op});
    // The part the picture moved away from is painted again, its background first.
    CRect moved = op.rect;
    moved.OffsetRect(dx, dy);
    CRect kept;
    // The shift is at least as large as the area, so nothing of the old picture remains and the
    // whole area is painted again.
    if (!kept.IntersectRect(&op.rect, &moved)) {
        ::InvalidateRect(m_hWnd, &op.rect, TRUE);
        return;
    }
    if (dx != 0) {
        CRect strip = op.rect;
        if (dx < 0)
            strip.left = kept.right;
        else
            strip.right = kept.left;
        ::InvalidateRect(m_hWnd, &strip, TRUE);
    }
    // Example: an area 100 wide and 80 high scrolled by dy = -20 keeps rows 0 to 60, so the strip
    // from 60 to 80 is invalidated. A diagonal scroll invalidates a strip for each direction, and
    // the two share a corner.
    if (dy != 0) {
        CRect strip = op.rect;
        if (dy < 0)
            strip.top = kept.bottom;
        else
            strip.bottom = kept.top;
        ::InvalidateRect(m_hWnd, &strip, TRUE);
    }
}

CDC* CWnd::GetDC()
{
    if (!Lookup(m_hWnd))
        return nullptr;
    // Allocated on the heap and owned by the caller, who gives it back through ReleaseDC.
    auto* dc = new CClientDC(this);
    return dc;
}

CDC* CWnd::GetWindowDC()
{
    return GetDC();
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    // Only a DC obtained from GetDC or GetWindowDC belongs here; one on the stack must not be
    // passed.
    delete dc;
    return 1;
}

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    ::SetWindowText(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, LPSTR buf, int max) const
{
    return ::GetWindowText(::GetDlgItem(m_hWnd, id), buf, max);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control gives an empty text and length 0 instead of the caller's
    // old content.
    text.Empty();
    if (CWnd* c = GetDlgItem(id))
        c->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    char buf[32];
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    if (isSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else
        std::snprintf(buf, sizeof buf, "%u", value);
    SetDlgItemText(id, buf);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    CString t;
    // Set to FALSE up front, so each early return below reports failure. Without this flag a
    // caller cannot tell a failed conversion from a real 0.
    if (translated)
        *translated = FALSE;
    if (!GetDlgItem(id))
        return 0;
    GetDlgItemText(id, t);
    t.Trim();
    const char* s = t.GetString();
    char* end = nullptr;
    // The conversion functions set errno on overflow but do not reset it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long v = isSigned ? std::strtoll(s, &end, 10) : static_cast<long long>(std::strtoull(s, &end, 10));
    // The whole text must be a number: "12abc" fails on the leftover characters. strtoull accepts
    // a minus sign and wraps the value, so "-5" is refused explicitly when unsigned. Unsigned
    // values too large for long long turn negative in the cast and fail the lower limit.
    if (t.IsEmpty() || !end || *end != '\0' || errno != 0 || (!isSigned && t[0] == '-') ||
        v > (isSigned ? INT32_MAX : static_cast<long long>(UINT32_MAX)) || v < (isSigned ? INT32_MIN : 0))
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    SendDlgItemMessage(id, 0x00F1 /*BM_SETCHECK*/, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(SendDlgItemMessage(id, 0x00F0 /*BM_GETCHECK*/, 0, 0));
}

void CWnd::CheckRadioButton(int first, int last, int check)
{
    // Both ends are included. A check id outside the range clears all buttons in it.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? 1 : 0);
}

// Answers the first button with a nonzero state, or 0 when none has one.
int CWnd::GetCheckedRadioButton(int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return Send(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return nullptr;
    // Only the handle is swapped; the old icon is not freed here but returned to the caller. The
    // backend is told only about a real change.
    HICON& slot = big ? w->iconBig : w->iconSmall;
    HICON old = slot;
    slot = icon;
    if (old != icon)
        Changed(*w, ChangeContent);
    return old;
}

HICON CWnd::GetIcon(BOOL big) const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? (big ? w->iconBig : w->iconSmall) : nullptr;
}

LONG_PTR CWnd::GetUserData() const
{
    WindowData* w = Lookup(m_hWnd);
    return w ? w->userData : 0;
}

void CWnd::SetUserData(LONG_PTR v)
{
    if (WindowData* w = Lookup(m_hWnd))
        w->userData = v;
}

void CWnd::EnableToolTips(BOOL enable)
{
    if (WindowData* w = Lookup(m_hWnd))
        w->toolTips = enable != 0;
}

// Default handlers: the window class's behaviour for the message being handled.
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDestroy() { Default(); }
// Needs no default: OnWndMsg clears the handle and calls PostNcDestroy after this handler, whether
// or not an override calls the base.
void CWnd::OnNcDestroy() {}
void CWnd::OnClose() { Default(); }
// The class's answer goes back to CreateEx, where -1 cancels the creation.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
// Can arrive before OnCreate, because CreateEx asks for the smallest size first; an override
// cannot rely on anything set up there.
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }

