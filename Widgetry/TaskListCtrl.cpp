/*
 * Shows headings and their entries as a tree whose items the caller names by nonzero ids. An id is
 * stored as the item's lParam and is also the key in m_mapItems, which keeps the item handle and
 * the flags; Insert adds the record and OnDeleteItem drops it when the tree reports the removal.
 * InitIcons has to succeed before Insert if items are to carry pictures and marks. Complete and
 * Highlight set the flags that OnSelChanging consults to allow or refuse a selection, and
 * OnMouseMove consults them for the cursor.
 */
#include "Widgetry/TaskListCtrl.h"

#include "Window/App.h"
#include "Window/ImageList.h"
#include "Window/ListCtrl.h"
#include "Window/Resources.h"

#include <new>

namespace {
constexpr COLORREF kMask = RGB(192, 192, 192);
}

BEGIN_MESSAGE_MAP(CTaskListCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_SELCHANGING, OnSelChanging)
    ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, OnItemExpanded)
    ON_NOTIFY_REFLECT(TVN_DELETEITEM, OnDeleteItem)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_MBUTTONDOWN()
    ON_MESSAGE(WM_RBUTTONDBLCLK, OnRightDoubleClick)
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CTaskListCtrl::~CTaskListCtrl()
{
    FreeImages();
}

void CTaskListCtrl::FreeImages()
{
    // The tree does not own these lists, so it must let go of them before they are deleted. The
    // window may already be gone when the destructor gets here.
    if (::IsWindow(m_hWnd)) {
        SetImageList(nullptr, TVSIL_NORMAL);
        SetImageList(nullptr, TVSIL_STATE);
    }
    delete m_pImages;
    delete m_pStateImages;
    m_pImages = m_pStateImages = nullptr;
    m_bIconsReady = FALSE;
}

_TASK_INFO* CTaskListCtrl::Record(LONG_PTR id)
{
    if (id == 0)
        return nullptr;
    auto it = m_mapItems.find(id);
    return it == m_mapItems.end() ? nullptr : &it->second;
}

const _TASK_INFO* CTaskListCtrl::Find(LONG_PTR id) const
{
    auto it = m_mapItems.find(id);
    return it == m_mapItems.end() ? nullptr : &it->second;
}

HRESULT CTaskListCtrl::InitIcons(UINT state1, UINT state2, UINT heading, UINT openHeading, UINT entry,
                                 UINT selectedEntry)
{
    if (!state1 || !state2)
        return E_INVALIDARG;
    // The four item pictures come together or not at all, since their positions in the list are
    // used as fixed numbers elsewhere.
    const int given = (heading ? 1 : 0) + (openHeading ? 1 : 0) + (entry ? 1 : 0) + (selectedEntry ? 1 : 0);
    if (given != 0 && given != 4)
        return E_INVALIDARG;
    FreeImages();
    m_bItemImages = given == 4;
    if (m_bItemImages) {
        m_pImages = new (std::nothrow) CImageList;
        if (!m_pImages)
            return E_OUTOFMEMORY;
        if (!m_pImages->Create(16, 16, ILC_MASK | ILC_COLOR8, 4, 2))
            return E_FAIL;
    }
    m_pStateImages = new (std::nothrow) CImageList;
    if (!m_pStateImages)
        return E_OUTOFMEMORY;
    if (!m_pStateImages->Create(16, 16, ILC_MASK | ILC_COLOR8, 2, 1))
        return E_FAIL;
    HRESULT hr = S_OK;
    // A picture that fails is remembered in hr while the others are still added. m_bIconsReady
    // then stays FALSE, and later inserts set neither picture nor mark.
    auto add = [&hr](CImageList* list, UINT id) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(id) || list->Add(&bitmap, kMask) < 0)
            hr = E_FAIL;
    };
    // This order fixes the indexes: 0 closed heading, 1 open heading, 2 entry, 3 selected entry.
    // Insert and OnItemExpanded rely on them.
    if (m_bItemImages)
        for (UINT id : {heading, openHeading, entry, selectedEntry})
            add(m_pImages, id);
    // Index 0 means "no state image" to the tree: state image 1 is state1, 2 is state2.
    for (UINT id : {state1, state1, state2})
        add(m_pStateImages, id);
    if (m_bItemImages)
        SetImageList(m_pImages, TVSIL_NORMAL);
    SetImageList(m_pStateImages, TVSIL_STATE);
    if (SUCCEEDED(hr))
        m_bIconsReady = TRUE;
    return hr;
}

HRESULT CTaskListCtrl::Insert(const char* label, LONG_PTR id, int task, LONG_PTR parentId, LONG_PTR afterId,
                              int last, int touched, int highlighted)
{
    if (!label || id == 0)
        return E_INVALIDARG;
    // A known id gets the new label but is neither moved nor added again, and the answer is still
    // E_INVALIDARG; that code therefore does not mean that nothing changed.
    if (_TASK_INFO* known = Record(id)) {
        SetItemText(known->hItem, label);
        return E_INVALIDARG;
    }
    HTREEITEM parent = TVI_ROOT;
    if (parentId != 0) {
        _TASK_INFO* p = Record(parentId);
        if (!p)
            return E_INVALIDARG;
        parent = p->hItem;
    }
    // last matters only without an afterId, which replaces this choice below.
    HTREEITEM after = last ? TVI_LAST : TVI_FIRST;
    if (afterId != 0) {
        _TASK_INFO* a = Record(afterId);
        if (!a)
            return E_INVALIDARG;
        // The item to insert after must be a direct child of the same parent. A top-level item has
        // a null parent here while parent holds TVI_ROOT, so the two cases are compared
        // separately.
        HTREEITEM afterParent = CTreeCtrl::GetParentItem(a->hItem);
        if ((parent == TVI_ROOT && afterParent) || (parent != TVI_ROOT && afterParent != parent))
            return E_INVALIDARG;
        after = a->hItem;
    }
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPSTR>(label);
    ins.item.lParam = static_cast<LPARAM>(id);
    if (m_bIconsReady) {
        ins.item.mask |= TVIF_STATE;
        // A new item starts with state image 1, the mark for not done.
        ins.item.state = INDEXTOSTATEIMAGEMASK(1);
        ins.item.stateMask = TVIS_STATEIMAGEMASK;
        if (m_bItemImages) {
            ins.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            ins.item.iImage = task ? 0 : 2;
            ins.item.iSelectedImage = task ? 1 : 3;
        }
    }
    HTREEITEM item = InsertItem(&ins);
    if (!item)
        return E_FAIL;
    // Stored only once the tree has the item, so a failed insert leaves no record behind.
    m_mapItems[id] = _TASK_INFO{item, task ? TRUE : FALSE, touched ? TRUE : FALSE, highlighted ? TRUE : FALSE};
    EnsureVisible(item);
    Invalidate();
    return S_OK;
}

HRESULT CTaskListCtrl::Delete(LONG_PTR parentId, LONG_PTR id)
{
    HTREEITEM parent = TVI_ROOT;
    if (parentId != 0) {
        _TASK_INFO* p = Record(parentId);
        if (!p)
            return E_INVALIDARG;
        parent = p->hItem;
    }
    // Id 0 stands for the parent as a whole: the parent goes together with its children, or the
    // entire tree when parentId is 0 too.
    if (id == 0) {
        if (parent == TVI_ROOT)
            return DeleteAllItems() ? S_OK : E_FAIL;
        return DeleteItem(parent) ? S_OK : E_FAIL;
    }
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    const HTREEITEM item = r->hItem;
    HTREEITEM itemParent = CTreeCtrl::GetParentItem(item);
    if ((parent == TVI_ROOT && itemParent) || (parent != TVI_ROOT && itemParent != parent))
        return E_INVALIDARG;
    HRESULT later = S_OK;
    // Removes the siblings that follow as well, the last one first, because the recursion runs
    // before this item is deleted and its link to the next is lost. With siblings 1, 2, 3, 4,
    // deleting 2 removes 4, 3 and 2 and keeps 1. The depth grows by one call per following
    // sibling.
    if (HTREEITEM next = GetNextSiblingItem(item))
        later = Delete(parentId, static_cast<LONG_PTR>(GetItemData(next)));
    if (!DeleteItem(item))
        return E_FAIL;
    return later;
}

HRESULT CTaskListCtrl::Complete(LONG_PTR id, int done)
{
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    // Set even when done is 0, so an entry once reported stays selectable after its mark is taken
    // back.
    r->bTouched = TRUE;
    const HTREEITEM item = r->hItem;
    const UINT image = INDEXTOSTATEIMAGEMASK(done ? 2 : 1);
    if (m_bIconsReady && !SetItemState(item, image, TVIS_STATEIMAGEMASK))
        return E_FAIL;
    // The heading's mark says that every entry below it is done: on when all have theirs, off
    // as soon as one has not.
    if (HTREEITEM parent = CTreeCtrl::GetParentItem(item); parent && m_bIconsReady) {
        // A child counts only when it is touched and shows state image 2. With two children done
        // and one not, the heading gets image 1. Only the direct parent is updated, not headings
        // further up.
        bool all = true;
        for (HTREEITEM c = GetChildItem(parent); c && all; c = GetNextSiblingItem(c)) {
            const _TASK_INFO* child = Find(static_cast<LONG_PTR>(GetItemData(c)));
            all = child && child->bTouched && (GetItemState(c, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        }
        if (!SetItemState(parent, INDEXTOSTATEIMAGEMASK(all ? 2 : 1), TVIS_STATEIMAGEMASK))
            return E_FAIL;
    }
    Invalidate();
    return S_OK;
}

HRESULT CTaskListCtrl::Highlight(LONG_PTR id)
{
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    // The flag must be set before SelectItem, which makes the tree ask OnSelChanging; an entry
    // neither touched nor highlighted would be refused there. A heading is refused even so.
    r->bHighlighted = TRUE;
    return SelectItem(r->hItem) ? S_OK : E_FAIL;
}

HRESULT CTaskListCtrl::Collapse(LONG_PTR id)
{
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    return Expand(r->hItem, TVE_COLLAPSE) ? S_OK : E_FAIL;
}

HRESULT CTaskListCtrl::GetParentItem(LONG_PTR id, LONG_PTR& parentId)
{
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    HTREEITEM parent = CTreeCtrl::GetParentItem(r->hItem);
    // 0 is unambiguous for a top-level item, since Insert accepts no id of 0.
    parentId = parent ? static_cast<LONG_PTR>(GetItemData(parent)) : 0;
    return S_OK;
}

HRESULT CTaskListCtrl::GetLabel(LONG_PTR id, CString& label)
{
    _TASK_INFO* r = Record(id);
    if (!r)
        return E_INVALIDARG;
    label = GetItemText(r->hItem);
    return S_OK;
}

HRESULT CTaskListCtrl::GetSelected(CString& label, LONG_PTR& id)
{
    HTREEITEM item = GetSelectedItem();
    if (!item)
        return E_FAIL;
    label = GetItemText(item);
    id = static_cast<LONG_PTR>(GetItemData(item));
    return S_OK;
}

HRESULT CTaskListCtrl::InitCursor(UINT cursorId)
{
    // Without an application object the cursor comes straight from the resource module. While
    // m_hCursor is null, the tree chooses its own cursor.
    m_hCursor = AfxGetApp() ? AfxGetApp()->LoadCursor(cursorId)
                            : ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(cursorId));
    return m_hCursor ? S_OK : E_FAIL;
}

HRESULT CTaskListCtrl::EnableMouse(int enable)
{
    m_bMouseEnabled = enable ? TRUE : FALSE;
    return S_OK;
}

HRESULT CTaskListCtrl::IsTask(HTREEITEM item, int& task)
{
    if (!item)
        return E_INVALIDARG;
    const _TASK_INFO* r = Find(static_cast<LONG_PTR>(GetItemData(item)));
    if (!r)
        return E_FAIL;
    task = r->bTask ? 1 : 0;
    return S_OK;
}

HRESULT CTaskListCtrl::IsSelectable(HTREEITEM item, int& selectable)
{
    if (!item)
        return E_INVALIDARG;
    const _TASK_INFO* r = Find(static_cast<LONG_PTR>(GetItemData(item)));
    if (!r)
        return E_FAIL;
    // Headings count as selectable here, which gives them the link cursor, although OnSelChanging
    // does not let them be selected.
    selectable = (r->bTask || r->bTouched || r->bHighlighted) ? 1 : 0;
    return S_OK;
}

void CTaskListCtrl::OnSelChanging(NMHDR* hdr, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
    int task = 0, selectable = 0;
    // A result of 1 keeps the old selection. Headings are tested first because IsSelectable would
    // accept them. A null new item, as when the selection is being cleared, fails both tests and
    // is refused as well.
    if (SUCCEEDED(IsTask(nm->itemNew.hItem, task)) && task)
        *result = 1;
    else if (SUCCEEDED(IsSelectable(nm->itemNew.hItem, selectable)) && selectable)
        *result = 0;
    else
        *result = 1;
}

void CTaskListCtrl::OnSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CTaskListCtrl::OnItemExpanded(NMHDR* hdr, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
    *result = 0;
    int image = 0, selected = 0;
    const HTREEITEM item = nm->itemNew.hItem;
    // Images 0 and 1 belong to headings; an entry with image 2 keeps its picture.
    if (!GetItemImage(item, image, selected) || (image != 0 && image != 1))
        return;
    // The mask drops modifier flags: TVE_EXPAND with TVE_EXPANDPARTIAL is 0x4002 and becomes 2.
    // Both pictures are set alike, so a selected heading looks the same as an unselected one.
    switch (nm->action & 0x3) {
    case TVE_EXPAND:
        SetItemImage(item, 1, 1);
        break;
    case TVE_COLLAPSE:
        SetItemImage(item, 0, 0);
        break;
    case TVE_TOGGLE:
        SetItemImage(item, image ? 0 : 1, image ? 0 : 1);
        break;
    default:
        break;
    }
}

void CTaskListCtrl::OnDeleteItem(NMHDR* hdr, LRESULT* result)
{
    auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
    // The tree sends this for each item it removes, children included, so Delete need not touch
    // the map itself. In this notification the id is in itemOld.
    m_mapItems.erase(static_cast<LONG_PTR>(nm->itemOld.lParam));
    *result = 0;
}

void CTaskListCtrl::MouseButton()
{
    // Default hands the current message to the tree with its original parameters. Without that
    // call the press is swallowed, so it neither selects nor expands; the keyboard is not
    // affected.
    if (m_bMouseEnabled)
        Default();
}

void CTaskListCtrl::OnLButtonDown(UINT, CPoint) { MouseButton(); }
void CTaskListCtrl::OnLButtonDblClk(UINT, CPoint) { MouseButton(); }
void CTaskListCtrl::OnRButtonDown(UINT, CPoint) { MouseButton(); }
void CTaskListCtrl::OnMButtonDown(UINT, CPoint) { MouseButton(); }

LRESULT CTaskListCtrl::OnRightDoubleClick(WPARAM, LPARAM)
{
    MouseButton();
    return 0;
}

void CTaskListCtrl::OnMouseMove(UINT, CPoint point)
{
    if (m_hCursor) {
        UINT flags = 0;
        // Only the icon, label and state mark count as being over the item, not the indent, the
        // expand button or the space to the right.
        HTREEITEM item = HitTest(point, &flags);
        int selectable = 0;
        m_bOverSelectable = (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) &&
                             SUCCEEDED(IsSelectable(item, selectable)) && selectable)
                                ? TRUE
                                : FALSE;
    }
    Default();
}

BOOL CTaskListCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    // Uses the answer of the last mouse move, as this message carries no item. TRUE ends the
    // handling, so the tree does not put its own cursor back.
    if (m_hCursor && m_bOverSelectable) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}
