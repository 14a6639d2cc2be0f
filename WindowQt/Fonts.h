// Fonts, colours, pictures and text of the core in Qt's terms. The core's fonts name a face and a
// cell height in pixels; the faces of the other platform map onto the desktop's (sans serif,
// fixed, serif), and every measurement comes from the real font (QFontMetrics), so the core's
// layout and Qt's drawing agree.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "Window/Backend.h"

#include <memory>
#include <string>
#include <string_view>

namespace window {
struct Image;
}

namespace window::qt {

QFont ToQFont(const FontDesc& font);
// The share of the core's font sizes the display draws them at: 1, unless FitFontsToScreen found
// the screen too small. Every measurement follows it, so layouts stay whole, only smaller.
double FontScale();
// The share of their own size pictures are drawn at: the share of the dialog units left after
// FitFontsToScreen (the smaller of both axes), so a picture that fits its control at full size
// fits it at every font size.
double PictureScale();
// Lowers the font sizes (by whole pixels of the dialog font, down to 8 of its 11) until the largest
// window of a fixed size, the wizard frame (400 x 224 dialog units and its caption), fits a screen
// area of that size (logical pixels: at QT_SCALE_FACTOR 2 a 1280-pixel screen is 640 wide).
void FitFontsToScreen(int availableWidth, int availableHeight);
TEXTMETRIC FontMetrics(const FontDesc& font);
// The advance of one line of text; a tab moves to the next multiple of 8 average widths.
SIZE TextExtent(const FontDesc& font, std::string_view text);
// Dialog base units of a font: x the mean width of the Latin letters (rounded half up), y the
// font's height.
SIZE DialogUnits(const FontDesc& font);

QColor ToQColor(COLORREF c);
COLORREF ToColorRef(const QColor& c);
QImage ToQImage(const Image& image);
// The picture behind a bitmap, icon or image list entry; null image when the handle is stale.
QImage BitmapPicture(void* bitmap);
QImage IconPicture(void* icon);
QImage ListPicture(void* imageList, int index);

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string ToUtf8(const QString& s)
{
    return s.toUtf8().toStdString();
}
// The QString index of a byte offset into UTF-8 text (carriage returns dropped when asked), and
// back.
int QtIndex(const std::string& utf8, size_t offset, bool dropCarriageReturns = false);
size_t ByteOffset(const std::string& utf8, int qtIndex, bool dropCarriageReturns = false);

}  // namespace window::qt
