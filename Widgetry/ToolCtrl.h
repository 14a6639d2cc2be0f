// CToolCtrl: a bar of large icon items with captions below, laid out in a column or a row, with a
// hover frame around the icon under the mouse, a selection highlight and two arrow buttons that
// scroll the bar when the items do not fit. A press and release on one item (no move between)
// sends WM_TOOL_ITEMCLICK with its index to the parent, which answers with SetCurSel. The hover
// frame goes when the mouse moves off the items, or at the next second's tick once the mouse has
// left the control. Only the large image list is drawn. User-interface thread only.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/ToolScrollButton.h"
#include "Window/Gdi.h"
#include "Window/Wnd.h"

#include <memory>
#include <vector>

class CImageList;

enum _TOOL_LAYOUT { TOOL_LAYOUT_AUTO = -1, TOOL_LAYOUT_HORIZONTAL = 1, TOOL_LAYOUT_VERTICAL = 2 };

class CToolCtrl : public CWnd {
public:
    static constexpr UINT kUpButtonId = 2000, kDownButtonId = 2001, kTimerId = 1000;

    CToolCtrl() = default;
    ~CToolCtrl() override;

    // A hidden child (the owner shows it) with its font, hover timer and scroll buttons; border
    // draws a 2-pixel sunken frame and shifts the items by 4 pixels. FALSE when the font, the
    // window or a button cannot be made.
    BOOL Create(CRect rect, CWnd* parent, UINT id, int border);
    // Inserts at index (0 to the count); answers the index, -1 when it is out of range or memory
    // runs out.
    int InsertItem(int index, const char* caption, int image);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_aItems.size()); }
    BOOL SetItemData(int index, long data);
    long GetItemData(int index) const;
    // The item's caption; empty for an index out of range.
    CString GetItemText(int index) const;
    // Shows the selection from now on; -1 removes the highlight.
    void SetCurSel(int index);
    int GetCurSel() const { return m_nSel; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    void SetMode(BOOL large, BOOL redraw);
    _TOOL_LAYOUT SetLayout(_TOOL_LAYOUT layout);
    // type 0: the small list, any other: the large list. Answers the previous list of that type.
    CImageList* SetImageList(CImageList* list, int type);
    HIMAGELIST SetImageList(HIMAGELIST list, int type);
    // The item's cell; empty for an item before the first visible one.
    void GetItemRect(int index, CRect& rect) const;
    // The first item whose cell holds the point (client coordinates), -1 when none.
    int ItemFromPoint(CPoint& point) const;

    int GetFirstVisible() const { return m_nFirst; }
    int GetHoverItem() const { return m_nHover; }
    const CSize& GetTextSize() const { return m_sizeText; }
    CToolScrollButton& UpButton() { return m_btnUp; }
    CToolScrollButton& DownButton() { return m_btnDown; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnUp();
    afx_msg void OnDown();
    DECLARE_MESSAGE_MAP()

private:
    struct Item {
        CString caption;
        int image = -1;
        long data = 0;
    };

    void FixupBtns(int cx, int cy);
    void DrawSel(int index, bool pressed);
    void _OnMouseMove(CPoint point);
    CPoint GetUpButtonPos(int cx, int cy) const;
    CPoint GetDownButtonPos(int cx, int cy) const;
    BOOL GetVertical(int cx, int cy) const;
    void ClientSize(int& cx, int& cy) const;

    int m_nSel = -1;
    BOOL m_bSelShown = FALSE;
    BOOL m_bVertical = TRUE;
    HBITMAP m_hUp = nullptr, m_hDown = nullptr, m_hLeft = nullptr, m_hRight = nullptr;
    _TOOL_LAYOUT m_layout = TOOL_LAYOUT_AUTO;
    int m_nPressed = -1;
    BOOL m_bBorder = TRUE;
    UINT_PTR m_nTimer = 0;
    CRect m_rectHover;
    int m_nHover = -1;
    CSize m_sizeText;
    CSize m_sizeLastText;
    CFont m_font;
    COLORREF m_crBk = RGB(128, 128, 128);
    COLORREF m_crText = RGB(255, 255, 255);
    int m_nFirst = 0;
    BOOL m_bLarge = TRUE;
    std::vector<std::unique_ptr<Item>> m_aItems;
    CImageList* m_pSmall = nullptr;
    CImageList* m_pLarge = nullptr;
    HIMAGELIST m_hSmall = nullptr;
    HIMAGELIST m_hLarge = nullptr;
    CToolScrollButton m_btnUp;
    CToolScrollButton m_btnDown;
};
