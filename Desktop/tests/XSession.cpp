/*
 * Runs a virtual X server and works the windows on it as a test's user would: it finds them by
 * title, sends keys and clicks, and compares or saves their pictures. VirtualDisplay::Start
 * launches Xvfb and learns the display's name, and XClient::Open must then succeed before the
 * other XClient methods, which share its connection. The waits look at the server's state, then at
 * the deadline, and then sleep in WaitForEvents. That call throws the events away, so they serve
 * only to wake a wait, which looks at the state again. Pictures are strings of four bytes per
 * pixel, made by Grab.
 */
#include "XSession.h"

#include <png.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desktop_test {

namespace {

// A window may go between a look and the next request: such errors only mean "gone".
int IgnoreErrors(::Display*, XErrorEvent*)
{
    // Xlib's own handler would end the process. With this one a failed request just returns, and
    // the callers see it in the result of the call.
    return 0;
}

// Writes the rows (0x00RRGGBB pixels) through png; false on its error.
bool WriteRows(png_structp png, png_infop info, const uint32_t* pixels, int width, int height, png_bytep row)
{
    // libpng reports an error by jumping back to this point. The row buffer belongs to the caller
    // and no object with a destructor is made here, so the jump skips no clean-up.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // A pixel becomes three bytes, red first: 0x00FF8040 gives FF, 80, 40. The casts keep
            // the low eight bits, so the top byte is dropped.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool WritePng(const std::string& path, const std::string& pixels, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    bool ok = false;
    if (png && info) {
        png_init_io(png, file);
        ok = WriteRows(png, info, reinterpret_cast<const uint32_t*>(pixels.data()), width, height, row.data());
    }
    // Also reached when one of the structs could not be made; libpng accepts null ones here.
    png_destroy_write_struct(&png, &info);
    // The file is closed first, whatever ok says. The close also writes out what is still
    // buffered, so a full disk may show only here.
    return std::fclose(file) == 0 && ok;
}

// The time left in milliseconds, as poll takes it. It is never below 0, because a negative time
// would make poll wait without end.
int Remaining(XClient::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - XClient::Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry would mean the current folder; it is passed over.
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        // Folders can carry the execute permission too, so the candidate must also be a regular
        // file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

VirtualDisplay::~VirtualDisplay()
{
    // Without a child there is nothing to stop, and kill with pid 0 would signal the test's own
    // process group. The wait after the signal collects the ended child, so none is left behind.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool VirtualDisplay::Start(int width, int height, std::string& error)
{
    const std::string program = FindProgram("Xvfb");
    if (program.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    // The child inherits the writing end and gets its number as text on the command line; the
    // server answers through it with the display's number.
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        // The server's own output goes to the null device and does not mix with the test's.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The server picks a free display and writes its number on fd.
        ::execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Kept before the start is known to have worked, so the destructor also stops a server that
    // never answered. The parent then closes its writing end: while that stayed open, a server
    // that died could not show as the end of the pipe.
    m_pid = child;
    ::close(fds[1]);
    std::string number;
    const auto deadline = XClient::Clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, Remaining(deadline));
        if (ready <= 0)
            break;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // 0 is the end of the pipe, when the server went away without finishing its answer.
        if (n <= 0)
            break;
        number.append(buf, static_cast<size_t>(n));
        // The number may come in pieces, so reading goes on until its line end.
        if (number.find('\n') != std::string::npos)
            break;
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // Digits alone are accepted: "99" and a line end become ":99", and an empty answer after a
    // time-out or an early exit is an error.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error = "Xvfb did not start";
        return false;
    }
    m_name = ":" + number;
    return true;
}

XClient::~XClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XClient::Open(const std::string& display, std::string& error)
{
    // The handler holds for the whole process, not for this connection alone.
    XSetErrorHandler(IgnoreErrors);
    m_display = XOpenDisplay(display.c_str());
    if (!m_display) {
        error = "cannot open the display " + display;
        return false;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    // Key and Click need this extension for their made-up input, so its absence is reported here
    // and not by keys that do nothing.
    if (!XTestQueryExtension(m_display, &event, &errorBase, &major, &minor)) {
        error = "the display has no XTEST extension";
        return false;
    }
    // New, mapped and renamed windows wake the waits.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask | PropertyChangeMask);
    XSync(m_display, False);
    return true;
}

// Prefers the UTF-8 title and falls back on the older window name when that one is missing or
// empty. A window that has gone gives an empty title.
std::string XClient::Title(WindowId window)
{
    std::string title;
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in units of four bytes, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// Sleeps until the server sends something or the deadline passes; false means that nothing came.
bool XClient::WaitForEvents(Clock::time_point deadline)
{
    // Requests still in Xlib's buffer must go out first, or poll would wait for the effects of
    // something never sent.
    XFlush(m_display);
    // Events that Xlib has already read no longer make the connection readable, so poll would
    // sleep although they are there.
    if (XPending(m_display)) {
        Drain();
        return true;
    }
    pollfd p{ConnectionNumber(m_display), POLLIN, 0};
    if (::poll(&p, 1, Remaining(deadline)) <= 0)
        return false;
    Drain();
    return true;
}

void XClient::Drain()
{
    while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
    }
}

WindowId XClient::WaitForWindow(const std::function<bool(const std::string&)>& title, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        // Looks only at the root's direct children, so a window placed inside another is not
        // found.
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                // Its renames and unmapping wake the waits too.
                XSelectInput(m_display, children[i], PropertyChangeMask | StructureNotifyMask);
                XWindowAttributes a{};
                // A window must be shown as well as have the right title. One that vanished since
                // the list was made fails here and is passed over.
                if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable &&
                    title(Title(children[i])))
                    found = children[i];
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        // The deadline is checked after the look, so even a time-out of 0 looks once.
        if (Clock::now() >= deadline)
            return 0;
        WaitForEvents(deadline);
    }
}

bool XClient::WaitForTitle(WindowId window, const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds timeout, std::string* last)
{
    const auto deadline = Clock::now() + timeout;
    // Asked for before the first look at the title, so a rename right after that look still wakes
    // the wait.
    XSelectInput(m_display, window, PropertyChangeMask | StructureNotifyMask);
    for (;;) {
        const std::string title = Title(window);
        // Filled on each round, so after a time-out the caller can report the title that was there
        // instead.
        if (last)
            *last = title;
        if (done(title))
            return true;
        if (Clock::now() >= deadline)
            return false;
        WaitForEvents(deadline);
    }
}

bool XClient::WaitForWindowGone(WindowId window, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    XSelectInput(m_display, window, PropertyChangeMask | StructureNotifyMask);
    for (;;) {
        XWindowAttributes a{};
        // A destroyed window makes the request fail and a hidden one is no longer viewable; both
        // count as gone.
        if (!XGetWindowAttributes(m_display, window, &a) || a.map_state != IsViewable)
            return true;
        if (Clock::now() >= deadline)
            return false;
        WaitForEvents(deadline);
    }
}

void XClient::Focus(WindowId window)
{
    XRaiseWindow(m_display, window);
    // The server refuses the focus to a window that is not shown, and IgnoreErrors hides that.
    // HasFocus tells whether it worked.
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

bool XClient::HasFocus(WindowId window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // up from the focus window to the root: the window or one of its own
    while (focus != 0 && focus != PointerRoot) {
        if (focus == window)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        // A direct child of the root is the top of its tree, so there is nothing further up that
        // could be the window.
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

bool XClient::Key(const std::string& combo)
{
    // The names are turned into key codes before any key is pressed, so an unknown one returns
    // false with no key left down. "ctrl+shift+a" gives three codes. A code stands for a key, not
    // a letter, so a capital needs "shift" in the combination.
    std::vector<KeyCode> codes;
    std::stringstream parts(combo);
    for (std::string part; std::getline(parts, part, '+');) {
        KeySym sym = NoSymbol;
        if (part == "alt")
            sym = XK_Alt_L;
        else if (part == "shift")
            sym = XK_Shift_L;
        else if (part == "ctrl")
            sym = XK_Control_L;
        else
            sym = XStringToKeysym(part.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
        if (code == 0)
            return false;
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    // Released in reverse order, so the modifiers stay down until the main key is up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XSync(m_display, False);
    return true;
}

void XClient::Click(WindowId window, int x, int y, unsigned long holdMs)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // The made-up pointer moves in screen coordinates, while x and y count from the window's
    // corner.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, True, holdMs);
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XSync(m_display, False);
}

bool XClient::Size(WindowId window, int& width, int& height)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_display, window, &a))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

bool XClient::Position(WindowId window, int& x, int& y)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_display, window, &a))
        return false;
    Window child = 0;
    // The position in the attributes is relative to the parent, so the window's own corner is
    // translated to the screen instead.
    return XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child) != 0;
}

void XClient::ScreenSize(int& width, int& height)
{
    width = DisplayWidth(m_display, DefaultScreen(m_display));
    height = DisplayHeight(m_display, DefaultScreen(m_display));
}

bool XClient::SizeHints(WindowId window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    // A limit that the window does not state stays 0; the result is true when at least one of the
    // two is stated.
    minWidth = minHeight = maxWidth = maxHeight = 0;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied))
        return false;
    if (hints.flags & PMinSize) {
        minWidth = hints.min_width;
        minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
        maxWidth = hints.max_width;
        maxHeight = hints.max_height;
    }
    return (hints.flags & (PMinSize | PMaxSize)) != 0;
}

std::string XClient::Grab(WindowId window, int& width, int& height)
{
    if (!Size(window, width, height) || width <= 0 || height <= 0)
        return "";
    // The screen where the window is, as a person sees it: with the windows over it (a grab of the
    // window itself leaves their parts undefined).
    const Window root = DefaultRootWindow(m_display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    // The grab ends at the screen's edge: a window 800 wide at x 600 on a screen 1024 wide gives
    // 424. The caller gets the cut size back.
    width = std::min(width, screenWidth - x);
    height = std::min(height, screenHeight - y);
    // A window that begins left of the screen or above it gives no picture, since only the right
    // and bottom edges are cut.
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return "";
    XImage* image = XGetImage(m_display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return "";
    // Rows of 0x00RRGGBB.
    std::string pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, '\0');
    auto* out = reinterpret_cast<uint32_t*>(pixels.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

std::string XClient::Pixels(WindowId window)
{
    int width = 0, height = 0;
    return Grab(window, width, height);
}

bool XClient::WaitForChange(WindowId window, const std::string& before, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::string now = Pixels(window);
        // No picture means that the window is gone or cannot be grabbed, and waiting longer would
        // not count as a change.
        if (now.empty())
            return false;
        if (now != before)
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Drawing inside a window need not send an event, so the wait sleeps at most 50
        // milliseconds before it looks again.
        WaitForEvents(std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
    }
}

bool XClient::WaitForSettled(WindowId window, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string previous = Pixels(window);
    for (;;) {
        WaitForEvents(std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
        std::string now = Pixels(window);
        if (now.empty())
            return false;
        // Settled means two equal grabs in a row, with one round of events or 100 milliseconds
        // between them.
        if (now == previous)
            return true;
        if (Clock::now() >= deadline)
            return false;
        previous = std::move(now);
    }
}

// Finds the widest run of changed columns and gives the box of the changes within it, so a small
// change elsewhere, apart from that run, does not stretch the box. The right and bottom edges are
// the last changed pixels themselves.
bool XClient::ChangedBox(WindowId window, const std::string& before, const std::string& after, int& left, int& top,
                         int& right, int& bottom)
{
    int width = 0, height = 0;
    if (!Size(window, width, height) || width <= 0 || before.size() != after.size() || before.size() % 4 != 0)
        return false;
    // The grabs may be cut at the screen's edge: their rows are as wide as the grab.
    const size_t pixels = before.size() / 4;
    const size_t rowWidth = static_cast<size_t>(width);
    if (pixels % rowWidth != 0)
        return false;
    const size_t rows = pixels / rowWidth;
    auto differs = [&](size_t x, size_t y) { return before.compare((y * rowWidth + x) * 4, 4, after, (y * rowWidth + x) * 4, 4) != 0; };
    std::vector<bool> changed(rowWidth, false);
    for (size_t x = 0; x < rowWidth; ++x)
        for (size_t y = 0; y < rows && !changed[x]; ++y)
            changed[x] = differs(x, y);
    // Runs of changed columns; the glyphs of one word stay one run across the gaps between them.
    constexpr size_t kGap = 4;
    size_t bestFrom = 0, bestTo = 0, from = 0, last = 0;
    bool inRun = false;
    for (size_t x = 0; x < rowWidth; ++x) {
        if (!changed[x])
            continue;
        // Up to four unchanged columns are bridged: after a change in column 10, one in column 15
        // continues the run and one in column 16 starts a new one.
        if (!inRun || x - last > kGap + 1)
            from = x;
        inRun = true;
        last = x;
        // The end is one past the last changed column. Only a wider run replaces the best one, so
        // of two equal runs the left one stays.
        if (last + 1 - from > bestTo - bestFrom) {
            bestFrom = from;
            bestTo = last + 1;
        }
    }
    // The box starts inside out, so the first changed pixel sets all four edges. With no change
    // the loops do not run, right stays -1 and the result is false.
    left = width;
    top = static_cast<int>(rows);
    right = -1;
    bottom = -1;
    for (size_t x = bestFrom; x < bestTo; ++x)
        for (size_t y = 0; y < rows; ++y)
            if (differs(x, y)) {
                left = std::min(left, static_cast<int>(x));
                right = std::max(right, static_cast<int>(x));
                top = std::min(top, static_cast<int>(y));
                bottom = std::max(bottom, static_cast<int>(y));
            }
    return right >= 0;
}

bool XClient::SavePicture(WindowId window, const std::string& path, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    int width = 0, height = 0;
    std::string previous = Grab(window, width, height);
    for (;;) {
        // A round of the server's events (or a short while without any) between two grabs.
        WaitForEvents(std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
        int w = 0, h = 0;
        std::string pixels = Grab(window, w, h);
        if (pixels.empty())
            return false;
        // A window not drawn yet is one colour.
        const bool drawn = pixels.find_first_not_of(pixels.substr(0, 4)) != std::string::npos;
        // The sizes are compared as well, because equal bytes can belong to pictures of different
        // shape: a 2 by 8 and a 4 by 4 grab have the same length.
        if (drawn && pixels == previous && w == width && h == height) {
            return WritePng(path, pixels, w, h);
        }
        if (Clock::now() >= deadline)
            return false;
        previous = std::move(pixels);
        width = w;
        height = h;
    }
}

}  // namespace desktop_test
