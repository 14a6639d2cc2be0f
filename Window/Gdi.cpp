/*
 * Keeps pens, brushes, fonts, bitmaps, palettes and regions as records in one process-wide table
 * and hands out numbers as their handles. The flat create calls fill a record and add it; the
 * wrapper classes hold a handle and go through those calls or the table; lookups such as FontOf
 * and BrushColor turn a handle back into drawing values, with a fallback when it is stale or of
 * another kind. Stock objects and system-colour brushes are made on first request, cached and
 * protected from deletion. The table's mutex is not recursive, so code holding it must not call
 * Add, LookupGdi or DeleteObject.
 */
#include "Window/Gdi.h"

#include "Window/Backend.h"
#include "Window/DC.h"
#include "Window/Image.h"
#include "Window/Resources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace window {

// One record type serves all kinds. Only the fields belonging to kind carry meaning, the rest keep
// their defaults, so readers check kind first.
struct GdiRecord {
    GdiKind kind;
    // Set for shared objects. DeleteObject then reports success but keeps the record.
    bool stock = false;
    // pen / brush
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool hollow = false;
    // font
    LOGFONT lf{};
    // bitmap
    std::shared_ptr<Image> image;
    // palette
    std::vector<PALETTEENTRY> entries;
    // the wrapper FromHandle answers (does not own the handle)
    std::unique_ptr<CGdiObject> wrapper;
};

namespace {

struct GdiTable {
    std::mutex lock;
    // Records sit behind unique_ptr, so their addresses survive a rehash of the map. A pointer
    // from LookupGdi stays good until that handle is deleted.
    std::unordered_map<HGDIOBJ, std::unique_ptr<GdiRecord>> records;
    std::map<int, HGDIOBJ> stock;
    // Handles are numbers never given twice, so a deleted object's handle stays stale.
    uintptr_t next = 0x10000;
};

GdiTable& Gdi()
{
    // Allocated once and never destroyed, so objects with static lifetime can still delete their
    // handles while the program exits.
    static auto* t = new GdiTable;
    return *t;
}

HGDIOBJ Add(std::unique_ptr<GdiRecord> rec)
{
    std::lock_guard<std::mutex> g(Gdi().lock);
    // Advances before use, so the first handle is 0x10004, the next 0x10008.
    Gdi().next += 4;
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(Gdi().next);
    Gdi().records.emplace(h, std::move(rec));
    return h;
}

std::map<int, int>& CapsOverrides()
{
    static auto* m = new std::map<int, int>;
    return *m;
}

// Answers the one wrapper kept in the record, making it on the first request, so repeated calls
// for a handle give the same pointer. The record owns it: callers must not delete it, nor use it
// after the handle is deleted.
template <class T>
T* Wrapper(HGDIOBJ h, GdiKind kind)
{
    GdiRecord* r = LookupGdi(h);
    // The kind test is what makes the static_cast below valid, as each FromHandle pairs its class
    // with one kind.
    if (!r || r->kind != kind)
        return nullptr;
    if (!r->wrapper) {
        auto w = std::make_unique<T>();
        w->m_hObject = h;
        r->wrapper = std::move(w);
    }
    return static_cast<T*>(r->wrapper.get());
}

}  // namespace

// Takes the lock only for the search and answers null for a null, deleted or unknown handle.
// Callers need no check of their own before calling.
GdiRecord* LookupGdi(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> g(Gdi().lock);
    auto it = Gdi().records.find(h);
    return it == Gdi().records.end() ? nullptr : it->second.get();
}

// On failure kind is left untouched, so read it only after a true result.
bool KindOfGdi(HGDIOBJ h, GdiKind& kind)
{
    GdiRecord* r = LookupGdi(h);
    if (!r)
        return false;
    kind = r->kind;
    return true;
}

// Turns a font handle into the values used for drawing. Anything that is not a live font gives
// bold 16-pixel System, the same as the stock SYSTEM_FONT.
FontDesc FontOf(HFONT font)
{
    GdiRecord* r = LookupGdi(font);
    FontDesc d;
    if (!r || r->kind != GdiKind::Font) {
        d.face = "System";
        d.height = 16;
        d.weight = FW_BOLD;
        return d;
    }
    d.face = r->lf.lfFaceName;
    // A negative LOGFONT height is the character height and is used as it is; a positive one is
    // the cell height, of which 5/6 is taken. So -16 gives 16, 24 gives 20, and 0 gives the
    // default 16.
    d.height = r->lf.lfHeight < 0 ? -r->lf.lfHeight : (r->lf.lfHeight == 0 ? 16 : r->lf.lfHeight * 5 / 6);
    // A positive height of 1 becomes 1 * 5 / 6 = 0 in integer arithmetic, hence the lower limit.
    if (d.height <= 0)
        d.height = 1;
    // Weight 0 means "don't care" in a LOGFONT, so it becomes normal.
    d.weight = r->lf.lfWeight ? r->lf.lfWeight : FW_NORMAL;
    d.italic = r->lf.lfItalic != 0;
    d.underline = r->lf.lfUnderline != 0;
    return d;
}

COLORREF PenColor(HPEN pen)
{
    GdiRecord* r = LookupGdi(pen);
    return r && r->kind == GdiKind::Pen ? r->color : 0;
}

int PenStyle(HPEN pen)
{
    GdiRecord* r = LookupGdi(pen);
    return r && r->kind == GdiKind::Pen ? r->style : PS_SOLID;
}

// Without a live brush the colour is white and hollow is set true. A caller that passes no hollow
// pointer cannot tell this from a real white brush.
COLORREF BrushColor(HBRUSH brush, bool* hollow)
{
    GdiRecord* r = LookupGdi(brush);
    if (hollow)
        *hollow = !r || r->kind != GdiKind::Brush || r->hollow;
    return r && r->kind == GdiKind::Brush ? r->color : RGB(255, 255, 255);
}

// Shares the picture rather than copying it. Changes made through the result show in the bitmap,
// and the pixels outlive the handle for as long as the pointer is held.
std::shared_ptr<Image> BitmapImage(HBITMAP bmp)
{
    GdiRecord* r = LookupGdi(bmp);
    return r && r->kind == GdiKind::Bitmap ? r->image : nullptr;
}

// The record shares the given image, and the caller becomes responsible for deleting the returned
// handle.
HBITMAP MakeBitmap(std::shared_ptr<Image> image)
{
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Bitmap;
    rec->image = std::move(image);
    return Add(std::move(rec));
}

// Counts stock objects and cached system-colour brushes too once they have been requested, so when
// comparing two counts, allow for first uses in between.
size_t LiveGdiObjects()
{
    std::lock_guard<std::mutex> g(Gdi().lock);
    return Gdi().records.size();
}

// The value -1 removes the override and brings the built-in answer back.
void SetDeviceCapsOverride(int index, int value)
{
    if (value == -1)
        CapsOverrides().erase(index);
    else
        CapsOverrides()[index] = value;
}

int DeviceCaps(int index)
{
    auto it = CapsOverrides().find(index);
    if (it != CapsOverrides().end())
        return it->second;
    switch (index) {
    // Win32 reports -1 colours for devices deeper than 8 bits per pixel, which fits the 32 bits
    // and single plane below.
    case NUMCOLORS:
        return -1;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case HORZRES:
        return static_cast<int>(Backend().ScreenSize().cx);
    case VERTRES:
        return static_cast<int>(Backend().ScreenSize().cy);
    case RASTERCAPS:
        return 0;
    case SIZEPALETTE:
        return 0;
    default:
        return 0;
    }
}

// There are 720 tenths of a point to the inch and 96 pixels. MulDiv rounds to nearest: 80 (8
// points) is 10.67 and gives 11, 100 gives 13, 120 gives 16.
int PointToPixels(int tenthsOfPoint)
{
    return MulDiv(tenthsOfPoint, 96, 720);
}

}  // namespace window

using namespace window;

// ---- CGdiObject and kinds ----

CGdiObject::~CGdiObject()
{
    if (m_owned)
        DeleteObject();
}

// An unknown or null handle is refused and the object stays as it was. On success the object
// becomes the owner and its destructor deletes the handle.
BOOL CGdiObject::Attach(HGDIOBJ h)
{
    if (!LookupGdi(h))
        return FALSE;
    m_hObject = h;
    m_owned = true;
    return TRUE;
}

// After this the caller holds the handle and must delete it; the object is empty and its
// destructor has nothing to release.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

// Empties the object whatever the flat call answers, so a second call returns FALSE. With a stock
// handle only this object lets go; the shared record stays.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    m_hObject = GetStockObject(index);
    return m_hObject != nullptr;
}

int CGdiObject::GetObject(int size, void* out) const
{
    return ::GetObject(m_hObject, size, out);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // Releases the previous pen first, so one object can be created again and again without
    // leaving records behind. The other create methods follow the same pattern.
    DeleteObject();
    m_hObject = ::CreatePen(style, width, color);
    return m_hObject != nullptr;
}

CPen* CPen::FromHandle(HPEN h)
{
    return Wrapper<CPen>(h, GdiKind::Pen);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    DeleteObject();
    m_hObject = ::CreateSolidBrush(color);
    return m_hObject != nullptr;
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    // Makes a brush of its own instead of taking the shared one from the flat GetSysColorBrush, so
    // this object can really delete it.
    return CreateSolidBrush(GetSysColor(index));
}

CBrush* CBrush::FromHandle(HBRUSH h)
{
    return Wrapper<CBrush>(h, GdiKind::Brush);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    // The old font goes before lf is looked at, so a null lf returns FALSE and leaves the object
    // empty.
    DeleteObject();
    m_hObject = ::CreateFontIndirect(lf);
    return m_hObject != nullptr;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR face)
{
    // The initialisers go by position and must follow the field order of LOGFONT. The trailing {}
    // zeroes the face name, so copying at most one byte less than its size keeps it terminated.
    LOGFONT lf{height, width, escapement, orientation, weight, italic, underline, strikeOut,
               charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    if (face)
        std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

// The size is in tenths of a point: 120 asks for 12 points and becomes 16 pixels.
BOOL CFont::CreatePointFont(int pointSize, LPCSTR face, CDC* dc)
{
    LOGFONT lf{};
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC*)
{
    if (!lf)
        return FALSE;
    LOGFONT copy = *lf;
    // The sign of the input is dropped and the result made negative, so that FontOf takes it as
    // character height: 100 is stored as -13 and drawn at 13. The minimum of 1 matters because a
    // stored 0 would mean the default height of 16.
    copy.lfHeight = -std::max(1, PointToPixels(std::abs(lf->lfHeight)));
    return CreateFontIndirect(&copy);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    return ::GetObject(m_hObject, sizeof(LOGFONT), lf);
}

CFont* CFont::FromHandle(HFONT h)
{
    return Wrapper<CFont>(h, GdiKind::Font);
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    DeleteObject();
    // MAKEINTRESOURCE packs the number into the name parameter, so both overloads use the same
    // loader. If loading fails the object is left empty, as the old bitmap is already gone.
    m_hObject = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
    return m_hObject != nullptr;
}

BOOL CBitmap::LoadBitmap(LPCSTR name)
{
    DeleteObject();
    m_hObject = ::LoadBitmap(AfxGetResourceHandle(), name);
    return m_hObject != nullptr;
}

BOOL CBitmap::LoadOEMBitmap(UINT id)
{
    // The system's small arrows: 16 x 16 grey pictures.
    auto img = std::make_shared<Image>();
    img->width = img->height = 16;
    // 256 is 16 * 16 pixels, each opaque with 0xC0 (192) in all three colours.
    img->pixels.assign(256, 0xFFC0C0C0u);
    img->bitCount = 24;
    (void)id;
    DeleteObject();
    m_hObject = MakeBitmap(std::move(img));
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitCount, const void*)
{
    // Checked before the old bitmap is deleted, so a refused size leaves the object unchanged. A
    // side of 0 is accepted and gives a picture without pixels.
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide)
        return FALSE;
    auto img = std::make_shared<Image>();
    img->width = width;
    img->height = height;
    img->bitCount = static_cast<int>(bitCount);
    // The product is formed in size_t so that it is not bound by the range of int. The pixels
    // start as opaque black.
    img->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    DeleteObject();
    m_hObject = MakeBitmap(std::move(img));
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    // 32 bits and one plane match what DeviceCaps reports by default for the screen.
    return CreateBitmap(width, height, 1, 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP* out) const
{
    return ::GetObject(m_hObject, sizeof(BITMAP), out);
}

CSize CBitmap::GetBitmapDimension() const
{
    // Reads the size in pixels from the image itself; an object without a live bitmap gives an
    // empty size.
    auto img = BitmapImage(m_hObject);
    return img ? CSize(img->width, img->height) : CSize();
}

CBitmap* CBitmap::FromHandle(HBITMAP h)
{
    return Wrapper<CBitmap>(h, GdiKind::Bitmap);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lp)
{
    DeleteObject();
    m_hObject = ::CreatePalette(lp);
    return m_hObject != nullptr;
}

int CPalette::GetEntryCount() const
{
    GdiRecord* r = LookupGdi(m_hObject);
    return r && r->kind == GdiKind::Palette ? static_cast<int>(r->entries.size()) : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const
{
    GdiRecord* r = LookupGdi(m_hObject);
    if (!r || r->kind != GdiKind::Palette || !out)
        return 0;
    UINT n = 0;
    // Stops at the end of the palette or at count, whichever comes first: with 16 entries, start
    // 10 and count 20 copy 6. A start past the end copies none.
    for (UINT i = start; i < r->entries.size() && n < count; ++i)
        out[n++] = r->entries[i];
    return n;
}

CPalette* CPalette::FromHandle(HPALETTE h)
{
    return Wrapper<CPalette>(h, GdiKind::Palette);
}

BOOL CRgn::CreateRectRgn(int, int, int, int)
{
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Region;
    DeleteObject();
    m_hObject = Add(std::move(rec));
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT r)
{
    // A null rectangle fails before the present region is touched.
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE;
}

// ---- Flat calls ----

HGDIOBJ GetStockObject(int index)
{
    {
        // The lock is confined to this block because Add below takes the same mutex; holding it
        // across that call would deadlock.
        std::lock_guard<std::mutex> g(Gdi().lock);
        auto it = Gdi().stock.find(index);
        if (it != Gdi().stock.end())
            return it->second;
    }
    auto rec = std::make_unique<GdiRecord>();
    // Set before the record enters the table, so its handle can at no time be deleted.
    rec->stock = true;
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: {
        // Indexed by the stock number itself, which relies on WHITE_BRUSH to NULL_BRUSH being 0 to
        // 5: GRAY_BRUSH is 2 and gives 128 grey.
        static const COLORREF c[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0, 0};
        rec->kind = GdiKind::Brush;
        rec->color = c[index];
        rec->hollow = index == NULL_BRUSH;
        break;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        rec->kind = GdiKind::Pen;
        rec->color = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        // The null pen also has colour 0, the same as the black pen, so drawing code must look at
        // PenStyle to tell them apart.
        rec->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        break;
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        rec->kind = GdiKind::Font;
        if (index == SYSTEM_FONT || index == DEVICE_DEFAULT_FONT || index == SYSTEM_FIXED_FONT) {
            std::strcpy(rec->lf.lfFaceName, "System");
            rec->lf.lfHeight = -16;
            rec->lf.lfWeight = FW_BOLD;
        } else {
            std::strcpy(rec->lf.lfFaceName, "MS Sans Serif");
            // Negative, so FontOf uses it directly as 11 pixels.
            rec->lf.lfHeight = -11;
            rec->lf.lfWeight = FW_NORMAL;
        }
        break;
    case DEFAULT_PALETTE:
        // Has no entries, so GetEntryCount answers 0 for it.
        rec->kind = GdiKind::Palette;
        break;
    default:
        // Leaves before Add, so an unsupported index creates and caches nothing.
        return nullptr;
    }
    HGDIOBJ h = Add(std::move(rec));
    std::lock_guard<std::mutex> g(Gdi().lock);
    Gdi().stock[index] = h;
    return h;
}

BOOL DeleteObject(HGDIOBJ h)
{
    // Declared outside the locked block so that the record, and with it the wrapper, is destroyed
    // after the mutex is released. The wrapper's destructor may call DeleteObject, which would
    // otherwise lock the same mutex again.
    std::unique_ptr<GdiRecord> gone;
    {
        std::lock_guard<std::mutex> g(Gdi().lock);
        auto it = Gdi().records.find(h);
        if (it == Gdi().records.end())
            return FALSE;
        // Success without deletion: these handles are cached and shared, so removing one would
        // break its other users.
        if (it->second->stock)
            return TRUE;
        gone = std::move(it->second);
        Gdi().records.erase(it);
    }
    if (gone->wrapper)
        gone->wrapper->m_hObject = nullptr;
    return TRUE;
}

// Answers the number of bytes written, or 0. Only fonts and bitmaps can be read this way. A buffer
// that is too small gets nothing, and a larger one is filled only to the size of the structure.
int GetObject(HGDIOBJ h, int size, void* out)
{
    GdiRecord* r = LookupGdi(h);
    if (!r || !out)
        return 0;
    switch (r->kind) {
    case GdiKind::Font:
        if (size < static_cast<int>(sizeof(LOGFONT)))
            return 0;
        std::memcpy(out, &r->lf, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    case GdiKind::Bitmap: {
        if (size < static_cast<int>(sizeof(BITMAP)) || !r->image)
            return 0;
        // A row is width * 4 bytes whatever bit count is reported, so a picture 16 wide gives 64.
        // The pixel pointer is null; the pixels are reached through BitmapImage.
        BITMAP b{0, r->image->width, r->image->height, r->image->width * 4, 1,
                 static_cast<WORD>(r->image->bitCount), nullptr};
        std::memcpy(out, &b, sizeof b);
        return sizeof b;
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Pen;
    rec->style = style;
    // A width of 0 or less becomes 1.
    rec->width = width < 1 ? 1 : width;
    rec->color = color;
    return Add(std::move(rec));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Brush;
    rec->color = color;
    return Add(std::move(rec));
}

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return nullptr;
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Font;
    rec->lf = *lf;
    // The caller's name may fill the whole array. FontOf reads it as a C string, so the end is
    // forced here.
    rec->lf.lfFaceName[sizeof rec->lf.lfFaceName - 1] = '\0';
    return Add(std::move(rec));
}

HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    // The limit is tested before any entry is read. The caller must supply palNumEntries entries
    // behind the header.
    if (!lp || lp->palNumEntries > 4096)
        return nullptr;
    auto rec = std::make_unique<GdiRecord>();
    rec->kind = GdiKind::Palette;
    rec->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Add(std::move(rec));
}

DWORD GetSysColor(int index)
{
    // Ordered by the COLOR_ numbers, 0 to 24: index 5 (COLOR_WINDOW) is white, 15 (COLOR_BTNFACE)
    // is 192 grey. An index outside gives 0, which looks the same as a real black entry.
    static const COLORREF colours[] = {
        RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
    };
    return index >= 0 && index < static_cast<int>(sizeof colours / sizeof colours[0]) ? colours[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    static std::map<int, HBRUSH>* brushes = new std::map<int, HBRUSH>;
    // A mutex separate from the table's, because creating and looking up the brush below lock the
    // table while this one is held. Code holding the table's lock must not call here, or the two
    // would be taken in opposite orders.
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    auto it = brushes->find(index);
    if (it != brushes->end())
        return it->second;
    HBRUSH b = CreateSolidBrush(GetSysColor(index));
    // Marked as stock so that a caller's DeleteObject leaves it alone; otherwise the cache would
    // go on handing out a dead handle.
    if (GdiRecord* r = LookupGdi(b))
        r->stock = true;
    (*brushes)[index] = b;
    return b;
}

// Only the screen size comes from the backend, the other metrics are fixed pixel counts and an
// unknown index gives 0. Values set with SetDeviceCapsOverride do not affect these answers.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return static_cast<int>(window::Backend().ScreenSize().cx);
    case SM_CYSCREEN:
        return static_cast<int>(window::Backend().ScreenSize().cy);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
