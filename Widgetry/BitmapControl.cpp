/*
 * Paints a list of DIB resources, and a list of text items over them, in a static control. Bitmaps
 * are kept as a module and resource id and looked up again at each paint. One palette and its
 * colour count are shared by all of them: LoadBitmapPalette sets both, and PutInBMP uses the count
 * to find each bitmap's pixels and draws nothing while there is no palette. The text records are
 * allocated here and belong to the control until its destructor frees them.
 */
#include "Widgetry/BitmapControl.h"

#include "Platform/Resource.h"
#include "Window/DC.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A bitmap resource: its packed DIB and size; empty when it cannot be had.
struct DibResource {
    const BYTE* data = nullptr;
    size_t size = 0;
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(data); }
};

// The result points into the module's own resource memory, so nothing is freed and it holds only
// while the module stays loaded. Data is set only when a whole BITMAPINFOHEADER can be read;
// callers must still check that the colour table and the pixels fit in the size.
DibResource FindDib(HINSTANCE module, UINT id)
{
    DibResource dib;
    if (!module)
        module = AfxGetResourceHandle();
    HRSRC found = ::FindResource(module, MAKEINTRESOURCE(id), RT_BITMAP);
    if (!found)
        return dib;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const size_t size = ::SizeofResource(module, found);
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return dib;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(data);
    // The lower bound rules out the 12-byte BITMAPCOREHEADER, whose fields lie elsewhere; the
    // upper one keeps the header inside the resource, since the colour table is found at biSize.
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > size)
        return dib;
    dib.data = static_cast<const BYTE*>(data);
    dib.size = size;
    return dib;
}

// The colour table length of a header: biClrUsed, or the full table of 1, 4 and 8 bits.
uint64_t TableColours(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CBitmapControl, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CBitmapControl::CBitmapControl() : m_crDefaultText(::GetSysColor(COLOR_WINDOWTEXT))
{
    m_fontDefault.CreatePointFont(80, "MS Sans Serif");
}

CBitmapControl::~CBitmapControl()
{
    DeletePalette();
    for (_BMP_TEXT* t : m_aTextItems)
        delete t;
}

// The null left behind lets this be called again and is what AddBitmap, PutInBMP and
// OnPaletteChanged test for having no palette.
void CBitmapControl::DeletePalette()
{
    if (m_hPalette)
        ::DeleteObject(m_hPalette);
    m_hPalette = nullptr;
}

// ModifyStyleEx takes the styles to remove first and those to add second. The window test lets
// bitmaps be added before the control is created.
void CBitmapControl::Styles()
{
    if (::IsWindow(m_hWnd))
        ModifyStyleEx(WS_EX_TRANSPARENT, WS_EX_TOPMOST);
}

// The old palette goes first, so every early return leaves the control without one, and no bitmap
// is drawn until a later load succeeds.
void CBitmapControl::LoadBitmapPalette(const BMP_ENTRY& entry)
{
    DeletePalette();
    const DibResource dib = FindDib(entry.hModule, entry.nResourceID);
    if (!dib.data)
        return;
    const BITMAPINFOHEADER& h = *dib.Header();
    const uint64_t colours = TableColours(h);
    // The colour table must lie inside the resource.
    if (colours > 4096 || h.biSize + colours * sizeof(RGBQUAD) > dib.size)
        return;
    m_nPaletteColors = static_cast<int>(colours);
    // LOGPALETTE already holds one entry, so 16 colours take 8 + 15 * 4 = 68 bytes. The test for
    // zero keeps the unsigned colours - 1 from wrapping.
    const size_t bytes = sizeof(LOGPALETTE) + (colours ? colours - 1 : 0) * sizeof(PALETTEENTRY);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, bytes));
    if (!logical)
        return;
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colours);
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib.data + h.biSize);
    for (uint64_t i = 0; i < colours; ++i) {
        RGBQUAD q;
        std::memcpy(&q, table + i, sizeof q);
        // RGBQUAD stores blue first and PALETTEENTRY red first, so the channels are moved by name.
        // PC_NOCOLLAPSE asks for a system palette entry of its own instead of a match with an
        // existing colour.
        logical->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, PC_NOCOLLAPSE};
    }
    m_hPalette = ::CreatePalette(logical);
    std::free(logical);
    if (m_hPalette && ::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        ::SelectPalette(dc.m_hDC, m_hPalette, TRUE);
    }
}

// Rebuilds the shared palette even when other bitmaps are listed; those keep their places and are
// drawn with the new colour count.
void CBitmapControl::SetResourceID(HINSTANCE module, UINT resourceId)
{
    BMP_ENTRY entry{module, resourceId, 0, 0};
    LoadBitmapPalette(entry);
    if (m_aBitmaps.empty())
        m_aBitmaps.push_back(entry);
    else
        m_aBitmaps[0] = entry;
    Styles();
    Invalidate(TRUE);
}

int CBitmapControl::AddBitmap(UINT resourceId, int x, int y, HINSTANCE module, int redraw)
{
    BMP_ENTRY entry{module, resourceId, x, y};
    // Tested before the push, while an empty list still marks the first bitmap. After ClearAll the
    // old palette remains, but the next bitmap added replaces it.
    if (m_aBitmaps.empty() || !m_hPalette)
        LoadBitmapPalette(entry);
    m_aBitmaps.push_back(entry);
    Styles();
    if (redraw)
        Invalidate(TRUE);
    return static_cast<int>(m_aBitmaps.size()) - 1;
}

void CBitmapControl::SetBitmap(int index, UINT resourceId, int x, int y, HINSTANCE module, int redraw)
{
    // An index outside the list is ignored; nothing is appended.
    if (index < 0 || index >= static_cast<int>(m_aBitmaps.size()))
        return;
    m_aBitmaps[static_cast<size_t>(index)] = BMP_ENTRY{module, resourceId, x, y};
    Styles();
    if (redraw)
        Invalidate(TRUE);
}

void CBitmapControl::ClearAll(int redraw)
{
    m_aBitmaps.clear();
    if (redraw)
        Invalidate(TRUE);
}

BOOL CBitmapControl::_AddTextItem(int x, int y, const char* text, _BMP_TEXT** out)
{
    // Starts with the default colour and font, which the overloads then override through out. The
    // vector holds pointers, so the record stays where it is when the list grows.
    auto* item = new (std::nothrow) _BMP_TEXT{x, y, CString(text), TRUE, 0, TRUE, nullptr};
    if (!item)
        return FALSE;
    m_aTextItems.push_back(item);
    if (out)
        *out = item;
    return TRUE;
}

BOOL CBitmapControl::AddTextItem(int x, int y, const char* text)
{
    return _AddTextItem(x, y, text, nullptr);
}

BOOL CBitmapControl::AddTextItem(int x, int y, const char* text, COLORREF color)
{
    _BMP_TEXT* item = nullptr;
    if (!_AddTextItem(x, y, text, &item))
        return FALSE;
    item->bDefaultColor = FALSE;
    item->color = color;
    return TRUE;
}

BOOL CBitmapControl::AddTextItem(int x, int y, const char* text, COLORREF color, HFONT font)
{
    _BMP_TEXT* item = nullptr;
    if (!_AddTextItem(x, y, text, &item))
        return FALSE;
    item->bDefaultColor = FALSE;
    item->color = color;
    item->bDefaultFont = FALSE;
    item->hFont = font;
    return TRUE;
}

BOOL CBitmapControl::AddTextItem(int x, int y, const char* text, HFONT font)
{
    _BMP_TEXT* item = nullptr;
    if (!_AddTextItem(x, y, text, &item))
        return FALSE;
    item->bDefaultFont = FALSE;
    item->hFont = font;
    return TRUE;
}

namespace {
CString ModuleText(HINSTANCE module, UINT id)
{
    // Zeroed, so a string that cannot be loaded gives an empty text; a longer one is cut to 255
    // characters.
    char buf[256] = {};
    ::LoadString(module, id, buf, sizeof buf);
    return CString(buf);
}
}  // namespace

BOOL CBitmapControl::AddTextItem(int x, int y, HINSTANCE module, UINT stringId)
{
    // The temporary string lives until the whole statement ends, so the pointer stays valid during
    // the call.
    return AddTextItem(x, y, ModuleText(module, stringId).GetString());
}

BOOL CBitmapControl::AddTextItem(int x, int y, HINSTANCE module, UINT stringId, COLORREF color)
{
    return AddTextItem(x, y, ModuleText(module, stringId).GetString(), color);
}

BOOL CBitmapControl::AddTextItem(int x, int y, HINSTANCE module, UINT stringId, COLORREF color, HFONT font)
{
    return AddTextItem(x, y, ModuleText(module, stringId).GetString(), color, font);
}

BOOL CBitmapControl::AddTextItem(int x, int y, HINSTANCE module, UINT stringId, HFONT font)
{
    return AddTextItem(x, y, ModuleText(module, stringId).GetString(), font);
}

void CBitmapControl::OnPaletteChanged(CWnd* changedBy)
{
    // Realizing a palette can itself announce a palette change, so answering our own change could
    // go round without end.
    if (changedBy == this || !m_hPalette || !::IsWindow(m_hWnd))
        return;
    CClientDC dc(this);
    ::SelectPalette(dc.m_hDC, m_hPalette, TRUE);
    ::RealizePalette(dc.m_hDC);
    // FALSE because the palette has just been selected and realized, here as a background palette.
    PutInBMP(&dc, FALSE);
}

void CBitmapControl::PutInBMP(CDC* dc, BOOL realize)
{
    if (m_aBitmaps.empty() || !m_hPalette)
        return;
    // Holds the DC made when the caller passes none, and releases it on return; a caller's DC is
    // left to the caller.
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    if (realize) {
        ::SelectPalette(dc->m_hDC, m_hPalette, FALSE);
        ::RealizePalette(dc->m_hDC);
    }
    for (const BMP_ENTRY& entry : m_aBitmaps) {
        if (entry.nResourceID == 0)
            continue;
        const DibResource dib = FindDib(entry.hModule, entry.nResourceID);
        if (!dib.data)
            continue;
        const BITMAPINFOHEADER& h = *dib.Header();
        // The pixels follow a colour table as long as the first bitmap's; they, and this bitmap's
        // own colour table, must lie inside its resource.
        const uint64_t width = static_cast<WORD>(h.biWidth), height = static_cast<WORD>(h.biHeight);
        // DIB rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, so 32 bytes.
        const uint64_t rowBytes = (width * h.biBitCount + 31) / 32 * 4;
        // A top-down DIB has a negative height, so the line count is its magnitude.
        const uint64_t lines = static_cast<uint64_t>(std::llabs(h.biHeight));
        // With a 40-byte header and 256 palette colours the pixels start at 40 + 256 * 4 = 1064.
        const uint64_t bitsAt = h.biSize + static_cast<uint64_t>(m_nPaletteColors) * sizeof(RGBQUAD);
        const uint64_t ownTable = h.biSize + std::min<uint64_t>(TableColours(h), 256) * sizeof(RGBQUAD);
        // bitsAt must be tested before the subtraction, which is unsigned and would wrap to a huge
        // value if bitsAt were larger.
        if (h.biBitCount == 0 || ownTable > dib.size || bitsAt > dib.size ||
            rowBytes * lines > dib.size - bitsAt)
            continue;
        // The colours come from the table behind this bitmap's own header, while the pixel offset
        // counts the shared palette's colours.
        dc->SetDIBitsToDevice(entry.x, entry.y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                              static_cast<UINT>(lines), dib.data + bitsAt, reinterpret_cast<const BITMAPINFO*>(dib.data),
                              DIB_RGB_COLORS);
    }
}

void CBitmapControl::OnPaint()
{
    CPaintDC dc(this);
    PutInBMP(&dc, TRUE);
    dc.SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    for (const _BMP_TEXT* item : m_aTextItems) {
        dc.SetTextColor(item->bDefaultColor ? m_crDefaultText : item->color);
        // If the font cannot be selected, SelectObject answers null: the text is drawn in the font
        // the DC already has, and nothing is put back afterwards.
        HGDIOBJ font = item->bDefaultFont ? m_fontDefault.m_hObject : item->hFont;
        HGDIOBJ old = ::SelectObject(dc.m_hDC, font);
        // Measured after the font is selected, as both the extent and the height depend on it.
        const CSize extent = dc.GetTextExtent(item->strText);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        int x = item->x, y = item->y;
        // With a client width of 200 and a text 60 wide, kRightOrBottom gives 140 and kCentred 70.
        // The three special values therefore cannot serve as plain coordinates.
        x = x == kLeftOrTop ? 0 : x == kRightOrBottom ? client.Width() - extent.cx
            : x == kCentred                            ? (client.Width() - extent.cx) / 2
                                                       : x;
        y = y == kLeftOrTop ? 0 : y == kRightOrBottom ? client.Height() - tm.tmHeight
            : y == kCentred                            ? (client.Height() - tm.tmHeight) / 2
                                                       : y;
        dc.TextOut(x, y, item->strText);
        if (old)
            ::SelectObject(dc.m_hDC, old);
    }
}
