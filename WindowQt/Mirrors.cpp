// The mirrors: which widget shows which window, and bringing each up to date with the core.
#include "WindowQt/Backend.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

#include "Window/Controls.h"
#include "Window/ControlsImpl.h"
#include "Window/Frame.h"
#include "Window/Gdi.h"
#include "Window/ImageList.h"
#include "Window/ListCtrl.h"
#include "Window/RichEditCtrl.h"
#include "Window/TreeCtrl.h"
#include "Window/WindowImpl.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/Look.h"
#include "WindowQt/Widgets.h"

#include <algorithm>
#include <strings.h>
#include <unordered_set>

namespace window::qt {

// Posted to a list view's own window when a heading is clicked, with the column in wParam. It goes
// through the queue, so the core handles the click after Qt's signal has returned.
inline constexpr UINT WM_LAYER_COLUMNCLICK = 0x7F03;

namespace {

bool ClassIs(const WindowData& w, const char* name)
{
    // Window class names compare without regard to case, so "BUTTON" and "Button" are the same
    // class.
    return ::strcasecmp(w.className.c_str(), name) == 0;
}

void NoFocus(QWidget* w)
{
    // Takes clicks and Tab away from Qt as ways to move the focus; SyncFocus moves it with
    // setFocus, which works under this policy too. Only the children present now are reached, so a
    // widget that gains a child later needs another call, as SyncCombo does.
    w->setFocusPolicy(Qt::NoFocus);
    for (QWidget* c : w->findChildren<QWidget*>())
        c->setFocusPolicy(Qt::NoFocus);
}

// A list shows its selected rows in the highlight colour while it has the focus and in the face
// colour while it has not: the focused list's row stands out from the others'.
void ShowListFocus(Mirror& m, bool focused)
{
    if ((m.kind != Kind::ListBox && m.kind != Kind::ListView && m.kind != Kind::TreeView) || !m.outer)
        return;
    QPalette p = m.outer->palette();
    // Active and Inactive get the same colours, so the highlight follows the core's focus alone
    // and not whether Qt holds the window for the active one.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, ToQColor(::GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE)));
        p.setColor(g, QPalette::HighlightedText, ToQColor(::GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)));
    }
    m.outer->setPalette(p);
}

QIcon Picture(const QImage& image)
{
    // An empty icon, set on a widget or item, also clears the picture it had before.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// A state image beside an item's image, as lists and trees show them.
QImage Beside(const QImage& first, const QImage& second)
{
    if (first.isNull())
        return second;
    if (second.isNull())
        return first;
    // Both pictures are aligned at the top: a state image of 16 x 16 before a picture of 32 x 32
    // gives 48 x 32, with the space below the smaller one left transparent.
    QImage both(first.width() + second.width(), std::max(first.height(), second.height()),
                QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawImage(0, 0, first);
    p.drawImage(first.width(), 0, second);
    return both;
}

// A read-only edit is greyed as the platform shows it: the dialog's face behind its text.
void ShowReadOnly(QWidget* edit, bool readOnly)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->setReadOnly(readOnly);
    QPalette pal = edit->palette();
    // The colours are taken from the style's palette and not from the edit's own, whose Base may
    // already be the grey of an earlier call. That way an edit which becomes writable again gets
    // its field colour back.
    const QPalette normal = edit->style()->standardPalette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Base, readOnly ? normal.color(g, QPalette::Window) : normal.color(g, QPalette::Base));
    if (pal != edit->palette())
        edit->setPalette(pal);
}

HIMAGELIST ListOf(CImageList* list)
{
    return list ? list->m_hImageList : nullptr;
}

// Each row of a tree as tall as its label needs, wrapped at word breaks to the width the label has
// beside its indentation and picture.
void WrapTreeRows(QTreeWidget* view)
{
    // The viewport has no width until it is laid out. Nothing is lost by leaving then, as
    // RowWrapper calls again on the resize that gives it one.
    const int width = view->viewport()->width();
    if (width <= 0)
        return;
    std::vector<std::pair<QTreeWidgetItem*, int>> todo;
    // The depth counts the indentations before a label. With a decorated root, a viewport of 200
    // and an indentation of 20, a top-level label has 200 - 20 = 180 pixels and its child 160.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        todo.emplace_back(view->topLevelItem(i), view->rootIsDecorated() ? 1 : 0);
    while (!todo.empty()) {
        // A copy, since pop_back ends the life of the entry and the children are then pushed into
        // the same vector. The rows may be taken in any order, because each height depends only on
        // its own label and depth.
        auto [item, depth] = todo.back();
        todo.pop_back();
        for (int i = 0; i < item->childCount(); ++i)
            todo.emplace_back(item->child(i), depth + 1);
        // Only the height is asked for; the width of 0 leaves the column's width out of it. The
        // hint is set just when it differs, which spares the view a new layout on calls that
        // change nothing.
        const QSize hint(0, TreeEntryLayout(view, item, width - depth * view->indentation()).height);
        if (item->sizeHint(0) != hint)
            item->setSizeHint(0, hint);
    }
}

// Scrolls a tree's row whole into its view. Qt's own scrolling by rows takes a row the foot cuts
// for one in view when the rows differ in height (it counts the rows a page holds at the list's
// end): the rows above it then go up one by one until it shows whole, or stands at the top.
void ScrollRowWhole(QTreeWidget* view, QTreeWidgetItem* item)
{
    view->scrollToItem(item);
    QScrollBar* bar = view->verticalScrollBar();
    const QRect room = view->viewport()->rect();
    // The row's place is read anew after each step, as scrolling moves it. A row taller than the
    // viewport can never show its foot, so the loop also ends once the row's top reaches the top
    // of the view.
    for (QRect row = view->visualItemRect(item); row.isValid() && row.bottom() > room.bottom() && row.top() > room.top();
         row = view->visualItemRect(item)) {
        // At the end of its range the bar keeps its value; without this test the loop would go on
        // for ever there.
        const int was = bar->value();
        bar->setValue(was + 1);
        if (bar->value() == was)
            break;
    }
}

// Wraps a tree's rows again for the width they have now; the highlighted row, taller or pushed
// down by the rows before it, is scrolled whole into the view again.
void RewrapTreeRows(QTreeWidget* view)
{
    // Wrapping comes first: the row's rectangle read below has to be the one with the new heights.
    WrapTreeRows(view);
    QTreeWidgetItem* current = view->currentItem();
    // A current row without highlight is one the core does not have selected, so the view is not
    // moved for it.
    if (!current || !current->isSelected())
        return;
    const QRect row = view->visualItemRect(current);
    const QRect room = view->viewport()->rect();
    // A row already whole in sight is left where it is, so that a mere change of width does not
    // undo the user's scrolling.
    if (row.isValid() && (row.top() < room.top() || row.bottom() > room.bottom()))
        ScrollRowWhole(view, current);
}

// Wraps a tree's rows again whenever the width its labels have changes (the viewport is laid out
// after the tree is placed, and again when a scroll bar comes or goes).
class RowWrapper : public QObject {
public:
    // Made a child of the view, which therefore deletes it; nobody else needs to keep the pointer.
    // The filter sits on the viewport because its width, not the tree's, shrinks when a scroll bar
    // appears.
    explicit RowWrapper(QTreeWidget* view) : QObject(view), m_view(view) { view->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_view->viewport()) {
            RewrapTreeRows(m_view);
        }
        // False lets the resize go on to the view, which still has to lay itself out.
        return false;
    }

private:
    QTreeWidget* m_view;
};

}  // namespace

// ---- Look-ups ----

QWidget* QtBackend::WidgetOf(HWND hwnd) const
{
    // Null both for a window without a mirror and for a mirror that has no widget, for instance
    // one of Kind::None or one not created yet.
    Mirror* m = Find(hwnd);
    return m ? m->outer.data() : nullptr;
}

QWidget* QtBackend::ClientWidgetOf(HWND hwnd) const
{
    Mirror* m = Find(hwnd);
    return m ? m->client.data() : nullptr;
}

QPoint QtBackend::ClientOrigin(HWND hwnd) const
{
    Mirror* m = Find(hwnd);
    return m ? m->origin : QPoint();
}

const QImage* QtBackend::SurfaceOf(HWND hwnd) const
{
    Mirror* m = Find(hwnd);
    // Points into the mirror itself, so the caller must not keep it beyond the mirror's life or
    // across a change of the surface. An empty surface is reported as none.
    return m && !m->surface.isNull() ? &m->surface : nullptr;
}

QMenuBar* QtBackend::MenuBarOf(HWND hwnd) const
{
    Mirror* m = Find(hwnd);
    auto* main = m ? qobject_cast<QMainWindow*>(m->outer.data()) : nullptr;
    return main ? main->menuBar() : nullptr;
}

HWND QtBackend::WindowOf(const QWidget* widget) const
{
    // Climbs to the nearest registered widget, so inner parts that Qt makes for itself, such as a
    // scroll bar in a list, lead to the control's window. The look-up comes before the isWindow
    // test, because top-level widgets are registered too; the climb ends there, so a pop-up is not
    // taken for the window that opened it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property("trellanGone").toBool())
            return nullptr;
        auto it = m_byWidget.find(w);
        if (it != m_byWidget.end())
            return it->second;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

void QtBackend::Register(Mirror& m, QWidget* widget)
{
    // Outer, client and input are often one widget and are then registered repeatedly, which just
    // writes the same handle again.
    if (widget)
        m_byWidget[widget] = m.hwnd;
}

// ---- Kinds ----

Kind QtBackend::KindOf(HWND hwnd) const
{
    // Decides which widget Create makes. Kind::None means that the window gets no widget at all.
    WindowData* w = Lookup(hwnd);
    if (!w || ClassIs(*w, "tooltips_class32"))
        return Kind::None;
    // A window that is not a child becomes a main window when it is a frame or has a menu, since
    // it then needs room for a menu bar; others are a single canvas.
    if (!(w->style & WS_CHILD))
        return dynamic_cast<CFrameWnd*>(w->object) || w->menu ? Kind::MainWindow : Kind::TopCanvas;
    // The parent's mirror must exist before the child's kind is asked for, as the answer depends
    // on the parent's kind.
    Mirror* parent = Find(w->parent);
    if (!parent)
        return Kind::None;
    // Tested before the class name: whatever is a child of the MDI area is an MDI child, even if
    // its class would fit one of the cases below.
    switch (parent->kind) {
    case Kind::MdiArea:
        return Kind::MdiChild;
    case Kind::Canvas:
    case Kind::TopCanvas:
    case Kind::MainWindow:
    case Kind::MdiChild:
        break;
    default:
        return Kind::None;  // the standard controls have no child windows of their own
    }
    if (ClassIs(*w, "MDIClient"))
        return Kind::MdiArea;
    if (ClassIs(*w, "Button")) {
        switch (w->style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return Kind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return Kind::RadioButton;
        case BS_GROUPBOX:
            return Kind::GroupBox;
        // The program paints an owner-drawn button itself, so it gets a surface to paint on and
        // not a Qt button with a look of its own.
        case BS_OWNERDRAW:
            return Kind::Canvas;
        default:
            return Kind::PushButton;
        }
    }
    if (ClassIs(*w, "Edit"))
        return (w->style & ES_MULTILINE) ? Kind::TextEdit : Kind::LineEdit;
    if (ClassIs(*w, "ListBox") || ClassIs(*w, "CheckListBox"))
        return Kind::ListBox;
    if (ClassIs(*w, "ComboBox"))
        return Kind::ComboBox;
    if (ClassIs(*w, "SysListView32"))
        return Kind::ListView;
    if (ClassIs(*w, "SysTreeView32"))
        return Kind::TreeView;
    for (const char* rich : {"RICHEDIT", "RichEdit20A", "RichEdit20W", "RICHEDIT50W"})
        if (ClassIs(*w, rich))
            return Kind::RichEdit;
    if (ClassIs(*w, "msctls_progress32"))
        return Kind::Progress;
    if (ClassIs(*w, "msctls_updown32"))
        return Kind::Spin;
    // Recognised by its C++ class and not by a window class name, so a status bar without such an
    // object attached falls through to a canvas.
    if (dynamic_cast<CStatusBar*>(w->object))
        return Kind::StatusBar;
    // What is left, labels and pictures among them, is drawn by the core's own painting.
    return Kind::Canvas;
}

QWidget* QtBackend::ParentClient(const Mirror& m, QPoint* origin) const
{
    // The origin is written only on success. It is where the parent's client area begins inside
    // its widget, and a child's position has to be shifted by it.
    WindowData* w = Lookup(m.hwnd);
    Mirror* p = w ? Find(w->parent) : nullptr;
    if (!p || !p->client)
        return nullptr;
    *origin = p->origin;
    return p->client;
}

// ---- Creation ----

void QtBackend::Ensure(Mirror& m)
{
    if (m.created)
        return;
    WindowData* w = Lookup(m.hwnd);
    if (!w)
        return;
    // The parent, or for a top-level window its owner, comes first, because Create hangs the new
    // widget under the one it already has. The recursion climbs as far as mirrors are found.
    if (Mirror* p = Find((w->style & WS_CHILD) ? w->parent : w->owner))
        Ensure(*p);
    Create(m);
    // The new widget knows nothing yet, so all change bits are set and its text, state, place and
    // visibility are brought over at once.
    Apply(m, ~0u);
}

void QtBackend::Create(Mirror& m)
{
    // Set before anything can fail: a window that gets no widget is not tried again by Ensure.
    m.created = true;
    WindowData* w = Lookup(m.hwnd);
    if (!w || m.kind == Kind::None)
        return;
    const HWND h = m.hwnd;
    QPoint origin;
    QWidget* parent = nullptr;
    if (m.kind == Kind::TopCanvas || m.kind == Kind::MainWindow) {
        // The owner's top-level widget becomes the parent, so that Qt keeps the owned window above
        // it. Without an owner's widget the window stands alone.
        Mirror* owner = Find(w->owner);
        parent = owner && owner->outer ? owner->outer->window() : nullptr;
    } else if (m.kind != Kind::MdiChild) {
        parent = ParentClient(m, &origin);
        // No client widget to sit in: the mirror is turned into Kind::None and stays without a
        // widget.
        if (!parent) {
            m.kind = Kind::None;
            return;
        }
    }
    QWidget* outer = nullptr;
    // Each case sets up to three widgets: outer is the one placed, shown and enabled, client holds
    // the child windows' widgets, and input is the one that tracks the mouse. For simple controls
    // they are the same; in scrolling views the mouse arrives at the viewport.
    switch (m.kind) {
    case Kind::Canvas: {
        auto* c = new Canvas(*this, h, parent);
        outer = m.client = m.input = c;
        break;
    }
    case Kind::TopCanvas: {
        auto* c = new Canvas(*this, h, parent);
        Qt::WindowFlags flags = (w->style & WS_POPUP) || ClassIs(*w, "#32770") ? Qt::Dialog : Qt::Window;
        // WS_CAPTION consists of two bits, one of which is WS_BORDER alone, so the whole mask is
        // compared: a window with just a border has no title bar.
        if ((w->style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;
        // The canvas was made as a child of its owner's widget; these flags turn it into a window
        // of its own while it keeps that parent.
        c->setWindowFlags(flags);
        outer = m.client = m.input = c;
        break;
    }
    case Kind::MainWindow: {
        auto* main = new QMainWindow(parent, Qt::Window);
        auto* c = new Canvas(*this, h, main);
        // The canvas covers only the room Qt leaves beside the menu bar. ApplyGeometry allows for
        // the difference between the two sizes.
        main->setCentralWidget(c);
        outer = main;
        m.client = m.input = c;
        break;
    }
    case Kind::MdiArea: {
        auto* area = new QMdiArea(parent);
        // Tells the core when the user activates another child. While Sync runs the change comes
        // from the core itself, and a child the core already has active needs no message; without
        // these tests the two sides would answer each other.
        QObject::connect(area, &QMdiArea::subWindowActivated, this, [this, h](QMdiSubWindow* sub) {
            if (m_syncing || !sub)
                return;
            const HWND child = WindowOf(sub->widget());
            if (child && child != reinterpret_cast<HWND>(::SendMessage(h, WM_MDIGETACTIVE, 0, 0)))
                ::PostMessage(h, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        });
        outer = area;
        m.client = area->viewport();
        break;
    }
    case Kind::MdiChild: {
        Mirror* p = Find(w->parent);
        auto* area = p ? qobject_cast<QMdiArea*>(p->outer.data()) : nullptr;
        if (!area) {
            m.kind = Kind::None;
            return;
        }
        auto* c = new Canvas(*this, h, nullptr);
        QMdiSubWindow* sub = area->addSubWindow(c);
        // Closing must not delete the widget, as the mirror goes on pointing to it; addSubWindow
        // sets the attribute on the frame it makes.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        outer = sub;
        m.client = m.input = c;
        break;
    }
    case Kind::PushButton: {
        auto* b = new QPushButton(parent);
        // Otherwise Qt makes the focused button of a dialog the default one by itself;
        // ApplyContent sets the default from the button's style.
        b->setAutoDefault(false);
        outer = m.client = m.input = b;
        break;
    }
    case Kind::CheckBox:
        outer = m.client = m.input = new QCheckBox(parent);
        break;
    case Kind::RadioButton: {
        auto* r = new QRadioButton(parent);
        r->setAutoExclusive(false);  // the core keeps the group
        outer = m.client = m.input = r;
        break;
    }
    case Kind::GroupBox: {
        auto* g = new QGroupBox(parent);
        // The box lies across the controls inside its frame, so mouse events must pass through it.
        // It has no input widget for the same reason.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        outer = m.client = g;
        break;
    }
    case Kind::LineEdit: {
        auto* e = new QLineEdit(parent);
        // Qt's own edit menu is not shown; the request for a context menu is left to the parent.
        e->setContextMenuPolicy(Qt::NoContextMenu);
        outer = m.client = m.input = e;
        break;
    }
    case Kind::TextEdit: {
        auto* e = new QPlainTextEdit(parent);
        e->setContextMenuPolicy(Qt::NoContextMenu);
        outer = m.client = e;
        m.input = e->viewport();
        break;
    }
    case Kind::ListBox: {
        auto* l = new QListWidget(parent);
        outer = m.client = l;
        m.input = l->viewport();
        break;
    }
    case Kind::ComboBox: {
        auto* c = new QComboBox(parent);
        // The activated signal comes from the user's choice, also when the same entry is picked
        // again, and not from setCurrentIndex in SyncCombo.
        QObject::connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, h](int index) {
            if (!m_syncing)
                ItemPicked(h, index);
        });
        outer = m.client = c;
        break;
    }
    case Kind::ListView: {
        // A tree widget serves as the list because it has columns and a header; with no root
        // decoration its top-level items look like plain rows.
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setAllColumnsShowFocus(true);
        t->header()->setSectionsMovable(false);
        QObject::connect(t->header(), &QHeaderView::sectionClicked, this, [this, h](int column) {
            if (!m_syncing)
                ::PostMessage(h, WM_LAYER_COLUMNCLICK, static_cast<WPARAM>(column), 0);
        });
        outer = m.client = t;
        m.input = t->viewport();
        break;
    }
    case Kind::TreeView: {
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        t->setExpandsOnDoubleClick(false);
        // A label longer than the tree is wide wraps onto more lines of its row, never cut off.
        t->setWordWrap(true);
        // Must stay off: with uniform heights Qt would measure one row and give its height to all,
        // and wrapped labels would be cut.
        t->setUniformRowHeights(false);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        new RowWrapper(t);
        // Carries the user's opening or closing of a node to the core. The call is posted as a
        // task, so the tree is not changed in the middle of Qt's signal, and the window is looked
        // up only when the task runs, as it may be gone by then.
        auto expand = [this, h](QTreeWidgetItem* item, UINT code) {
            if (m_syncing || !item)
                return;
            // SyncTree stores the core's handle of the node under this role.
            auto* node = reinterpret_cast<HTREEITEM>(item->data(0, Qt::UserRole).value<quintptr>());
            MessageQueue::ForThisThread()->PostTask([h, node, code] {
                if (auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(h)))
                    tree->Expand(node, code);
            });
            // The widget has already opened or closed the row by itself; marking the tree dirty
            // has it set to the core's state again, whatever the core decides.
            MarkDirty(h, ChangeContent);
        };
        QObject::connect(t, &QTreeWidget::itemExpanded, this, [expand](QTreeWidgetItem* i) { expand(i, TVE_EXPAND); });
        QObject::connect(t, &QTreeWidget::itemCollapsed, this, [expand](QTreeWidgetItem* i) { expand(i, TVE_COLLAPSE); });
        outer = m.client = t;
        m.input = t->viewport();
        break;
    }
    case Kind::RichEdit: {
        auto* e = new QTextEdit(parent);
        e->setReadOnly(true);
        e->setContextMenuPolicy(Qt::NoContextMenu);
        outer = m.client = e;
        m.input = e->viewport();
        break;
    }
    case Kind::Progress: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        outer = m.client = p;
        break;
    }
    case Kind::Spin: {
        auto* s = new SpinArrows(parent);
        // The direction travels in wParam: 1 for the up arrow, 0 for the down arrow.
        QObject::connect(s->up, &QToolButton::clicked, this, [h] { ::PostMessage(h, WM_LAYER_USERSELECT, 1, 0); });
        QObject::connect(s->down, &QToolButton::clicked, this, [h] { ::PostMessage(h, WM_LAYER_USERSELECT, 0, 0); });
        outer = m.client = s;
        break;
    }
    case Kind::StatusBar: {
        auto* s = new QStatusBar(parent);
        s->setSizeGripEnabled(false);
        outer = m.client = s;
        break;
    }
    case Kind::None:
        return;
    }
    // Set only here, so the early returns above leave the mirror without an outer widget, which
    // Apply and ApplyGeometry take as nothing to do.
    m.outer = outer;
    // A window of the program keeps the program's palette when the desktop's changes.
    if (outer->isWindow())
        outer->setPalette(ClassicPalette());
    // In these kinds the widget covers the whole window with its border, so the client area starts
    // at the insets: a border of 2 gives the origin (2, 2). The other kinds keep the origin they
    // have.
    if (m.kind == Kind::Canvas || m.kind == Kind::PushButton || m.kind == Kind::CheckBox || m.kind == Kind::RadioButton ||
        m.kind == Kind::LineEdit || m.kind == Kind::ListBox || m.kind == Kind::TextEdit || m.kind == Kind::ListView ||
        m.kind == Kind::TreeView || m.kind == Kind::RichEdit || m.kind == Kind::Progress || m.kind == Kind::StatusBar) {
        const CRect in = w->ClientInsets();
        m.origin = QPoint(in.left, in.top);
    }
    // The modal state was asked for before the widget existed. It has to be set before the window
    // is shown, as Qt does not apply it to a visible one.
    if (m.kind == Kind::TopCanvas && std::find(m_modalPending.begin(), m_modalPending.end(), h) != m_modalPending.end())
        outer->setWindowModality(Qt::ApplicationModal);
    NoFocus(outer);
    if (m.input)
        m.input->setMouseTracking(true);
    Register(m, outer);
    Register(m, m.client);
    Register(m, m.input);
    // Put below its siblings, so that the box does not cover controls made before it.
    if (m.kind == Kind::GroupBox)
        outer->lower();
    // The window may have had the focus before its widget existed, and SyncFocus acts only on a
    // change.
    ShowListFocus(m, ::GetFocus() == h);
}

// ---- Bringing a mirror up to date ----

void QtBackend::ApplyGeometry(Mirror& m)
{
    WindowData* w = Lookup(m.hwnd);
    QWidget* o = m.outer;
    if (!w || !o)
        return;
    const CRect r = w->rect;
    // Top-level and MDI windows are sized by their client area, as Qt's frame need not be as thick
    // as the core's; child controls take their whole rectangle.
    const CRect cr = w->ClientRect();
    const QSize client(cr.Width(), cr.Height());
    switch (m.kind) {
    case Kind::TopCanvas:
    case Kind::MainWindow: {
        // Maximized: the window manager's size, which comes back to the core as a resize.
        if (w->maximized && o->isMaximized())
            break;
        QSize decor(0, 0);
        if (auto* main = qobject_cast<QMainWindow*>(o)) {
            // Once shown, what the main window needs beside its canvas is measured. Before that
            // the sizes are not laid out yet and the menu bar's hint stands in: a client of 640 x
            // 480 and a bar of 22 give 640 x 502.
            if (main->isVisible() && m.client && m.client->isVisible())
                decor = main->size() - m.client->size();
            else if (main->menuBar()->isVisibleTo(main))
                decor = QSize(0, main->menuBar()->sizeHint().height());
        }
        const QSize want = client + decor;
        if (!(w->style & WS_THICKFRAME)) {
            // Fixed in size: the window manager hears so (its smallest and largest sizes).
            if (o->minimumSize() != want || o->maximumSize() != want)
                o->setFixedSize(want);
        } else {
            // Resizable down to the smallest size the window asks for.
            MINMAXINFO mmi{};
            ::SendMessage(m.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            const CRect in = w->ClientInsets();
            // The core's smallest size includes its own frame, Qt's does not: the insets are taken
            // off and Qt's menu bar is added. A smallest width of 400 with insets of 4 on both
            // sides gives 392. If the window leaves the structure at zero, max keeps the result
            // from going negative.
            const QSize least(std::max(0, static_cast<int>(mmi.ptMinTrackSize.x) - in.left - in.right) + decor.width(),
                              std::max(0, static_cast<int>(mmi.ptMinTrackSize.y) - in.top - in.bottom) + decor.height());
            // Lifts the limit that setFixedSize left behind if the window had no sizing frame
            // earlier.
            if (o->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
                o->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (o->minimumSize() != least)
                o->setMinimumSize(least);
        }
        if (o->size() != want)
            o->resize(want);
        if (o->pos() != QPoint(r.left, r.top))
            o->move(r.left, r.top);
        break;
    }
    case Kind::MdiChild: {
        if (w->maximized && o->isMaximized())
            break;
        QSize decor;
        if (o->isVisible() && m.client && m.client->isVisible()) {
            decor = o->size() - m.client->size();
        } else {
            // Not shown yet, so the frame is worked out from the style: with a frame of 4 and a
            // title bar of 24, a client of 200 x 100 becomes 208 x 128.
            const int frame = o->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, o);
            decor = QSize(2 * frame, o->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, o) + frame);
        }
        const QRect g(QPoint(r.left, r.top), client + decor);
        if (o->geometry() != g)
            o->setGeometry(g);
        break;
    }
    default: {
        QRect g(r.left + 0, r.top, r.Width(), r.Height());
        // The core counts a child's place from the parent's client area, Qt from the corner of the
        // parent's widget; the parent's origin is the distance between them.
        if (Mirror* p = Find(w->parent))
            g.translate(p->origin);
        // The core's height can include the dropped list. With a height of 120 and a hint of 24
        // the box is 24 high, while one given just 18 stays at 18.
        if (auto* combo = qobject_cast<QComboBox*>(o))
            g.setHeight(std::min(g.height(), combo->sizeHint().height()));
        if (o->geometry() != g) {
            o->setGeometry(g);
            if (m.kind == Kind::TreeView)
                RewrapTreeRows(static_cast<QTreeWidget*>(o));
        }
        break;
    }
    }
}

void QtBackend::Apply(Mirror& m, unsigned bits)
{
    WindowData* w = Lookup(m.hwnd);
    QWidget* o = m.outer;
    if (!w || !o)
        return;
    // The font comes before content and geometry, because row heights and size hints are measured
    // with it. The fontSet flag tells a first call from one where the font is unchanged, also when
    // that font is null.
    if (!m.fontSet || m.font != w->font) {
        if (w->font)
            o->setFont(ToQFont(FontOf(w->font)));
        m.font = w->font;
        m.fontSet = true;
    }
    if (m.kind == Kind::Canvas) {
        // Read again each time, since a changed border moves the client area and the children are
        // placed by this origin.
        const CRect in = w->ClientInsets();
        m.origin = QPoint(in.left, in.top);
        // A static without SS_NOTIFY lets the mouse through to its parent.
        if (ClassIs(*w, "Static"))
            o->setAttribute(Qt::WA_TransparentForMouseEvents, !(w->style & SS_NOTIFY));
    }
    const QString text = ToQString(w->text);
    switch (m.kind) {
    case Kind::TopCanvas:
    case Kind::MdiChild:
    case Kind::MainWindow:
        o->setWindowTitle(text);
        if (bits & ChangeContent) {
            // The small icon is preferred and the big one used in its absence. If neither gives a
            // picture, a top-level window keeps the icon it has.
            QImage icon = IconPicture(w->iconSmall ? w->iconSmall : w->iconBig);
            if (icon.isNull() && m.kind == Kind::MdiChild) {
                icon = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);  // no icon rather than Qt's
                icon.fill(Qt::transparent);
            }
            if (!icon.isNull())
                o->setWindowIcon(Picture(icon));
        }
        // The handles are compared as well, so a menu replaced without a menu change being
        // reported is still picked up.
        if (m.kind == Kind::MainWindow && (bits & ChangeMenu || m.menu != ::GetMenu(m.hwnd)))
            SyncMenuBar(m);
        break;
    default:
        break;
    }
    // A window that merely moved or changed focus keeps its content as it is, which saves long
    // lists and trees from being read again.
    if (bits & ~static_cast<unsigned>(ChangeGeometry | ChangeFocus))
        ApplyContent(m, bits);
    ApplyGeometry(m);
    // Qt disables and greys all controls inside a disabled widget. For top-level and MDI windows
    // the style bit is therefore not passed on to the widget.
    if (!o->isWindow() && m.kind != Kind::MdiChild)
        o->setEnabled(!(w->style & WS_DISABLED));
    const bool visible = (w->style & WS_VISIBLE) != 0;
    if (o->isWindow() || m.kind == Kind::MdiChild) {
        // Minimized wins when both flags are set, so a maximized window that was then minimized
        // shows as minimized.
        const Qt::WindowStates want = w->minimized   ? Qt::WindowMinimized
                                      : w->maximized ? Qt::WindowMaximized
                                                     : Qt::WindowNoState;
        if (visible) {
            // Set before show, so that the window opens in its final state and does not appear in
            // normal size first.
            if (o->windowState() != want)
                o->setWindowState(want);
            if (o->isHidden()) {
                o->show();
                // Only the window the core has active is brought to the front; others appear
                // without taking the activation.
                if (o->isWindow() && ::GetActiveWindow() == m.hwnd) {
                    o->raise();
                    o->activateWindow();
                }
            }
        } else if (!o->isHidden()) {
            o->hide();
        }
    } else if (o->isHidden() == visible) {
        // The test compares with isHidden and not with isVisible: a control in a window not yet
        // shown is invisible without being hidden, and would otherwise be set again each time.
        o->setVisible(visible);
    }
    if (m.client && (bits & (ChangeStyle | ChangeState | ChangeGeometry)))
        m.client->update();
}

void QtBackend::ApplyContent(Mirror& m, unsigned bits)
{
    // Needs a living window with a widget, as neither is tested here; callers make sure of both.
    WindowData* w = Lookup(m.hwnd);
    QWidget* o = m.outer;
    const HWND h = m.hwnd;
    const QString text = ToQString(w->text);
    switch (m.kind) {
    case Kind::PushButton:
    case Kind::CheckBox:
    case Kind::RadioButton: {
        auto* b = static_cast<QAbstractButton*>(o);
        // Holds the check state in its two lowest bits and the pressed state in BST_PUSHED.
        const LRESULT state = ::SendMessage(h, BM_GETSTATE, 0, 0);
        QImage picture;
        if (void* image = reinterpret_cast<void*>(::SendMessage(h, BM_GETIMAGE, 0, 0)))
            picture = (w->style & BS_ICON) ? IconPicture(image) : BitmapPicture(image);
        b->setIcon(Picture(picture));
        if (!picture.isNull())
            b->setIconSize(picture.size());
        // The text gives way only when there is a picture and the style asks for one. A bitmap
        // style without a picture still shows the text, and a picture without such a style stands
        // beside it.
        b->setText(picture.isNull() || !(w->style & (BS_BITMAP | BS_ICON)) ? text : QString());
        b->setDown((state & BST_PUSHED) != 0);
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->setDefault((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        } else if (auto* check = qobject_cast<QCheckBox*>(b)) {
            const DWORD type = w->style & BS_TYPEMASK;
            check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            const int c = state & 3;
            check->setCheckState(c == BST_CHECKED ? Qt::Checked : c == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
        } else {
            b->setChecked((state & 3) == BST_CHECKED);
        }
        break;
    }
    case Kind::GroupBox:
        static_cast<QGroupBox*>(o)->setTitle(text);
        break;
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(o);
        // Keeps the changes made below from emitting signals as if the user had typed.
        const QSignalBlocker block(e);
        e->setEchoMode((w->style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        // An edit without a border (a part of a field its parent draws) shows no frame of its own.
        e->setFrame((w->style & WS_BORDER) || (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
        ShowReadOnly(e, (w->style & ES_READONLY) != 0);
        const Qt::Alignment along = (w->style & ES_CENTER) ? Qt::AlignHCenter : (w->style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
        e->setAlignment(along | Qt::AlignVCenter);
        // A password's text is not kept a second time here.
        const bool secret = (w->style & ES_PASSWORD) != 0;
        // Setting a text resets the cursor and the undo history, so it is done only on a
        // difference. The widget's own text is compared too, in case it has drifted from the
        // core's.
        if ((!secret && w->text != m.shownText) || e->text() != text) {
            e->setText(text);
            m.shownText = secret ? std::string() : w->text;
        }
        // While this flag is set the widget keeps its own selection and the core's is not written
        // over it.
        if (m.selecting)
            break;
        DWORD from = 0, to = 0;
        ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        const int a = QtIndex(w->text, from), b = QtIndex(w->text, to);
        // An edit without the focus hides its selection.
        if (a != b && ::GetFocus() == h) {
            e->setSelection(a, b - a);
        } else {
            e->deselect();
            // Without a visible selection the cursor stands at the selection's end, as the core
            // reports it.
            e->setCursorPosition(b);
        }
        break;
    }
    case Kind::TextEdit: {
        auto* e = static_cast<QPlainTextEdit*>(o);
        const QSignalBlocker block(e);
        ShowReadOnly(e, (w->style & ES_READONLY) != 0);
        if (w->text != m.shownText) {
            e->setPlainText(QString(text).remove(QLatin1Char('\r')));
            m.shownText = w->text;
        }
        if (m.selecting)
            break;
        DWORD from = 0, to = 0;
        ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        QTextCursor c = e->textCursor();
        // The widget holds the text without carriage returns, while EM_GETSEL counts in the core's
        // text, which has them: in "a\r\nb" the b stands at 3 for the core and at 2 for the
        // widget.
        c.setPosition(QtIndex(w->text, from, true));
        // KeepAnchor leaves the other end where the line before put it, so the range between the
        // two becomes the selection.
        c.setPosition(QtIndex(w->text, to, true), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        break;
    }
    case Kind::ListBox:
        SyncList(m);
        break;
    case Kind::ComboBox:
        SyncCombo(m);
        break;
    case Kind::ListView:
        SyncListView(m);
        break;
    case Kind::TreeView:
        SyncTree(m);
        break;
    case Kind::RichEdit:
        // Filling the document again sends the view back to its start, so a mere change of state
        // must not do it.
        if (bits & (ChangeContent | ChangeText | ChangeStyle))
            SyncRichEdit(m);
        break;
    case Kind::Progress: {
        auto* p = static_cast<QProgressBar*>(o);
        const int low = static_cast<int>(::SendMessage(h, PBM_GETRANGE, TRUE, 0));
        const int high = static_cast<int>(::SendMessage(h, PBM_GETRANGE, FALSE, 0));
        // The core may hold a range whose low end is above its high end; Qt wants them in order.
        p->setRange(std::min(low, high), std::max(low, high));
        p->setValue(static_cast<int>(::SendMessage(h, PBM_GETPOS, 0, 0)));
        break;
    }
    case Kind::StatusBar:
        SyncStatusBar(m);
        break;
    default:
        break;
    }
}

void QtBackend::SyncList(Mirror& m)
{
    auto* view = static_cast<QListWidget*>(m.outer.data());
    WindowData* w = Lookup(m.hwnd);
    ListState* s = CheckListState(m.hwnd);
    if (!s || !w)
        return;
    // Qt would otherwise report the rows and selection set here like a user's choice.
    const QSignalBlocker block(view);
    const bool checks = ClassIs(*w, "CheckListBox");
    const bool multi = (w->style & LBS_MULTIPLESEL) != 0;
    view->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    const int n = static_cast<int>(s->items.size());
    // Rows are reused: the count is evened out at the end and the texts are then written over, so
    // the list keeps its scroll position. An item taken from the view belongs to the caller and
    // must be deleted.
    while (view->count() > n)
        delete view->takeItem(view->count() - 1);
    while (view->count() < n)
        view->addItem(new QListWidgetItem);
    for (int i = 0; i < n; ++i) {
        QListWidgetItem* item = view->item(i);
        const ListItem& li = s->items[static_cast<size_t>(i)];
        const QString t = ToQString(li.text);
        if (item->text() != t)
            item->setText(t);
        // A disabled entry loses ItemIsEnabled, which greys it, but can still be shown as
        // selected.
        item->setFlags(li.enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::ItemIsSelectable);
        if (checks)
            item->setCheckState(li.check == 1 ? Qt::Checked : li.check == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        if (multi)
            item->setSelected(li.selected);
    }
    if (!multi) {
        if (s->cur >= 0 && s->cur < n) {
            // Scrolls only when the selection differs from the core's, so an update of the texts
            // does not pull the list back from where the user scrolled it.
            if (view->currentRow() != s->cur || !view->item(s->cur)->isSelected()) {
                view->setCurrentRow(s->cur);
                view->scrollToItem(view->item(s->cur));
            }
        } else {
            view->clearSelection();
            view->setCurrentRow(-1);
        }
    }
}

void QtBackend::SyncCombo(Mirror& m)
{
    auto* combo = static_cast<QComboBox*>(m.outer.data());
    WindowData* w = Lookup(m.hwnd);
    ListState* s = CheckListState(m.hwnd);
    if (!s || !w)
        return;
    const QSignalBlocker block(combo);
    // The low two bits hold the combo box's type; the types other than the plain drop-down list
    // have a text field.
    const bool editable = (w->style & 3) != CBS_DROPDOWNLIST;
    // Switching to editable makes a new line edit inside the box, which needs its context menu
    // turned off, its entry in the widget map and its focus policy set again.
    if (combo->isEditable() != editable) {
        combo->setEditable(editable);
        if (editable) {
            combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
            m_byWidget[combo->lineEdit()] = m.hwnd;
        }
        NoFocus(combo);
    }
    const int n = static_cast<int>(s->items.size());
    while (combo->count() > n)
        combo->removeItem(combo->count() - 1);
    while (combo->count() < n)
        combo->addItem(QString());
    for (int i = 0; i < n; ++i) {
        const QString t = ToQString(s->items[static_cast<size_t>(i)].text);
        if (combo->itemText(i) != t)
            combo->setItemText(i, t);
    }
    // An index outside the list, including the core's -1 for no choice, shows nothing selected.
    combo->setCurrentIndex(s->cur >= 0 && s->cur < n ? s->cur : -1);
    // Follows setCurrentIndex, which writes the chosen entry into the field; the core's text may
    // differ from it and has to win.
    if (editable) {
        const QString t = ToQString(w->text);
        if (combo->lineEdit()->text() != t)
            combo->lineEdit()->setText(t);
    }
}

void QtBackend::SyncListView(Mirror& m)
{
    auto* view = static_cast<QTreeWidget*>(m.outer.data());
    WindowData* w = Lookup(m.hwnd);
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(m.hwnd));
    if (!list || !w)
        return;
    const QSignalBlocker block(view);
    const bool report = (w->style & LVS_TYPEMASK) == LVS_REPORT;
    const int columns = list->GetColumnCount();
    // The widget keeps one column even when the list has none, so that the labels have a place.
    if (view->columnCount() != std::max(1, columns))
        view->setColumnCount(std::max(1, columns));
    QStringList headings;
    for (int c = 0; c < columns; ++c) {
        char heading[260] = {};
        LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, 0, 0, heading, static_cast<int>(sizeof heading), 0};
        list->GetColumn(c, &col);
        headings << ToQString(heading);
        // Only the report view has columns: the other views show the labels alone, across the
        // whole list.
        const int width = report ? col.cx : c == 0 ? std::max(col.cx, view->viewport()->width()) : 0;
        if (view->isColumnHidden(c) != (width == 0 && !report))
            view->setColumnHidden(c, width == 0 && !report);
        if (view->columnWidth(c) != width && (report || c == 0))
            view->setColumnWidth(c, width);
        const Qt::Alignment along = col.fmt == LVCFMT_RIGHT ? Qt::AlignRight : col.fmt == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        view->headerItem()->setTextAlignment(c, along | Qt::AlignVCenter);
    }
    for (int c = 0; c < columns; ++c)
        if (view->headerItem()->text(c) != headings[c])
            view->headerItem()->setText(c, headings[c]);
    view->setHeaderHidden(!report || columns == 0);
    view->header()->setSectionsClickable(!(w->style & LVS_NOSORTHEADER));
    view->setSelectionMode((w->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
    // Report and small-icon views show the small pictures, the others the normal ones.
    const HIMAGELIST images = ListOf(list->GetImageList(report || (w->style & LVS_TYPEMASK) == LVS_SMALLICON ? LVSIL_SMALL : LVSIL_NORMAL));
    const HIMAGELIST states = ListOf(list->GetImageList(LVSIL_STATE));
    const bool checks = (list->GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    const int n = list->GetItemCount();
    while (view->topLevelItemCount() > n)
        delete view->takeTopLevelItem(view->topLevelItemCount() - 1);
    while (view->topLevelItemCount() < n)
        view->addTopLevelItem(new QTreeWidgetItem);
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        // Runs at least once, so that a list without columns still shows its labels.
        for (int c = 0; c < std::max(1, columns); ++c) {
            const QString t = ToQString(list->GetItemText(i, c).GetString());
            if (item->text(c) != t)
                item->setText(c, t);
        }
        LVITEM it{};
        it.mask = LVIF_IMAGE | LVIF_STATE;
        it.iItem = i;
        it.stateMask = ~0u;
        it.iImage = -1;
        list->GetItem(&it);
        // The state image's number sits in four bits from bit 12 on and counts from 1: a state of
        // 0x2000 means image 2, and 0 means none.
        const int stateIndex = static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12);
        QImage picture = images ? ListPicture(images, it.iImage) : QImage();
        // With check boxes on, Qt draws the mark itself, so the state image is not drawn beside
        // the picture as well.
        if (checks)
            item->setCheckState(0, list->GetCheck(i) ? Qt::Checked : Qt::Unchecked);
        else if (states && stateIndex > 0)
            picture = Beside(ListPicture(states, stateIndex), picture);
        item->setIcon(0, Picture(picture));
        item->setSelected((it.state & LVIS_SELECTED) != 0);
        if (it.state & LVIS_FOCUSED)
            current = item;
    }
    // NoUpdate moves the focus row alone; the selection was set row by row above and must stay as
    // it is.
    if (current && view->currentItem() != current)
        view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void QtBackend::SyncTree(Mirror& m)
{
    auto* view = static_cast<QTreeWidget*>(m.outer.data());
    WindowData* w = Lookup(m.hwnd);
    auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(m.hwnd));
    if (!tree || !w)
        return;
    // Also silences itemExpanded and itemCollapsed, which would send the core's own openings back
    // to it.
    const QSignalBlocker block(view);
    view->setRootIsDecorated((w->style & (TVS_LINESATROOT | TVS_HASBUTTONS)) != 0);
    const HIMAGELIST images = ListOf(tree->GetImageList(TVSIL_NORMAL));
    const HIMAGELIST states = ListOf(tree->GetImageList(TVSIL_STATE));
    const bool checks = (w->style & TVS_CHECKBOXES) != 0;
    const HTREEITEM selected = tree->GetSelectedItem();
    // Where the selected row stood: the view follows it when the rows before it moved it, and
    // leaves the user's scrolling alone when nothing did.
    QTreeWidgetItem* const was = view->currentItem();
    // Read before the rows change. The old row may be deleted on the way, so its pointer is only
    // compared afterwards and not followed.
    const QRect wasRow = was ? view->visualItemRect(was) : QRect();
    // Takes an item and everything below it out of the map. Deleting an item deletes its children
    // with it, and entries left behind would point to freed memory when their nodes are looked up
    // again.
    auto forget = [&m](QTreeWidgetItem* gone) {
        std::unordered_set<QTreeWidgetItem*> all{gone};
        std::vector<QTreeWidgetItem*> todo{gone};
        while (!todo.empty()) {
            QTreeWidgetItem* i = todo.back();
            todo.pop_back();
            for (int k = 0; k < i->childCount(); ++k) {
                all.insert(i->child(k));
                todo.push_back(i->child(k));
            }
        }
        for (auto it = m.treeItems.begin(); it != m.treeItems.end();)
            it = all.count(it->second) ? m.treeItems.erase(it) : std::next(it);
    };
    // Matches the rows under one parent with a chain of the core's siblings: each node keeps its
    // item from earlier calls, is moved to its position if it stands elsewhere, and its children
    // follow by recursion.
    std::function<void(QTreeWidgetItem*, HTREEITEM)> level = [&](QTreeWidgetItem* parent, HTREEITEM first) {
        int i = 0;
        for (HTREEITEM node = first; node; node = tree->GetNextSiblingItem(node), ++i) {
            QTreeWidgetItem*& item = m.treeItems[node];
            if (!item)
                item = new QTreeWidgetItem;
            QTreeWidgetItem* q = item;
            // A top-level item reports no parent, so the invisible root stands in for it; a new
            // item belongs to no tree and gives null.
            QTreeWidgetItem* now = q->parent() ? q->parent() : (q->treeWidget() ? view->invisibleRootItem() : nullptr);
            // The rows before i are already in place, so inserting at i never leaves a gap. Taking
            // the item out and putting it back keeps its children with it.
            if (now != parent || parent->indexOfChild(q) != i) {
                if (now)
                    now->takeChild(now->indexOfChild(q));
                parent->insertChild(i, q);
            }
            q->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
            const QString t = ToQString(tree->GetItemText(node).GetString());
            if (q->text(0) != t)
                q->setText(0, t);
            int image = 0, selImage = 0;
            tree->GetItemImage(node, image, selImage);
            QImage picture = images ? ListPicture(images, node == selected ? selImage : image) : QImage();
            const int stateIndex = static_cast<int>((tree->GetItemState(node, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
            // With check boxes, state image 2 is the checked one; 1 and 0 show as unchecked.
            if (checks)
                q->setCheckState(0, stateIndex == 2 ? Qt::Checked : Qt::Unchecked);
            else if (states && stateIndex > 0)
                picture = Beside(ListPicture(states, stateIndex), picture);
            q->setIcon(0, Picture(picture));
            // Starts from the view's font each time, so rows follow a changed font and lose the
            // bold when the core drops it.
            QFont f = view->font();
            f.setBold((tree->GetItemState(node, TVIS_BOLD) & TVIS_BOLD) != 0);
            if (q->font(0) != f)
                q->setFont(0, f);
            level(q, tree->GetChildItem(node));
            // The core is asked, and not the rows present: a node can say it has children before
            // they are added, and then needs its sign to be opened.
            q->setChildIndicatorPolicy(tree->ItemHasChildren(node) ? QTreeWidgetItem::ShowIndicator
                                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
            q->setExpanded((tree->GetItemState(node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0);
        }
        // The core's nodes fill positions 0 to i - 1, so whatever is left behind them has no node
        // here. A node that turns up under another parent later in the walk finds no entry in the
        // map and gets a new item.
        while (parent->childCount() > i) {
            QTreeWidgetItem* extra = parent->takeChild(i);
            forget(extra);
            delete extra;
        }
    };
    level(view->invisibleRootItem(), tree->GetRootItem());
    // Wrapped once texts, fonts and depths are settled; the rectangles compared at the end depend
    // on these heights.
    WrapTreeRows(view);
    auto found = m.treeItems.find(selected);
    QTreeWidgetItem* current = found == m.treeItems.end() ? nullptr : found->second;
    // The core's row current and highlighted: the view's current row may already be that row
    // without its highlight (cleared while the core had none selected).
    if (view->currentItem() != current || (current && !current->isSelected())) {
        if (current)
            view->setCurrentItem(current);
        else
            view->clearSelection();
    }
    // The selected row whole in sight, wherever the rows before it went and however tall it grew.
    if (current && (current != was || view->visualItemRect(current) != wasRow))
        ScrollRowWhole(view, current);
}

void QtBackend::SyncRichEdit(Mirror& m)
{
    auto* edit = static_cast<QTextEdit*>(m.outer.data());
    auto* rich = dynamic_cast<CRichEditCtrl*>(CWnd::FromHandle(m.hwnd));
    if (!rich)
        return;
    const QSignalBlocker block(edit);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, ToQColor(rich->GetBackgroundColor()));
    edit->setPalette(pal);
    const CHARFORMAT& def = rich->GetDefaultCharFormat();
    QTextCharFormat base;
    base.setFont(edit->font());
    // Only the fields marked in the mask hold values. An automatic colour is left out, so the text
    // keeps the palette's.
    if ((def.dwMask & CFM_COLOR) && !(def.dwEffects & CFE_AUTOCOLOR))
        base.setForeground(ToQColor(def.crTextColor));
    // Heights are in twentieths of a point: 200 gives 10 points.
    if ((def.dwMask & CFM_SIZE) && def.yHeight > 0)
        base.setFontPointSize(def.yHeight / 20.0);
    // Passed through ToQFont, so the face is the one the other controls get for the same name.
    if ((def.dwMask & CFM_FACE) && def.szFaceName[0]) {
        FontDesc f;
        f.face = def.szFaceName;
        base.setFontFamilies({ToQFont(f).family()});
    }
    FillDocument(edit->document(), rich->Document(), base);
    // The filled document is shown from its beginning.
    edit->moveCursor(QTextCursor::Start);
}

void QtBackend::SyncStatusBar(Mirror& m)
{
    auto* bar = static_cast<QStatusBar*>(m.outer.data());
    auto* status = dynamic_cast<CStatusBar*>(CWnd::FromHandle(m.hwnd));
    if (!status)
        return;
    // The object name marks the labels made here, and only direct children are searched. They come
    // in the order they were made, so index i is pane i.
    QList<QLabel*> panes = bar->findChildren<QLabel*>(QStringLiteral("pane"), Qt::FindDirectChildrenOnly);
    const int n = status->GetCount();
    // A different count rebuilds all the panes, since the first differs from the others in
    // placing. Taking a label off the bar does not delete it.
    if (panes.size() != n) {
        for (QLabel* l : panes) {
            bar->removeWidget(l);
            delete l;
        }
        panes.clear();
        for (int i = 0; i < n; ++i) {
            auto* label = new QLabel(bar);
            label->setObjectName(QStringLiteral("pane"));
            // The first pane stretches over the free width at the left; the others stand at the
            // right, as wide as their text.
            if (i == 0)
                bar->addWidget(label, 1);
            else
                bar->addPermanentWidget(label);
            panes << label;
        }
    }
    for (int i = 0; i < n; ++i)
        panes[i]->setText(ToQString(status->GetPaneText(i).GetString()));
}

void QtBackend::SyncMdiArea(Mirror& m)
{
    auto* area = qobject_cast<QMdiArea*>(m.outer.data());
    if (!area)
        return;
    const HWND active = reinterpret_cast<HWND>(::SendMessage(m.hwnd, WM_MDIGETACTIVE, 0, 0));
    Mirror* child = Find(active);
    auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->outer.data()) : nullptr;
    // Acts only on a visible child that Qt does not have active yet; the blocked signal keeps the
    // change from being posted back to the core.
    if (sub && area->activeSubWindow() != sub && sub->isVisible()) {
        const QSignalBlocker block(area);
        area->setActiveSubWindow(sub);
    }
}

// ---- The loop's sync ----

void QtBackend::Sync()
{
    // Messages sent during the sync may lead back here; the outer call then finishes the work. The
    // same flag silences the handlers connected in Create.
    if (m_syncing)
        return;
    m_syncing = true;
    // Bringing one window up to date can mark others, so this goes on until none is left. The list
    // is swapped out first, as MarkDirty may add to m_dirty during the walk.
    while (!m_dirty.empty()) {
        std::vector<HWND> list;
        list.swap(m_dirty);
        for (HWND h : list) {
            // The list holds handles and not mirrors, because a mirror may vanish while the ones
            // before it are handled.
            Mirror* m = Find(h);
            if (!m)
                continue;
            // Both are cleared before the work, so a change made while the window is being applied
            // queues it again and is not lost.
            m->queued = false;
            const unsigned bits = m->dirty;
            m->dirty = 0;
            if (!::IsWindow(h))
                continue;
            // A first call applies everything, so the collected bits matter only for a mirror that
            // exists.
            if (!m->created)
                Ensure(*m);
            else
                Apply(*m, bits);
        }
    }
    // Waits until the children have been created and shown, as a hidden sub-window is not
    // activated.
    for (auto& [h, m] : m_mirrors)
        if (m->kind == Kind::MdiArea && m->created)
            SyncMdiArea(*m);
    // Comes last, since the widget that gets the focus may have been made or enabled just above.
    SyncFocus();
    m_syncing = false;
}

void QtBackend::SyncFocus()
{
    const HWND focus = ::GetFocus();
    if (focus == m_focus)
        return;
    const HWND left = m_focus;
    // Stored before the old control is treated, so that a nested call sees the new focus and
    // returns.
    m_focus = focus;
    // The edit that lost the focus is applied again to hide its selection; ApplyContent asks the
    // core for the focus, which has already moved on.
    if (Mirror* was = Find(left); was && was->created && was->kind == Kind::LineEdit && ::IsWindow(left))
        ApplyContent(*was, ChangeState);
    if (Mirror* was = Find(left); was && was->created)
        ShowListFocus(*was, false);
    Mirror* m = Find(focus);
    if (m && m->created)
        ShowListFocus(*m, true);
    QWidget* target = m ? (m->client && m->kind != Kind::ComboBox ? m->client.data() : m->outer.data()) : nullptr;
    if (target) {
        // Moved by the keyboard (Tab, arrows, a mnemonic): the style draws the focus frame.
        target->window()->setAttribute(Qt::WA_KeyboardFocusChange, m_keyboardFocus);
        target->setFocus(m_keyboardFocus ? Qt::TabFocusReason : Qt::OtherFocusReason);
        // The selection is the core's, not the one Qt makes on tabbing in.
        if (m->kind == Kind::LineEdit || m->kind == Kind::TextEdit)
            ApplyContent(*m, ChangeState);
        HWND top = focus;
        // Climbs over the child windows to the top-level one, which remembers the control: for an
        // edit on a page in a dialog that is the dialog.
        for (WindowData* w = Lookup(focus); w && (w->style & WS_CHILD) && Lookup(w->parent); w = Lookup(w->parent))
            top = w->parent;
        if (Mirror* t = Find(top))
            t->lastFocus = focus;
    } else if (QWidget* old = QApplication::focusWidget(); old && WindowOf(old)) {
        // The core's focus is on nothing shown here. Qt's is cleared only when it lies in a widget
        // of one of the core's windows, so other widgets keep theirs.
        old->clearFocus();
    }
}

}  // namespace window::qt
