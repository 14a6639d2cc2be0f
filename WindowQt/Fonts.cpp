/*
 * Translates the core's fonts, colours, pictures and text offsets into Qt's types and back.
 * ToQFont is the centre of the font half: FontMetrics, TextExtent and DialogUnits all measure the
 * QFont it hands out, so a change of scale reaches them together. The scale, the picture share and
 * the font cache sit behind one mutex, and FitFontsToScreen settles both factors by trying font
 * sizes until a fixed-size frame fits. The picture functions answer a QImage with pixels of its
 * own, or a null image when there is nothing to show.
 */
#include "WindowQt/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QStyle>

#include "Window/Gdi.h"
#include "Window/Image.h"
#include "Window/ImageList.h"
#include "Window/Resources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <strings.h>
#include <tuple>

namespace window::qt {
namespace {

bool OneOf(const std::string& face, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (::strcasecmp(face.c_str(), n) == 0)
            return true;
    return false;
}

// Faces are compared without regard to case. One found in none of the lists goes to Qt under its
// own name, and Qt substitutes another when the desktop lacks it.
QString Family(const std::string& face)
{
    if (OneOf(face, {"", "System", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                     "Tahoma", "Segoe UI", "Arial", "Helvetica", "Verdana", "Small Fonts"}))
        return qGuiApp ? QGuiApplication::font().family() : QStringLiteral("Sans Serif");
    if (OneOf(face, {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console", "Consolas"}))
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (OneOf(face, {"Times New Roman", "Times", "MS Serif"}))
        return QStringLiteral("Serif");
    return QString::fromStdString(face);
}

using Key = std::tuple<std::string, int, int, bool, bool>;

std::mutex& CacheLock()
{
    static std::mutex m;
    return m;
}

std::map<Key, QFont>& Cache()
{
    // Allocated once and never freed, so the map outlives the destruction of static objects at
    // exit. Callers hold CacheLock for as long as they use the map or an iterator into it.
    static auto* c = new std::map<Key, QFont>;
    return *c;
}

double g_scale = 1.0;
double g_pictures = 1.0;

void SetScale(double scale)
{
    // The cache key holds the requested height, not the scaled one, so fonts made at the old scale
    // have to go in the same locked step that changes it.
    std::lock_guard<std::mutex> g(CacheLock());
    g_scale = scale;
    Cache().clear();
}

}  // namespace

double FontScale()
{
    std::lock_guard<std::mutex> g(CacheLock());
    return g_scale;
}

double PictureScale()
{
    std::lock_guard<std::mutex> g(CacheLock());
    return g_pictures;
}

void FitFontsToScreen(int availableWidth, int availableHeight)
{
    // The frame's client area, its border and its caption.
    constexpr int kWidth = 400, kHeight = 224, kBorder = 16, kCaption = 48;
    const FontDesc dialog{"MS Sans Serif", 11};
    // Back to full size first, so that `full` is the unscaled measure on a repeated call too.
    // CacheLock must not be held here: SetScale and DialogUnits take it themselves and it is not
    // recursive.
    SetScale(1.0);
    const SIZE full = DialogUnits(dialog);
    SIZE units = full;
    // With units of 6 x 13 the frame needs 400 * 6 / 4 + 16 = 616 by 224 * 13 / 8 + 48 = 412
    // pixels. When even 8 pixels are too large, the loop runs out and that smallest scale stays.
    for (int pixels = 11; pixels >= 8; --pixels) {
        SetScale(pixels / 11.0);
        units = DialogUnits(dialog);
        if (kWidth * units.cx / 4 + kBorder <= availableWidth && kHeight * units.cy / 8 + kCaption <= availableHeight)
            break;
    }
    // The dialog units come in whole pixels and shrink by more than the fonts do: pictures follow
    // the room their controls lost on the axis that lost more.
    const double share = std::min(static_cast<double>(units.cx) / full.cx, static_cast<double>(units.cy) / full.cy);
    // Units that went from 6 x 13 to 5 x 11 give min(0.83, 0.85), so pictures are drawn at 0.83.
    std::lock_guard<std::mutex> g(CacheLock());
    g_pictures = std::min(1.0, share);
}

QFont ToQFont(const FontDesc& f)
{
    const Key key{f.face, f.height, f.weight, f.italic, f.underline};
    std::lock_guard<std::mutex> g(CacheLock());
    auto it = Cache().find(key);
    if (it != Cache().end())
        return it->second;
    QFont font(Family(f.face));
    const bool system = ::strcasecmp(f.face.c_str(), "System") == 0;
    // A height of zero or less asks for the default. Scaling rounds to whole pixels: 13 at a scale
    // of 8/11 is 9.45, which becomes 9.
    const int pixels = f.height > 0 ? f.height : (system ? 13 : 11);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * g_scale))));
    int weight = f.weight > 0 ? f.weight : 400;
    if (system)
        weight = std::max(weight, 700);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferFullHinting);
    Cache().emplace(key, font);
    return font;
}

TEXTMETRIC FontMetrics(const FontDesc& f)
{
    const QFont font = ToQFont(f);
    const QFontMetrics fm(font);
    TEXTMETRIC tm{};
    tm.tmHeight = fm.height();
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmInternalLeading = std::max(0, fm.height() - font.pixelSize());
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = std::max(1, fm.averageCharWidth());
    tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, static_cast<LONG>(fm.maxWidth()));
    tm.tmWeight = font.weight();
    tm.tmItalic = f.italic ? 1 : 0;
    tm.tmUnderlined = f.underline ? 1 : 0;
    return tm;
}

SIZE TextExtent(const FontDesc& f, std::string_view text)
{
    const QFontMetrics fm(ToQFont(f));
    const long tab = 8L * std::max(1, fm.averageCharWidth());
    long x = 0;
    size_t start = 0;
    for (;;) {
        const size_t t = text.find('\t', start);
        const std::string_view part = text.substr(start, t == std::string_view::npos ? std::string_view::npos : t - start);
        x += fm.horizontalAdvance(ToQString(part));
        if (t == std::string_view::npos)
            break;
        // A tab always advances: with stops every 48 pixels, x = 50 goes to 96, and x = 48,
        // already on a stop, goes to 96 as well.
        x = (x / tab + 1) * tab;
        start = t + 1;
    }
    return SIZE{static_cast<LONG>(x), fm.height()};
}

SIZE DialogUnits(const FontDesc& f)
{
    const QFontMetrics fm(ToQFont(f));
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing the 52 letters' width by 26 gives twice the mean; adding 1 and halving rounds it. A
    // width of 338 gives 13, then 14 / 2 = 7 for a mean of 6.5.
    return SIZE{std::max(1, (letters / 26 + 1) / 2), fm.height()};
}

QColor ToQColor(COLORREF c)
{
    // A COLORREF has red in its lowest byte, then green, then blue, so 0x0000FF is pure red. The
    // top byte is ignored.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

COLORREF ToColorRef(const QColor& c)
{
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) | (static_cast<COLORREF>(c.blue()) << 16);
}

QImage ToQImage(const Image& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return QImage();
    QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                QImage::Format_ARGB32);
    // The view only borrows the image's memory; the copy lets the result outlive `image`.
    return view.copy();
}

QImage BitmapPicture(void* bitmap)
{
    auto img = BitmapImage(bitmap);
    return img ? ToQImage(*img) : QImage();
}

QImage IconPicture(void* icon)
{
    // The system's icons are the desktop's.
    struct System {
        LPCSTR id;
        QStyle::StandardPixmap pixmap;
    };
    static const System system[] = {{IDI_HAND, QStyle::SP_MessageBoxCritical},
                                    {IDI_QUESTION, QStyle::SP_MessageBoxQuestion},
                                    {IDI_EXCLAMATION, QStyle::SP_MessageBoxWarning},
                                    {IDI_ASTERISK, QStyle::SP_MessageBoxInformation}};
    auto img = IconImage(icon);
    if (!img)
        return QImage();
    // Styles exist only with a QApplication, not with a plain QGuiApplication. Without one, or
    // when the style has no picture, the core's own image is used.
    if (qApp && qobject_cast<QApplication*>(qApp))
        for (const System& s : system)
            if (icon == StandardIcon(s.id)) {
                const QIcon shown = QApplication::style()->standardIcon(s.pixmap);
                const QImage picture = shown.pixmap(QSize(img->width, img->height)).toImage();
                if (!picture.isNull())
                    return picture.size() == QSize(img->width, img->height)
                               ? picture
                               : picture.scaled(img->width, img->height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
    return ToQImage(*img);
}

QImage ListPicture(void* imageList, int index)
{
    ImageListData* d = LookupImageList(imageList);
    if (!d || index < 0 || index >= static_cast<int>(d->images.size()) || !d->images[static_cast<size_t>(index)])
        return QImage();
    return ToQImage(*d->images[static_cast<size_t>(index)]);
}

int QtIndex(const std::string& utf8, size_t offset, bool dropCarriageReturns)
{
    QString s = ToQString(std::string_view(utf8).substr(0, std::min(offset, utf8.size())));
    if (dropCarriageReturns)
        s.remove(QLatin1Char('\r'));
    return static_cast<int>(s.size());
}

size_t ByteOffset(const std::string& utf8, int qtIndex, bool dropCarriageReturns)
{
    size_t i = 0;
    int units = 0;
    while (i < utf8.size() && units < qtIndex) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // In "a\r\nb" with carriage returns dropped, the line feed is index 1 and b is index 2,
        // which is byte 3.
        if (!(dropCarriageReturns && c == '\r'))
            units += length == 4 ? 2 : 1;  // four-byte characters are two UTF-16 units
        i = std::min(utf8.size(), i + length);
    }
    // Carriage returns right at the found place count as lying before it: index 1 of "a\r\nb"
    // gives byte 2.
    if (dropCarriageReturns)
        while (i < utf8.size() && utf8[i] == '\r')
            ++i;
    return i;
}

}  // namespace window::qt
