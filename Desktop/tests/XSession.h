// A virtual X display (Xvfb) for tests that run the real program in real windows: the server on a
// display number it picks itself, and a client of it that finds top-level windows by title, sends
// input through the XTEST extension (as a keyboard and mouse would) and saves pictures of windows.
// Every wait is bounded and wakes on the server's events, never on a fixed delay.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace desktop_test {

// An X window id.
using WindowId = unsigned long;

// The Xvfb program on PATH, "" when it is not installed.
std::string FindProgram(const std::string& name);

// Xvfb on a free display, ended with the object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    // Starts the server (width x height, 24 bits); false with the reason.
    bool Start(int width, int height, std::string& error);
    // ":N"
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// A client connection to a display.
class XClient {
public:
    using Clock = std::chrono::steady_clock;

    XClient() = default;
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient();

    bool Open(const std::string& display, std::string& error);

    // A window's title (_NET_WM_NAME, else WM_NAME); "" when it has none or is gone.
    std::string Title(WindowId window);
    // The first mapped top-level window whose title answers true, waiting up to timeout for it; 0
    // when none came.
    WindowId WaitForWindow(const std::function<bool(const std::string&)>& title, std::chrono::milliseconds timeout);
    // Waits up to timeout until window's title answers true; false (with the last title) when not.
    bool WaitForTitle(WindowId window, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds timeout, std::string* last = nullptr);
    // True when the window is gone (destroyed or unmapped) within timeout.
    bool WaitForWindowGone(WindowId window, std::chrono::milliseconds timeout);

    // Gives the window the keyboard, as a window manager does when it is clicked.
    void Focus(WindowId window);
    // True when the keyboard is with the window or one of its own windows.
    bool HasFocus(WindowId window);
    // Presses and releases a key combination through XTEST: key names joined by '+', as
    // "alt+n", "Tab", "shift+Tab", "Down", "Return".
    bool Key(const std::string& combo);
    // Moves the pointer to (x, y) of the window and clicks the left button through XTEST. With
    // holdMs, the server makes the press that long after it gets the request (and takes this
    // client's requests after it only then), so the press's time is that much later than any click
    // before it, whatever the load: the click is no second click of a double click.
    void Click(WindowId window, int x, int y, unsigned long holdMs = 0);

    // The window's size; false when it is gone.
    bool Size(WindowId window, int& width, int& height);
    // Where the window's top-left corner is on the screen; false when it is gone.
    bool Position(WindowId window, int& x, int& y);
    // The screen's size.
    void ScreenSize(int& width, int& height);
    // The smallest and largest sizes the window tells the window manager (its normal hints); 0 for
    // a size it does not give. False when it gives neither.
    bool SizeHints(WindowId window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // The window's pixels now ("" when it is gone), and a wait until they differ from before.
    std::string Pixels(WindowId window);
    bool WaitForChange(WindowId window, const std::string& before, std::chrono::milliseconds timeout);
    // Waits until two grabs in a row agree (the program has finished drawing), within timeout.
    bool WaitForSettled(WindowId window, std::chrono::milliseconds timeout);
    // The box (window coordinates, right and bottom included) of the widest run of columns whose
    // pixels differ between two grabs of the window, so a caret that blinked elsewhere between the
    // grabs is left out; false when none differ or the grabs are not of one size.
    bool ChangedBox(WindowId window, const std::string& before, const std::string& after, int& left, int& top,
                    int& right, int& bottom);
    // Saves the window's picture as a PNG file once it is drawn (not one colour) and two grabs in a
    // row agree (the program has finished drawing), within timeout; false when it could not.
    bool SavePicture(WindowId window, const std::string& path, std::chrono::milliseconds timeout);

private:
    // Waits for the next event from the server, at most until deadline; false when none came.
    bool WaitForEvents(Clock::time_point deadline);
    void Drain();
    std::string Grab(WindowId window, int& width, int& height);

    _XDisplay* m_display = nullptr;
};

}  // namespace desktop_test
