/*
 * Keeps the tools of a tooltip window and works out which tip the pointer would bring up. The
 * CToolTipCtrl methods that change something pack their arguments into messages, and TipProc
 * applies these to a TipState hung on the window's WindowData; some getters read that state
 * directly. A tool is looked up by owner window and id, so AddTool and KeyOf have to form that
 * pair the same way. The shown text changes only through relayed mouse moves and deactivation.
 */
#include "Window/ToolTipCtrl.h"

#include "Platform/Resource.h"

#include "Window/WindowImpl.h"

#include <algorithm>

namespace window {
namespace {

// Holds its own copy of the text, resolved when the tool is added or updated, so the caller's
// string or resource module is not needed afterwards.
struct Tool {
    HWND owner;
    // The tool window's handle when flags has TTF_IDISHWND, otherwise a number chosen by the
    // caller.
    UINT_PTR id;
    UINT flags;
    // In the owner's client coordinates; used for matching only when TTF_IDISHWND is absent.
    CRect rect;
    std::string text;
};

struct TipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int delay = 500;
    std::string shown;
};

// Creates the state on first use, so it makes no difference whether a message or a getter comes
// first. Null only when the handle has no WindowData.
TipState* Tip(HWND h)
{
    WindowData* w = Lookup(h);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<TipState>();
    return w->State<TipState>();
}

// Accepts the two forms lpszText can take: a string pointer, or a string resource id packed into
// the pointer. A missing text becomes an empty one.
std::string TextOf(const TOOLINFO* ti)
{
    if (!ti || !ti->lpszText)
        return {};
    if (IS_INTRESOURCE(ti->lpszText)) {
        std::string s;
        // Without a module of its own the id is looked up in the current resource module.
        platform::LoadModuleString(ti->hinst ? ti->hinst : AfxGetResourceHandle(),
                                   static_cast<UINT>(reinterpret_cast<uintptr_t>(ti->lpszText)), s);
        return s;
    }
    return ti->lpszText;
}

// The result points into the vector, so it must not be kept across an add or a delete.
Tool* Find(TipState* s, HWND owner, UINT_PTR id)
{
    for (Tool& t : s->tools)
        if (t.owner == owner && t.id == id)
            return &t;
    return nullptr;
}

LRESULT TipProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    TipState* s = Tip(w.hwnd);
    // Meaningful only for the messages that carry a TOOLINFO; the others give lp a different
    // meaning, and TTM_RELAYEVENT casts it again to a MSG.
    auto* ti = reinterpret_cast<TOOLINFO*>(lp);
    switch (m) {
    case TTM_ACTIVATE:
        // Switching off also drops the tip on show. Switching on brings nothing back until the
        // next relayed mouse move.
        s->active = wp != 0;
        if (!s->active)
            s->shown.clear();
        return 0;
    case TTM_SETDELAYTIME:
        // Other delay kinds are accepted and ignored. Only the low 16 bits of lp are stored, so
        // the kept delay lies between 0 and 65535.
        if (wp == TTDT_AUTOMATIC || wp == TTDT_INITIAL)
            s->delay = static_cast<int>(LOWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case TTM_ADDTOOL:
        if (!ti)
            return FALSE;
        // Adding a tool that already exists replaces its text and nothing else; its flags and
        // rectangle stay as first given.
        if (Tool* t = Find(s, ti->hwnd, ti->uId))
            t->text = TextOf(ti);
        else
            s->tools.push_back(Tool{ti->hwnd, ti->uId, ti->uFlags, CRect(ti->rect), TextOf(ti)});
        return TRUE;
    case TTM_DELTOOL:
        if (ti)
            s->tools.erase(std::remove_if(s->tools.begin(), s->tools.end(),
                                          [&](const Tool& t) { return t.owner == ti->hwnd && t.id == ti->uId; }),
                           s->tools.end());
        return 0;
    case TTM_UPDATETIPTEXT:
        if (ti)
            if (Tool* t = Find(s, ti->hwnd, ti->uId))
                t->text = TextOf(ti);
        return 0;
    case TTM_GETTOOLINFO:
        if (ti)
            if (Tool* t = Find(s, ti->hwnd, ti->uId)) {
                // Only flags and rectangle are filled in. The text is not returned here;
                // GetToolText is the way to read it.
                ti->uFlags = t->flags;
                ti->rect = t->rect;
                return TRUE;
            }
        return FALSE;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT: {
        auto* msg = reinterpret_cast<MSG*>(lp);
        if (!msg || msg->message != WM_MOUSEMOVE)
            return 0;
        // Cleared before the search, so moving to a spot without a tool leaves no tip showing.
        s->shown.clear();
        if (!s->active)
            return 0;
        // Tools are tried in the order they were added and the first hit wins, which decides
        // between overlapping rectangles.
        for (const Tool& t : s->tools) {
            const bool byHwnd = (t.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(t.id) == msg->hwnd;
            // The right and bottom edges lie outside: with a rectangle of (0, 0, 50, 20) the point
            // (49, 19) hits and (50, 10) does not.
            const bool byRect = !(t.flags & TTF_IDISHWND) && t.owner == msg->hwnd &&
                                t.rect.PtInRect(CPoint(msg->lParam));
            if (byHwnd || byRect) {
                s->shown = t.text;
                break;
            }
        }
        return 0;
    }
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

}  // namespace

void RegisterToolTipClass()
{
    RegisterWindowClass({"tooltips_class32", &TipProc, []() -> CWnd* { return new CToolTipCtrl; }, 0});
}

}  // namespace window

using namespace window;

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    return CreateEx(0, "tooltips_class32", nullptr, WS_POPUP | style, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr,
                    nullptr);
}

// Registers either a rectangle inside wnd or wnd as a whole. The rectangle form needs both rect
// and a nonzero toolId; if either is missing, the whole window becomes the tool.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR toolId)
{
    if (!wnd || !::IsWindow(wnd->m_hWnd))
        return FALSE;
    // The const_cast is only there to fit the field type, as TextOf reads the text and copies it.
    TOOLINFO ti{sizeof(TOOLINFO), 0, nullptr, 0, {0, 0, 0, 0}, nullptr, const_cast<LPSTR>(text ? text : ""), 0};
    if (rect && toolId) {
        ti.hwnd = wnd->m_hWnd;
        ti.uId = toolId;
        ti.rect = *rect;
    } else {
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        // The owner is the parent, or the window itself when it has none. KeyOf repeats this
        // choice, so the two must be changed together.
        ti.hwnd = ::GetParent(wnd->m_hWnd) ? ::GetParent(wnd->m_hWnd) : wnd->m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    }
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR toolId)
{
    std::string s;
    platform::LoadModuleString(AfxGetResourceHandle(), textId, s);
    // The local string may go out of scope after this call, because the tool stores a copy.
    return AddTool(wnd, s.c_str(), rect, toolId);
}

namespace {
// Builds the lookup key for an existing tool. Pass the id for a tool added with a rectangle, and 0
// for one added as a whole window. A null wnd leaves owner and id zero, a pair AddTool never
// creates.
TOOLINFO KeyOf(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFO ti{sizeof(TOOLINFO), 0, nullptr, 0, {0, 0, 0, 0}, nullptr, nullptr, 0};
    if (!wnd)
        return ti;
    if (toolId) {
        ti.hwnd = wnd->m_hWnd;
        ti.uId = toolId;
    } else {
        ti.hwnd = ::GetParent(wnd->m_hWnd) ? ::GetParent(wnd->m_hWnd) : wnd->m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
    }
    return ti;
}
}  // namespace

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFO ti = KeyOf(wnd, toolId);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

// Changes the stored text only. A tip already on show keeps its old wording until the next relayed
// mouse move.
void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR toolId)
{
    TOOLINFO ti = KeyOf(wnd, toolId);
    ti.lpszText = const_cast<LPSTR>(text ? text : "");
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR toolId)
{
    std::string s;
    platform::LoadModuleString(AfxGetResourceHandle(), textId, s);
    UpdateTipText(s.c_str(), wnd, toolId);
}

void CToolTipCtrl::Activate(BOOL activate)
{
    SendMessage(TTM_ACTIVATE, activate);
}

void CToolTipCtrl::SetDelayTime(UINT delay)
{
    SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay));
}

void CToolTipCtrl::SetDelayTime(DWORD which, int delay)
{
    SendMessage(TTM_SETDELAYTIME, which, delay);
}

void CToolTipCtrl::RelayEvent(LPMSG msg)
{
    SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

int CToolTipCtrl::GetToolCount() const
{
    return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR toolId) const
{
    // Overwrites all of info with the key first, so nothing the caller put there survives, even
    // when the tool is not found.
    info = KeyOf(wnd, toolId);
    return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&info)));
}

// Reads the state without a message, which avoids the caller having to supply a text buffer.
CString CToolTipCtrl::GetToolText(CWnd* wnd, UINT_PTR toolId) const
{
    TipState* s = Tip(m_hWnd);
    if (!s || !wnd)
        return CString();
    TOOLINFO ti = KeyOf(wnd, toolId);
    Tool* t = Find(s, ti.hwnd, ti.uId);
    return t ? CString(t->text) : CString();
}

bool CToolTipCtrl::IsActive() const
{
    TipState* s = Tip(m_hWnd);
    return s && s->active;
}

int CToolTipCtrl::GetDelay() const
{
    TipState* s = Tip(m_hWnd);
    return s ? s->delay : 0;
}

CString CToolTipCtrl::ShownText() const
{
    TipState* s = Tip(m_hWnd);
    return s ? CString(s->shown) : CString();
}
