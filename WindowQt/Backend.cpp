/*
 * Runs the window core on top of Qt's event loop and carries news both ways. Core callbacks mark
 * windows in m_dirty or draw into a mirror's surface, then call Wake, which posts one event to the
 * backend. That event or the single-shot timer enters RunOnce, which drains the message queue,
 * lets frames update when it runs dry, calls Sync, ends finished modal loops and re-arms the
 * timer. Main, modal and popup loops nest inside one another and share m_quit and m_loopCode.
 * Widgets belong to the backend's thread, so calls from other threads are dropped or passed
 * through OnWindowThread.
 */
#include "WindowQt/Backend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include "Platform/Clock.h"
#include "Window/App.h"
#include "Window/ConsoleBackend.h"
#include "Window/Dialog.h"
#include "Window/Frame.h"
#include "Window/Help.h"
#include "Window/MessageQueue.h"
#include "Window/Resources.h"
#include "Window/WindowImpl.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/Look.h"
#include "WindowQt/Replay.h"
#include "WindowQt/Widgets.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <type_traits>
#include <unistd.h>

namespace window::qt {
namespace {

// Set as the last step of the constructor and cleared by the destructor, so it is null outside a
// backend's life and callers of Current must expect that.
QtBackend* g_current = nullptr;
constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x7E1);
// Caps the work of one RunOnce, so a queue that keeps refilling still returns to Qt for input and
// painting. What is left over is picked up through another Wake.
constexpr int kUnitsPerRun = 2000;

}  // namespace

// Wakes the loop from any thread; outlives the backend in the queue's wake handler.
struct QtBackend::WakeState {
    // Guards target. The destructor clears target under this lock, so a Post already under way on
    // another thread finishes with a live object before the backend goes.
    std::mutex lock;
    QObject* target = nullptr;
    // True from the first Post until RunOnce starts. Ten Posts in between make a single event.
    std::atomic<bool> posted{false};
    // Released once an event is made, acquired where events are read: the hand-over itself
    // happens inside Qt, where the race detector does not see it.
    std::atomic<unsigned> made{0};

    // The exchange lets one caller through per cycle. RunOnce clears the flag before it works, so
    // a Post made during that work produces a fresh event instead of being swallowed.
    void Post()
    {
        if (posted.exchange(true))
            return;
        std::lock_guard<std::mutex> g(lock);
        if (target) {
            auto* event = new QEvent(kWakeEvent);
            made.fetch_add(1, std::memory_order_release);
            QCoreApplication::postEvent(target, event);
        } else {
            // No event was made, so the flag is taken back. Left set, it would silence every later
            // Post.
            posted = false;
        }
    }
};

// The loaded value is thrown away on purpose: the acquire pairs with the release in Post, which
// orders what the posting thread wrote before what is read here.
void QtBackend::SeeWakeEvents() const
{
    if (m_wake)
        m_wake->made.load(std::memory_order_acquire);
}

// Lines read from a file descriptor, handed to the window thread one by one.
struct QtBackend::Input {
    QSocketNotifier* notifier = nullptr;
    int fd = -1;
    // Bytes after the last newline, kept until the rest of their line arrives or the input ends.
    std::string partial;
    std::function<void(const std::string&)> line;
    std::function<void()> end;
    // Lines read and not yet handled, and the event loop levels of the lines being handled: a line
    // waits for the one before it to end, unless that one runs a loop of its own (a modal dialog,
    // a question) where the next lines answer it.
    std::deque<std::string> lines;
    // A stack with one entry per handler in progress, innermost last. It is deeper than one when a
    // handler runs its own event loop and a further line is handled inside it.
    std::vector<int> running;
    bool ended = false;
    // Tasks hold this weakly. Once the Input is destroyed the pointer has expired, and a task
    // still in the queue returns without touching the dead object.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // The next line (or the end) handled as a task of the window thread's queue, when its turn has
    // come.
    void Ask()
    {
        MessageQueue::ForThisThread()->PostTask([this, alive = std::weak_ptr<int>(alive)] {
            if (!alive.expired())
                Next();
        });
    }
    void Next()
    {
        // While a line is handled at level 1, running holds 1, and a task run at level 1 is turned
        // away. If the handler opens a dialog, its loop is level 2, and the next line passes as an
        // answer to it.
        const int level = QThread::currentThread()->loopLevel();
        if (!running.empty() && level <= running.back())
            return;  // asked again when the line being handled ends
        if (!lines.empty()) {
            // The line is taken off the queue before its handler runs, so a nested Next finds the
            // following line and not this one again.
            const std::string text = std::move(lines.front());
            lines.pop_front();
            // Copied because the handler may call WatchInput, which replaces line while the old
            // function is still executing.
            auto handler = line;
            running.push_back(level);
            if (handler)
                handler(text);
            running.pop_back();
            // Tasks turned away during the handler are spent, so the remaining lines need a new
            // one. The end needs one as well, even when no line is left.
            if (!lines.empty() || ended)
                Ask();
            return;
        }
        if (ended) {  // the end of input comes after the last line, as a line would
            // Cleared before the call so that surplus tasks cannot report the end twice.
            ended = false;
            if (auto done = end)
                done();
        }
    }
};

// The primary screen's size, kept for other threads (Qt's screens are the window thread's).
struct QtBackend::Screen {
    // The two values are separate atomics, so a reader on another thread may pair a new width with
    // an old height during a change. The defaults hold until a primary screen has been read.
    std::atomic<int> width{1024};
    std::atomic<int> height{768};

    void Read()
    {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            width = s->geometry().width();
            height = s->geometry().height();
        }
    }
};

QtBackend* Current()
{
    return g_current;
}

// Questions from other threads wait for the window thread's answer; news from them is handed over.
template <class F>
auto QtBackend::OnWindowThread(F f) -> decltype(f())
{
    using Result = decltype(f());
    // On the window thread itself f runs directly. A blocking queued call to one's own thread
    // would deadlock.
    if (QThread::currentThread() == thread())
        return f();
    if constexpr (std::is_void_v<Result>) {
        // Nobody waits here, so f is moved into the event and runs after the caller has gone on.
        // It must own what it uses; references to the caller's locals would dangle.
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    } else {
        Result result{};
        // Capturing result and f by reference works because the caller stays blocked until the
        // window thread has run the call. The window thread must therefore be running an event
        // loop and must not be waiting for the caller.
        QMetaObject::invokeMethod(this, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QtBackend::QtBackend()
    : m_wake(std::make_shared<WakeState>()), m_input(std::make_unique<Input>()), m_screen(std::make_shared<Screen>())
{
    // The program's look, whatever the desktop's.
    QApplication::setStyle(NewClassicStyle());
    // The style goes in before the palette, so the palette set here is the one that remains.
    QApplication::setPalette(ClassicPalette());
    m_screen->Read();
    // Fonts small enough for the largest window to fit the screen (a small screen, or a large
    // scale factor on one).
    if (QScreen* s = QGuiApplication::primaryScreen())
        FitFontsToScreen(s->availableGeometry().width(), s->availableGeometry().height());
    // Watches one screen's geometry. It is applied to the screens present now and to each one
    // added later; with this as context object the connections end with the backend.
    auto watch = [this](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, this, [this] { m_screen->Read(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, this, watch);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { m_screen->Read(); });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, this, [this] { m_screen->Read(); });
    m_wake->target = this;
    // The handler holds the shared state and not the backend, so a wake that comes after
    // destruction finds a null target and posts nothing.
    auto wake = m_wake;
    MessageQueue::ForThisThread()->SetWakeHandler([wake] { wake->Post(); });
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { RunOnce(); });
    qApp->installEventFilter(this);
    // Paints the core asked for outside the loop's work (an Invalidate from a Qt handler, say)
    // are not lost when the loop goes to sleep.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // With nothing dirty and no paint pending there is no Wake, so the loop can really
            // sleep. An unconditional one would keep it spinning.
            if (!m_syncing && (!m_dirty.empty() || PaintPending()))
                Wake();
        });
    g_current = this;
}

QtBackend::~QtBackend()
{
    if (g_current == this)
        g_current = nullptr;
    {
        // From here on a Post from any thread has no receiver. This comes first, before the state
        // that RunOnce works with is taken apart.
        std::lock_guard<std::mutex> g(m_wake->lock);
        m_wake->target = nullptr;
    }
    if (auto q = MessageQueue::ExistingForThisThread())
        q->SetWakeHandler(nullptr);
    if (qApp)
        qApp->removeEventFilter(this);
    SetOverrideCursor(nullptr);
    for (Tray& t : m_trays)
        delete t.icon;
    m_trays.clear();
    // Deleting one top-level widget also deletes its Qt children, which may be top-level windows
    // further down this list. QPointer turns null for those, and the later delete does nothing.
    std::vector<QPointer<QWidget>> tops;
    for (auto& [h, m] : m_mirrors)
        if (m->outer && m->outer->isWindow())
            tops.push_back(m->outer);
    m_byWidget.clear();
    for (auto& w : tops)
        delete w.data();
    m_mirrors.clear();
    if (m_input->notifier)
        delete m_input->notifier;
}

// ---- Text ----

TEXTMETRIC QtBackend::Metrics(const FontDesc& font)
{
    return FontMetrics(font);
}

SIZE QtBackend::Extent(const FontDesc& font, std::string_view text)
{
    return TextExtent(font, text);
}

SIZE QtBackend::DialogBaseUnits(const FontDesc& font)
{
    return DialogUnits(font);
}

SIZE QtBackend::ScreenSize()
{
    return SIZE{m_screen->width.load(), m_screen->height.load()};
}

// ---- The core's news ----

Mirror* QtBackend::Find(HWND hwnd) const
{
    auto it = m_mirrors.find(hwnd);
    return it == m_mirrors.end() ? nullptr : it->second.get();
}

// Bits gather in the mirror while the queued flag keeps the handle in m_dirty once: marks 1 and 4
// for the same window leave one entry with bits 5. Unknown windows are ignored.
void QtBackend::MarkDirty(HWND hwnd, unsigned bits)
{
    if (QThread::currentThread() != thread())
        return;  // windows of other threads are not shown
    Mirror* m = Find(hwnd);
    if (!m)
        return;
    m->dirty |= bits;
    if (!m->queued) {
        m->queued = true;
        m_dirty.push_back(hwnd);
    }
    Wake();
}

void QtBackend::WindowCreated(HWND hwnd)
{
    if (QThread::currentThread() != thread())
        return;  // windows of other threads are not shown
    auto m = std::make_unique<Mirror>();
    m->hwnd = hwnd;
    m->kind = KindOf(hwnd);
    m_mirrors[hwnd] = std::move(m);
    // All bits are set because a new mirror has nothing yet that could be up to date.
    MarkDirty(hwnd, ~0u);
}

void QtBackend::WindowChanged(HWND hwnd, unsigned what)
{
    MarkDirty(hwnd, what);
}

void QtBackend::WindowDestroyed(HWND hwnd)
{
    if (QThread::currentThread() != thread())
        return;
    auto it = m_mirrors.find(hwnd);
    if (it == m_mirrors.end())
        return;
    // The mirror leaves the map before its widget is hidden, so Find already returns null for this
    // window if Qt sends events during the hide.
    std::unique_ptr<Mirror> m = std::move(it->second);
    m_mirrors.erase(it);
    // Several widgets can map to one window, so the whole table is swept for the handle.
    for (auto w = m_byWidget.begin(); w != m_byWidget.end();)
        w = w->second == hwnd ? m_byWidget.erase(w) : std::next(w);
    if (m_focus == hwnd)
        m_focus = nullptr;
    if (QWidget* outer = m->outer) {
        outer->setProperty("trellanGone", true);
        outer->hide();
        // Deferred, because the destruction may have been started from one of this widget's own
        // event handlers, which still has to return.
        outer->deleteLater();
    }
    Wake();
}

// Makes the surface match the client area and keeps the old picture at the top left; newly gained
// area starts transparent. Without the copy, a resize would lose whatever the core does not paint
// again.
void QtBackend::EnsureSurface(Mirror& m)
{
    CRect cr;
    if (!::GetClientRect(m.hwnd, &cr))
        return;
    // An empty client area still gets a 1 by 1 image, since a QImage with a zero side is null and
    // cannot be painted on.
    const QSize size(std::max(1, cr.Width()), std::max(1, cr.Height()));
    if (m.surface.size() == size)
        return;
    QImage next(size, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::transparent);
    if (!m.surface.isNull()) {
        QPainter p(&next);
        // Source mode copies pixels together with their alpha instead of blending them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m.surface);
    }
    m.surface = std::move(next);
}

void QtBackend::Painted(HWND hwnd, const DisplayList& list)
{
    if (QThread::currentThread() != thread())
        return;
    Mirror* m = Find(hwnd);
    if (!m)
        return;
    switch (m->kind) {
    case Kind::Canvas:
    case Kind::TopCanvas:
    case Kind::MainWindow:
    case Kind::MdiChild:
        break;
    default:
        return;  // Qt draws the standard controls
    }
    EnsureSurface(*m);
    // Drawing goes into the surface at once, and update asks Qt to show it later, so several
    // paints in a row can end in one repaint of the widget.
    Replay(m->surface, list);
    if (m->client)
        m->client->update();
}

// ---- The loop ----

void QtBackend::Wake()
{
    m_wake->Post();
}

void QtBackend::customEvent(QEvent* event)
{
    if (event->type() == kWakeEvent)
        RunOnce();
}

// Looks for a window on this thread that could be painted now. Hidden windows, and those with
// redraw switched off, do not count even if they have an invalid area; otherwise they would keep
// the loop awake with work it cannot do.
bool QtBackend::PaintPending() const
{
    for (uintptr_t key : ThisThread().dirty) {
        WindowData* w = Lookup(reinterpret_cast<HWND>(key));
        if (w && !w->invalid.IsRectEmpty() && w->redraw && ::IsWindowVisible(w->hwnd))
            return true;
    }
    return false;
}

// True when no posted message, dirty mirror, paint or wake event is outstanding. A timer that is
// due later does not count as work.
bool QtBackend::Idle() const
{
    auto q = MessageQueue::ExistingForThisThread();
    return (!q || !q->HasPosted()) && m_dirty.empty() && !PaintPending() && !m_wake->posted;
}

void QtBackend::RunOnce()
{
    // Cleared first, so that work arriving from now on posts its own event. Clearing it at the end
    // would lose a wake made in the meantime.
    m_wake->posted = false;
    auto q = MessageQueue::ForThisThread();
    // As the platform's loop does, frames update their command states and titles when the
    // queue runs dry after work (paints and news alone are no work, or idle would never end).
    const bool work = q->HasPosted() || q->NextTimerDue() <= platform::CurrentClock()->MonotonicMs();
    q->RunUntilIdle(kUnitsPerRun);
    if (work && !q->HasPosted())
        IdleUpdate();
    // Checked after IdleUpdate, whose handlers may have posted messages or invalidated windows.
    if (q->HasPosted() || PaintPending())
        Wake();
    // Without a running main loop the quit stays posted, and the next RunLoop returns its code at
    // once.
    if (m_loop && q->QuitPosted()) {
        q->ClearQuit();
        m_loopCode = q->QuitCode();
        m_quit = true;
        m_loop->exit(m_loopCode);
    }
    Sync();
    CheckModals();
    // Last, since the queue, idle handlers and Sync before it can all have changed which timer is
    // due next.
    ScheduleTimer();
}

void QtBackend::IdleUpdate()
{
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
    for (HWND h : TopLevelWindows()) {
        // FromHandle's result is tested through the cast, which gives null for a null pointer as
        // well as for windows that are not frames.
        CWnd* frame = CWnd::FromHandle(h);
        if (!dynamic_cast<CFrameWnd*>(frame) || !::IsWindowVisible(h))
            continue;
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        // The handler of the first message may have destroyed the frame, so the handle is checked
        // before the descendants are visited.
        if (::IsWindow(h))
            frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
}

void QtBackend::ScheduleTimer()
{
    auto q = MessageQueue::ForThisThread();
    const uint64_t due = q->NextTimerDue();
    // UINT64_MAX stands for no timer at all. Qt's timer is stopped, and the loop sleeps until
    // something wakes it.
    if (due == UINT64_MAX) {
        m_timer.stop();
        return;
    }
    auto* clock = platform::CurrentClock().get();
    const uint64_t now = clock->MonotonicMs();
    int ms = 0;
    if (due > now) {
        const auto real = clock->RealTimeFor(due - now);
        // Rounded up, so 1500000 becomes 2 and the timer does not fire just short of the due time.
        // The cap of one day, 86400000 ms, keeps the value within int; a longer wait ends early,
        // and RunOnce then arms the rest.
        ms = static_cast<int>(std::min<int64_t>((real.count() + 999999) / 1000000, 24 * 3600 * 1000));
    }
    m_timer.start(ms);
}

// Asks each finished dialog's loop to exit. Loops are nested on the stack, so an outer one returns
// after those inside it have; RunModal tests its dialog again after each return.
void QtBackend::CheckModals()
{
    for (ModalLoop& m : m_modals)
        if (!::IsWindow(m.hwnd) || m.dialog->ModalEnded())
            m.loop->exit(0);
}

int QtBackend::RunLoop()
{
    auto q = MessageQueue::ForThisThread();
    if (q->QuitPosted()) {
        q->ClearQuit();
        return q->QuitCode();
    }
    // A quit that arrived while no main loop was running was remembered here. It is used up now,
    // so the next RunLoop will run.
    if (m_quit) {
        m_quit = false;
        return m_loopCode;
    }
    QEventLoop loop;
    // Kept for nesting: while this loop runs, quits go to it, and the enclosing loop becomes the
    // target again afterwards.
    QEventLoop* outer = m_loop;
    m_loop = &loop;
    // Messages and timers may have been set up before the loop existed, so a first RunOnce is
    // asked for.
    Wake();
    loop.exec();
    m_loop = outer;
    m_quit = false;
    return m_loopCode;
}

void QtBackend::QuitLoop(int code)
{
    // Queued, so it can be called from any thread and also ahead of the loop. Each modal loop is
    // ended too: its RunModal sees m_quit and cancels the dialog, which lets the stack unwind to
    // the main loop.
    QMetaObject::invokeMethod(
        this,
        [this, code] {
            m_loopCode = code;
            m_quit = true;
            if (m_loop)
                m_loop->exit(code);
            for (ModalLoop& m : m_modals)
                m.loop->exit(0);
        },
        Qt::QueuedConnection);
}

// Replaces any earlier watch and drops its unhandled lines. A negative fd just stops watching. The
// descriptor is not closed here, neither the old one nor the new.
void QtBackend::WatchInput(int fd, std::function<void(const std::string&)> line, std::function<void()> end)
{
    if (m_input->notifier) {
        delete m_input->notifier;
        m_input->notifier = nullptr;
    }
    m_input->partial.clear();
    m_input->lines.clear();
    m_input->ended = false;
    m_input->fd = fd;
    m_input->line = std::move(line);
    m_input->end = std::move(end);
    if (fd < 0)
        return;
    m_input->notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    QObject::connect(m_input->notifier, &QSocketNotifier::activated, this, [this] {
        Input& in = *m_input;
        char buf[512];
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        // An interrupted or empty read is no end of input; the notifier fires again when there is
        // data.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            // A descriptor at its end stays readable, so an enabled notifier would fire without
            // pause.
            in.notifier->setEnabled(false);
            if (!in.partial.empty())
                in.lines.push_back(std::move(in.partial));
            in.partial.clear();
            in.ended = true;
            in.Ask();
            return;
        }
        in.partial.append(buf, static_cast<size_t>(n));
        size_t eol;
        // One read may bring several lines, part of one, or both. Complete ones are cut off in
        // order, less a trailing carriage return, and the remainder waits in partial.
        while ((eol = in.partial.find('\n')) != std::string::npos) {
            std::string text = in.partial.substr(0, eol);
            in.partial.erase(0, eol + 1);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            in.lines.push_back(std::move(text));
            in.Ask();
        }
    });
}

// ---- Modal loops and questions ----

QWidget* QtBackend::TopWidget(HWND hwnd) const
{
    for (HWND h = hwnd; h; h = ::GetParent(h)) {
        Mirror* m = Find(h);
        if (m && m->outer)
            return m->outer->window();
    }
    return QApplication::activeWindow();
}

void QtBackend::RunModal(CDialog& dialog)
{
    const HWND h = dialog.m_hWnd;
    m_modalPending.push_back(h);
    // Qt applies a changed modality when a window is shown, so a visible one is hidden and shown
    // again.
    if (Mirror* m = Find(h); m && m->outer && m->outer->isWindow() && !m->outer->isModal()) {
        const bool shown = m->outer->isVisible();
        m->outer->hide();
        m->outer->setWindowModality(Qt::ApplicationModal);
        if (shown)
            m->outer->show();
    }
    // Handles waiting work before the loop is entered. A dialog that ends during this pass fails
    // the test below, and its loop never starts.
    RunOnce();
    QEventLoop loop;
    m_modals.push_back(ModalLoop{&dialog, h, &loop});
    while (::IsWindow(h) && !dialog.ModalEnded()) {
        // m_quit stays set, so enclosing RunModal calls cancel their dialogs in turn; RunLoop
        // clears it.
        if (m_quit) {
            dialog.EndDialog(IDCANCEL);
            break;
        }
        // A negative result means that Qt refuses to run the loop, as when the thread has been
        // told to quit. Trying again would spin.
        if (loop.exec() < 0)
            break;
    }
    // The entry points to a loop on this stack frame, so it has to be gone before the function
    // returns.
    m_modals.erase(std::remove_if(m_modals.begin(), m_modals.end(), [&](const ModalLoop& m) { return m.loop == &loop; }),
                   m_modals.end());
    m_modalPending.erase(std::remove(m_modalPending.begin(), m_modalPending.end(), h), m_modalPending.end());
}

// From another thread the caller blocks until the user has answered. The box offers the buttons of
// the requested type and translates the clicked one back to its ID.
int QtBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (QThread::currentThread() != thread())
        return OnWindowThread([=, this] { return MessageBox(owner, text, caption, type); });
    Sync();
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox box(TopWidget(owner ? owner : ::GetActiveWindow()));
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The buttons' mnemonics are the platform's.
    for (const Choice& c : choices) {
        QPushButton* b = box.addButton(c.button);
        const char* text = c.answer == IDABORT ? "&Abort" : c.answer == IDRETRY ? "&Retry" : c.answer == IDIGNORE ? "&Ignore"
                           : c.answer == IDYES ? "&Yes" : c.answer == IDNO ? "&No" : nullptr;
        if (b && text)
            b->setText(QString::fromLatin1(text));
    }
    // The default button's index sits in the bits from 8 up: 0x100 gives 1, which for Yes and No
    // is No. An index beyond the buttons, such as 2 with two of them, falls back to the first.
    const size_t def = (type & MB_DEFMASK) >> 8;
    box.setDefaultButton(choices[def < choices.size() ? def : 0].button);
    // Escape maps to Cancel, or to the button of a box that has just one. For the remaining types
    // escape stays at -1, and the function falls back to IDCANCEL if no listed button was clicked.
    int escape = -1;
    for (const Choice& c : choices)
        if (c.answer == IDCANCEL || choices.size() == 1)
            escape = c.answer, box.setEscapeButton(c.button);
    // Centred over the owner's window (the active one when none is named), else on the screen,
    // once the box has its size.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QWidget* over = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    const QRect area = over && over->isVisible() ? over->frameGeometry()
                       : box.screen()                 ? box.screen()->availableGeometry()
                                                      : QRect();
    if (area.isValid()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(area.center());
        if (const QScreen* s = box.screen()) {
            const QRect room = s->availableGeometry();
            // Keeps the box on the screen: with room from 0 to 1023, a 300 wide box at 900 moves
            // to 724. The 1 is added because QRect's right is the last pixel inside. If the box is
            // wider than the room, the left edge wins.
            frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
            frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
        }
        box.move(frame.topLeft());
    }
    // The console beside the display asks and answers the box too.
    window::DisplayedBox shown;
    for (const Choice& c : choices)
        shown.buttons.push_back(c.answer);
    shown.question = BoxQuestion(caption, text, shown.buttons);
    // Clicks the matching button as a user would, which ends exec below. An answer the box does
    // not offer has no effect. The references are good until BoxClosed, which is called before box
    // and choices go.
    shown.answer = [&box, &choices](int answer) {
        for (const Choice& c : choices)
            if (c.answer == answer)
                if (QAbstractButton* b = box.button(c.button))
                    b->click();
    };
    BoxShown(&shown);
    box.exec();
    BoxClosed(&shown);
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (clicked && box.standardButton(clicked) == c.button)
            return c.answer;
    return escape >= 0 ? escape : IDCANCEL;
}

namespace {

// A pattern that matches whatever the case of its letters: "*.cfg" as "*.[cC][fF][gG]" (a desktop's
// own file dialog matches patterns case by case, and router files are named in capitals).
QString CaseBlind(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Characters without two cases, such as digits, dots and wildcards, pass unchanged, so "*"
        // stays "*".
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// "Text (*.txt)|*.txt|All|*.*||" as Qt's name filters. The dialog shows each name with its patterns
// as written and matches the last parenthesised list, the case-blind one.
QStringList NameFilters(const std::string& filter)
{
    QStringList out;
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    // Names and patterns alternate. The closing "||" leaves a pair of empty strings, which ends
    // the list, and an odd part at the end is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (name.isEmpty() && patterns.isEmpty())
            break;
        // Drops a pattern list already in the name, "Text (*.txt)" becoming "Text", because the
        // patterns are added again below.
        if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('(')))
            name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // As a glob "*.*" would demand a dot in the name, so files without an extension would be
        // missed.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        patterns = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        QStringList blind;
        for (const QString& p : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            blind << CaseBlind(p);
        const QString matched = blind.join(QLatin1Char(' '));
        // "All" with "*" has no letters to widen and stays "All (*)", while "Text" becomes "Text
        // (*.txt) (*.[tT][xX][tT])". Both values go into one arg call, so a percent sign in the
        // name is not taken for a placeholder.
        out << (matched == patterns ? QStringLiteral("%1 (%2)").arg(name, patterns)
                                    : QStringLiteral("%1 (%2) (%3)").arg(name, patterns, matched));
    }
    return out;
}

}  // namespace

bool QtBackend::FileDialog(FileDialogRequest& request)
{
    // The request is captured by reference because the bool result makes the caller wait, so the
    // chosen path is in place when it resumes.
    if (QThread::currentThread() != thread())
        return OnWindowThread([this, &request] { return FileDialog(request); });
    Sync();
    QString title = ToQString(request.title);
    if (title.isEmpty())
        title = request.open ? QStringLiteral("Open") : QStringLiteral("Save As");
    QFileDialog dialog(TopWidget(request.owner), title, ToQString(request.initialFolder));
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
    // The core asks before replacing a file and checks that an opened one exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) {
        // Hides the last parenthesised list, which is the case-blind one when two are given.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(filters);
    }
    if (!request.initialName.empty())
        dialog.selectFile(ToQString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.chosenPath = ToUtf8(dialog.selectedFiles().first());
    return !request.chosenPath.empty();
}

UINT QtBackend::TrackPopupMenu(HMENU menu, UINT, POINT screen, HWND owner)
{
    Sync();
    QMenu popup(TopWidget(owner));
    popup.setProperty("trellanPost", false);
    FillMenu(&popup, menu, owner, false);
    QAction* chosen = popup.exec(ToGlobal(owner, screen));
    // The choice is returned and not sent to the owner here; 0 means the menu was dismissed
    // without one.
    return chosen ? chosen->data().toUInt() : 0;
}

bool QtBackend::OpenUrl(const std::string& url)
{
    return OnWindowThread([url] { return QDesktopServices::openUrl(QUrl(ToQString(url))); });
}

void QtBackend::Beep(UINT)
{
    OnWindowThread([] { QApplication::beep(); });
}

void QtBackend::Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data)
{
    // Nothing is returned, so the caller does not wait, and the file name travels as a copy.
    if (QThread::currentThread() != thread())
        return OnWindowThread([=, this] { Help(hwnd, file, command, data); });
    if (command == HELP_QUIT) {
        if (m_help)
            m_help->close();
        return;
    }
    const QFileInfo info(ToQString(file));
    const QString suffix = info.suffix().toLower();
    if (info.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm") ||
                          suffix == QLatin1String("pdf") || suffix == QLatin1String("txt"))) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        return;
    }
    // The program's own window: the section a help source has for the request, else a word that
    // there is none.
    RichText text;
    CWinApp* app = AfxGetApp();
    QString title = ToQString(app && app->m_pszAppName ? app->m_pszAppName : "");
    if (auto section = FindHelpSection(hwnd, file, command, data)) {
        std::string error;
        if (!ParseRtf(section->rtf, text, error))
            text = RichText::FromPlain("The help text of this topic cannot be read.");
        if (!section->title.empty())
            title = ToQString(section->title);
    } else {
        text = RichText::FromPlain("There is no help for this topic.");
    }
    Sync();
    QWidget* owner = TopWidget(hwnd ? hwnd : ::GetActiveWindow());
    // While a modal dialog runs every other window is blocked: help asked meanwhile goes over it.
    if (QWidget* modal = QApplication::activeModalWidget())
        owner = modal;
    // The window is reused while its owner stays the same. A new owner needs a new window, since
    // the parent decides which window it stays above and whether a modal dialog blocks it.
    if (!m_help || m_help->parentWidget() != owner) {
        delete m_help.data();
        m_help = new HelpWindow(owner);
    }
    m_help->Show(title, text);
}

// ---- The notification area ----

void QtBackend::TrayIcon(DWORD op, const NOTIFYICONDATA& data)
{
    if (QThread::currentThread() != thread()) {
        // The call is queued and the caller's structure may be gone when it runs, so a copy goes
        // along.
        const NOTIFYICONDATA copy = data;
        return OnWindowThread([this, op, copy] { TrayIcon(op, copy); });
    }
    auto it = std::find_if(m_trays.begin(), m_trays.end(),
                           [&](const Tray& t) { return t.hwnd == data.hWnd && t.id == data.uID; });
    if (op == NIM_DELETE) {
        if (it != m_trays.end()) {
            it->icon->hide();
            // Deferred, as the request to delete can come while the icon's own signal is being
            // handled.
            it->icon->deleteLater();
            m_trays.erase(it);
        }
        return;
    }
    // Adding an icon that is already known by window and ID falls through and updates it instead
    // of making a second one.
    if (op == NIM_ADD && it == m_trays.end()) {
        auto* icon = new QSystemTrayIcon(this);
        m_trays.push_back(Tray{data.hWnd, data.uID, icon});
        const HWND hwnd = data.hWnd;
        const UINT id = data.uID;
        QObject::connect(icon, &QSystemTrayIcon::activated, this, [hwnd, id](QSystemTrayIcon::ActivationReason why) {
            std::vector<UINT> messages;
            switch (why) {
            case QSystemTrayIcon::DoubleClick:
                messages = {WM_LBUTTONDBLCLK};
                break;
            case QSystemTrayIcon::Context:
                messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
                break;
            case QSystemTrayIcon::MiddleClick:
                messages = {WM_MBUTTONDOWN};
                break;
            default:
                messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
                break;
            }
            // The position is taken at the click and set again when the task runs, so handlers
            // that ask for the cursor find where the click was, even if the mouse has moved on.
            const QPoint at = QCursor::pos();
            MessageQueue::ForThisThread()->PostTask([hwnd, id, messages, at] {
                ::SetCursorPos(at.x(), at.y());
                for (UINT m : messages)
                    TrayIconEvent(hwnd, id, m);
            });
        });
        it = std::prev(m_trays.end());
    }
    if (it == m_trays.end())
        return;
    const QImage picture = IconPicture(data.hIcon);
    // Without a usable picture the icon keeps the one it has.
    if (!picture.isNull())
        it->icon->setIcon(QIcon(QPixmap::fromImage(picture)));
    it->icon->setToolTip(ToQString(data.szTip));
    // An icon without a picture is not shown yet; a later call that brings one shows it.
    if (!it->icon->isVisible() && !it->icon->icon().isNull())
        it->icon->show();
}

bool QtBackend::TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::vector<QSystemTrayIcon*> QtBackend::TrayIcons() const
{
    std::vector<QSystemTrayIcon*> out;
    for (const Tray& t : m_trays)
        out.push_back(t.icon);
    return out;
}

// ---- Cursors ----

void QtBackend::SetOverrideCursor(const QCursor* cursor)
{
    if (!qApp)
        return;
    if (!cursor) {
        if (m_overrideCursor)
            QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
        return;
    }
    if (m_overrideCursor)
        QGuiApplication::changeOverrideCursor(*cursor);
    else
        QGuiApplication::setOverrideCursor(*cursor);
    m_overrideCursor = true;
}

void QtBackend::CursorChanged(HCURSOR cursor)
{
    if (QThread::currentThread() != thread())
        return OnWindowThread([this, cursor] { CursorChanged(cursor); });
    // The arrow counts as no override, so each widget shows its own cursor again.
    if (!cursor || cursor == StandardCursor(IDC_ARROW)) {
        SetOverrideCursor(nullptr);
        return;
    }
    struct Shape {
        LPCSTR id;
        Qt::CursorShape shape;
    };
    const Shape shapes[] = {{IDC_WAIT, Qt::WaitCursor},      {IDC_IBEAM, Qt::IBeamCursor},
                            {IDC_HAND, Qt::PointingHandCursor}, {IDC_CROSS, Qt::CrossCursor},
                            {IDC_SIZEWE, Qt::SizeHorCursor},  {IDC_SIZENS, Qt::SizeVerCursor}};
    for (const Shape& s : shapes)
        if (cursor == StandardCursor(s.id)) {
            const QCursor c(s.shape);
            SetOverrideCursor(&c);
            return;
        }
    const QImage picture = IconPicture(cursor);
    if (picture.isNull())
        return;
    // The picture's centre becomes the hot spot, 16,16 for a 32 by 32 picture.
    const QCursor c(QPixmap::fromImage(picture), picture.width() / 2, picture.height() / 2);
    SetOverrideCursor(&c);
}

}  // namespace window::qt
