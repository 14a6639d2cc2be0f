/*
 * Turns drawing calls into operations appended to a display list, which the backend receives
 * later. A DC writes through a pointer to its current list: its own, or one kept in the window's
 * data once a window DC has attached itself. Drawing methods build an operation from the selected
 * objects and colours and hand it to Record; DrawText first lays its text out with the backend's
 * measurements. When a window DC is destroyed, what it recorded goes to the backend. The flat
 * calls at the end look a handle up in a locked set of live DCs and forward to the object found.
 */
#include "Window/DC.h"

#include "Window/Image.h"
#include "Window/Resources.h"
#include "Window/WindowImpl.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace window {
int DeviceCaps(int index);

namespace {
// Guards only the set of live DCs; the display lists and the state inside a DC have no lock here.
std::mutex& DcLock()
{
    static std::mutex m;
    return m;
}
// The set is allocated once and never freed, so a DC destroyed while the program exits can still
// take itself out of it.
std::set<const void*>& LiveDcs()
{
    static auto* s = new std::set<const void*>;
    return *s;
}
// The lookups below answer by reference, so an unknown window needs an empty list that outlives
// the call.
const DisplayList& Empty()
{
    static const DisplayList e;
    return e;
}

// Text with '&' prefixes resolved ("&&" is one '&').
std::string StripPrefix(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character after '&' is copied unread, which is how "&&" yields one '&' and "&File"
        // yields "File". An '&' at the very end has nothing to mark and is dropped.
        if (s[i] == '&' && i + 1 < s.size()) {
            out += s[++i];
            continue;
        }
        if (s[i] != '&')
            out += s[i];
    }
    return out;
}

// Where the character a single '&' marks lands in the text without prefixes; -1 when none.
int MnemonicOffset(const std::string& s)
{
    size_t shown = 0;
    for (size_t i = 0; i < s.size(); ++i, ++shown) {
        if (s[i] != '&')
            continue;
        if (i + 1 >= s.size())
            return -1;
        if (s[i + 1] != '&')
            return static_cast<int>(shown);
        // Steps over the second '&' of a pair, so that the pair adds one to the shown count.
        ++i;
    }
    return -1;
}

int Width(const FontDesc& f, const std::string& s)
{
    return static_cast<int>(Backend().Extent(f, s).cx);
}

// Shortens from the end and measures again with the dots each time. When not even the dots fit,
// the text is cut to nothing and "..." is answered although it is wider than the width.
std::string Ellipsize(const FontDesc& f, const std::string& s, int width)
{
    if (Width(f, s) <= width)
        return s;
    std::string cut = s;
    while (!cut.empty() && Width(f, cut + "...") > width) {
        cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
    }
    return cut + "...";
}
}  // namespace

// Prefixes go first, so that '&' never counts towards a line's width. Then the text is split at
// line breaks, wrapped if asked, and shortened last, line by line. Empty text still gives one
// empty line, so its height is that of one line.
std::vector<std::string> LayoutText(const FontDesc& font, const std::string& raw, int width, UINT format)
{
    std::string text = (format & DT_NOPREFIX) ? raw : StripPrefix(raw);
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        // A single line must not break, so each break character becomes a space; "\r\n" therefore
        // leaves two spaces.
        for (char& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        lines.push_back(text);
    } else {
        size_t start = 0;
        for (;;) {
            size_t nl = text.find('\n', start);
            std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // The split is at '\n' alone, so a "\r\n" ending leaves its '\r' here.
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            if (!(format & DT_WORDBREAK) || Width(font, para) <= width) {
                lines.push_back(para);
            } else {
                std::string line;
                size_t i = 0;
                // Greedy wrapping: words join the line while it fits. If five characters fit in a
                // fixed-width font, "aa bb cc" gives "aa bb" and "cc", and the space at the break
                // is lost.
                while (i < para.size()) {
                    size_t sp = para.find(' ', i);
                    std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                    std::string candidate = line.empty() ? word : line + " " + word;
                    // The test for an empty line lets a word wider than the width stand on a line
                    // of its own; words are not split.
                    if (!line.empty() && Width(font, candidate) > width) {
                        lines.push_back(line);
                        line = word;
                    } else {
                        line = candidate;
                    }
                    if (sp == std::string::npos)
                        break;
                    i = sp + 1;
                }
                lines.push_back(line);
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }
    // The three ellipsis flags act alike here: each line is cut at its end.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (std::string& l : lines)
            l = Ellipsize(font, l, width);
    return lines;
}

// The reference points into the window's own data, so it is good only while the window exists, and
// its content is replaced by the next paint.
const DisplayList& LastPaint(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->lastPaint : Empty();
}

const DisplayList& DirectDrawing(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->direct : Empty();
}

// The count rises when a CPaintDC is destroyed, so a paint still in progress is not in it.
int PaintCount(HWND hwnd)
{
    WindowData* w = Lookup(hwnd);
    return w ? w->paintCount : 0;
}

}  // namespace window

using namespace window;

// The object's own address serves as its handle. Registering it is what lets FromHandle tell a
// live DC from a stale or foreign value.
CDC::CDC() : m_list(&m_own), m_pen(GetStockObject(BLACK_PEN)), m_brush(GetStockObject(WHITE_BRUSH))
{
    m_hDC = reinterpret_cast<HDC>(this);
    std::lock_guard<std::mutex> g(DcLock());
    LiveDcs().insert(this);
}

CDC::~CDC()
{
    std::lock_guard<std::mutex> g(DcLock());
    LiveDcs().erase(this);
}

// The value is looked up before it is used as a pointer, so a handle of a destroyed DC answers
// null instead of being dereferenced.
CDC* CDC::FromHandle(HDC hdc)
{
    std::lock_guard<std::mutex> g(DcLock());
    return LiveDcs().count(hdc) ? static_cast<CDC*>(hdc) : nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    m_list = &m_own;
    return TRUE;
}

// Only empties the DC's own list. The object stays registered, and its handle valid, until the
// destructor runs.
BOOL CDC::DeleteDC()
{
    m_own.clear();
    return TRUE;
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(m_hwnd);
}

// A null list sends the recording to the DC's own list. The list size at this moment is kept so
// that a client DC can later tell its own operations from earlier ones.
void CDC::AttachWindow(CWnd* wnd, DisplayList* list)
{
    m_hwnd = wnd ? wnd->m_hWnd : nullptr;
    m_list = list ? list : &m_own;
    m_firstOp = m_list->size();
    WindowData* w = Lookup(m_hwnd);
    if (w)
        m_clip = w->ClientRect();  // a fresh DC holds the system font, not the window's
}

// The handle overload does the switch; the rest finds the wrapper of the old object by trying one
// type after another. A slot that held nothing, such as the bitmap at first, answers null.
CGdiObject* CDC::SelectObject(CGdiObject* obj)
{
    if (!obj)
        return nullptr;
    HGDIOBJ old = SelectObject(obj->m_hObject);
    if (!LookupGdi(old))
        return nullptr;
    if (CPen* p = CPen::FromHandle(old))
        return p;
    if (CBrush* b = CBrush::FromHandle(old))
        return b;
    if (CFont* f = CFont::FromHandle(old))
        return f;
    return CBitmap::FromHandle(old);
}

CPen* CDC::SelectObject(CPen* pen)
{
    return pen ? CPen::FromHandle(SelectObject(pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle(SelectObject(brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle(SelectObject(font->m_hObject)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bmp)
{
    return bmp ? CBitmap::FromHandle(SelectObject(bmp->m_hObject)) : nullptr;
}

// The kind of the object picks the slot it replaces. An unknown handle, or a kind without a slot
// here, answers null and leaves the selection as it was.
HGDIOBJ CDC::SelectObject(HGDIOBJ obj)
{
    GdiKind kind;
    if (!KindOfGdi(obj, kind))
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (kind) {
    case GdiKind::Pen:
        old = m_pen, m_pen = obj;
        break;
    case GdiKind::Brush:
        old = m_brush, m_brush = obj;
        break;
    case GdiKind::Font:
        // An empty font slot stands for the system font, so that is reported as the old one and a
        // caller can select it back.
        old = m_font ? m_font : GetStockObject(SYSTEM_FONT), m_font = obj;
        break;
    case GdiKind::Bitmap:
        old = m_bitmap, m_bitmap = obj;
        break;
    default:
        return nullptr;
    }
    return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ h = GetStockObject(index);
    HGDIOBJ old = SelectObject(h);
    if (CPen* p = CPen::FromHandle(old))
        return p;
    if (CBrush* b = CBrush::FromHandle(old))
        return b;
    return CFont::FromHandle(old);
}

CPalette* CDC::SelectPalette(CPalette* pal, BOOL)
{
    HPALETTE old = m_palette;
    m_palette = pal ? pal->m_hObject : nullptr;
    return CPalette::FromHandle(old);
}

UINT CDC::RealizePalette()
{
    CPalette* p = CPalette::FromHandle(m_palette);
    return p ? static_cast<UINT>(p->GetEntryCount()) : 0;
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(m_font ? m_font : GetStockObject(SYSTEM_FONT));
}

// Answers the new depth, counted from 1, which RestoreDC takes. The saved state is the pen, brush,
// font, two colours and background mode; position, clip, bitmap and palette are not in it.
int CDC::SaveDC()
{
    m_saved.push_back(Saved{m_pen, m_brush, m_font, m_textColor, m_bkColor, m_bkMode});
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    // Negative numbers count back from the newest save: with three saved, -1 becomes 3 and -3
    // becomes 1. Zero and anything outside the stack is refused.
    if (saved < 0)
        saved = static_cast<int>(m_saved.size()) + saved + 1;
    if (saved <= 0 || saved > static_cast<int>(m_saved.size()))
        return FALSE;
    // Copied before the resize, which destroys this entry together with all newer ones.
    const Saved s = m_saved[static_cast<size_t>(saved - 1)];
    m_saved.resize(static_cast<size_t>(saved - 1));
    m_pen = s.pen, m_brush = s.brush, m_font = s.font, m_textColor = s.text, m_bkColor = s.bk, m_bkMode = s.mode;
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF c)
{
    COLORREF old = m_textColor;
    m_textColor = c;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c)
{
    COLORREF old = m_bkColor;
    m_bkColor = c;
    return old;
}

int CDC::SetBkMode(int mode)
{
    int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

int CDC::GetDeviceCaps(int index) const
{
    return DeviceCaps(index);
}

FontDesc CDC::CurrentFontDesc() const
{
    return FontOf(m_font);
}

void CDC::Record(DrawOp op)
{
    // Text takes the DC's state by value at this moment, so later changes do not alter it, and
    // whatever font or colours the caller put in are overwritten. Other kinds must arrive with
    // their colours filled in.
    if (op.kind == DrawKind::Text) {
        op.font = CurrentFontDesc();
        op.color = m_textColor;
        op.fill = m_bkColor;
        op.opaque = m_bkMode == OPAQUE;
    }
    m_list->push_back(std::move(op));
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old = m_pos;
    m_pos = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    if (PenStyle(m_pen) != PS_NULL) {
        // The rectangle carries the start point in left and top and the end point in right and
        // bottom. It is not normalized, so a line going up or left has a negative extent.
        DrawOp op{DrawKind::Line, CRect(m_pos.x, m_pos.y, x, y)};
        op.color = PenColor(m_pen);
        Record(op);
    }
    // The position moves even when a null pen draws nothing, so a chain of lines stays connected.
    m_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    // The line is drawn with MoveTo and LineTo, which move the current position, so it is put back
    // afterwards. Four points record three line operations.
    CPoint save = m_pos;
    MoveTo(points[0]);
    for (int i = 1; i < count; ++i)
        LineTo(points[i]);
    m_pos = save;
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    DrawOp op{DrawKind::Rectangle, CRect(l, t, r, b)};
    op.color = PenColor(m_pen);
    op.fill = BrushColor(m_brush, &op.hollowFill);
    Record(op);
    return TRUE;
}

BOOL CDC::Rectangle(LPCRECT r)
{
    return r ? Rectangle(r->left, r->top, r->right, r->bottom) : FALSE;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c)
{
    if (!r)
        return;
    DrawOp op{DrawKind::FillRect, CRect(r)};
    op.fill = c;
    Record(op);
    m_bkColor = c;  // as the platform does: the fill sets the background colour
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, c);
}

void CDC::FillRect(LPCRECT r, CBrush* brush)
{
    if (!r || !brush)
        return;
    bool hollow = false;
    COLORREF c = BrushColor(brush->m_hObject, &hollow);
    // A hollow brush paints nothing, so no operation is recorded; Rectangle instead records the
    // fact, since its outline still shows.
    if (hollow)
        return;
    DrawOp op{DrawKind::FillRect, CRect(r)};
    op.fill = c;
    Record(op);
}

void CDC::FrameRect(LPCRECT r, CBrush* brush)
{
    if (!r || !brush)
        return;
    DrawOp op{DrawKind::FrameRect, CRect(r)};
    op.color = BrushColor(brush->m_hObject);
    Record(op);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight)
{
    if (!r)
        return;
    DrawOp op{DrawKind::Edge3d, CRect(r)};
    op.color = topLeft;
    op.fill = bottomRight;
    Record(op);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    CRect r(x, y, x + cx, y + cy);
    Draw3dRect(&r, topLeft, bottomRight);
}

// Draws up to two nested frames, each one pixel wide, the outer first. EDGE_RAISED (0x5) has both
// the outer and the inner raised bit, so it draws two and BF_ADJUST then moves each side of r in
// by 2.
BOOL CDC::DrawEdge(LPRECT r, UINT edge, UINT flags)
{
    if (!r)
        return FALSE;
    CRect rc(r);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW),
                   dk = GetSysColor(COLOR_3DDKSHADOW), lt = GetSysColor(COLOR_3DLIGHT);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        Draw3dRect(&rc, (edge & BDR_RAISEDOUTER) ? lt : sh, (edge & BDR_RAISEDOUTER) ? dk : hi);
        rc.DeflateRect(1, 1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        Draw3dRect(&rc, (edge & BDR_RAISEDINNER) ? hi : dk, (edge & BDR_RAISEDINNER) ? sh : lt);
        rc.DeflateRect(1, 1);
    }
    if (flags & BF_ADJUST)
        *r = rc;
    return TRUE;
}

void CDC::DrawFocusRect(LPCRECT r)
{
    if (r)
        Record(DrawOp{DrawKind::FocusRect, CRect(r)});
}

void CDC::InvertRect(LPCRECT r)
{
    if (r)
        Record(DrawOp{DrawKind::InvertRect, CRect(r)});
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    CRect r(x, y, x + w, y + h);
    // DSTINVERT is the one code told apart; any other fills with the selected brush.
    if (rop == DSTINVERT)
        InvertRect(&r);
    else
        FillRect(&r, CBrush::FromHandle(m_brush));
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count)
{
    if (!text)
        return FALSE;
    // A negative count means the text ends at its null character. The '&' is not treated as a
    // prefix here, unlike in DrawText.
    std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    CSize ext = GetTextExtent(s.c_str(), static_cast<int>(s.size()));
    DrawOp op{DrawKind::Text, CRect(x, y, x + ext.cx, y + ext.cy)};
    op.text = s;
    Record(op);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT, LPCRECT, LPCSTR text, UINT count, const int*)
{
    return TextOut(x, y, text, static_cast<int>(count));
}

// Layout uses the width r has on entry. The height is the number of lines times the font height,
// so three lines at 16 answer 48, and it is the same whether the text is drawn or only measured.
int CDC::DrawText(LPCSTR text, int count, LPRECT r, UINT format)
{
    if (!text || !r)
        return 0;
    std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(std::max(0, count)));
    FontDesc f = CurrentFontDesc();
    TEXTMETRIC tm = Backend().Metrics(f);
    CRect rc(r);
    std::vector<std::string> lines = LayoutText(f, s, rc.Width(), format);
    int widest = 0;
    for (const std::string& l : lines)
        widest = std::max(widest, static_cast<int>(Backend().Extent(f, l).cx));
    const int height = static_cast<int>(lines.size()) * tm.tmHeight;
    if (format & DT_CALCRECT) {
        // Only right and bottom change, so the result keeps the caller's top left corner. Nothing
        // is recorded.
        r->right = r->left + widest;
        r->bottom = r->top + height;
        return height;
    }
    std::string shown;
    for (size_t i = 0; i < lines.size(); ++i)
        shown += (i ? "\n" : "") + lines[i];
    DrawOp op{DrawKind::Text, rc};
    op.text = shown;
    op.flags = format;
    // The marked character is underlined where the laid-out text still holds it in its place.
    if (!(format & DT_NOPREFIX)) {
        const int at = MnemonicOffset(s);
        // A wrap swaps a space for a line break and so keeps offsets: "Save &As" becomes
        // "Save\nAs", both 7 long with A at 5. A differing length means characters were lost and
        // the offset can't be relied on, so no mark is set.
        if (at >= 0 && StripPrefix(s).size() == shown.size() && shown[static_cast<size_t>(at)] != '\n')
            op.mnemonic = at;
    }
    Record(op);
    return height;
}

int CDC::DrawText(const CString& text, LPRECT r, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), r, format);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    if (!text)
        return CSize();
    std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(std::max(0, count)));
    return CSize(Backend().Extent(CurrentFontDesc(), s));
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const
{
    if (!tm)
        return FALSE;
    *tm = Backend().Metrics(CurrentFontDesc());
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    CSize sz = window::IconSize(icon);
    if (sz.cx == 0)
        return FALSE;
    DrawOp op{DrawKind::Icon, CRect(x, y, x + sz.cx, y + sz.cy)};
    op.handle = icon;
    Record(op);
    return TRUE;
}

int CDC::SetDIBitsToDevice(int x, int y, DWORD w, DWORD h, int, int, UINT, UINT scanLines, const void* bits,
                           const BITMAPINFO* info, UINT)
{
    if (!info || !bits)
        return 0;
    DrawOp op{DrawKind::Image, CRect(x, y, x + static_cast<int>(w), y + static_cast<int>(h))};
    auto img = std::make_shared<Image>();
    std::string err;
    // Rows of a DIB are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is
    // 8, times 4 is 32 bytes. Width and height go in as absolute values because a negative height
    // marks a top-down picture.
    const size_t rowBytes = ((static_cast<size_t>(std::abs(info->bmiHeader.biWidth)) * info->bmiHeader.biBitCount + 31) / 32) * 4;
    if (!ImageFromDib(info, bits, rowBytes * static_cast<size_t>(std::abs(info->bmiHeader.biHeight)), *img, err))
        return 0;
    op.image = std::move(img);  // kept with the op for the backend to replay
    Record(op);
    return static_cast<int>(scanLines);
}

int CDC::StretchDIBits(int x, int y, int w, int h, int, int, int, int, const void* bits, const BITMAPINFO* info,
                       UINT usage, DWORD)
{
    // The picture's full height is passed as the line count, because that is what a successful
    // call answers.
    return SetDIBitsToDevice(x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                             info ? static_cast<UINT>(std::abs(info->bmiHeader.biHeight)) : 0, bits, info, usage);
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int, int, DWORD)
{
    DrawOp op{DrawKind::Image, CRect(x, y, x + w, y + h)};
    // The source is recorded by the handle of its selected bitmap, null if there is none.
    op.handle = src ? src->m_bitmap : nullptr;
    Record(op);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int, int, int, int, DWORD rop)
{
    return BitBlt(x, y, w, h, src, 0, 0, rop);
}

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    CRect c(l, t, r, b);
    // The clip can only shrink, starting from the client area of the attached window. It is kept
    // for GetClipBox and adds no operation to the list.
    m_clip.IntersectRect(&m_clip, &c);
    return 2;
}

int CDC::GetClipBox(LPRECT r) const
{
    if (r)
        *r = m_clip;
    return 2;
}

// ---- Window DCs ----

CPaintDC::CPaintDC(CWnd* wnd)
{
    WindowData* w = wnd ? Lookup(wnd->m_hWnd) : nullptr;
    if (!w) {
        AttachWindow(nullptr, nullptr);
        return;
    }
    // Cleared before attaching, so the list holds this paint alone.
    w->lastPaint.clear();
    AttachWindow(wnd, &w->lastPaint);
    // A paint with nothing invalid covers the whole client area.
    CRect area = w->invalid.IsRectEmpty() ? w->ClientRect() : w->invalid;
    m_ps.hdc = m_hDC;
    m_ps.rcPaint = area;
    m_ps.fErase = w->erase;
    DrawOp clip{DrawKind::Clip, area};
    m_list->push_back(clip);
    const bool erase = w->erase;
    // The invalid area and erase flag are read above and reset before the erase message goes out,
    // so an invalidation made by its handler stays for the next paint. Nothing here touches the
    // window's data after the message.
    w->invalid.SetRectEmpty();
    w->erase = false;
    w->direct.clear();
    if (erase)
        Send(wnd->m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(m_hDC), 0);
}

CPaintDC::~CPaintDC()
{
    // The window is looked up again because it may have been destroyed while painting, and the
    // list goes with it.
    if (WindowData* w = Lookup(m_hwnd)) {
        ++w->paintCount;
        Backend().Painted(m_hwnd, w->lastPaint);
    }
}

CClientDC::CClientDC(CWnd* wnd)
{
    WindowData* w = wnd ? Lookup(wnd->m_hWnd) : nullptr;
    AttachWindow(w ? wnd : nullptr, w ? &w->direct : nullptr);
}

CClientDC::~CClientDC()
{
    // The lookup comes first because the list belongs to the window. Only the additions are sent:
    // 5 operations at attach and 8 now means the last 3. A paint in between empties the list, and
    // the size test then keeps the start from lying past its end.
    if (Lookup(m_hwnd) && m_list->size() > m_firstOp)
        Backend().Painted(m_hwnd, DisplayList(m_list->begin() + static_cast<std::ptrdiff_t>(m_firstOp), m_list->end()));
}

// ---- Flat calls ----

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc || !size)
        return FALSE;
    *size = dc->GetTextExtent(text, count);
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->GetTextMetrics(tm) : FALSE;
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT r, UINT format)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->DrawText(text, count, r, format) : 0;
}

HDC GetDC(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    CDC* dc = w ? w->GetDC() : nullptr;
    return dc ? dc->m_hDC : nullptr;
}

// Deletes the DC, so the handle must come from GetDC and not from a DC on the stack. The virtual
// destructor is what passes a client DC's drawing to the backend.
int ReleaseDC(HWND, HDC hdc)
{
    CDC* dc = CDC::FromHandle(hdc);
    delete dc;
    return dc ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return nullptr;
    // Lives on the heap until EndPaint deletes it. Its constructor already sends the erase
    // message, so that handler runs before this call returns.
    auto* dc = new CPaintDC(w);
    if (ps)
        *ps = dc->m_ps;
    return dc->m_hDC;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    // Finds the DC by the handle BeginPaint stored in ps; deleting it ends the paint, counts it
    // and sends it to the backend.
    delete CDC::FromHandle(ps->hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->SelectObject(obj) : nullptr;
}

int GetDeviceCaps(HDC hdc, int index)
{
    (void)hdc;
    return DeviceCaps(index);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background)
{
    CDC* dc = CDC::FromHandle(hdc);
    if (!dc)
        return nullptr;
    CPalette* old = dc->SelectPalette(CPalette::FromHandle(pal), background);
    return old ? old->m_hObject : nullptr;
}

UINT RealizePalette(HDC hdc)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->RealizePalette() : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int srcX, int srcY, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    CDC* dc = CDC::FromHandle(hdc);
    return dc ? dc->SetDIBitsToDevice(x, y, w, h, srcX, srcY, startScan, lines, bits, info, usage) : 0;
}
