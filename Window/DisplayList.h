// The display list: what a window drew, as a list of operations that tests read and a display
// backend replays. Coordinates are the window's client coordinates; colours are COLORREF.
#pragma once

#include "Window/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace window {

struct Image;

struct FontDesc {
    std::string face;
    int height = 0;  // cell height in pixels
    int weight = 400;
    bool italic = false;
    bool underline = false;
};

enum class DrawKind {
    Clip,          // first op of a WM_PAINT: the area the paint covers
    FillRect,      // rect filled with fill
    FrameRect,     // rect outlined with pen colour
    Rectangle,     // outline with pen, inside with fill (when brush not hollow)
    Line,          // from (rect.left, rect.top) to (rect.right, rect.bottom), last pixel excluded
    Edge3d,        // rect; colour = top/left, fill = bottom/right (Draw3dRect)
    Text,          // text at rect.TopLeft (TextOut) or laid out in rect with flags (DrawText)
    FocusRect,     // rect
    InvertRect,    // rect
    Image,         // image id drawn at rect (size rect)
    Icon,          // icon handle drawn at rect
    Scroll,        // window contents moved by (dx, dy) inside rect
};

struct DrawOp {
    DrawOp(DrawKind k = DrawKind::FillRect, CRect r = CRect()) : kind(k), rect(r) {}
    DrawKind kind;
    CRect rect;
    COLORREF color = 0;     // pen, text or top-left colour
    COLORREF fill = 0;      // brush, text background or bottom-right colour
    bool opaque = true;     // text background mode OPAQUE
    bool hollowFill = false;
    int penWidth = 1;
    UINT flags = 0;         // DT_* for text, DT_CALCRECT never recorded
    std::string text;
    FontDesc font;
    void* handle = nullptr; // icon, bitmap or image list
    std::shared_ptr<const Image> image;  // Image drawn from bits: the op holds its picture itself
    int index = -1;         // image list index
    int mnemonic = -1;      // Text: byte offset in text of the character a '&' marked (underlined)
    int dx = 0, dy = 0;     // Scroll
};

using DisplayList = std::vector<DrawOp>;

}  // namespace window
