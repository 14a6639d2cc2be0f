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

using window::WindowData;

namespace window {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<WindowData>> windows;
    uintptr_t next = 0x10000;
};

HandleTable& Table()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

struct ThreadState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    std::vector<const MSG*> current;
    std::set<uintptr_t> dirty;
    std::vector<HWND> topLevel;
    bool hooked = false;
};
thread_local ThreadState t_state;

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

void HookQueue(const std::shared_ptr<MessageQueue>& q)
{
    if (t_state.hooked)
        return;
    t_state.hooked = true;
    q->SetDispatcher(&DispatchQueued);
    q->SetPainter([]() -> bool {
        for (auto it = t_state.dirty.begin(); it != t_state.dirty.end();) {
            WindowData* w = Lookup(reinterpret_cast<HWND>(*it));
            if (!w || w->invalid.IsRectEmpty()) {
                it = t_state.dirty.erase(it);
                continue;
            }
            if (!::IsWindowVisible(w->hwnd) || !w->redraw) {
                ++it;
                continue;
            }
            HWND h = w->hwnd;
            t_state.dirty.erase(it);
            Send(h, WM_PAINT, 0, 0);
            if (WindowData* again = Lookup(h))
                again->invalid.SetRectEmpty();  // a handler that painted nothing validates too
            return true;
        }
        return false;
    });
}

struct CurrentMessage {
    MSG msg;
    explicit CurrentMessage(HWND h, UINT m, WPARAM w, LPARAM l) : msg{h, m, w, l, 0, {0, 0}}
    {
        t_state.current.push_back(&msg);
    }
    ~CurrentMessage() { t_state.current.pop_back(); }
};

LRESULT CallProc(WindowData* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* obj = w->object;
    if (!obj)
        return GenericDefProc(*w, message, wParam, lParam);
    CurrentMessage cur(w->hwnd, message, wParam, lParam);
    return obj->WindowProc(message, wParam, lParam);
}

void Unlink(WindowData& w)
{
    if (WindowData* p = Lookup(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    }
    auto& tl = t_state.topLevel;
    tl.erase(std::remove(tl.begin(), tl.end(), w.hwnd), tl.end());
}

void DestroyTree(HWND h)
{
    WindowData* w = Lookup(h);
    if (!w || w->destroying)
        return;
    w->destroying = true;
    if (t_state.focus && (t_state.focus == h || ::IsChild(h, t_state.focus)))
        t_state.focus = nullptr;
    if (t_state.capture == h)
        t_state.capture = nullptr;
    if (t_state.active == h)
        t_state.active = nullptr;
    Send(h, WM_DESTROY, 0, 0);
    if ((w = Lookup(h)) == nullptr)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        DestroyTree(k);
    // Owned pop-ups go with their owner.
    std::vector<HWND> owned;
    {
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
    std::unique_ptr<WindowData> owned_data;
    {
        std::lock_guard<std::mutex> g(Table().lock);
        auto it = Table().windows.find(reinterpret_cast<uintptr_t>(h));
        if (it != Table().windows.end()) {
            owned_data = std::move(it->second);
            Table().windows.erase(it);
        }
    }
    t_state.dirty.erase(reinterpret_cast<uintptr_t>(h));
    Backend().WindowDestroyed(h);
    if (owned_data && owned_data->object) {
        CWnd* obj = owned_data->object;
        CurrentMessage cur(h, WM_NCDESTROY, 0, 0);
        obj->WindowProc(WM_NCDESTROY, 0, 0);
    }
}

}  // namespace

const WindowClass* FindClass(std::string_view name)
{
    static const bool registered = [] {
        extern void RegisterBuiltinClasses();
        RegisterBuiltinClasses();
        return true;
    }();
    (void)registered;
    std::lock_guard<std::mutex> g(ClassLock());
    for (const auto& c : Classes())
        if (c->name.size() == name.size() && ::strncasecmp(c->name.c_str(), name.data(), name.size()) == 0)
            return c.get();
    return nullptr;
}

void RegisterWindowClass(const WindowClass& cls)
{
    std::lock_guard<std::mutex> g(ClassLock());
    for (auto& c : Classes())
        if (::strcasecmp(c->name.c_str(), cls.name.c_str()) == 0) {
            *c = cls;
            return;
        }
    Classes().push_back(std::make_unique<WindowClass>(cls));  // entries are handed out by address
}

WindowData* Lookup(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> g(Table().lock);
    auto it = Table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == Table().windows.end() ? nullptr : it->second.get();
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return 0;
    if (w->queue && !w->queue->IsOwnThread()) {
        auto done = std::make_shared<std::promise<LRESULT>>();
        auto result = done->get_future();
        w->queue->PostTask([=] {
            done->set_value(Lookup(hwnd) ? CallProc(Lookup(hwnd), message, wParam, lParam) : 0);
        });
        return result.get();
    }
    return CallProc(w, message, wParam, lParam);
}

std::vector<HWND> TopLevelWindows()
{
    return t_state.topLevel;
}

void PaintAll()
{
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
        if (d->object && d->object->PreTranslateMessage(&copy))
            return;
        h = d->parent;
    }
    Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // The loop's translation: keys that type a character follow with it.
    if (msg.message == WM_KEYDOWN && !(::GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) &&
        !(::GetKeyState(static_cast<int>(VK_MENU)) & 0x8000)) {
        WPARAM ch = 0;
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
        if (ch && Lookup(msg.hwnd))
            Send(msg.hwnd, WM_CHAR, ch, msg.lParam);
    }
}

CRect WindowData::ClientInsets() const
{
    int l = 0, t = 0;
    if ((style & WS_CAPTION) == WS_CAPTION)
        t += ::GetSystemMetrics(SM_CYCAPTION);
    int frame = 0;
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
    return CRect(0, 0, std::max(0, rect.Width() - in.left - in.right), std::max(0, rect.Height() - in.top - in.bottom));
}

CPoint WindowData::ClientOrigin() const
{
    CRect in = ClientInsets();
    CPoint p(rect.left + in.left, rect.top + in.top);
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
    return Send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w.id), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(w.hwnd));
}

LRESULT NotifyParentEx(WindowData& w, UINT code, NMHDR* hdr)
{
    hdr->hwndFrom = w.hwnd;
    hdr->idFrom = static_cast<UINT_PTR>(w.id);
    hdr->code = code;
    if (!w.parent)
        return 0;
    return Send(w.parent, WM_NOTIFY, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(hdr));
}

void InvalidateAll(WindowData& w, bool erase)
{
    w.invalid = w.ClientRect();
    if (w.invalid.IsRectEmpty())
        w.invalid = CRect(0, 0, 1, 1);
    w.erase = w.erase || erase;
    t_state.dirty.insert(reinterpret_cast<uintptr_t>(w.hwnd));
}

void Changed(WindowData& w, unsigned what)
{
    Backend().WindowChanged(w.hwnd, what);
}

HWND MoveFocus(HWND to)
{
    HWND old = t_state.focus;
    if (old == to)
        return old;
    if (to && !Lookup(to))
        return nullptr;
    t_state.focus = to;
    if (old && Lookup(old))
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    if (to && t_state.focus == to && Lookup(to)) {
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
        const bool dialog = w.cls && ::strcasecmp(w.cls->name.c_str(), "#32770") == 0;
        CRect r = w.ClientRect();
        dc->FillSolidRect(&r, ::GetSysColor(dialog ? COLOR_BTNFACE : COLOR_WINDOW));
        return 1;
    }
    case WM_CLOSE:
        ::DestroyWindow(w.hwnd);
        return 0;
    case WM_SETCURSOR:
        if ((w.style & WS_CHILD) && w.parent && Send(w.parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        return FALSE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_GETDLGCODE:
        return w.cls ? w.cls->dlgCode : 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if ((w.style & WS_CHILD) && w.parent)
            return Send(w.parent, message, message == WM_HELP ? wParam : reinterpret_cast<WPARAM>(w.hwnd), lParam);
        return message == WM_HELP ? TRUE : 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, w.id, w.hwnd, 0, {0, 0}};
            Send(w.hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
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
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxEntryKind::Message, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::DispatchMap(AfxEntryKind kind, UINT message, UINT code, UINT id, AfxMsgArgs& args)
{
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
                match = e->nCode == code && id >= e->nID && id <= e->nLastID;
                break;
            case AfxEntryKind::UpdateUI:
                match = id >= e->nID && id <= e->nLastID;
                break;
            case AfxEntryKind::Notify:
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
    LRESULT dummy = 0;
    AfxMsgArgs args{WM_COMMAND, 0, 0, &dummy, nID, pExtra};
    if (nCode == CN_UPDATE_COMMAND_UI)
        return DispatchMap(AfxEntryKind::UpdateUI, WM_COMMAND, 0, nID, args);
    if (HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY) {
        args.message = WM_NOTIFY;
        auto* n = static_cast<AFX_NOTIFY*>(pExtra);
        if (n && n->pResult)
            args.result = n->pResult;
        return DispatchMap(AfxEntryKind::Notify, WM_NOTIFY, LOWORD(static_cast<UINT>(nCode)), nID, args);
    }
    return DispatchMap(AfxEntryKind::Command, WM_COMMAND, static_cast<UINT>(nCode), nID, args);
}

// ---- CWnd ----

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (WindowData* w = Lookup(m_hWnd); w && w->object == this) {
        m_bAutoDelete = false;
        DestroyWindow();
        if (WindowData* still = Lookup(m_hWnd); still && still->object == this)
            still->object = nullptr;
    }
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->object : nullptr;
}

WindowData* CWnd::Data() const
{
    WindowData* w = Lookup(m_hWnd);
    return w && w->object == this ? w : (w && !w->object ? w : nullptr);
}

const MSG* CWnd::GetCurrentMessage()
{
    return t_state.current.empty() ? nullptr : t_state.current.back();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, void* param)
{
    if (Lookup(m_hWnd)) {
        SetLastError(static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        return FALSE;
    }
    CREATESTRUCT cs{param, nullptr, idOrMenu, parent, cy, cx, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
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
    w->className = cls->name;
    w->style = st;
    w->exStyle = cs.dwExStyle;
    w->text = cs.lpszName ? cs.lpszName : "";
    w->rect = CRect(cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy));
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
    {
        std::lock_guard<std::mutex> g(Table().lock);
        w->hwnd = reinterpret_cast<HWND>(Table().next);
        Table().next += 4;
        Table().windows.emplace(reinterpret_cast<uintptr_t>(w->hwnd), std::move(data));
    }
    HWND h = w->hwnd;
    m_hWnd = h;
    if (parentData)
        parentData->children.push_back(h);
    else
        t_state.topLevel.push_back(h);
    Backend().WindowCreated(h);
    if (Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 ||
        Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(h);
        m_hWnd = nullptr;
        return FALSE;
    }
    if (!Lookup(h))
        return FALSE;
    Send(h, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(w->ClientRect().Width()), static_cast<WORD>(w->ClientRect().Height())));
    Send(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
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
    if (!w || Lookup(m_hWnd))
        return FALSE;
    CWnd* old = w->object;
    if (old == this)
        return TRUE;
    w->object = this;
    m_hWnd = hwnd;
    if (old) {
        old->m_hWnd = nullptr;
        if (old->m_bAutoDelete)
            delete old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND h = m_hWnd;
    WindowData* w = Lookup(h);
    if (w && w->object == this) {
        const WindowClass* cls = w->cls;
        CWnd* plain = cls && cls->makeObject ? cls->makeObject() : new CWnd;
        plain->m_bAutoDelete = true;
        plain->m_hWnd = h;
        w->object = plain;
    }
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
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
        Send(k, message, wParam, lParam);
        if (deep)
            if (CWnd* c = FromHandle(k))
                c->SendMessageToDescendants(message, wParam, lParam, deep);
    }
}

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
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOR) {
        // Offered to the control first (ON_WM_CTLCOLOR_REFLECT).
        if (CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
            if (child->OnChildNotify(message, wParam, lParam, &r)) {
                *result = r;
                return TRUE;
            }
    }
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
    if (!lParam)
        code = CN_COMMAND;  // menus (0) and accelerators (1) are both commands
    if (lParam) {
        CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
        LRESULT r = 0;
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* child = FromHandle(hdr->hwndFrom); child && child != this)
        if (child->OnChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result))
            return TRUE;
    AFX_NOTIFY n{result, hdr};
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), static_cast<int>(MAKELONG(static_cast<WORD>(hdr->code), WM_NOTIFY)),
                    &n, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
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
        args.lParam = 6;  // CTLCOLOR_STATIC
        return DispatchMap(AfxEntryKind::ReflectCtlColor, message, 0, 0, args);
    }
    return FALSE;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* info)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, info);
}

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
    Send(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int CWnd::GetWindowText(LPSTR buf, int max) const
{
    return ::GetWindowText(m_hWnd, buf, max);
}

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLength();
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
    if (parent && !np)
        return nullptr;
    Unlink(*w);
    w->parent = np ? np->hwnd : nullptr;
    if (np) {
        np->children.push_back(w->hwnd);
        w->style |= WS_CHILD;
    } else {
        t_state.topLevel.push_back(w->hwnd);
    }
    Changed(*w, ChangeGeometry);
    return FromHandle(old);
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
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
        sib = &t_state.topLevel;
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

namespace {
// Tab stops of a dialog in tab order, entering control-parent children.
void CollectTabStops(HWND dlg, std::vector<HWND>& out)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return;
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            continue;
        if (w->exStyle & WS_EX_CONTROLPARENT) {
            CollectTabStops(c, out);
            continue;
        }
        if (w->style & WS_TABSTOP)
            out.push_back(c);
    }
}
}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, BOOL previous) const
{
    WindowData* d = Lookup(m_hWnd);
    WindowData* c = ctl ? Lookup(ctl->m_hWnd) : nullptr;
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
    return FromHandle(t_state.active);
}

CWnd* CWnd::SetActiveWindow()
{
    HWND old = t_state.active;
    if (Lookup(m_hWnd))
        t_state.active = GetTopLevelParent() ? GetTopLevelParent()->m_hWnd : m_hWnd;
    return FromHandle(old);
}

CWnd* CWnd::GetLastActivePopup() const
{
    // The most recently made visible top-level window owned by this one.
    HWND found = nullptr;
    for (HWND h : t_state.topLevel) {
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
    if (r)
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    HWND after = nullptr;
    if (insertAfter == reinterpret_cast<const CWnd*>(1))
        after = HWND_BOTTOM;
    else if (insertAfter == reinterpret_cast<const CWnd*>(-1))
        after = HWND_TOPMOST;
    else if (insertAfter)
        after = insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    WindowData* w = Lookup(m_hWnd);
    if (!w)
        return;
    CRect area(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CWnd* owner = alternateOwner ? alternateOwner : GetOwner();
    if (owner && Lookup(owner->m_hWnd))
        owner->GetWindowRect(&area);
    CRect mine;
    GetWindowRect(&mine);
    CPoint tl(area.left + (area.Width() - mine.Width()) / 2, area.top + (area.Height() - mine.Height()) / 2);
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
    for (HWND c : d->children) {
        WindowData* w = Lookup(c);
        if (w && (w->style & WS_VISIBLE) && w->rect.PtInRect(p))
            return FromHandle(c);
    }
    return CRect(d->ClientRect()).PtInRect(p) ? const_cast<CWnd*>(this) : nullptr;
}

CWnd* CWnd::WindowFromPoint(POINT screen)
{
    for (auto it = t_state.topLevel.rbegin(); it != t_state.topLevel.rend(); ++it) {
        WindowData* w = Lookup(*it);
        if (!w || !(w->style & WS_VISIBLE) || !w->rect.PtInRect(screen))
            continue;
        CWnd* cur = w->object;
        for (;;) {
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
    return FromHandle(t_state.focus);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(t_state.capture);
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (WindowData* w = Lookup(m_hWnd)) {
        w->redraw = redraw != 0;
        if (redraw)
            InvalidateAll(*w);
    }
}

BOOL CWnd::SetForegroundWindow()
{
    SetActiveWindow();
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
    if (clip)
        op.rect.IntersectRect(&op.rect, clip);
    w->direct.push_back(op);
    Backend().Painted(m_hWnd, DisplayList{op});
}

CDC* CWnd::GetDC()
{
    if (!Lookup(m_hWnd))
        return nullptr;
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
    text.Empty();
    if (CWnd* c = GetDlgItem(id))
        c->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    char buf[32];
    if (isSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else
        std::snprintf(buf, sizeof buf, "%u", value);
    SetDlgItemText(id, buf);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    CString t;
    if (translated)
        *translated = FALSE;
    if (!GetDlgItem(id))
        return 0;
    GetDlgItemText(id, t);
    t.Trim();
    const char* s = t.GetString();
    char* end = nullptr;
    errno = 0;
    long long v = isSigned ? std::strtoll(s, &end, 10) : static_cast<long long>(std::strtoull(s, &end, 10));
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
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? 1 : 0);
}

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
    HICON& slot = big ? w->iconBig : w->iconSmall;
    HICON old = slot;
    slot = icon;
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
void CWnd::OnNcDestroy() {}
void CWnd::OnClose() { Default(); }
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

// ---- Flat calls ----

BOOL IsWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w && !w->destroying;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) {
        if (message == WM_QUIT)
            PostQuitMessage(static_cast<int>(wParam));
        else
            MessageQueue::ForThisThread()->Post(MSG{nullptr, message, wParam, lParam, 0, {0, 0}});
        return TRUE;
    }
    WindowData* w = Lookup(hwnd);
    if (!w || !w->queue) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    w->queue->Post(MSG{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int code)
{
    MessageQueue::ForThisThread()->PostQuit(code);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (hwnd) {
        WindowData* w = Lookup(hwnd);
        if (!w || !w->queue)
            return 0;
        w->queue->SetTimer(hwnd, id, elapseMs, proc);
        return id;
    }
    static std::atomic<UINT_PTR> next{0x7000};
    if (id == 0)
        id = next++;
    MessageQueue::ForThisThread()->SetTimer(nullptr, id, elapseMs, proc);
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (hwnd) {
        WindowData* w = Lookup(hwnd);
        return w && w->queue && w->queue->KillTimer(hwnd, id);
    }
    return MessageQueue::ForThisThread()->KillTimer(nullptr, id);
}

HWND GetDlgItem(HWND dlg, int id)
{
    WindowData* d = Lookup(dlg);
    if (!d)
        return nullptr;
    for (HWND c : d->children)
        if (WindowData* w = Lookup(c); w && w->id == id)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->id : 0;
}

HWND GetParent(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? (w->parent ? w->parent : w->owner) : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !Lookup(hwnd))
        return nullptr;
    return MoveFocus(hwnd);
}

HWND GetFocus()
{
    return Lookup(t_state.focus) ? t_state.focus : nullptr;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = cmdShow != SW_HIDE;
    if (cmdShow == SW_SHOWMAXIMIZED)
        w->maximized = true, w->minimized = false;
    else if (cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINIMIZED)
        w->minimized = true;
    else if (cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL)
        w->minimized = false, w->maximized = false;
    if (was != show) {
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        Send(hwnd, WM_SHOWWINDOW, show, 0);
        if ((w = Lookup(hwnd)) == nullptr)
            return was;
        Changed(*w, ChangeVisibility);
        if (show) {
            InvalidateAll(*w);
            if (!(w->style & WS_CHILD))
                t_state.active = hwnd;
        } else if (WindowData* p = Lookup(w->parent)) {
            InvalidateAll(*p);
        }
    } else if (w) {
        Changed(*w, ChangeState);
    }
    return was;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    Changed(*w, ChangeState);
    InvalidateAll(*w);
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowVisible(HWND hwnd)
{
    for (WindowData* w = Lookup(hwnd); w; w = Lookup(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    if (w->destroying)
        return TRUE;
    HWND parent = w->parent;
    DestroyTree(hwnd);
    if (WindowData* p = Lookup(parent))
        InvalidateAll(*p);
    return TRUE;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!Lookup(hwnd))
        return FALSE;
    return static_cast<BOOL>(Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buf, int max)
{
    if (!buf || max <= 0)
        return 0;
    buf[0] = '\0';
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND hwnd)
{
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    CRect r = w->rect;
    if ((w->style & WS_CHILD))
        if (WindowData* p = Lookup(w->parent)) {
            CPoint o = p->ClientOrigin();
            r.OffsetRect(o.x, o.y);
        }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->ClientRect();
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    CRect client = w->ClientRect();
    CRect r = rect ? CRect(rect) : client;
    r.IntersectRect(&r, &client);
    if (r.IsRectEmpty() && !rect)
        r = CRect(0, 0, 1, 1);
    if (r.IsRectEmpty())
        return TRUE;
    CRect u;
    u.UnionRect(&w->invalid, &r);
    w->invalid = u;
    w->erase = w->erase || erase;
    t_state.dirty.insert(reinterpret_cast<uintptr_t>(hwnd));
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    if (!w->invalid.IsRectEmpty() && IsWindowVisible(hwnd)) {
        t_state.dirty.erase(reinterpret_cast<uintptr_t>(hwnd));
        Send(hwnd, WM_PAINT, 0, 0);
        if (WindowData* again = Lookup(hwnd))
            again->invalid.SetRectEmpty();
    }
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE)
        wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE)
        wp.cx = w->rect.Width(), wp.cy = w->rect.Height();
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Lookup(hwnd)) == nullptr)
        return FALSE;
    const CRect old = w->rect;
    CRect nr(wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy));
    if (!(wp.flags & SWP_NOMOVE))
        nr = CRect(wp.x, wp.y, wp.x + (wp.flags & SWP_NOSIZE ? old.Width() : std::max(0, wp.cx)),
                   wp.y + (wp.flags & SWP_NOSIZE ? old.Height() : std::max(0, wp.cy)));
    else
        nr = CRect(old.left, old.top, old.left + (wp.flags & SWP_NOSIZE ? old.Width() : std::max(0, wp.cx)),
                   old.top + (wp.flags & SWP_NOSIZE ? old.Height() : std::max(0, wp.cy)));
    w->rect = nr;
    if (!(wp.flags & SWP_NOZORDER)) {
        std::vector<HWND>& sib = Lookup(w->parent) ? Lookup(w->parent)->children : t_state.topLevel;
        auto it = std::find(sib.begin(), sib.end(), hwnd);
        if (it != sib.end()) {
            sib.erase(it);
            if (wp.hwndInsertAfter == HWND_BOTTOM)
                sib.push_back(hwnd);
            else if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST || !wp.hwndInsertAfter)
                sib.insert(sib.begin(), hwnd);
            else {
                auto after = std::find(sib.begin(), sib.end(), wp.hwndInsertAfter);
                sib.insert(after == sib.end() ? sib.end() : std::next(after), hwnd);
            }
        }
    }
    if (wp.flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (wp.flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if ((w = Lookup(hwnd)) == nullptr)
        return TRUE;
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Lookup(hwnd)) == nullptr)
        return TRUE;
    if (nr.TopLeft() != old.TopLeft())
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(nr.left), static_cast<WORD>(nr.top)));
    if ((w = Lookup(hwnd)) != nullptr && nr.Size() != old.Size()) {
        CRect c = w->ClientRect();
        Send(hwnd, WM_SIZE, w->maximized ? 2 : 0, MAKELPARAM(static_cast<WORD>(c.Width()), static_cast<WORD>(c.Height())));
    }
    if ((w = Lookup(hwnd)) != nullptr && nr != old) {
        Changed(*w, ChangeGeometry);
        if (!(wp.flags & SWP_NOREDRAW)) {
            InvalidateAll(*w);
            if (WindowData* p = Lookup(w->parent))
                InvalidateAll(*p);
        }
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ScreenToClient(HWND hwnd, LPPOINT p)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !p)
        return FALSE;
    CPoint o = w->ClientOrigin();
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT p)
{
    WindowData* w = Lookup(hwnd);
    if (!w || !p)
        return FALSE;
    CPoint o = w->ClientOrigin();
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent)
        return FALSE;
    for (WindowData* w = Lookup(hwnd); w && (w->style & WS_CHILD); w = Lookup(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    std::vector<HWND> stops;
    CollectTabStops(dlg, stops);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), ctl);
    if (it == stops.end()) {
        // A control that is no tab stop itself: the stops around its position in the tree.
        return previous ? stops.back() : stops.front();
    }
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

namespace {
POINT g_cursor{0, 0};
}

BOOL GetCursorPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    *p = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_cursor = POINT{x, y};
    return TRUE;
}

HWND GetCapture()
{
    return Lookup(t_state.capture) ? t_state.capture : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = GetCapture();
    t_state.capture = Lookup(hwnd) ? hwnd : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    t_state.capture = nullptr;
    return TRUE;
}

HWND GetActiveWindow()
{
    return Lookup(t_state.active) ? t_state.active : nullptr;
}

HWND GetDesktopWindow()
{
    return nullptr;
}

namespace window {
thread_local unsigned t_keys = 0;  // bit 0 shift, bit 1 control, bit 2 alt
void SetKeyModifiers(unsigned bits)
{
    t_keys = bits;
}
}  // namespace window

SHORT GetKeyState(int key)
{
    unsigned bit = key == static_cast<int>(VK_SHIFT) ? 1u : key == static_cast<int>(VK_CONTROL) ? 2u : key == static_cast<int>(VK_MENU) ? 4u : 0u;
    return (window::t_keys & bit) ? static_cast<SHORT>(-32768) : 0;
}

SHORT GetAsyncKeyState(int key)
{
    return GetKeyState(key);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return 0;
    if (w->cls && w->cls->proc)
        return w->cls->proc(*w, message, wParam, lParam);
    return GenericDefProc(*w, message, wParam, lParam);
}

BOOL GetMessage(LPMSG msg, HWND, UINT, UINT)
{
    // The layer has no blocking loop: pumps what waits and reports the end of the queue's work.
    auto q = MessageQueue::ForThisThread();
    if (q->QuitPosted()) {
        if (msg)
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->QuitCode()), 0, 0, {0, 0}};
        return FALSE;
    }
    q->RunUntilIdle();
    if (msg)
        *msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    return TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT remove)
{
    auto q = MessageQueue::ForThisThread();
    if (!q->HasPosted())
        return FALSE;
    if (msg)
        *msg = MSG{nullptr, WM_NULL, 0, 0, 0, {0, 0}};
    if (remove & PM_REMOVE)
        q->PumpOne();
    return TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- Rectangles ----

BOOL SetRect(LPRECT r, int l, int t, int rt, int b)
{
    if (!r)
        return FALSE;
    *r = RECT{l, t, rt, b};
    return TRUE;
}

BOOL PtInRect(const RECT* r, POINT p)
{
    return r && CRect(r).PtInRect(p);
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    CRect r;
    BOOL ok = r.IntersectRect(a, b);
    *out = r;
    return ok;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    CRect r;
    BOOL ok = r.UnionRect(a, b);
    *out = r;
    return ok;
}

BOOL OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* r)
{
    return !r || CRect(r).IsRectEmpty();
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && CRect(a) == *b;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long v = static_cast<long long>(number) * numerator;
    long long q = v / denominator;
    long long rem = v % denominator;
    if (2 * (rem < 0 ? -rem : rem) >= (denominator < 0 ? -denominator : denominator))
        q += ((v < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

// ---- Deferred moves ----

namespace {
struct DeferBatch {
    std::vector<WINDOWPOS> moves;
};
}  // namespace

HDWP BeginDeferWindowPos(int count)
{
    auto* b = new DeferBatch;
    b->moves.reserve(static_cast<size_t>(std::max(count, 0)));
    return b;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto* b = static_cast<DeferBatch*>(batch);
    if (!b)
        return nullptr;
    if (!Lookup(hwnd)) {
        delete b;  // as the platform does: a bad window ends the batch
        return nullptr;
    }
    b->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return b;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    auto* b = static_cast<DeferBatch*>(batch);
    if (!b)
        return FALSE;
    for (const WINDOWPOS& m : b->moves)
        ::SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags);
    delete b;
    return TRUE;
}
