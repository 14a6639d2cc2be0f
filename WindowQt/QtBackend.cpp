#include "WindowQt/QtBackend.h"

#include <QApplication>

#include "Platform/NamedMutex.h"
#include "Platform/Path.h"
#include "Window/MessageQueue.h"
#include "Window/Wnd.h"
#include "WindowQt/Backend.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace window::qt {
namespace {

std::unique_ptr<QApplication>& App()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

std::shared_ptr<MessageQueue>& WindowQueue()
{
    static std::shared_ptr<MessageQueue> queue;
    return queue;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether a server listens on the Unix socket at path.
bool Listening(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path)
        return true;  // cannot try it here; let Qt do
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A folder of the user's alone, as Qt wants its runtime folder: made with mode 0700, or one of
// the user's already there with exactly that mode (never a link).
bool PrivateFolder(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

// Without a session's runtime folder (a start as root, from a service) Qt warns on the console
// at every start and picks one itself: the program gives it one of its own in its runtime folder.
// That folder is pinned first, so that it stays where it was (it follows XDG_RUNTIME_DIR).
void GiveRuntimeFolder()
{
    const std::string given = Env("XDG_RUNTIME_DIR");
    if (!given.empty() && given[0] == '/')
        return;
    const std::string own = platform::RuntimeFolder();
    if (!own.empty()) {
        ::setenv("TRELLAN_RUNTIME_DIR", own.c_str(), 1);
        if (const std::string qt = platform::JoinPath(own, "qt"); PrivateFolder(qt)) {
            ::setenv("XDG_RUNTIME_DIR", qt.c_str(), 1);
            return;
        }
    }
    // No runtime folder of the program's: a new private one (mkdtemp makes it mode 0700).
    char made[] = "/tmp/trellan-qt-XXXXXX";
    if (::mkdtemp(made))
        ::setenv("XDG_RUNTIME_DIR", made, 1);
}

}  // namespace

bool DisplayAvailable(std::string* why)
{
    auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!Env("QT_QPA_PLATFORM").empty())
        return true;  // the platform was chosen by hand (offscreen, vnc, ...)
    const std::string wayland = Env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string path = wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland;
        if (Listening(path))
            return true;
    }
    const std::string x = Env("DISPLAY");
    if (!x.empty()) {
        // ":N", ":N.S" or "unix:N" are local sockets; a display on another host is tried by Qt.
        const size_t colon = x.rfind(':');
        const std::string host = colon == std::string::npos ? std::string() : x.substr(0, colon);
        if (colon == std::string::npos || (!host.empty() && host != "unix"))
            return true;
        const std::string number = x.substr(colon + 1, x.find('.', colon) == std::string::npos ? std::string::npos
                                                                                             : x.find('.', colon) - colon - 1);
        if (Listening("/tmp/.X11-unix/X" + number))
            return true;
        return fail("no display: the X display \"" + x + "\" does not answer (set QT_QPA_PLATFORM=offscreen to run without one)");
    }
    if (!wayland.empty())
        return fail("no display: the Wayland display \"" + wayland + "\" does not answer (set QT_QPA_PLATFORM=offscreen to run without one)");
    return fail("no display: neither DISPLAY nor WAYLAND_DISPLAY is set (set QT_QPA_PLATFORM=offscreen to run without one)");
}

bool InstallBackend(int& argc, char** argv, std::string* why)
{
    if (App())
        return true;
    if (!DisplayAvailable(why))
        return false;
    GiveRuntimeFolder();
    App() = std::make_unique<QApplication>(argc, argv);
    WindowQueue() = MessageQueue::ForThisThread();
    SetBackend(std::make_shared<QtBackend>());
    return true;
}

bool Installed()
{
    return App() != nullptr && Current() != nullptr;
}

int RunLoop()
{
    QtBackend* b = Current();
    return b ? b->RunLoop() : 1;
}

void QuitLoop(int code)
{
    if (QtBackend* b = Current())
        b->QuitLoop(code);
}

void PostToLoop(std::function<void()> task)
{
    if (auto q = WindowQueue())
        q->PostTask(std::move(task));
}

void WatchInput(int fd, std::function<void(const std::string&)> line, std::function<void()> end)
{
    if (QtBackend* b = Current())
        b->WatchInput(fd, std::move(line), std::move(end));
}

void Shutdown()
{
    if (!App())
        return;
    if (Current()) {
        for (HWND h : TopLevelWindows())
            ::DestroyWindow(h);
        Current()->RunOnce();
    }
    SetBackend(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowQueue().reset();
    App().reset();
}

}  // namespace window::qt
