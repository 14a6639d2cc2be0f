/*
 * Implements the tree view as a hierarchy of heap nodes whose addresses serve as the item handles.
 * TreeState hangs on the window's WindowData and records existing nodes in a live set, against
 * which handles are checked before use. Selecting, expanding and deleting notify the parent
 * window, whose handlers may delete items or destroy the tree, so state and node are looked up
 * again after such calls. Painting is not done here; changes are reported through Changed and
 * InvalidateAll. Hit testing and item rectangles both compute from the list of visible rows, so
 * their geometry must stay in step.
 */
#include "Window/TreeCtrl.h"

#include "Window/Backend.h"
#include "Window/ImageList.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

namespace window {
namespace {

// One item. The parent and children pointers only link the nodes; ownership lies with TreeState's
// live set.
struct TvNode {
    std::string text;
    int image = 0;
    int selImage = 0;
    // TVIS flags, including the expanded and selected bits and, in the state image bits, the check
    // mark.
    UINT state = 0;
    LPARAM data = 0;
    // Top-level items point to the hidden root, so this is null for the root alone.
    TvNode* parent = nullptr;
    std::vector<TvNode*> children;
};

struct TreeState : ControlState {
    // Never shown and never in live. It lets top-level items be handled like any other children.
    TvNode root;
    // Every inserted node until its deletion. It owns the nodes, validates handles and gives the
    // item count.
    std::set<TvNode*> live;
    TvNode* selected = nullptr;
    // Indexed by list type, with TVSIL_NORMAL and TVSIL_STATE used for layout. The handles are
    // borrowed and not destroyed here.
    HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};
    ~TreeState() override
    {
        // Walking the flat set frees each node once, whatever the nesting; following the children
        // as well would free them twice.
        for (TvNode* n : live)
            delete n;
    }
};

// Creates the state on first use. With out given, the caller also gets the WindowData, which is
// valid whenever the returned state is not null.
TreeState* Tv(HWND h, WindowData** out = nullptr)
{
    WindowData* w = Lookup(h);
    if (out)
        *out = w;
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<TreeState>();
    return w->State<TreeState>();
}

// Turns a handle into a node only if it is in live. The comparison uses the address alone, so a
// stale handle is rejected without being read. Null and TVI_ROOT fail as well, and callers that
// accept them test for them first.
TvNode* Node(TreeState* s, HTREEITEM h)
{
    auto* n = static_cast<TvNode*>(h);
    return s && s->live.count(n) ? n : nullptr;
}

// Describes a node for a notification. Text is left out, so a handler that needs it must ask the
// control. A null node gives an item that is all zeros.
TVITEM ItemOf(TvNode* n)
{
    TVITEM it{};
    if (n) {
        it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = n;
        it.state = n->state;
        it.lParam = n->data;
        it.iImage = n->image;
        it.iSelectedImage = n->selImage;
    }
    return it;
}

// Passes the parent's answer back. Callers of the "-ING" notifications treat nonzero as a refusal.
LRESULT NotifyTree(WindowData& w, UINT code, UINT action, TvNode* oldItem, TvNode* newItem)
{
    NMTREEVIEW nm{};
    nm.action = action;
    nm.itemOld = ItemOf(oldItem);
    nm.itemNew = ItemOf(newItem);
    return NotifyParentEx(w, code, &nm.hdr);
}

// Lists the rows from top to bottom, entering a node's children only when it is expanded. With A
// expanded over A1 and A2, followed by B, the rows are A, A1, A2, B and the depths 0, 1, 1, 0. The
// starting node itself is not listed.
void Visible(TvNode* from, std::vector<TvNode*>& out, int depth, std::vector<int>* depths)
{
    for (TvNode* c : from->children) {
        out.push_back(c);
        if (depths)
            depths->push_back(depth);
        if (c->state & TVIS_EXPANDED)
            Visible(c, out, depth + 1, depths);
    }
}

int RowH(WindowData& w)
{
    // Font height plus 2, but at least 18, which leaves room for a 16-pixel icon: a height of 13
    // gives 18, one of 20 gives 22.
    return std::max<int>(Backend().Metrics(FontOf(w.font)).tmHeight + 2, 18);
}

// The single path for changing the selection, by program, mouse or keyboard; action tells the
// parent which. A null n clears the selection. False means an invalid item, a refusal by the
// parent, or a window or item that vanished while the parent was asked.
bool Select(HWND h, TvNode* n, UINT action)
{
    WindowData* w = nullptr;
    TreeState* s = Tv(h, &w);
    if (!s || (n && !Node(s, n)))
        return false;
    TvNode* old = s->selected;
    // Selecting the current item again succeeds without notifying anyone.
    if (old == n)
        return true;
    if (NotifyTree(*w, TVN_SELCHANGING, action, old, n) != 0)
        return false;
    // The handler just called may have destroyed the window or deleted the new item, so neither s
    // nor n can be relied on before this check.
    if ((s = Tv(h, &w)) == nullptr || (n && !Node(s, n)))
        return false;
    // The old item may have been deleted in the handler too; its state is touched only if it is
    // still live.
    if (old && Node(s, old))
        old->state &= ~TVIS_SELECTED;
    s->selected = n;
    if (n)
        n->state |= TVIS_SELECTED;
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    // Sent after the new selection is in place, so a handler that queries the tree sees it. A
    // vanished old item is reported as empty.
    NotifyTree(*w, TVN_SELCHANGED, action, Node(s, old), n);
    return true;
}

// Deletes a subtree from the bottom up, so the parent hears of each child before the node above
// it.
void DeleteNode(HWND h, TvNode* n)
{
    WindowData* w = nullptr;
    TreeState* s = Tv(h, &w);
    if (!s || !Node(s, n))
        return;
    while (!n->children.empty()) {
        DeleteNode(h, n->children.back());
        // A handler run for the child may have deleted this node or the whole window, in which
        // case there is nothing left to do here.
        if ((s = Tv(h, &w)) == nullptr || !Node(s, n))
            return;
    }
    // Announced while the node is still live, so the handler can read its text and free whatever
    // its data refers to.
    NotifyTree(*w, TVN_DELETEITEM, 0, n, nullptr);
    if ((s = Tv(h, &w)) == nullptr || !Node(s, n))
        return;
    // The selection simply becomes empty: no neighbour is chosen and no selection notification is
    // sent.
    if (s->selected == n)
        s->selected = nullptr;
    // The node is unlinked from its parent and from live before it is freed, so no list keeps a
    // dangling pointer.
    auto& sib = n->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    s->live.erase(n);
    delete n;
}

LRESULT TreeProc(WindowData& w, UINT m, WPARAM wp, LPARAM lp)
{
    const HWND h = w.hwnd;
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (::GetFocus() != h)
            ::SetFocus(h);
        CTreeCtrl* t = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(h));
        if (!t)
            return 0;
        UINT flags = 0;
        HTREEITEM hit = t->HitTest(CPoint(lp), &flags);
        // Only the icon, state icon and label count as the item. A click on the indent or to the
        // right of the text leaves the selection alone.
        if (hit && (flags & TVHT_ONITEM))
            Select(h, static_cast<TvNode*>(hit), TVC_BYMOUSE);
        // Selecting may have destroyed the window, so it is looked up again instead of using w.
        // The click is reported even when it hit no item.
        if (WindowData* again = Lookup(h)) {
            NMHDR hdr{};
            NotifyParentEx(*again, m == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, &hdr);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        TreeState* s = Tv(h);
        std::vector<TvNode*> vis;
        Visible(&s->root, vis, 0, nullptr);
        if ((wp == VK_DOWN || wp == VK_UP) && !vis.empty()) {
            auto it = std::find(vis.begin(), vis.end(), s->selected);
            // Minus one stands for no selection among the visible rows. Both keys then lead to row
            // 0: Down gives 0, and Up gives -2, which is clamped to 0.
            int i = it == vis.end() ? -1 : static_cast<int>(it - vis.begin());
            // Keeps the selection at the ends: with five rows, Down on row 4 gives 5, clamped back
            // to 4, and Select then does nothing.
            i = std::clamp(i + (wp == VK_DOWN ? 1 : -1), 0, static_cast<int>(vis.size()) - 1);
            Select(h, vis[static_cast<size_t>(i)], TVC_BYKEYBOARD);
            return 0;
        }
        return GenericDefProc(w, m, wp, lp);
    }
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys to the tree instead of using them to move between
        // controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return GenericDefProc(w, m, wp, lp);
    }
}

}  // namespace

void RegisterTreeViewClass()
{
    RegisterWindowClass({"SysTreeView32", &TreeProc, []() -> CWnd* { return new CTreeCtrl; }, DLGC_WANTARROWS});
}

}  // namespace window

using namespace window;

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("SysTreeView32", nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* ins)
{
    if (!ins)
        return nullptr;
    const TVITEM& it = ins->item;
    return InsertItem(it.mask, it.pszText, it.iImage, it.iSelectedImage, it.state, it.stateMask, it.lParam,
                      ins->hParent, ins->hInsertAfter);
}

// Does the work for all the insert overloads. A field counts only if its mask bit is set. Null
// comes back for an unknown parent or an unknown sibling to insert after.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    WindowData* w = nullptr;
    TreeState* s = Tv(m_hWnd, &w);
    if (!s)
        return nullptr;
    TvNode* p = (!parent || parent == TVI_ROOT) ? &s->root : Node(s, parent);
    if (!p)
        return nullptr;
    auto* n = new TvNode;
    n->text = (mask & TVIF_TEXT) && text ? text : "";
    n->image = (mask & TVIF_IMAGE) ? image : 0;
    // Without a selected image of its own the item uses its normal image in both states.
    n->selImage = (mask & TVIF_SELECTEDIMAGE) ? selectedImage : n->image;
    // The selected bit is filtered out because it has to agree with s->selected, which only Select
    // sets.
    n->state = (mask & TVIF_STATE) ? (state & stateMask & ~TVIS_SELECTED) : 0;
    n->data = (mask & TVIF_PARAM) ? data : 0;
    n->parent = p;
    auto& c = p->children;
    if (after == TVI_FIRST) {
        c.insert(c.begin(), n);
    } else if (after == TVI_SORT) {
        // Goes before the first sibling whose text sorts later, ignoring case, so equal texts keep
        // insertion order. "Banana" lands between "Apple" and "cherry". The result is sorted only
        // if the siblings already were.
        auto pos = std::find_if(c.begin(), c.end(), [&](TvNode* o) { return ::strcasecmp(n->text.c_str(), o->text.c_str()) < 0; });
        c.insert(pos, n);
    } else if (!after || after == TVI_LAST) {
        c.push_back(n);
    } else {
        // The sibling must be a child of this same parent; one from another branch is treated as
        // not found.
        auto pos = std::find(c.begin(), c.end(), static_cast<TvNode*>(after));
        if (pos == c.end()) {
            // The node is not in live yet, so nothing else would free it.
            delete n;
            return nullptr;
        }
        c.insert(std::next(pos), n);
    }
    // From here on the handle is valid and TreeState owns the node.
    s->live.insert(n);
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return n;
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    TreeState* s = Tv(m_hWnd);
    if (!s)
        return FALSE;
    // Null is taken as the root here, so passing an empty handle clears the whole tree.
    if (item == TVI_ROOT || !item)
        return DeleteAllItems();
    TvNode* n = Node(s, item);
    if (!n)
        return FALSE;
    DeleteNode(m_hWnd, n);
    // Delete notifications may have destroyed the window, so it is looked up afresh before the
    // redraw.
    if (WindowData* w = Lookup(m_hWnd)) {
        Changed(*w, ChangeContent);
        InvalidateAll(*w, false);
    }
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    TreeState* s = Tv(m_hWnd);
    if (!s)
        return FALSE;
    // The state is fetched again in every round because handlers run inside DeleteNode. Taking the
    // last child avoids shifting the rest of the vector.
    while ((s = Tv(m_hWnd)) != nullptr && !s->root.children.empty())
        DeleteNode(m_hWnd, s->root.children.back());
    if (WindowData* w = Lookup(m_hWnd)) {
        Changed(*w, ChangeContent);
        InvalidateAll(*w, false);
    }
    return TRUE;
}

// Opens or closes an item, asking the parent first. FALSE means an unknown item or action, nothing
// to open, or a refusal.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    WindowData* w = nullptr;
    TreeState* s = Tv(m_hWnd, &w);
    TvNode* n = Node(s, item);
    if (!n)
        return FALSE;
    // The low two bits hold the action and higher bits are modifiers such as TVE_COLLAPSERESET, so
    // the action must be separated before it is compared.
    const UINT action = code & 0x3;
    bool expand = action == TVE_EXPAND || (action == TVE_TOGGLE && !(n->state & TVIS_EXPANDED));
    if (action != TVE_EXPAND && action != TVE_COLLAPSE && action != TVE_TOGGLE)
        return FALSE;
    // An item without children cannot be opened, and the parent is not asked about it.
    if (n->children.empty() && expand)
        return FALSE;
    if (NotifyTree(*w, TVN_ITEMEXPANDING, code, nullptr, n) != 0)
        return FALSE;
    if ((s = Tv(m_hWnd, &w)) == nullptr || !Node(s, n))
        return FALSE;
    if (expand)
        n->state |= TVIS_EXPANDED;
    else
        n->state &= ~TVIS_EXPANDED;
    // A collapse with reset also removes the children, so opening the item again needs them
    // inserted anew.
    if (!expand && (code & TVE_COLLAPSERESET)) {
        while (!n->children.empty())
            DeleteNode(m_hWnd, n->children.back());
    }
    if ((s = Tv(m_hWnd, &w)) == nullptr || !Node(s, n))
        return TRUE;
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    NotifyTree(*w, TVN_ITEMEXPANDED, code, nullptr, n);
    return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    // The parent can tell this from a user's pick by the action code; the notifications and the
    // right to refuse are the same.
    return Select(m_hWnd, static_cast<TvNode*>(item), TVC_UNKNOWN);
}

// Selects as a mouse click would, with the same notifications. ScriptedUser::SelectTreeItem relies
// on the result to learn of a refusal.
BOOL CTreeCtrl::UserSelect(HTREEITEM item)
{
    return Select(m_hWnd, static_cast<TvNode*>(item), TVC_BYMOUSE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    TreeState* s = Tv(m_hWnd);
    return s ? s->selected : nullptr;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    TreeState* s = Tv(m_hWnd);
    return s && !s->root.children.empty() ? s->root.children.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    TreeState* s = Tv(m_hWnd);
    // With no state at all the test falls through to Node, which answers null for it.
    TvNode* n = (item == TVI_ROOT || !item) && s ? &s->root : Node(s, item);
    return n && !n->children.empty() ? n->children.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    if (!n)
        return nullptr;
    // A live node always has a parent, the hidden root at least, so this needs no null check.
    auto& c = n->parent->children;
    auto it = std::find(c.begin(), c.end(), n);
    return (it == c.end() || std::next(it) == c.end()) ? nullptr : *std::next(it);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    if (!n)
        return nullptr;
    auto& c = n->parent->children;
    auto it = std::find(c.begin(), c.end(), n);
    return (it == c.end() || it == c.begin()) ? nullptr : *std::prev(it);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    TreeState* s = Tv(m_hWnd);
    TvNode* n = Node(s, item);
    // Top-level items answer null, which keeps the hidden root from leaking out as a handle.
    return n && n->parent != &s->root ? n->parent : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    switch (code) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(item);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(item);
    case TVGN_PARENT:
        return GetParentItem(item);
    case TVGN_CHILD:
        return GetChildItem(item);
    case TVGN_CARET:
        return GetSelectedItem();
    case TVGN_FIRSTVISIBLE:
        return GetFirstVisibleItem();
    case TVGN_NEXTVISIBLE:
        return GetNextVisibleItem(item);
    default:
        return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const
{
    return GetRootItem();
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const
{
    TreeState* s = Tv(m_hWnd);
    if (!s)
        return nullptr;
    std::vector<TvNode*> vis;
    Visible(&s->root, vis, 0, nullptr);
    // Looks for the address among the visible rows, so an item inside a collapsed branch, like a
    // stale handle, has no next row.
    auto it = std::find(vis.begin(), vis.end(), static_cast<TvNode*>(item));
    return (it == vis.end() || std::next(it) == vis.end()) ? nullptr : *std::next(it);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    return n && !n->children.empty();
}

UINT CTreeCtrl::GetCount() const
{
    TreeState* s = Tv(m_hWnd);
    // The root is not in live, so an empty tree counts 0; items in collapsed branches are
    // included.
    return s ? static_cast<UINT>(s->live.size()) : 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    return n ? CString(n->text) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text)
{
    WindowData* w = nullptr;
    // A valid node implies that w was filled in, so the redraw calls below can use it unchecked.
    TvNode* n = Node(Tv(m_hWnd, &w), item);
    if (!n)
        return FALSE;
    n->text = text ? text : "";
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    return n ? static_cast<DWORD_PTR>(n->data) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TvNode* n = Node(Tv(m_hWnd), item);
    if (!n)
        return FALSE;
    // Item data belongs to the caller and does not affect what is displayed, so no redraw is
    // requested.
    n->data = static_cast<LPARAM>(data);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    if (!n)
        return FALSE;
    image = n->image;
    selectedImage = n->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    WindowData* w = nullptr;
    TvNode* n = Node(Tv(m_hWnd, &w), item);
    if (!n)
        return FALSE;
    n->image = image;
    n->selImage = selectedImage;
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TvNode* n = Node(Tv(m_hWnd), item);
    return n ? n->state & mask : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    WindowData* w = nullptr;
    TvNode* n = Node(Tv(m_hWnd, &w), item);
    if (!n)
        return FALSE;
    // Selection has to go through SelectItem, which moves s->selected, clears the old item's bit
    // and notifies the parent. The bit is then taken out of mask so the plain assignment below
    // cannot put the two out of step.
    if (mask & TVIS_SELECTED) {
        if ((state & TVIS_SELECTED) && !SelectItem(item))
            return FALSE;
        mask &= ~TVIS_SELECTED;
    }
    // Bits outside mask keep their value: state 0x1020 with mask 0xF000 and new state 0x2000
    // becomes 0x2020.
    n->state = (n->state & ~mask) | (state & mask);
    Changed(*w, ChangeContent);
    InvalidateAll(*w, false);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* item) const
{
    if (!item)
        return FALSE;
    TvNode* n = Node(Tv(m_hWnd), item->hItem);
    if (!n)
        return FALSE;
    // Copies at most cchTextMax - 1 bytes and always terminates: a buffer of 4 receives "Fol" from
    // "Folder". The positive size check keeps the subtraction from going below zero.
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        size_t k = std::min(n->text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, n->text.data(), k);
        item->pszText[k] = '\0';
    }
    if (item->mask & TVIF_IMAGE)
        item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = n->selImage;
    if (item->mask & TVIF_STATE)
        item->state = n->state & item->stateMask;
    if (item->mask & TVIF_PARAM)
        item->lParam = n->data;
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = n->children.empty() ? 0 : 1;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* item)
{
    if (!item)
        return FALSE;
    TvNode* n = Node(Tv(m_hWnd), item->hItem);
    if (!n)
        return FALSE;
    if ((item->mask & TVIF_TEXT) && !SetItemText(item->hItem, item->pszText))
        return FALSE;
    if (item->mask & TVIF_IMAGE)
        n->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE)
        n->selImage = item->iSelectedImage;
    if (item->mask & TVIF_PARAM)
        n->data = item->lParam;
    // Done last because it can fail when the parent refuses a selection; the fields set before it
    // then remain changed.
    if (item->mask & TVIF_STATE)
        return SetItemState(item->hItem, item->state, item->stateMask);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const
{
    // The check mark is state image 2, kept in bits 12 to 15: 0x2000 >> 12 is 2. Image 1 is the
    // unchecked box and 0 means no box, so both read as unchecked.
    return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check)
{
    // Unchecking stores image 1, not 0, so the item keeps an empty box.
    return SetItemState(item, (check ? 2u : 1u) << 12, TVIS_STATEIMAGEMASK);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int type)
{
    TreeState* s = Tv(m_hWnd);
    if (!s || type < 0 || type > 2)
        return nullptr;
    // The previous list is handed back to the caller, since the tree does not destroy the lists it
    // is given.
    HIMAGELIST old = s->lists[type];
    s->lists[type] = list ? list->m_hImageList : nullptr;
    return CImageList::FromHandle(old);
}

CImageList* CTreeCtrl::GetImageList(int type) const
{
    TreeState* s = Tv(m_hWnd);
    return s && type >= 0 && type <= 2 ? CImageList::FromHandle(s->lists[type]) : nullptr;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    TvNode* n = Node(Tv(m_hWnd), item);
    if (!n)
        return FALSE;
    // Opens the ancestors and not the item itself, stopping before the hidden root, whose parent
    // is null. The parent window gets no expand notifications for this.
    for (TvNode* p = n->parent; p && p->parent; p = p->parent)
        p->state |= TVIS_EXPANDED;
    return TRUE;
}

// Finds the row under a point and which part of it was hit. A point beside the text still returns
// the item, so callers need flags to tell whether the item proper was hit.
HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const
{
    WindowData* w = nullptr;
    TreeState* s = Tv(m_hWnd, &w);
    if (flags)
        *flags = TVHT_NOWHERE;
    if (!s)
        return nullptr;
    std::vector<TvNode*> vis;
    std::vector<int> depth;
    Visible(&s->root, vis, 0, &depth);
    const int row = p.y / RowH(*w);
    // The sign is tested separately because integer division rounds toward zero: with rows of 18,
    // y = -5 would also give row 0.
    if (p.y < 0 || row >= static_cast<int>(vis.size()))
        return nullptr;
    TvNode* n = vis[static_cast<size_t>(row)];
    // Each level indents by 19 pixels, and lines at the root add one more level: depth 1 with that
    // style starts at 38.
    int x = (depth[static_cast<size_t>(row)] + ((w->style & TVS_LINESATROOT) ? 1 : 0)) * 19;
    UINT f = TVHT_ONITEMINDENT;
    if (p.x >= x) {
        // Assumed first and then narrowed. Once a part matches, f differs from this value and the
        // later tests are skipped.
        f = TVHT_ONITEMRIGHT;
        if (s->lists[TVSIL_STATE] && (n->state & TVIS_STATEIMAGEMASK)) {
            if (p.x < x + 16)
                f = TVHT_ONITEMSTATEICON;
            // The state icon takes 16 pixels, and only for items that have a state image, so rows
            // can differ in where their text starts.
            x += 16;
        }
        if (f == TVHT_ONITEMRIGHT && s->lists[TVSIL_NORMAL]) {
            if (p.x < x + 16)
                f = TVHT_ONITEMICON;
            x += 16;
        }
        // Two pixels of margin on each side of the text belong to the label: starting at 54 with a
        // text 40 wide, it ends before 98.
        if (f == TVHT_ONITEMRIGHT && p.x < x + 2 + static_cast<int>(Backend().Extent(FontOf(w->font), n->text).cx) + 2)
            f = TVHT_ONITEMLABEL;
    }
    if (flags)
        *flags = f;
    return n;
}

// Gives the full row, or just the label with textOnly. An item inside a collapsed branch has no
// row and answers FALSE, leaving rect untouched.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
    WindowData* w = nullptr;
    TreeState* s = Tv(m_hWnd, &w);
    if (!s || !rect || !Node(s, item))
        return FALSE;
    std::vector<TvNode*> vis;
    std::vector<int> depth;
    Visible(&s->root, vis, 0, &depth);
    auto it = std::find(vis.begin(), vis.end(), static_cast<TvNode*>(item));
    if (it == vis.end())
        return FALSE;
    const size_t row = static_cast<size_t>(it - vis.begin());
    const int h = RowH(*w);
    // Rows are stacked from the top of the client area: row 2 with a height of 18 spans 36 to 54.
    CRect r(0, static_cast<int>(row) * h, w->ClientRect().Width(), static_cast<int>(row + 1) * h);
    if (textOnly) {
        // Must follow the same steps as HitTest, or a click inside the returned rectangle would
        // not register as a hit on the label.
        int x = (depth[row] + ((w->style & TVS_LINESATROOT) ? 1 : 0)) * 19;
        if (s->lists[TVSIL_STATE] && (vis[row]->state & TVIS_STATEIMAGEMASK))
            x += 16;
        if (s->lists[TVSIL_NORMAL])
            x += 16;
        r.left = x;
        // The 4 is the label's two margins of 2.
        r.right = x + 4 + static_cast<int>(Backend().Extent(FontOf(w->font), vis[row]->text).cx);
    }
    *rect = r;
    return TRUE;
}

// Sorts one level only; deeper levels keep their order. Null or TVI_ROOT sorts the top level.
BOOL CTreeCtrl::SortChildren(HTREEITEM item)
{
    TreeState* s = Tv(m_hWnd);
    TvNode* n = (item == TVI_ROOT || !item) && s ? &s->root : Node(s, item);
    if (!n)
        return FALSE;
    // Only the pointers move, so handles stay valid, and texts that differ just in case keep their
    // relative order.
    std::stable_sort(n->children.begin(), n->children.end(),
                     [](TvNode* a, TvNode* b) { return ::strcasecmp(a->text.c_str(), b->text.c_str()) < 0; });
    return TRUE;
}
