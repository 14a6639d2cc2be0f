#include "WindowQt/QtBackend.h"

#include <QApplication>

#include "Window/MessageQueue.h"
#include "Window/Wnd.h"
#include "WindowQt/Backend.h"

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
