/*
 * Paints a list of drawing operations onto a QImage in list order, with one QPainter for the whole
 * list. Replay dispatches on each operation's kind: simple shapes are drawn in place, while text,
 * pictures and scrolls go to helpers. The clip is the state that carries over from one operation
 * to the next, so code that narrows it or changes the composition mode does so between save and
 * restore. Pens and brushes are set again by each operation that needs them. Order matters,
 * because scrolls and inversions work on the pixels already painted.
 */
#include "WindowQt/Replay.h"

#include <QFontMetrics>
#include <QPainter>

#include "Window/DC.h"
#include "WindowQt/Fonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace window::qt {
namespace {

QRect ToQRect(const CRect& r)
{
    // An inverted rectangle becomes an empty one here, so callers need only test for zero size.
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// A line without its last pixel.
void Line(QPainter& p, QPoint from, QPoint to)
{
    if (from == to)
        return;
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    // drawLine paints both end points, so the end is pulled back one pixel along the longer axis:
    // (0,0) to (10,4) is drawn to (9,4). Equal points were turned away above, so the longer axis
    // has a nonzero length.
    QPoint end = to;
    if (std::abs(dx) >= std::abs(dy))
        end.rx() -= dx > 0 ? 1 : -1;
    else
        end.ry() -= dy > 0 ? 1 : -1;
    p.drawLine(from, end);
}

// One line of text from x with its tabs set as TextExtent measures them.
void TextLine(QPainter& p, const QFontMetrics& fm, int x, int baseline, const QString& line)
{
    const int tab = 8 * std::max(1, fm.averageCharWidth());
    int at = x;
    const QStringList parts = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Tab stops count from the line's start x, and a tab moves on by at least one pixel. With
        // stops of 48, text ending at 50 or exactly at 48 continues at 96.
        if (i > 0)
            at = x + ((at - x) / tab + 1) * tab;
        p.drawText(at, baseline, parts[i]);
        at += fm.horizontalAdvance(parts[i]);
    }
}

// Follows the same tab steps as TextLine, from zero. The two must change together, or aligned text
// and its opaque background no longer match the drawn glyphs.
int LineWidth(const QFontMetrics& fm, const QString& line)
{
    const int tab = 8 * std::max(1, fm.averageCharWidth());
    int w = 0;
    const QStringList parts = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w = (w / tab + 1) * tab;
        w += fm.horizontalAdvance(parts[i]);
    }
    return w;
}

void Text(QPainter& p, const DrawOp& op)
{
    const QFont font = ToQFont(op.font);
    const QFontMetrics fm(font);
    p.save();
    p.setFont(font);
    p.setPen(ToQColor(op.color));
    const QRect r = ToQRect(op.rect);
    // Flags of zero also mean no clipping, not just DT_NOCLIP.
    if (!(op.flags & DT_NOCLIP) && op.flags)
        p.setClipRect(r, Qt::IntersectClip);
    const QStringList lines = ToQString(op.text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    // The line and the place in it of the mnemonic's character.
    qsizetype markLine = -1, markAt = -1;
    if (op.mnemonic >= 0 && static_cast<size_t>(op.mnemonic) < op.text.size() && op.text.find('\r') == std::string::npos) {
        const std::string_view before = std::string_view(op.text).substr(0, static_cast<size_t>(op.mnemonic));
        markLine = static_cast<qsizetype>(std::count(before.begin(), before.end(), '\n'));
        const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        markAt = ToQString(before.substr(lineStart)).size();
    }
    const int lineH = fm.height();
    qsizetype lineNo = 0;
    int y = r.top();
    if ((op.flags & DT_SINGLELINE) && (op.flags & DT_VCENTER))
        y = r.top() + (r.height() - lineH) / 2;
    else if ((op.flags & DT_SINGLELINE) && (op.flags & DT_BOTTOM))
        y = r.bottom() + 1 - lineH;
    for (const QString& line : lines) {
        const int w = LineWidth(fm, line);
        int x = r.left();
        if (op.flags & DT_CENTER)
            x = r.left() + (r.width() - w) / 2;
        else if (op.flags & DT_RIGHT)
            x = r.left() + r.width() - w;
        if (op.opaque)
            p.fillRect(QRect(x, y, w, lineH), ToQColor(op.fill));
        TextLine(p, fm, x, y + fm.ascent(), line);
        // The advance of the text before the mark knows nothing of tab stops, so a tab there rules
        // out the underline. The line counter stands first in the condition so that it advances
        // for every line.
        if (lineNo++ == markLine && markAt < line.size() && !line.left(markAt + 1).contains(QLatin1Char('\t'))) {
            const int from = x + fm.horizontalAdvance(line.left(markAt));
            const int width = fm.horizontalAdvance(line.mid(markAt, 1));
            const int under = y + fm.ascent() + std::max(1, fm.underlinePos());
            p.fillRect(QRect(from, under, std::max(1, width), std::max(1, fm.lineWidth())), ToQColor(op.color));
        }
        y += lineH;
    }
    p.restore();
}

void Picture(QPainter& p, const DrawOp& op, bool icon)
{
    QImage img = icon ? IconPicture(op.handle)
                 : op.image   ? ToQImage(*op.image)
                 : op.index >= 0 ? ListPicture(op.handle, op.index)
                                 : BitmapPicture(op.handle);
    // A handle that yields no bitmap or list picture is tried as an icon before giving up.
    if (img.isNull() && !icon && !op.image)
        img = IconPicture(op.handle);
    if (img.isNull())
        return;
    QRect r = ToQRect(op.rect);
    if (icon || op.index >= 0) {
        p.drawImage(r.topLeft(), img);
        return;
    }
    // A picture shrinks with the dialog units, its place in the window with it, so it keeps fitting
    // the controls laid out in the smaller units (its size rounded down, as theirs is). Icons keep
    // their size: their places are reckoned in their own pixels.
    const double share = PictureScale();
    if (share != 1.0) {
        // With a share of 0.75, a 25 by 25 picture at (10,21) lands at (8,16) with size 18 by 18.
        auto scaled = [share](int v) { return static_cast<int>(std::lround(v * share)); };
        auto size = [share](int v) { return std::max(1, static_cast<int>(std::floor(v * share))); };
        r = QRect(scaled(r.left()), scaled(r.top()), size(r.width()), size(r.height()));
    }
    if (r.size() == img.size()) {
        p.drawImage(r.topLeft(), img);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(r, img);
    p.restore();
}

void Scroll(QPainter& p, QImage& surface, const DrawOp& op)
{
    const QRect r = ToQRect(op.rect).intersected(surface.rect());
    if (r.isEmpty())
        return;
    // The pixels are copied out first because source and target overlap in the same image. The
    // strip uncovered by the move keeps its old pixels until a later operation paints it.
    const QImage moved = surface.copy(r);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft() + QPoint(op.dx, op.dy), moved);
    p.restore();
}

}  // namespace

void Replay(QImage& surface, const DisplayList& list)
{
    if (surface.isNull() || list.empty())
        return;
    QPainter p(&surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(surface.rect());
    for (const DrawOp& op : list) {
        const QRect r = ToQRect(op.rect);
        switch (op.kind) {
        case DrawKind::Clip:
            // Replaces the previous clip instead of narrowing it, so a later Clip can widen the
            // area again, up to the whole surface.
            p.setClipRect(r.intersected(surface.rect()));
            break;
        case DrawKind::FillRect:
            p.fillRect(r, ToQColor(op.fill));
            break;
        case DrawKind::FrameRect:
            if (r.width() > 0 && r.height() > 0) {
                p.setPen(QPen(ToQColor(op.color), 0));
                p.setBrush(Qt::NoBrush);
                // A one-pixel outline covers one pixel more than the size given to drawRect, hence
                // the reduction: a width of 10 is passed as 9 and fills columns 0 to 9.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            break;
        case DrawKind::Rectangle:
            if (r.width() > 0 && r.height() > 0) {
                if (!op.hollowFill)
                    p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(op.fill));
                p.setPen(QPen(ToQColor(op.color), 0));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            break;
        case DrawKind::Line:
            p.setPen(QPen(ToQColor(op.color), std::max(0, op.penWidth > 1 ? op.penWidth : 0)));
            // The raw corners are used because ToQRect would flatten a line running left or up.
            Line(p, QPoint(op.rect.left, op.rect.top), QPoint(op.rect.right, op.rect.bottom));
            break;
        case DrawKind::Edge3d:
            if (r.width() > 0 && r.height() > 0) {
                // QRect's right and bottom are the last pixels inside. The first colour stops one
                // pixel short of the far corners, which belong to the second: at width 10 the top
                // edge covers 0 to 8 and the right edge is column 9.
                const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
                p.setPen(QPen(ToQColor(op.color), 0));
                p.drawLine(x0, y0, std::max(x0, x1 - 1), y0);
                p.drawLine(x0, y0, x0, std::max(y0, y1 - 1));
                p.setPen(QPen(ToQColor(op.fill), 0));
                p.drawLine(x1, y0, x1, y1);
                p.drawLine(x0, y1, x1, y1);
            }
            break;
        case DrawKind::Text:
            Text(p, op);
            break;
        case DrawKind::FocusRect:
            if (r.width() > 0 && r.height() > 0) {
                p.save();
                // Difference with white inverts what lies beneath, so a channel of 200 becomes 55,
                // and drawing the same rectangle again brings back 200.
                p.setCompositionMode(QPainter::CompositionMode_Difference);
                p.setPen(QPen(Qt::white, 0, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.restore();
            }
            break;
        case DrawKind::InvertRect:
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.fillRect(r, Qt::white);
            p.restore();
            break;
        case DrawKind::Image:
            Picture(p, op, false);
            break;
        case DrawKind::Icon:
            Picture(p, op, true);
            break;
        case DrawKind::Scroll:
            Scroll(p, surface, op);
            break;
        }
    }
}

}  // namespace window::qt
