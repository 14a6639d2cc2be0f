/*
 * Keeps menus and accelerator tables as heap objects whose addresses serve as handles, and
 * registers those addresses in two sets so that a handle can be checked before it is dereferenced.
 * The flat calls work on these objects, and CMenu wraps a handle and forwards to them. Menus from
 * resource templates are built through the same append call that programs use. Chosen pop-up items
 * and matching key presses both end as WM_COMMAND for a window, or as a returned id for a pop-up
 * that asks for one. CCmdUI runs the other way: it routes an update request to handlers, which
 * then set the state of a menu item or control.
 */
#include "Window/Menu.h"

#include "Window/Backend.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>

namespace window {
namespace {

// Either id or sub is filled, depending on MF_POPUP in flags; the other keeps its zero default.
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    HMENU sub = nullptr;
};

struct MenuData {
    std::vector<MenuItem> items;
    // Position within this menu's own items; -1 means no default is set.
    int defaultPos = -1;
};

struct AccelData {
    std::vector<ACCEL> entries;
};

// Guards the two handle sets, not the contents of the menus. The mutex is not recursive and M
// takes it, so code that holds it must not call M.
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::set<void*>& Menus()
{
    // Allocated once and not deleted, so the set still exists when a CMenu with static lifetime is
    // destroyed at exit and looks its handle up.
    static auto* s = new std::set<void*>;
    return *s;
}
std::set<void*>& Accels()
{
    static auto* s = new std::set<void*>;
    return *s;
}

// A null, foreign or already destroyed handle is not in the set, so it gives null without being
// dereferenced.
MenuData* M(HMENU h)
{
    std::lock_guard<std::mutex> g(Lock());
    return Menus().count(h) ? static_cast<MenuData*>(h) : nullptr;
}

HMENU NewMenu()
{
    auto* m = new MenuData;
    std::lock_guard<std::mutex> g(Lock());
    Menus().insert(m);
    return m;
}

// The item a call names: by position, or by command id searched through pop-ups.
MenuItem* Find(HMENU h, UINT item, UINT flags, MenuData** owner = nullptr, size_t* index = nullptr)
{
    MenuData* m = M(h);
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = item;
        // Points into the vector, so the result is valid only until items are next added to or
        // removed from that menu.
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // A pop-up entry or separator never matches by id, so a search for id 0 does not stop at a
        // separator.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &it;
        }
        // The search goes depth first, and owner becomes the menu that directly holds the item,
        // not the one the search began in. If id 100 is third in a pop-up, owner is that pop-up's
        // data and index is 2.
        if ((it.flags & MF_POPUP) && it.sub)
            if (MenuItem* found = Find(it.sub, item, flags, owner, index))
                return found;
    }
    return nullptr;
}

MenuItem Make(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MenuItem it;
    // MF_BYPOSITION tells how a call names its target and is no property of the item, so it is not
    // stored.
    it.flags = flags & ~(MF_BYPOSITION);
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(idOrPopup);
    else
        it.id = static_cast<UINT>(idOrPopup);
    if (!(flags & MF_SEPARATOR) && text)
        it.text = text;
    return it;
}

// Builds the tree bottom up: a child menu is complete and registered before it is appended,
// because AppendMenu refuses a pop-up handle it cannot find.
HMENU Build(const std::vector<MenuItemTemplate>& items, bool popup)
{
    HMENU h = NewMenu();
    for (const MenuItemTemplate& t : items) {
        UINT flags = (t.grayed ? MF_GRAYED : 0) | (t.checked ? MF_CHECKED : 0) | (t.menuBarBreak ? MF_MENUBARBREAK : 0);
        // The separator test comes first, so the grayed, checked and break settings of a separator
        // template are dropped.
        if (t.separator)
            ::AppendMenu(h, MF_SEPARATOR, 0, nullptr);
        else if (t.popup)
            ::AppendMenu(h, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(Build(t.items, true)), t.text.c_str());
        else
            ::AppendMenu(h, flags, t.id, t.text.c_str());
    }
    (void)popup;
    return h;
}

// Destroys the pop-ups below a menu before the menu itself. A pop-up that was already destroyed
// through its own handle fails the lookup and is passed over.
void Destroy(HMENU h)
{
    MenuData* m = M(h);
    if (!m)
        return;
    for (MenuItem& it : m->items)
        if (it.flags & MF_POPUP)
            Destroy(it.sub);
    {
        // Locked only here, since the recursion above takes the same mutex through M.
        // Unregistering comes before the delete so that no lookup can answer a freed address.
        std::lock_guard<std::mutex> g(Lock());
        Menus().erase(m);
    }
    delete m;
}

}  // namespace
}  // namespace window

using namespace window;

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on)
{
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther)
        m_pOther->EnableWindow(on);
    // Set whichever way the item went, so DoUpdate can tell that a handler has decided and leaves
    // that decision alone.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    // In a menu, all non-zero values give the same check mark. A control receives the number
    // itself, so 2 can still select the third state of a three-state button.
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther)
        m_pOther->SendMessage(0x00F1 /*BM_SETCHECK*/, static_cast<WPARAM>(check));
}

void CCmdUI::SetRadio(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text)
{
    if (m_pMenu) {
        // ModifyMenu replaces the whole item, so the grayed, disabled and checked bits are read
        // first and passed back in with the new text.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                            m_nID, text);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

// The result tells whether an update handler took the request, not whether the item ended up
// enabled.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Id 0, which GetMenuItemID gives for a separator, counts as handled and nothing is routed.
    if (m_nID == 0 || !target)
        return TRUE;
    // Cleared before routing, since a value left from an earlier item would hide whether this
    // handler called Enable.
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // Enabled exactly when a command handler exists along the route.
        int probe = 0;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &probe));
    }
    return handled;
}

// Walks from the object's own message map towards its bases; an entry without a thunk ends each
// table. The code is compared for Command entries only, and the id range includes both ends: 100
// to 110 matches 110 but not 111.
BOOL CCmdTarget::HasHandler(AfxEntryKind kind, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e)
            if (e->kind == kind && (kind != AfxEntryKind::Command || e->nCode == code) && id >= e->nID && id <= e->nLastID)
                return TRUE;
    return FALSE;
}

// ---- CMenu ----

CMenu::~CMenu()
{
    // The wrappers made by FromHandle start with m_owned false, because they merely refer to a
    // menu that something else owns.
    if (m_owned)
        DestroyMenu();
}

// Keeps one wrapper per handle value, so repeated calls give the same pointer. The wrapper belongs
// to the map, and callers must not delete it.
CMenu* CMenu::FromHandle(HMENU h)
{
    static std::map<HMENU, CMenu*>* wrappers = new std::map<HMENU, CMenu*>;
    static std::mutex m;
    if (!M(h))
        return nullptr;
    std::lock_guard<std::mutex> g(m);
    CMenu*& w = (*wrappers)[h];
    if (!w) {
        w = new CMenu;
        w->m_owned = false;
    }
    // Written on every call, because Detach or DestroyMenu on the cached wrapper may have cleared
    // it since.
    w->m_hMenu = h;
    return w;
}

BOOL CMenu::CreateMenu()
{
    m_hMenu = ::CreateMenu();
    m_owned = true;
    return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu()
{
    m_hMenu = ::CreatePopupMenu();
    m_owned = true;
    return m_hMenu != nullptr;
}

BOOL CMenu::LoadMenu(UINT id)
{
    m_hMenu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    m_owned = true;
    return m_hMenu != nullptr;
}

BOOL CMenu::LoadMenu(LPCSTR name)
{
    m_hMenu = ::LoadMenu(AfxGetResourceHandle(), name);
    m_owned = true;
    return m_hMenu != nullptr;
}

// Takes ownership: the destructor will destroy the menu unless Detach is called first.
BOOL CMenu::Attach(HMENU h)
{
    if (!M(h))
        return FALSE;
    m_hMenu = h;
    m_owned = true;
    return TRUE;
}

// Clearing the handle is what gives up ownership. m_owned stays as it was, but the destructor's
// DestroyMenu then finds nothing to destroy.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text) { return ::AppendMenu(m_hMenu, flags, idOrPopup, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}
// Replaces the item outright, so flags, id and text that the caller does not pass again are lost.
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MenuItem* it = Find(m_hMenu, position, flags);
    if (!it)
        return FALSE;
    *it = Make(flags, idOrPopup, text);
    return TRUE;
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
UINT CMenu::CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    MenuItem* it = Find(m_hMenu, item, flags);
    text = it ? CString(it->text) : CString();
    return text.GetLength();
}
int CMenu::GetMenuString(UINT item, LPSTR buf, int max, UINT flags) const { return ::GetMenuString(m_hMenu, item, buf, max, flags); }
BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }
// The flat call takes the last two arguments in the opposite order.
UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition) const { return ::GetMenuDefaultItem(m_hMenu, byPosition, flags); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// ---- Flat menu calls ----

HMENU CreateMenu() { return NewMenu(); }
// A menu bar and a pop-up are the same kind of object here; an item with MF_POPUP in a parent is
// what makes one a submenu.
HMENU CreatePopupMenu() { return NewMenu(); }

// Accepts numeric resource ids only; a string name gives null. Each successful call builds a new
// menu tree, which the caller must destroy.
HMENU LoadMenu(HINSTANCE module, LPCSTR name)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    auto it = script->menus.find(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (it == script->menus.end()) {
        SetLastResourceError(script->path + ": no menu " + std::to_string(reinterpret_cast<uintptr_t>(name)));
        return nullptr;
    }
    return Build(it->second, false);
}

BOOL DestroyMenu(HMENU menu)
{
    if (!M(menu))
        return FALSE;
    Destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return M(menu) != nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MenuData* m = M(menu);
    // The pop-up must exist already. Once it is appended, destroying this menu destroys it too.
    if (!m || ((flags & MF_POPUP) && !M(reinterpret_cast<HMENU>(idOrPopup))))
        return FALSE;
    m->items.push_back(Make(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MenuData* m = M(menu);
    if (!m || ((flags & MF_POPUP) && !M(reinterpret_cast<HMENU>(idOrPopup))))
        return FALSE;
    size_t at = m->items.size();
    MenuData* owner = m;
    if (flags & MF_BYPOSITION) {
        // A position of -1 or past the end appends: with 3 items, position 7 inserts at 3.
        if (position != static_cast<UINT>(-1) && position < m->items.size())
            at = position;
    } else {
        size_t idx = 0;
        // By command, the new item goes in front of the named one, in whichever pop-up holds that
        // one. An unknown id fails instead of appending.
        if (!Find(menu, position, 0, &owner, &idx))
            return FALSE;
        at = idx;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(at), Make(flags, idOrPopup, text));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    MenuData* owner = nullptr;
    size_t idx = 0;
    MenuItem* it = Find(menu, position, flags, &owner, &idx);
    if (!it)
        return FALSE;
    // Read before the erase, which invalidates the pointer to the item.
    HMENU sub = (it->flags & MF_POPUP) ? it->sub : nullptr;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(idx));
    if (sub)
        Destroy(sub);
    return TRUE;
}

// Unlike DeleteMenu, leaves a removed pop-up alive and its handle valid, so the caller becomes
// responsible for destroying it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    MenuData* owner = nullptr;
    size_t idx = 0;
    if (!Find(menu, position, flags, &owner, &idx))
        return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(idx));
    return TRUE;
}

// An invalid handle gives -1, which sets it apart from an empty menu with 0.
int GetMenuItemCount(HMENU menu)
{
    MenuData* m = M(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    MenuData* m = M(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP)
        return static_cast<UINT>(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    MenuData* m = M(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return nullptr;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MenuItem* it = Find(menu, item, flags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_MENUBARBREAK | MF_POPUP);
    // The number of items goes in from bit 8 upwards: a pop-up with 3 items adds 0x300 to its
    // state bits.
    if (it->flags & MF_POPUP)
        state |= static_cast<UINT>(GetMenuItemCount(it->sub)) << 8;
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buf, int max, UINT flags)
{
    MenuItem* it = Find(menu, item, flags);
    if (!it)
        return 0;
    // Without a usable buffer the answer is the full text length, so a caller can size one first.
    if (!buf || max <= 0)
        return static_cast<int>(it->text.size());
    // Leaves room for the terminator: with max 5, "Restore" is copied as "Rest" and 4 is returned.
    int n = std::min(static_cast<int>(it->text.size()), max - 1);
    std::memcpy(buf, it->text.data(), static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuItem* it = Find(menu, item, flags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enable the item. The old pair
    // is returned, or -1 above if there is no such item.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuItem* it = Find(menu, item, flags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    MenuData* m = M(menu);
    if (!m)
        return FALSE;
    if (item == static_cast<UINT>(-1)) {
        m->defaultPos = -1;
        return TRUE;
    }
    if (byPosition) {
        if (item >= m->items.size())
            return FALSE;
        m->defaultPos = static_cast<int>(item);
        return TRUE;
    }
    // Looks at this menu's own items only, without descending into pop-ups as Find does, because
    // defaultPos can name a position only in this menu.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!(m->items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m->items[i].id == item) {
            m->defaultPos = static_cast<int>(i);
            return TRUE;
        }
    return FALSE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT)
{
    MenuData* m = M(menu);
    if (!m || m->defaultPos < 0)
        return static_cast<UINT>(-1);
    return byPosition ? static_cast<UINT>(m->defaultPos) : m->items[static_cast<size_t>(m->defaultPos)].id;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!M(menu) || !::IsWindow(owner))
        return FALSE;
    // Sent, not posted, so the owner has finished updating the items before the menu is shown.
    if (!(flags & TPM_NONOTIFY))
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // The handler just run may have destroyed the menu, so the handle is looked up again.
    if (!M(menu))
        return FALSE;
    UINT cmd = Backend().TrackPopupMenu(menu, flags, POINT{x, y}, owner);
    if (cmd) {
        // A disabled or unknown item cannot be chosen.
        MenuItem* it = Find(menu, cmd, MF_BYCOMMAND);
        if (!it || (it->flags & (MF_GRAYED | MF_DISABLED)))
            cmd = 0;
    }
    // The caller gets the id itself and no message is posted. Without this flag WM_COMMAND is
    // posted, so its handler runs after this call, once the owner's messages are pumped.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(cmd);
    if (cmd)
        ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0), 0);
    return cmd ? TRUE : FALSE;
}

// Editing a menu's items does not notify the window that shows it; this call reports the change.
BOOL DrawMenuBar(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    if (!w)
        return FALSE;
    Changed(*w, ChangeMenu);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// A null menu takes the current one off the window. The previous menu is not destroyed and stays
// with whoever owns it.
BOOL SetMenu(HWND hwnd, HMENU menu)
{
    WindowData* w = Lookup(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !M(menu)))
        return FALSE;
    w->menu = menu;
    Changed(*w, ChangeMenu);
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    static std::map<HWND, HMENU>* menus = new std::map<HWND, HMENU>;
    if (!Lookup(hwnd))
        return nullptr;
    HMENU& m = (*menus)[hwnd];
    // Built on the first request and then kept for the window, so a program's edits last until
    // revert is asked for. A new map entry is null and fails the lookup, which also leads here.
    if (revert || !M(m)) {
        if (M(m))
            Destroy(m);
        m = NewMenu();
        ::AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
        ::AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
        ::AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
        ::AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
        ::AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
        ::AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        ::AppendMenu(m, MF_STRING, SC_CLOSE, "&Close");
        // A revert answers null although the fresh menu is already stored; the next call without
        // revert returns it.
        if (revert)
            return nullptr;
    }
    return m;
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

void CWnd::DrawMenuBar()
{
    ::DrawMenuBar(m_hWnd);
}

// ---- Accelerators ----

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0 || count > 4096)
        return nullptr;
    auto* a = new AccelData;
    // The entries are copied, so the caller's array need not outlive the call.
    a->entries.assign(entries, entries + count);
    std::lock_guard<std::mutex> g(Lock());
    Accels().insert(a);
    return a;
}

HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto script = ScriptOf(module);
    if (!script)
        return nullptr;
    auto it = script->accelerators.find(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (it == script->accelerators.end() || it->second.empty())
        return nullptr;
    std::vector<ACCEL> entries;
    for (const AccelTemplate& t : it->second)
        entries.push_back(ACCEL{t.virt, t.key, t.cmd});
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    std::lock_guard<std::mutex> g(Lock());
    // The erase doubles as the validity check, so destroying a table a second time answers FALSE
    // and does not reach the delete.
    if (!Accels().erase(table))
        return FALSE;
    delete static_cast<AccelData*>(table);
    return TRUE;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg)
{
    AccelData* a = nullptr;
    {
        std::lock_guard<std::mutex> g(Lock());
        if (Accels().count(table))
            a = static_cast<AccelData*>(table);
    }
    if (!a || !msg || msg->message != WM_KEYDOWN || !::IsWindow(hwnd))
        return 0;
    const bool ctrl = ::GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000;
    const bool shift = ::GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000;
    const bool alt = ::GetKeyState(static_cast<int>(VK_MENU)) & 0x8000;
    for (const ACCEL& e : a->entries) {
        if (!(e.fVirt & FVIRTKEY) || e.key != msg->wParam)
            continue;
        // Modifiers must match exactly in both directions: an entry for Ctrl+S does not fire while
        // Shift is held as well.
        if (((e.fVirt & FCONTROL) != 0) != ctrl || ((e.fVirt & FSHIFT) != 0) != shift || ((e.fVirt & FALT) != 0) != alt)
            continue;
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
        // The first matching entry ends the search. The result says that the key was translated,
        // whatever the window did with the command.
        return 1;
    }
    return 0;
}
