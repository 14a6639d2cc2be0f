/*
 * Draws and lays out the parts of the Qt mirrors that stock widgets do not cover. A Canvas owns no
 * picture: at each paint it looks up the core's window by its handle, draws the frame from the
 * style bits, then puts the backend's surface on top. The help window's text goes through
 * FillDocument, which turns rich text runs into character formats over a base font.
 * TreeEntryLayout paints nothing; it asks the view's style the questions needed to tell how much
 * room an entry takes.
 */
#include "WindowQt/Widgets.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Window/Controls.h"
#include "Window/Gdi.h"
#include "Window/WindowImpl.h"
#include "WindowQt/Backend.h"
#include "WindowQt/Fonts.h"

#include <algorithm>
#include <strings.h>

namespace window::qt {
namespace {

QColor Sys(int index)
{
    return ToQColor(GetSysColor(index));
}

// One-pixel bevel just inside r. QRect's right() and bottom() name the last pixel inside, so
// nothing falls outside. The top and left lines stop one pixel short, which leaves the top-right
// and bottom-left corners to the second colour: for a rectangle 10 wide the top line covers x 0 to
// 8 and the right line x 9.
void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(QPen(topLeft, 0));
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(QPen(bottomRight, 0));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace

Canvas::Canvas(QtBackend& backend, HWND hwnd, QWidget* parent) : QWidget(parent), m_backend(backend), m_hwnd(hwnd)
{
    // Without tracking Qt reports mouse moves only while a button is held. Qt itself never gives
    // the canvas the focus by click or Tab.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent*)
{
    // The widget can be asked to paint when the core no longer knows the handle; nothing is drawn
    // then.
    WindowData* w = Lookup(m_hwnd);
    if (!w)
        return;
    QPainter p(this);
    // Only child canvases draw their own frame; a top-level one goes straight to its surface.
    if (!isWindow()) {
        QRect r = rect();
        if (::strcasecmp(w->className.c_str(), "Static") == 0) {
            // The static's type is a number inside the mask, so it is compared as a whole, while
            // SS_SUNKEN is a bit of its own that can accompany a type.
            const DWORD type = w->style & SS_TYPEMASK;
            if (type == SS_BLACKRECT)
                p.fillRect(r, Qt::black);
            else if (type == SS_ETCHEDHORZ)
                Edge(p, QRect(0, 0, r.width(), 2), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
            if (w->style & SS_SUNKEN)
                Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        }
        if (w->style & WS_BORDER) {
            p.setPen(QPen(Qt::black, 0));
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
            // height, hence the -1. Then r shrinks by the border, so that a client or static edge
            // nests inside it instead of painting over it.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (w->exStyle & WS_EX_CLIENTEDGE) {
            Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
            Edge(p, r.adjusted(1, 1, -1, -1), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
        } else if (w->exStyle & WS_EX_STATICEDGE) {
            Edge(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        }
    }
    // Drawn last, so the client picture covers whatever frame drawing reaches into the client
    // area.
    if (const QImage* surface = m_backend.SurfaceOf(m_hwnd))
        p.drawImage(m_backend.ClientOrigin(m_hwnd), *surface);
}

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent), up(new QToolButton(this)), down(new QToolButton(this))
{
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // A held arrow keeps clicking, and pressing it leaves the keyboard focus where it was, as
        // in the edit beside a spin control.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
}

void SpinArrows::resizeEvent(QResizeEvent*)
{
    // An odd height gives its spare pixel to the lower arrow: at 21 the upper gets 10 and the
    // lower 11, with no gap between them.
    const int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    down->setGeometry(0, half, width(), height() - half);
}

void FillDocument(QTextDocument* document, const RichText& text, const QTextCharFormat& base)
{
    document->clear();
    QTextCursor cursor(document);
    for (size_t p = 0; p < text.paragraphs.size(); ++p) {
        // A cleared document already holds one empty block, which takes the first paragraph;
        // adding a block there too would leave a blank line at the top.
        if (p > 0)
            cursor.insertBlock();
        for (const TextRun& run : text.paragraphs[p].runs) {
            QTextCharFormat f = base;
            // Weight, italic and underline are set for both answers, so a plain run does not
            // inherit them from the base. Colour, size and face replace the base only when the run
            // names them; 17 half points become 8.5 points.
            f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.italic);
            f.setFontUnderline(run.underline);
            if (run.color != CLR_DEFAULT)
                f.setForeground(ToQColor(run.color));
            if (run.halfPoints > 0)
                f.setFontPointSize(run.halfPoints / 2.0);
            if (!run.font.empty()) {
                // The face goes through ToQFont so that the run uses the family the rest of the
                // program gets for that name, not the raw name. Only the family is taken; the size
                // stays as set above.
                FontDesc fd;
                fd.face = run.font;
                f.setFontFamilies({ToQFont(fd).family()});
            }
            cursor.insertText(ToQString(run.text), f);
        }
    }
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    // Closing only hides the window, so the pointers to it stay valid and Show can be called
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    text = new QTextEdit(this);
    text->setReadOnly(true);
    text->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setDefault(true);
    row->addWidget(closeButton);
    layout->addLayout(row);
    QObject::connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void HelpWindow::Show(const QString& title, const RichText& rich)
{
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title + QStringLiteral(" - Help"));
    QTextCharFormat base;
    base.setFont(ToQFont(FontDesc{}));
    FillDocument(text->document(), rich, base);
    text->moveCursor(QTextCursor::Start);
    // Centred over the owner, within the screen's free area.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Never larger than the free area, which the clamping of the position below relies on.
    const QSize size(std::min(520, free.width()), std::min(400, free.height()));
    resize(size);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : free.center());
    // right() is the last pixel inside, hence the +1: with a free area from 0 to 1919 and a width
    // of 520 the largest left is 1400. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    r.moveLeft(std::clamp(r.left(), free.left(), std::max(free.left(), free.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), free.top(), std::max(free.top(), free.bottom() - r.height() + 1)));
    move(r.topLeft());
    show();
    raise();
    activateWindow();
    closeButton->setFocus();
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        QWidget::close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TreeEntrySpace TreeEntryLayout(const QTreeWidget* view, const QTreeWidgetItem* item, int width)
{
    // The option the view's delegate paints the entry with; a view without an icon size of its own
    // shows pictures at the style's small icon size.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    // The height is practically unlimited, so that only the width decides where the label wraps.
    option.rect = QRect(0, 0, std::max(1, width), 100000);
    // An entry with a font of its own is measured in it, for instance a bold one, which is wider
    // and may wrap sooner.
    option.font = item->data(0, Qt::FontRole).isValid() ? item->font(0) : view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.text = item->text(0);
    option.features = QStyleOptionViewItem::HasDisplay;
    if (view->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.textElideMode = view->textElideMode();
    const QIcon icon = item->icon(0);
    if (!icon.isNull()) {
        QSize size = view->iconSize();
        if (!size.isValid()) {
            const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
            size = QSize(side, side);
        }
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = icon;
        // An icon may have no picture as large as asked for; the size it really gives decides how
        // much room is left for the label.
        option.decorationSize = icon.actualSize(size);
    }
    QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The label is drawn inside its rectangle less the margin on each side.
    const QRect label = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // A label rectangle 100 wide with a margin of 3 leaves 94 for the text. At least 1 is kept, so
    // a very narrow row still gives a usable width for wrapping.
    const int textWidth = std::max(1, label.width() - 2 * margin);
    const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, textWidth, 100000),
                                                       view->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine,
                                                       option.text);
    const int picture = icon.isNull() ? 0 : option.decorationSize.height();
    const int styled = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).height();
    // The tallest of wrapped text, picture and the style's own idea of the row wins, so a short
    // label beside a tall icon does not cut the icon.
    return TreeEntrySpace{textWidth, std::max({text.height(), picture, styled}) + 2 * margin};
}

}  // namespace window::qt
