// CHeaderTab: a stack of header bars, one per hosted child window. The headers of the selected
// item and of those before it sit at the top, the later ones at the bottom, and the selected
// item's window fills the space between. A click on another header selects it (the parent is not
// told). Hosted windows are not destroyed by the control. User-interface thread only.
#pragma once

#include "Platform/CString.h"
#include "Window/Gdi.h"
#include "Window/Wnd.h"

#include <memory>
#include <vector>

class CHeaderTab : public CWnd {
public:
    CHeaderTab();
    ~CHeaderTab() override;

    // A hidden child; framed paints the background and a 2-pixel sunken frame. FALSE when the font
    // or the window cannot be made.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, int framed);
    // Makes the window a child of the control and inserts its header at index (0 to the count);
    // selects it when nothing is selected. Answers the index, -1 when out of range or out of memory.
    int InsertItem(int index, const char* caption, CWnd* window);
    int InsertItem(int index, const char* caption, HWND window);
    // -1 for an index out of range; the index when it is selected already; else the previously
    // selected index (its window hidden, the new one placed and shown).
    int SelectItem(int index);
    int GetCurSel() const { return m_nSel; }
    int GetItemCount() const { return static_cast<int>(m_aItems.size()); }
    BOOL SetItemData(int index, long data);
    long GetItemData(int index) const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);

    // The header of an item, and the selected window's place (client coordinates).
    CRect GetItemRect(int index) const;
    CRect GetCurWndRect() const;
    int GetHeaderHeight() const { return m_nHeaderHeight; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Tab {
        HWND window = nullptr;
        CString caption;
        long data = 0;
    };

    void ShowTab();
    CRect Inner() const;

    COLORREF m_crBk;
    COLORREF m_crText;
    CFont m_font;
    BOOL m_bFramed = TRUE;
    int m_nSel = -1;
    int m_nHeaderHeight = 0;
    BOOL m_bShown = FALSE;
    std::vector<std::unique_ptr<Tab>> m_aItems;
};
