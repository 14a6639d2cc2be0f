// CBitmapControl: a static control that draws bitmaps of a module's resources (packed DIBs) at
// given places, with a colour palette built from the first bitmap's colour table, and text items
// drawn over them. A bitmap whose pixels do not lie inside its resource is not drawn.
#pragma once

#include "Platform/CString.h"
#include "Window/Controls.h"
#include "Window/Gdi.h"

#include <vector>

struct BMP_ENTRY {
    HINSTANCE hModule;  // null: the current resource module
    UINT nResourceID;   // 0: draws nothing
    int x;
    int y;
};

struct _BMP_TEXT {
    int x;  // client coordinates, or -2 left/top edge, -1 against the right/bottom edge, -3 centred
    int y;
    CString strText;
    BOOL bDefaultColor;
    COLORREF color;
    BOOL bDefaultFont;
    HFONT hFont;  // not owned
};

class CBitmapControl : public CStatic {
public:
    static constexpr int kLeftOrTop = -2, kRightOrBottom = -1, kCentred = -3;

    CBitmapControl();
    ~CBitmapControl() override;

    // Builds the palette from the bitmap and makes it entry 0 at (0, 0).
    void SetResourceID(HINSTANCE module, UINT resourceId);
    // Appends an entry (building the palette from it when there are no bitmaps or no palette);
    // answers its index.
    int AddBitmap(UINT resourceId, int x, int y, HINSTANCE module = nullptr, int redraw = 1);
    // Replaces an existing entry; the palette stays.
    void SetBitmap(int index, UINT resourceId, int x, int y, HINSTANCE module = nullptr, int redraw = 1);
    // Empties the bitmap list; the text items and the palette stay.
    void ClearAll(int redraw = 1);
    // Text items, drawn in the order added; FALSE when no record can be had. No repaint.
    BOOL AddTextItem(int x, int y, const char* text);
    BOOL AddTextItem(int x, int y, const char* text, COLORREF color);
    BOOL AddTextItem(int x, int y, const char* text, COLORREF color, HFONT font);
    BOOL AddTextItem(int x, int y, const char* text, HFONT font);
    BOOL AddTextItem(int x, int y, HINSTANCE module, UINT stringId);
    BOOL AddTextItem(int x, int y, HINSTANCE module, UINT stringId, COLORREF color);
    BOOL AddTextItem(int x, int y, HINSTANCE module, UINT stringId, COLORREF color, HFONT font);
    BOOL AddTextItem(int x, int y, HINSTANCE module, UINT stringId, HFONT font);
    // Another window changed the palette: realizes ours again and redraws the bitmaps.
    void OnPaletteChanged(CWnd* changedBy);

    HPALETTE GetPalette() const { return m_hPalette; }
    int GetPaletteColors() const { return m_nPaletteColors; }
    const std::vector<BMP_ENTRY>& Bitmaps() const { return m_aBitmaps; }

protected:
    void LoadBitmapPalette(const BMP_ENTRY& entry);
    void PutInBMP(CDC* dc, BOOL realize);
    BOOL _AddTextItem(int x, int y, const char* text, _BMP_TEXT** out);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Styles();
    void DeletePalette();

    HPALETTE m_hPalette = nullptr;
    int m_nPaletteColors = 0;
    std::vector<_BMP_TEXT*> m_aTextItems;
    std::vector<BMP_ENTRY> m_aBitmaps;
    COLORREF m_crDefaultText;
    CFont m_fontDefault;
};
