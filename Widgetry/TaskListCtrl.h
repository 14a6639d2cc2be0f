// CTaskListCtrl: the tree of the wizard's steps in the frame's left column: headings (tasks) with
// entries below them, each known by a caller-chosen id (the root state uses its states' pointers;
// 0 means none). It marks entries completed with state images (1 open, 2 completed), highlights
// the current entry by selecting it, and refuses selections that land on a heading or on an entry
// neither completed nor highlighted. Mouse clicks reach the tree only after EnableMouse(1).
// Every operation on 0 or an unknown id answers E_INVALIDARG and changes nothing, except Insert of
// a known id, which renames that item and answers E_INVALIDARG.
#pragma once

#include "Platform/CString.h"
#include "Window/TreeCtrl.h"

#include <map>

class CImageList;

struct _TASK_INFO {
    HTREEITEM hItem;
    BOOL bTask;         // a heading
    BOOL bTouched;      // Complete was called (or given at insertion)
    BOOL bHighlighted;  // Highlight was called (or given at insertion)
};

class CTaskListCtrl : public CTreeCtrl {
public:
    CTaskListCtrl() = default;
    ~CTaskListCtrl() override;

    // Bitmaps (16 x 16, masked with RGB(192, 192, 192)) of the current resource module: both
    // state images, and the four item images (heading, open heading, entry, selected entry) all
    // or none. E_INVALIDARG for a missing state image or a mix of item images; E_FAIL when a
    // bitmap cannot be loaded (the others are still added); E_OUTOFMEMORY.
    HRESULT InitIcons(UINT state1, UINT state2, UINT heading, UINT openHeading, UINT entry, UINT selectedEntry);
    // Adds an item under parentId (0: the top), after afterId (same parent) when given, else at the
    // end, or first when last is 0. E_INVALIDARG for a null label, id 0, a known id (renamed), an
    // unknown parent or after item; E_FAIL when the tree refuses.
    HRESULT Insert(const char* label, LONG_PTR id, int task, LONG_PTR parentId, LONG_PTR afterId, int last,
                   int touched, int highlighted);
    // id 0: parentId's item with everything below it (parentId 0: every item). Else the item id,
    // which must lie directly under parentId, together with every later sibling. E_FAIL when the
    // tree refuses.
    HRESULT Delete(LONG_PTR parentId, LONG_PTR id);
    // Marks the item touched; with icons, check mark on (done) or off; its heading has the mark
    // exactly when every entry below it has.
    HRESULT Complete(LONG_PTR id, int done);
    // Marks and selects the item. E_FAIL when the selection is refused.
    HRESULT Highlight(LONG_PTR id);
    HRESULT Collapse(LONG_PTR id);
    HRESULT GetParentItem(LONG_PTR id, LONG_PTR& parentId);
    HRESULT GetLabel(LONG_PTR id, CString& label);
    // E_FAIL when nothing is selected.
    HRESULT GetSelected(CString& label, LONG_PTR& id);
    // The cursor shown over selectable items. E_FAIL when it cannot be loaded.
    HRESULT InitCursor(UINT cursorId);
    HRESULT EnableMouse(int enable);

    // The record of an id; null when none.
    const _TASK_INFO* Find(LONG_PTR id) const;
    size_t GetRecordCount() const { return m_mapItems.size(); }

protected:
    afx_msg void OnSelChanging(NMHDR* hdr, LRESULT* result);
    afx_msg void OnSelChanged(NMHDR* hdr, LRESULT* result);
    afx_msg void OnItemExpanded(NMHDR* hdr, LRESULT* result);
    afx_msg void OnDeleteItem(NMHDR* hdr, LRESULT* result);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnRightDoubleClick(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    HRESULT IsTask(HTREEITEM item, int& task);
    HRESULT IsSelectable(HTREEITEM item, int& selectable);
    _TASK_INFO* Record(LONG_PTR id);
    void MouseButton();
    void FreeImages();

    BOOL m_bIconsReady = FALSE;
    BOOL m_bItemImages = FALSE;
    BOOL m_bOverSelectable = FALSE;
    BOOL m_bMouseEnabled = FALSE;
    HCURSOR m_hCursor = nullptr;
    CImageList* m_pImages = nullptr;
    CImageList* m_pStateImages = nullptr;
    std::map<LONG_PTR, _TASK_INFO> m_mapItems;
};
