/*
 * Keeps lists of equal-sized pictures behind opaque handles. A handle is the address of an
 * ImageListData, and a shared set records the live ones, so each entry point looks the handle up
 * before touching it and answers failure for a destroyed list. Bitmaps and icons are cut into
 * separate cx by cy pictures when they are added, and drawing only records an operation on the
 * device context. CImageList wraps one handle and forwards to these functions, with an ownership
 * flag that decides whether its destructor destroys the list.
 */
#include "Window/ImageList.h"

#include "Window/DC.h"
#include "Window/Image.h"
#include "Window/Resources.h"

#include <mutex>
#include <set>

namespace window {
namespace {
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
// Allocated once and never freed, so an image list destroyed during program exit still finds the
// set.
std::set<ImageListData*>& Lists()
{
    static auto* s = new std::set<ImageListData*>;
    return *s;
}

// Copies the tile that starts at column x0. Whatever the source does not cover keeps the initial
// 0, which is fully transparent: a 10 pixel wide source cropped to 16 leaves columns 10 to 15
// empty.
std::shared_ptr<Image> Crop(const Image& src, int x0, int cx, int cy, bool masked, uint32_t maskRgb)
{
    auto out = std::make_shared<Image>();
    out->width = cx;
    out->height = cy;
    out->bitCount = src.bitCount;
    out->pixels.assign(static_cast<size_t>(cx) * static_cast<size_t>(cy), 0);
    for (int y = 0; y < cy && y < src.height; ++y)
        for (int x = 0; x < cx && x0 + x < src.width; ++x) {
            uint32_t p = src.At(x0 + x, y);
            // Alpha is left out of the comparison, so a mask pixel matches whatever its top byte
            // holds.
            if (masked && (p & 0xFFFFFF) == maskRgb)
                p = 0;
            out->pixels[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] = p;
        }
    return out;
}

// COLORREF keeps red in the low byte while Image keeps blue there. RGB(255, 0, 128) is 0x008000FF
// as a COLORREF and comes out as 0xFF0080.
uint32_t RgbOf(COLORREF c)
{
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
}  // namespace

// Takes the lock itself, and std::mutex is not recursive, so it must not be called with Lock()
// held. The pointer is only compared with the set, never read, so a stale handle gives null.
ImageListData* LookupImageList(HIMAGELIST h)
{
    std::lock_guard<std::mutex> g(Lock());
    auto* p = static_cast<ImageListData*>(h);
    return Lists().count(p) ? p : nullptr;
}

}  // namespace window

using namespace window;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide)
        return nullptr;
    auto* d = new ImageListData;
    d->cx = cx;
    d->cy = cy;
    d->flags = flags;
    std::lock_guard<std::mutex> g(Lock());
    Lists().insert(d);
    return d;
}

BOOL ImageList_Destroy(HIMAGELIST h)
{
    std::lock_guard<std::mutex> g(Lock());
    auto* p = static_cast<ImageListData*>(h);
    // Erasing is also the validity test: a second destroy of the same handle finds nothing and
    // stops before the delete.
    if (!Lists().erase(p))
        return FALSE;
    delete p;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h)
{
    ImageListData* d = LookupImageList(h);
    return d ? static_cast<int>(d->images.size()) : 0;
}

// Takes the top left cx by cy corner of the icon without scaling; a smaller icon is padded with
// transparent pixels.
int ImageList_AddIcon(HIMAGELIST h, HICON icon)
{
    ImageListData* d = LookupImageList(h);
    auto img = IconImage(icon);
    if (!d || !img)
        return -1;
    d->images.push_back(Crop(*img, 0, d->cx, d->cy, false, 0));
    return static_cast<int>(d->images.size()) - 1;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT style)
{
    ImageListData* d = LookupImageList(h);
    CDC* dc = CDC::FromHandle(hdc);
    if (!d || !dc || index < 0 || index >= static_cast<int>(d->images.size()))
        return FALSE;
    DrawOp op{DrawKind::Image, CRect(x, y, x + d->cx, y + d->cy)};
    // The operation carries the handle and index, not the pixels.
    op.handle = h;
    op.index = index;
    op.flags = style;
    dc->Record(op);
    return TRUE;
}

CImageList::~CImageList()
{
    if (m_owned)
        DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    m_owned = true;
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    auto img = LoadPicture(AfxGetResourceHandle(), bitmapId);
    if (!img || !Create(cx, img->height, ILC_MASK, 0, grow))
        return FALSE;
    CBitmap bmp;
    bmp.Attach(MakeBitmap(img));
    return Add(&bmp, mask) >= 0;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    // A cleared handle makes a repeated call, or the destructor after it, do nothing.
    m_hImageList = nullptr;
    return ok;
}

BOOL CImageList::Attach(HIMAGELIST h)
{
    if (!LookupImageList(h))
        return FALSE;
    m_hImageList = h;
    m_owned = true;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

// Keeps one wrapper per handle, so repeated calls answer the same pointer. The wrapper belongs to
// this map, and callers must not delete it.
CImageList* CImageList::FromHandle(HIMAGELIST h)
{
    static std::map<HIMAGELIST, CImageList*>* wrappers = new std::map<HIMAGELIST, CImageList*>;
    if (!LookupImageList(h))
        return nullptr;
    auto& w = (*wrappers)[h];
    if (!w) {
        w = new CImageList;
        w->m_hImageList = h;
        w->m_owned = false;
    }
    return w;
}

int CImageList::GetImageCount() const
{
    return ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(CBitmap* bmp, CBitmap*)
{
    // CLR_NONE switches colour masking off in the other overload.
    return Add(bmp, CLR_NONE);
}

int CImageList::Add(CBitmap* bmp, COLORREF mask)
{
    ImageListData* d = LookupImageList(m_hImageList);
    auto img = bmp ? BitmapImage(bmp->m_hObject) : nullptr;
    if (!d || !img || img->width <= 0)
        return -1;
    const int first = static_cast<int>(d->images.size());
    const bool masked = (d->flags & ILC_MASK) && mask != CLR_NONE;
    // Only whole tiles count, but at least one: a 50 pixel strip with cx 16 gives three images and
    // drops the last two columns. ImageList_Create refuses cx below 1, so the division is defined.
    const int count = std::max(1, img->width / d->cx);
    for (int i = 0; i < count; ++i)
        d->images.push_back(Crop(*img, i * d->cx, d->cx, d->cy, masked, RgbOf(mask)));
    return first;
}

int CImageList::Add(HICON icon)
{
    return ImageList_AddIcon(m_hImageList, icon);
}

BOOL CImageList::Replace(int index, HICON icon)
{
    ImageListData* d = LookupImageList(m_hImageList);
    auto img = IconImage(icon);
    if (!d || !img || index < 0 || index >= static_cast<int>(d->images.size()))
        return FALSE;
    // The slot gets a new Image instead of being painted over, so other holders of the old shared
    // pointer keep their picture.
    d->images[static_cast<size_t>(index)] = Crop(*img, 0, d->cx, d->cy, false, 0);
    return TRUE;
}

BOOL CImageList::Remove(int index)
{
    ImageListData* d = LookupImageList(m_hImageList);
    if (!d)
        return FALSE;
    if (index == -1) {
        d->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(d->images.size()))
        return FALSE;
    // Later images move down by one, so indexes kept by callers past this point change.
    d->images.erase(d->images.begin() + index);
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF c)
{
    ImageListData* d = LookupImageList(m_hImageList);
    if (!d)
        return CLR_NONE;
    COLORREF old = d->bk;
    d->bk = c;
    return old;
}

COLORREF CImageList::GetBkColor() const
{
    ImageListData* d = LookupImageList(m_hImageList);
    return d ? d->bk : CLR_NONE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style)
{
    return dc ? ImageList_Draw(m_hImageList, index, dc->m_hDC, p.x, p.y, style) : FALSE;
}

HICON CImageList::ExtractIcon(int index)
{
    ImageListData* d = LookupImageList(m_hImageList);
    if (!d || index < 0 || index >= static_cast<int>(d->images.size()))
        return nullptr;
    return MakeIcon(d->images[static_cast<size_t>(index)]);
}

CSize CImageList::ImageSize() const
{
    ImageListData* d = LookupImageList(m_hImageList);
    return d ? CSize(d->cx, d->cy) : CSize();
}
