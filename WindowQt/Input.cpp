// The user's input on the mirrors, posted to the core as the core's messages. Widgets never act
// on input themselves (the core decides and its news update them), except where Qt's own handling
// is the user's tool: scroll bars, a combo box's list, a tree's expand buttons, the MDI
// sub-windows' frames, menus; their results reach the core as picks, expansions and moves.
#include "WindowQt/Backend.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>

#include "Window/Controls.h"
#include "Window/ControlsImpl.h"
#include "Window/ListCtrl.h"
#include "Window/Menu.h"
#include "Window/Resources.h"
#include "Window/MessageQueue.h"
#include "Window/ToolTipCtrl.h"
#include "Window/TreeCtrl.h"
#include "Window/WindowImpl.h"
#include "WindowQt/Fonts.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace window {
// Declared here by hand; the bits must be the ones Modifiers builds: 1 for Shift, 2 for Ctrl, 4
// for Alt.
void SetKeyModifiers(unsigned bits);
}

namespace window::qt {
namespace {

LPARAM Point(QPoint p)
{
    // Each coordinate is cut to 16 bits, so -1 travels as 0xFFFF and the receiver has to read the
    // halves as signed numbers.
    return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
}

UINT Modifiers(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier ? 1u : 0u) | (mods & Qt::ControlModifier ? 2u : 0u) | (mods & Qt::AltModifier ? 4u : 0u);
}

// The virtual key of a Qt key; 0 when it has none.
UINT VirtualKey(int key)
{
    // The virtual keys of letters and digits are their ASCII codes, letters in upper case whether
    // or not Shift is down. Key_C gives 'A' + 2 = 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. The core gets a plain VK_TAB and learns of Shift
    // from the modifiers posted before it.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    default:
        // A key without a virtual key, such as most punctuation, still reaches the core through
        // the characters KeyInput posts.
        return 0;
    }
}

// Whether pos lies on the check box at the start of an item's cell.
bool OnCheckBox(const QAbstractItemView* view, const QRect& cell, QPoint pos)
{
    // The 8 extra pixels allow for the margins around the box: with an indicator 16 wide, the
    // first 24 pixels of the cell count as the box.
    const int box = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    return pos.x() >= cell.left() && pos.x() < cell.left() + box + 8;
}

// Whether a menu bar's title marks the letter (Alt and the letter open that menu).
bool MenuMarks(HMENU bar, UINT vk)
{
    for (int i = 0; bar && i < ::GetMenuItemCount(bar); ++i) {
        char text[128] = {};
        ::GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        for (const char* c = text; *c && c[1]; ++c) {
            if (*c != '&')
                continue;
            if (c[1] != '&')
                return std::toupper(static_cast<unsigned char>(c[1])) == static_cast<int>(vk);
            ++c;
        }
    }
    return false;
}

// The top-level window a window is in.
HWND TopOf(HWND h)
{
    WindowData* w = Lookup(h);
    // The climb stops at the first window without WS_CHILD, so a dialog is its own top even though
    // it has an owner. A handle the core does not know gives null, which callers compare like any
    // other result.
    while (w && (w->style & WS_CHILD) && Lookup(w->parent))
        w = Lookup(w->parent);
    return w ? w->hwnd : nullptr;
}

}  // namespace

void QtBackend::PostSelection(Mirror& m)
{
    // Read once Qt has handled the event that moves it, which it has before the core runs again:
    // in the core's queue right behind the mouse's message, so a key typed after the click goes
    // where the click put the caret. Till then the core's older selection is not shown.
    const HWND h = m.hwnd;
    // The flag stays up until the task below has run. The task captures the handle, not the
    // mirror, because the window may be gone by then, and looks everything up afresh.
    m.selecting = true;
    MessageQueue::ForThisThread()->PostTask([h] {
        QtBackend* backend = Current();
        Mirror* m = backend ? backend->Find(h) : nullptr;
        if (!m || !m->outer)
            return;
        m->selecting = false;
        int anchor = 0, position = 0;
        bool lines = false;
        if (auto* line = qobject_cast<QLineEdit*>(m->outer.data())) {
            position = line->cursorPosition();
            // QLineEdit tells only the start and end of the selection and the caret; the end where
            // the caret is not must be the anchor. With 2 to 5 selected and the caret at 2, the
            // anchor is 5.
            anchor = !line->hasSelectedText()                   ? position
                     : line->selectionStart() == position ? line->selectionEnd()
                                                          : line->selectionStart();
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(m->outer.data())) {
            const QTextCursor c = text->textCursor();
            anchor = c.anchor();
            position = c.position();
            // The document of a QPlainTextEdit breaks lines with a single character, while the
            // core's text may hold carriage returns too; this makes ByteOffset pass over them
            // without counting.
            lines = true;
        } else {
            return;
        }
        WindowData* w = Lookup(h);
        if (!w)
            return;
        // Qt counts UTF-16 units, the core bytes of UTF-8: behind a leading two-byte letter, index
        // 1 is byte 2. The anchor goes first and the caret second, so a selection made backwards
        // keeps its direction.
        const size_t a = ByteOffset(w->text, anchor, lines), b = ByteOffset(w->text, position, lines);
        ::SendMessage(h, EM_SETSEL, a, static_cast<LPARAM>(b));
        backend->MarkDirty(h, ChangeState);
    });
}

void QtBackend::Activated(Mirror& m)
{
    const HWND h = m.hwnd;
    const HWND last = m.lastFocus;
    // Posted so that the activation takes its turn behind input already queued. `last` is read now
    // but checked in the task, since by then the control may be destroyed, hidden, disabled or in
    // another window. A focus that is already inside the window is left alone.
    MessageQueue::ForThisThread()->PostTask([h, last] {
        CWnd* w = CWnd::FromHandle(h);
        if (!w || !::IsWindow(h))
            return;
        if (::GetActiveWindow() != h)
            w->SetActiveWindow();
        // The window's own control takes the focus back, as the platform's activation does.
        if (TopOf(::GetFocus()) != h && ::IsWindow(last) && TopOf(last) == h && ::IsWindowVisible(last) &&
            ::IsWindowEnabled(last))
            ::SetFocus(last);
    });
}

QPoint QtBackend::ToClient(const Mirror& m, const QWidget* widget, QPoint local) const
{
    QPoint p = local;
    // The input widget can be a viewport inside the client widget; its coordinates are first moved
    // into the client widget's. mapTo demands an ancestor, which is why that is tested.
    if (m.client && widget != m.client && m.client->isAncestorOf(widget))
        p = widget->mapTo(m.client, local);
    return p - m.origin;
}

QPoint QtBackend::ToGlobal(HWND hwnd, POINT screen) const
{
    Mirror* m = Find(hwnd);
    // The core's screen coordinates need not be the desktop's, because the user's window manager
    // places the real windows. The point therefore goes through the client area: core screen to
    // client, then client widget to desktop. Without a visible widget the numbers are passed on
    // unchanged.
    POINT client = screen;
    if (m && m->client && m->client->isVisible() && ::ScreenToClient(hwnd, &client))
        return m->client->mapToGlobal(QPoint(client.x, client.y) + m->origin);
    return QPoint(screen.x, screen.y);
}

void QtBackend::PostModifiers(Qt::KeyboardModifiers mods)
{
    const UINT bits = Modifiers(mods);
    // Queued rather than set at once, so each message posted afterwards is handled under the
    // modifiers that held when the user made it, even if the key has been released since.
    MessageQueue::ForThisThread()->PostTask([bits] { SetKeyModifiers(bits); });
}

void QtBackend::PostHover(Mirror& m, QPoint client)
{
    // Qt can report the same place again, and a press calls this after a move to the same point;
    // repeats would only set the cursor again.
    if (m.lastMove.x == client.x() && m.lastMove.y == client.y())
        return;
    m.lastMove = POINT{client.x(), client.y()};
    const HWND h = m.hwnd;
    // Callers post this ahead of the mouse message itself, so the core's cursor position is
    // already right when the message's handler asks for it. The conversion to screen coordinates
    // waits for the task, since the window may have moved or gone by then.
    MessageQueue::ForThisThread()->PostTask([h, client] {
        POINT screen{client.x(), client.y()};
        if (!::ClientToScreen(h, &screen))
            return;
        ::SetCursorPos(screen.x, screen.y);
        // A window that does not set the cursor shows its own (the platform's class cursor).
        if (!::SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE))))
            ::SetCursor(StandardCursor(IDC_ARROW));
    });
}

void QtBackend::PostMouse(HWND hwnd, UINT message, QPoint client, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM keys = (buttons & Qt::LeftButton ? MK_LBUTTON : 0u) | (buttons & Qt::RightButton ? MK_RBUTTON : 0u) |
                  (mods & Qt::ShiftModifier ? MK_SHIFT : 0u) | (mods & Qt::ControlModifier ? MK_CONTROL : 0u);
    // The pressed button's flag is set whatever `buttons` says, as the message's receiver expects
    // to find it there.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        keys |= MK_LBUTTON;
    if (message == WM_RBUTTONDOWN)
        keys |= MK_RBUTTON;
    PostModifiers(mods);
    ::PostMessage(hwnd, message, keys, Point(client));
}

void QtBackend::ItemPicked(HWND hwnd, int index)
{
    if (index < 0)
        return;
    ::PostMessage(hwnd, WM_LAYER_USERSELECT, static_cast<WPARAM>(index), 0);
    // Marked whether or not the core accepts the pick, so the next sync sets the widget from the
    // core's state again.
    MarkDirty(hwnd, ChangeContent);
}

void QtBackend::ClientResized(Mirror& m, QSize size)
{
    CRect client, window;
    if (!::GetClientRect(m.hwnd, &client) || !::GetWindowRect(m.hwnd, &window))
        return;
    // The widget has the size the core already knows, typically after the core's own change.
    // Forgetting the sent size lets the same size be sent again later.
    if (size == QSize(client.Width(), client.Height())) {
        m.sentClient = QSize();
        return;
    }
    // This size is already on its way to the core, which has not yet taken it.
    if (size == m.sentClient)
        return;
    m.sentClient = size;
    const HWND h = m.hwnd;
    // The core sizes whole windows, so its own frame is added to the client size. A client of 300
    // x 200 in a window of 308 x 234, resized to 400 x 250, asks for 408 x 284.
    const int cx = size.width() + window.Width() - client.Width();
    const int cy = size.height() + window.Height() - client.Height();
    MessageQueue::ForThisThread()->PostTask([h, cx, cy] {
        ::SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void QtBackend::WindowMoved(Mirror& m, QPoint pos)
{
    WindowData* w = Lookup(m.hwnd);
    // A position equal to the core's own is the echo of a move the core made, and posting it would
    // send it round again.
    if (!w || (w->rect.left == pos.x() && w->rect.top == pos.y()) || pos == m.sentPos)
        return;
    m.sentPos = pos;
    const HWND h = m.hwnd;
    MessageQueue::ForThisThread()->PostTask([h, pos] {
        ::SetWindowPos(h, nullptr, pos.x(), pos.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void QtBackend::ShowToolTip(Mirror& m, QEvent* event)
{
    auto* help = static_cast<QHelpEvent*>(event);
    CWnd* wnd = CWnd::FromHandle(m.hwnd);
    QString text;
    // The break below leaves only the loop over the mirrors; the test for an empty text is what
    // skips the second pass once the first has found something. Tool tip windows have no widget
    // but still have a mirror, so they are found here.
    for (int pass = 0; pass < 2 && text.isEmpty(); ++pass)
        for (auto& [h, other] : m_mirrors) {
            WindowData* w = Lookup(h);
            // The class name is compared first; the cast then makes sure that the object behind
            // the window really is a CToolTipCtrl.
            if (!w || ::strcasecmp(w->className.c_str(), "tooltips_class32") != 0)
                continue;
            auto* tip = dynamic_cast<CToolTipCtrl*>(w->object);
            if (!tip || !tip->IsActive())
                continue;
            // First what the pointer's relayed moves chose, then a tool of the window itself.
            const CString s = pass == 0 ? tip->ShownText() : tip->GetToolText(wnd);
            if (!s.IsEmpty()) {
                text = ToQString(s.GetString());
                break;
            }
        }
    // Hiding also removes a tip still showing from the place the pointer was at before.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    QToolTip::showText(help->globalPos(), text, m.outer);
}

bool QtBackend::EditShortcut(Mirror& m, QKeyEvent* key)
{
    // True means the key is used up and KeyInput posts nothing for it. Other controls get the same
    // keys as ordinary key messages.
    if (m.kind != Kind::LineEdit && m.kind != Kind::TextEdit)
        return false;
    WindowData* w = Lookup(m.hwnd);
    if (!w)
        return false;
    const HWND h = m.hwnd;
    if (key->matches(QKeySequence::Paste)) {
        // One paste, to the control focused when the core takes it (as keys typed ahead go): an
        // edit types it in, a field of parts may take it whole.
        std::string text = QGuiApplication::clipboard()->text().toStdString();
        // The task owns its copy of the text, because the message carries only a pointer; it is
        // sent, not posted, so the text lives until the receiver returns. The task then overwrites
        // its copy, and the local one is overwritten below.
        MessageQueue::ForThisThread()->PostTask([h, text]() mutable {
            HWND target = ::GetFocus();
            if (!target || TopOf(target) != TopOf(h))
                target = h;
            if (::IsWindow(target))
                ::SendMessage(target, WM_LAYER_PASTE, 0, reinterpret_cast<LPARAM>(text.c_str()));
            ::explicit_bzero(text.data(), text.size());
            if (QtBackend* backend = Current(); backend && ::IsWindow(target))
                backend->MarkDirty(target, ChangeState);
        });
        ::explicit_bzero(text.data(), text.size());
        return true;
    }
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) {
        // For a password field the key is used up with nothing copied, so the text does not reach
        // the clipboard and the shortcut is not typed either.
        if (w->style & ES_PASSWORD)
            return true;
        DWORD from = 0, to = 0;
        ::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        // The selection is in bytes of the core's text. The bounds are checked before the slice,
        // and an empty selection leaves the clipboard as it was.
        if (to > from && to <= w->text.size())
            QGuiApplication::clipboard()->setText(ToQString(std::string_view(w->text).substr(from, to - from)));
        // Cut is a copy followed by a Delete key, queued like typed input. In a read-only edit it
        // only copies.
        if (key->matches(QKeySequence::Cut) && to > from && !(w->style & ES_READONLY))
            ::PostMessage(h, WM_KEYDOWN, VK_DELETE, 1);
        return true;
    }
    if (key->matches(QKeySequence::SelectAll)) {
        ::PostMessage(h, EM_SETSEL, 0, -1);
        MarkDirty(h, ChangeState);
        return true;
    }
    return false;
}

// A key goes to the control that has the focus when the core takes it, not when Qt delivered it:
// keys typed ahead of a Tab (or a mnemonic) that moves the focus follow it.
void QtBackend::PostKey(HWND typedIn, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageQueue::ForThisThread()->PostTask([typedIn, message, wParam, lParam] {
        // Looked up afresh for each key: when Tab and x are typed quickly, the first task moves
        // the focus and the second finds the new control. A focus in another top-level window is
        // not followed.
        HWND target = ::GetFocus();
        if (!target || TopOf(target) != TopOf(typedIn))
            target = typedIn;
        if (!::IsWindow(target))
            return;
        DispatchQueued(MSG{target, message, wParam, lParam, 0, POINT{0, 0}});
        // The display may have ended meanwhile.
        if (QtBackend* backend = Current())
            backend->MarkDirty(target, ChangeState);
    });
}

bool QtBackend::KeyInput(Mirror& m, QEvent* event)
{
    // Keys go to the focused control of the window they were typed in.
    HWND target = ::GetFocus();
    if (!target || TopOf(target) != TopOf(m.hwnd))
        target = m.hwnd;
    if (event->type() == QEvent::InputMethod) {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        // Whole code points are posted, so a character beyond 16 bits is one WM_CHAR, not two
        // surrogates. Control characters are left out.
        for (char32_t c : im->commitString().toUcs4())
            if (c >= 0x20 && c != 0x7F)
                ::PostMessage(target, WM_CHAR, static_cast<WPARAM>(c), 1);
        MarkDirty(target, ChangeState);
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const UINT vk = VirtualKey(key->key());
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (event->type() == QEvent::KeyPress)
        m_keyboardFocus = true;
    // A combo box's list opens Qt's way (F4, Alt+Down).
    if (m.kind == Kind::ComboBox && (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (mods & Qt::AltModifier))))
        return false;
    if (event->type() == QEvent::KeyRelease) {
        // The modifiers go first, so the release is handled under the state that follows it. In
        // the key-up value, bits 30 and 31 say that the key was down and is now going up, with a
        // repeat count of 1.
        PostModifiers(mods);
        if (vk)
            PostKey(m.hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        // Alt itself is also left to Qt, which uses it for the menu bar; other keys end here.
        return vk != VK_MENU;
    }
    // Asked before anything is posted; otherwise Ctrl+V would reach the core both as a paste and
    // as a key.
    if (Mirror* focused = Find(target); focused && EditShortcut(*focused, key))
        return true;
    PostModifiers(mods);
    // Ctrl and Alt together are how AltGr can arrive, and that types characters. Such a key
    // therefore goes out as WM_KEYDOWN and may be followed by WM_CHAR, while Alt alone makes it
    // WM_SYSKEYDOWN.
    const bool alt = (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
    // Bit 30 in 0x40000001 marks a repeat: the key was already down before this message.
    if (vk)
        PostKey(m.hwnd, alt && vk != VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, key->isAutoRepeat() ? 0x40000001 : 1);
    // Characters; the core types Backspace, Tab, Enter, Esc and Space itself after their key.
    const bool typing = !(mods & (Qt::ControlModifier | Qt::AltModifier)) ||
                        ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier));
    // Enter, Tab, Esc and Backspace carry text below 0x20 and drop out in the loop; Space is
    // printable and has to be excluded by name, or it would be typed twice.
    if (typing && vk != VK_SPACE)
        for (char32_t c : key->text().toUcs4())
            if (c >= 0x20 && c != 0x7F)
                PostKey(m.hwnd, WM_CHAR, static_cast<WPARAM>(c), 1);
    MarkDirty(target, ChangeState);
    return vk != VK_MENU;
}

bool QtBackend::MouseInput(Mirror& m, QWidget* widget, QEvent* event)
{
    const HWND h = m.hwnd;
    const QEvent::Type type = event->type();
    // Handled before the test of m.input. Returning false passes the press on to Qt, which opens
    // the list, while the focus change waits in the core's queue.
    if (m.kind == Kind::ComboBox) {
        if (type == QEvent::Wheel)
            return true;  // picks are the user's choice in the list, not a turn of the wheel
        // The list is Qt's; the press gives the core its focus.
        if (type == QEvent::MouseButtonPress)
            MessageQueue::ForThisThread()->PostTask([h] {
                if (::IsWindowEnabled(h) && ::GetFocus() != h)
                    ::SetFocus(h);
            });
        return false;
    }
    // Events of the mirror's other widgets, such as the frame around a viewport, stay with Qt;
    // posting them too could report one click twice.
    if (widget != m.input || !m.input)
        return false;
    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The wheel goes to the focused window, as on the platform, and only without one to the
        // window under the pointer.
        const HWND target = ::GetFocus() ? ::GetFocus() : h;
        const QPoint local = wheel->position().toPoint();
        POINT screen{0, 0};
        const QPoint client = ToClient(m, widget, local);
        screen = POINT{client.x(), client.y()};
        ::ClientToScreen(h, &screen);
        // The high word carries the signed turn; Qt's angle and the platform's delta both count
        // 120 for one notch. Unlike the other mouse messages, this one carries screen coordinates.
        const WPARAM keys = MAKEWPARAM(static_cast<WORD>(wheel->buttons() & Qt::LeftButton ? MK_LBUTTON : 0),
                                       static_cast<WORD>(static_cast<short>(wheel->angleDelta().y())));
        ::PostMessage(target, WM_MOUSEWHEEL, keys, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        // Views scroll themselves.
        return m.kind == Kind::Canvas || m.kind == Kind::TopCanvas || m.kind == Kind::MainWindow || m.kind == Kind::MdiChild;
    }
    if (type == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The position (-1, -1) tells the receiver that the menu was asked for from the keyboard;
        // only the mouse gives a real point.
        POINT screen{-1, -1};
        if (menu->reason() == QContextMenuEvent::Mouse) {
            const QPoint client = ToClient(m, widget, menu->pos());
            screen = POINT{client.x(), client.y()};
            ::ClientToScreen(h, &screen);
        }
        ::PostMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h),
                      MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint local = mouse->position().toPoint();
    QPoint client = ToClient(m, widget, local);
    bool toggleCheck = false;
    // Lists, list views and trees: the core's own position of the item under the pointer.
    if (type != QEvent::MouseMove && (m.kind == Kind::ListBox || m.kind == Kind::ListView || m.kind == Kind::TreeView)) {
        auto* view = static_cast<QAbstractItemView*>(m.outer.data());
        // Qt's rows may differ from the core's in height and scroll position, so the pixel under
        // the pointer means nothing to the core. Qt finds the item, and the click is moved to
        // where the core has that same item.
        const QModelIndex index = view->indexAt(local);
        const QRect cell = index.isValid() ? view->visualRect(index) : QRect();
        RECT r{0, 0, 0, 0};
        // Outside every item unless one is found below.
        client = QPoint(-1, -1);
        if (m.kind == Kind::ListBox) {
            // For a list box, a click on no item goes far below the rows, 0x7FFF being the largest
            // positive 16-bit coordinate.
            client = QPoint(0, 0x7FFF);
            if (index.isValid() && ::SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(index.row()), reinterpret_cast<LPARAM>(&r)) == 0) {
                const int rowH = r.bottom - r.top;
                WindowData* w = Lookup(h);
                const bool checks = w && ::strcasecmp(w->className.c_str(), "CheckListBox") == 0;
                // On the check box x is 1; elsewhere it stays right of a square as wide as the row
                // is high. With a row 16 high and 100 wide x is max(17, 50) = 50, and with one 20
                // wide it is 17.
                client = QPoint(checks && OnCheckBox(view, cell, local) ? 1 : std::max<int>(rowH + 1, (r.left + r.right) / 2),
                                (r.top + r.bottom) / 2);
            }
        } else if (m.kind == Kind::ListView) {
            auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(h));
            if (list && index.isValid() && list->GetItemRect(index.row(), &r, LVIR_BOUNDS)) {
                client = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                // The posted point is the middle of the row and can no longer tell that the box
                // was hit, so the toggle is noted separately. Only the first column has the box.
                toggleCheck = (list->GetExtendedStyle() & LVS_EX_CHECKBOXES) && index.column() == 0 && OnCheckBox(view, cell, local);
            }
        } else {
            auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(h));
            if (index.isValid() && local.x() < cell.left())
                return false;  // the expand button: Qt expands, the core hears of it
            // The tree item carries the core's handle as a number in its user data; this turns it
            // back.
            auto* node = index.isValid() ? reinterpret_cast<HTREEITEM>(index.data(Qt::UserRole).value<quintptr>()) : nullptr;
            if (tree && node && tree->GetItemRect(node, &r, TRUE)) {
                client = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                WindowData* w = Lookup(h);
                toggleCheck = w && (w->style & TVS_CHECKBOXES) && OnCheckBox(view, cell, local);
            }
        }
        // Only the press toggles; the release comes through here as well and would undo it. The
        // task is queued before the mouse message posted below, so its handler sees the new check.
        if (toggleCheck && type == QEvent::MouseButtonPress) {
            const int row = index.row();
            const quintptr node = index.data(Qt::UserRole).value<quintptr>();
            const bool isList = m.kind == Kind::ListView;
            // The row and the node are copied out because a QModelIndex is not to be kept beyond
            // the event: the model may change before the task runs.
            MessageQueue::ForThisThread()->PostTask([h, row, node, isList] {
                if (isList) {
                    if (auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(h)))
                        list->SetCheck(row, !list->GetCheck(row));
                } else if (auto* tree = dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(h))) {
                    auto* item = reinterpret_cast<HTREEITEM>(node);
                    tree->SetCheck(item, !tree->GetCheck(item));
                }
            });
        }
    }
    switch (type) {
    case QEvent::MouseMove:
        PostHover(m, client);
        PostMouse(h, WM_MOUSEMOVE, client, mouse->buttons(), mouse->modifiers());
        // These kinds let Qt have the move too, for drag selection and the like; for the rest it
        // ends here.
        return m.kind != Kind::ListBox && m.kind != Kind::ListView && m.kind != Kind::TreeView &&
               m.kind != Kind::RichEdit && m.kind != Kind::TextEdit && m.kind != Kind::LineEdit;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        m_keyboardFocus = false;
        const bool twice = type == QEvent::MouseButtonDblClick;
        UINT message = 0;
        if (mouse->button() == Qt::LeftButton)
            message = twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        else if (mouse->button() == Qt::RightButton)
            message = twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        else if (mouse->button() == Qt::MiddleButton)
            message = WM_MBUTTONDOWN;
        // Further buttons, such as back and forward, have no message here and are swallowed.
        if (!message)
            return true;
        PostHover(m, client);
        PostMouse(h, message, client, mouse->buttons(), mouse->modifiers());
        MarkDirty(h, ChangeState);
        if (m.kind == Kind::LineEdit || m.kind == Kind::TextEdit) {
            // Queued behind the press, so the core first takes the click by its own reckoning and
            // then has its selection replaced by Qt's. The release does the same, for the end of a
            // drag.
            PostSelection(m);
            return false;  // Qt places the caret where the text is; the core then learns it
        }
        if (m.kind == Kind::RichEdit) {
            MessageQueue::ForThisThread()->PostTask([h] {
                if (::GetFocus() != h)
                    ::SetFocus(h);
            });
            return false;  // selecting and scrolling the text stay Qt's
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        UINT message = 0;
        if (mouse->button() == Qt::LeftButton)
            message = WM_LBUTTONUP;
        else if (mouse->button() == Qt::RightButton)
            message = WM_RBUTTONUP;
        // A release of the middle button posts nothing.
        if (message) {
            PostMouse(h, message, client, mouse->buttons(), mouse->modifiers());
            MarkDirty(h, ChangeState);
        }
        if (m.kind == Kind::LineEdit || m.kind == Kind::TextEdit) {
            PostSelection(m);
            return false;
        }
        return m.kind != Kind::RichEdit;
    }
    default:
        return false;
    }
}

// True keeps the event from the widget, false lets Qt handle it as usual. Events not listed in the
// first switch leave at once, as do those of widgets without a finished mirror or whose core
// window is gone.
bool QtBackend::eventFilter(QObject* watched, QEvent* event)
{
    SeeWakeEvents();
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ToolTip:
    case QEvent::WindowActivate:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const HWND h = WindowOf(widget);
    Mirror* m = h ? Find(h) : nullptr;
    if (!m || !m->created || !::IsWindow(h))
        return false;
    const bool framed = m->kind == Kind::TopCanvas || m->kind == Kind::MainWindow || m->kind == Kind::MdiChild;
    // A disabled top-level window takes no input at all, as on the platform (its owner while a
    // modal dialog runs, or while the program keeps the user out).
    const bool input = type != QEvent::Close && type != QEvent::Resize && type != QEvent::Move &&
                       type != QEvent::ToolTip && type != QEvent::WindowActivate;
    // Tested on the top-level window, so its controls are shut out along with it. Close, resize,
    // move, tool tips and activation are not counted as input and pass on.
    if (input && !::IsWindowEnabled(TopOf(h)))
        return true;
    switch (type) {
    case QEvent::Close:
        if (widget != m->outer || !framed)
            return false;
        // The widget stays open; the core gets the request as the platform's close command and may
        // refuse it, and only its own answer removes the window.
        event->ignore();
        ::PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::Resize:
        // Resizes made while the mirrors are being synced come from the core and must not go back
        // to it. The client widget is watched, since its size is the one ClientResized compares.
        if (widget == m->client && framed && !m_syncing)
            ClientResized(*m, static_cast<QResizeEvent*>(event)->size());
        return false;
    case QEvent::Move:
        if (widget == m->outer && framed && !m_syncing)
            WindowMoved(*m, widget->pos());
        return false;
    case QEvent::ToolTip:
        ShowToolTip(*m, event);
        return true;
    case QEvent::WindowActivate:
        // An MDI sub-window is not a window of its own to Qt, so isWindow keeps it out.
        if (widget == m->outer && widget->isWindow() && !m_syncing)
            Activated(*m);
        return false;
    case QEvent::ShortcutOverride: {
        // Alt and a letter a control of the window marks is the core's mnemonic, not a Qt shortcut
        // of the mirrors (whose buttons the core clicks itself).
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT vk = VirtualKey(key->key());
        const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
        const HWND top = TopOf(h);
        if (letter && (key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
            !MenuMarks(::GetMenu(top), vk) && HasMnemonic(top, vk)) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // trying its shortcuts, and KeyInput then posts it as WM_SYSKEYDOWN.
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::Shortcut:
        // Qt makes a shortcut of the letter marked in a button's text. It is swallowed here so the
        // widget does not click itself behind the core's back.
        return m->kind == Kind::PushButton || m->kind == Kind::CheckBox || m->kind == Kind::RadioButton;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return KeyInput(*m, event);
    default:
        return MouseInput(*m, widget, event);
    }
}

}  // namespace window::qt
