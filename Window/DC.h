// Device contexts: every drawing call records an operation into a display list.
//
// CPaintDC records the window's WM_PAINT (its list replaces the window's last paint and goes to
// the backend when the DC ends); CClientDC and CWindowDC record drawing outside WM_PAINT; a
// memory DC (CreateCompatibleDC) records into a list of its own. Text is measured with the
// backend's metrics of the selected font (the system font when none is selected).
#pragma once

#include "Window/Backend.h"
#include "Window/Gdi.h"
#include "Window/Geometry.h"

#include <string>
#include <vector>

class CWnd;

inline constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                      DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                      DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_PATH_ELLIPSIS = 0x4000,
                      DT_END_ELLIPSIS = 0x8000, DT_WORD_ELLIPSIS = 0x40000;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr UINT BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
                      EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9;
inline constexpr UINT BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
                      BF_ADJUST = 0x2000;
inline constexpr DWORD SRCCOPY = 0x00CC0020u, SRCAND = 0x008800C6u, SRCPAINT = 0x00EE0086u,
                       PATCOPY = 0x00F00021u, DSTINVERT = 0x00550009u;
inline constexpr UINT ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_MASK = 0x10;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

class CDC : public CObject {
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC hdc);
    // A memory DC recording into a list of its own.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    CWnd* GetWindow() const;

    // Selection; each answers the object selected before (null for a bad one).
    CGdiObject* SelectObject(CGdiObject* obj);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bmp);
    HGDIOBJ SelectObject(HGDIOBJ obj);
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* pal, BOOL background);
    UINT RealizePalette();
    CFont* GetCurrentFont() const;
    int SaveDC();
    BOOL RestoreDC(int saved);

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    int GetDeviceCaps(int index) const;
    int SetMapMode(int mode) { return 1; }

    // Lines and shapes.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* points, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT r);
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FillRect(LPCRECT r, CBrush* brush);
    void FrameRect(LPCRECT r, CBrush* brush);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags);
    void DrawFocusRect(LPCRECT r);
    void InvertRect(LPCRECT r);
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);

    // Text.
    BOOL TextOut(int x, int y, LPCSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT count, const int* dx);
    // Lays out and draws text (DT_*); with DT_CALCRECT only computes r. Answers the text height.
    int DrawText(LPCSTR text, int count, LPRECT r, UINT format);
    int DrawText(const CString& text, LPRECT r, UINT format);
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const;

    // Pictures.
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
    int SetDIBitsToDevice(int x, int y, DWORD w, DWORD h, int srcX, int srcY, UINT startScan, UINT scanLines,
                          const void* bits, const BITMAPINFO* info, UINT usage);
    int StretchDIBits(int x, int y, int w, int h, int srcX, int srcY, int srcW, int srcH, const void* bits,
                      const BITMAPINFO* info, UINT usage, DWORD rop);
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int srcX, int srcY, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int srcX, int srcY, int srcW, int srcH, DWORD rop);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const;

    // What this DC recorded (its own list, or the window's list it records into).
    const window::DisplayList& Recorded() const { return *m_list; }
    // Records one operation with the DC's current font and colours filled in.
    void Record(window::DrawOp op);
    window::FontDesc CurrentFontDesc() const;

protected:
    void AttachWindow(CWnd* wnd, window::DisplayList* list);

    HWND m_hwnd = nullptr;
    window::DisplayList* m_list;
    window::DisplayList m_own;
    size_t m_firstOp = 0;
    HPEN m_pen;
    HBRUSH m_brush;
    HFONT m_font = nullptr;
    HBITMAP m_bitmap = nullptr;
    HPALETTE m_palette = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    CPoint m_pos;
    CRect m_clip;
    struct Saved {
        HPEN pen;
        HBRUSH brush;
        HFONT font;
        COLORREF text, bk;
        int mode;
    };
    std::vector<Saved> m_saved;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
};

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm);
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT r, UINT format);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
int GetDeviceCaps(HDC hdc, int index);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc);
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int srcX, int srcY, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);

namespace window {
// The operations of the window's last WM_PAINT, and of its drawing outside WM_PAINT since.
const DisplayList& LastPaint(HWND hwnd);
const DisplayList& DirectDrawing(HWND hwnd);
int PaintCount(HWND hwnd);
// Text layout of DrawText: the lines shown for text in a rectangle of width w (DT_* flags).
std::vector<std::string> LayoutText(const FontDesc& font, const std::string& text, int width, UINT format);
}  // namespace window
