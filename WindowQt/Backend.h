// The Qt backend of the window layer.
//
// Every window of the core gets a mirror: standard controls become their Qt counterparts, every
// other window (dialogs, pages, views, statics and the controls that paint themselves) a canvas
// that shows the core's display lists; top-level frames become main windows with a menu bar, the
// MDI client an MDI area whose children are MDI sub-windows. The core stays the owner of every
// text, state and geometry: its news (WindowCreated/Changed/Destroyed, Painted) mark mirrors
// dirty, and the loop brings them up to date once the core's queue is idle. The user's input on a
// mirror never acts on the widget itself: it is posted to the core as the core's messages (mouse,
// keys, picks of list items through WM_LAYER_USERSELECT, closing, resizing), and the core's answer
// comes back as news. The Qt event loop drives the core: posting wakes it, the next timer due is
// a Qt timer, and an idle core is checked for pending paints before the loop sleeps.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "Window/Backend.h"
#include "Window/WinDefs.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QEventLoop;
namespace window::qt {
class HelpWindow;
}
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QTreeWidgetItem;
class QWidget;
class QMouseEvent;
class QKeyEvent;

namespace window::qt {

enum class Kind {
    None,        // no widget (tool tips, windows of a parent without one)
    Canvas,      // a child window the core draws: pages, views, statics, owner-drawn controls
    TopCanvas,   // a top-level window the core draws: dialogs and pop-ups
    MainWindow,  // a top-level frame: menu bar and a canvas for its client area
    MdiArea,     // the MDI client
    MdiChild,    // a child frame of the MDI client: an MDI sub-window holding a canvas
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    LineEdit,
    TextEdit,
    ListBox,
    ComboBox,
    ListView,
    TreeView,
    RichEdit,
    Progress,
    Spin,
    StatusBar,
};

struct Mirror {
    HWND hwnd = nullptr;
    Kind kind = Kind::None;
    bool created = false;
    unsigned dirty = 0;
    bool queued = false;
    QPointer<QWidget> outer;   // placed in the parent's client widget, or the top-level window
    QPointer<QWidget> client;  // holds the children and shows the drawing
    QPointer<QWidget> input;   // whose mouse events are the window's (a view's viewport)
    QPoint origin;             // client (0, 0) inside `client`
    QImage surface;            // the client area as the core drew it
    void* font = nullptr;      // the core font the widget has
    bool fontSet = false;
    HMENU menu = nullptr;      // the menu the menu bar shows
    QSize sentClient;          // the last client size the user's resizing told the core
    QPoint sentPos;
    POINT lastMove{-100000, -100000};
    std::unordered_map<void*, QTreeWidgetItem*> treeItems;
    std::string shownText;     // the text last given to an edit widget
    HWND lastFocus = nullptr;  // a top-level window's control that had the focus last
    bool selecting = false;    // the user's mouse selection in an edit is on its way to the core
};

class QtBackend : public QObject, public IBackend {
public:
    QtBackend();
    ~QtBackend() override;

    // ---- IBackend ----
    TEXTMETRIC Metrics(const FontDesc& font) override;
    SIZE Extent(const FontDesc& font, std::string_view text) override;
    SIZE DialogBaseUnits(const FontDesc& font) override;
    SIZE ScreenSize() override;
    void WindowCreated(HWND hwnd) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowChanged(HWND hwnd, unsigned what) override;
    void Painted(HWND hwnd, const DisplayList& list) override;
    void RunModal(CDialog& dialog) override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    bool FileDialog(FileDialogRequest& request) override;
    UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
    bool OpenUrl(const std::string& url) override;
    void Beep(UINT type) override;
    void Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data) override;
    void TrayIcon(DWORD op, const NOTIFYICONDATA& data) override;
    bool TrayAvailable() override;
    void CursorChanged(HCURSOR cursor) override;

    // ---- The mirrors (the loop and tests) ----
    QWidget* WidgetOf(HWND hwnd) const;
    // The widget showing the client area, and client (0, 0) in it.
    QWidget* ClientWidgetOf(HWND hwnd) const;
    QPoint ClientOrigin(HWND hwnd) const;
    const QImage* SurfaceOf(HWND hwnd) const;
    QMenuBar* MenuBarOf(HWND hwnd) const;
    std::vector<QSystemTrayIcon*> TrayIcons() const;
    // The window a widget belongs to (null when none).
    HWND WindowOf(const QWidget* widget) const;

    // ---- The loop ----
    // Runs the core's queue until idle and brings the mirrors up to date.
    void RunOnce();
    // Nothing posted, no paint pending and every mirror up to date.
    bool Idle() const;
    // Asks for a RunOnce soon. Any thread.
    void Wake();
    int RunLoop();
    void QuitLoop(int code);
    void WatchInput(int fd, std::function<void(const std::string&)> line, std::function<void()> end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    struct WakeState;
    struct ModalLoop {
        CDialog* dialog;
        HWND hwnd;
        QEventLoop* loop;
    };
    struct Tray {
        HWND hwnd;
        UINT id;
        QSystemTrayIcon* icon;
    };
    struct Input;
    struct Screen;

    // Orders this thread after the making of every wake event posted so far.
    void SeeWakeEvents() const;
    Mirror* Find(HWND hwnd) const;
    void MarkDirty(HWND hwnd, unsigned bits);
    void Sync();
    void Ensure(Mirror& m);
    Kind KindOf(HWND hwnd) const;
    void Create(Mirror& m);
    void Apply(Mirror& m, unsigned bits);
    void ApplyGeometry(Mirror& m);
    void ApplyContent(Mirror& m, unsigned bits);
    void SyncList(Mirror& m);
    void SyncCombo(Mirror& m);
    void SyncListView(Mirror& m);
    void SyncTree(Mirror& m);
    void SyncRichEdit(Mirror& m);
    void SyncStatusBar(Mirror& m);
    void SyncMenuBar(Mirror& m);
    void SyncMdiArea(Mirror& m);
    void SyncFocus();
    void Register(Mirror& m, QWidget* widget);
    void EnsureSurface(Mirror& m);
    void ScheduleTimer();
    void IdleUpdate();
    void CheckModals();
    bool PaintPending() const;
    QWidget* ParentClient(const Mirror& m, QPoint* origin) const;
    QWidget* TopWidget(HWND hwnd) const;

    // Menus.
    void FillMenu(QMenu* menu, HMENU source, HWND owner, bool popupCommands);
    void PrepareMenu(QMenu* menu, HMENU source, HWND owner);

    // Input.
    bool MouseInput(Mirror& m, QWidget* widget, QEvent* event);
    bool KeyInput(Mirror& m, QEvent* event);
    bool EditShortcut(Mirror& m, QKeyEvent* key);
    void PostMouse(HWND hwnd, UINT message, QPoint client, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void PostHover(Mirror& m, QPoint client);
    void PostModifiers(Qt::KeyboardModifiers mods);
    // A key message for the control focused when the core takes it (typedIn's when none of its
    // window is).
    void PostKey(HWND typedIn, UINT message, WPARAM wParam, LPARAM lParam);
    void ClientResized(Mirror& m, QSize size);
    void WindowMoved(Mirror& m, QPoint pos);
    QPoint ToClient(const Mirror& m, const QWidget* widget, QPoint local) const;
    QPoint ToGlobal(HWND hwnd, POINT screen) const;
    void SetOverrideCursor(const QCursor* cursor);
    void ShowToolTip(Mirror& m, QEvent* event);
    void ItemPicked(HWND hwnd, int index);
    // The selection the user made with the mouse in an edit, told to the core.
    void PostSelection(Mirror& m);
    void Activated(Mirror& m);
    // Runs f on the window thread (at once when called there) and answers its result.
    template <class F>
    auto OnWindowThread(F f) -> decltype(f());

    std::unordered_map<HWND, std::unique_ptr<Mirror>> m_mirrors;
    std::unordered_map<const QWidget*, HWND> m_byWidget;
    std::vector<HWND> m_dirty;
    std::vector<ModalLoop> m_modals;
    std::vector<Tray> m_trays;
    std::vector<HWND> m_modalPending;
    std::shared_ptr<WakeState> m_wake;
    QTimer m_timer;
    bool m_syncing = false;
    bool m_overrideCursor = false;
    QEventLoop* m_loop = nullptr;
    int m_loopCode = 0;
    bool m_quit = false;
    std::unique_ptr<Input> m_input;
    std::shared_ptr<Screen> m_screen;
    HWND m_focus = nullptr;
    bool m_keyboardFocus = false;  // the user's last input was a key
    QPointer<HelpWindow> m_help;
};

// The Qt backend in use; null when another backend is.
QtBackend* Current();

}  // namespace window::qt
