// CHostLoop: what the host needs of a window system: the application's main window, the wizard
// frame, and the event loop of the user-interface thread, which also runs the window layer's
// queue (posted window messages, paints, timers). The headless loop (HeadlessLoop.h) serves it
// without a display, the display loop (DisplayLoop.h) on one; both read command lines from an
// optional input.
#pragma once

#include "Platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CWinApp;
class CWizardFrame;

class CHostLoop {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using EndHandler = std::function<void()>;
    using TooLongHandler = std::function<void(size_t limit)>;
    using IdleHandler = std::function<void()>;

    CHostLoop();
    // Destroys the wizard frame.
    virtual ~CHostLoop();
    CHostLoop(const CHostLoop&) = delete;
    CHostLoop& operator=(const CHostLoop&) = delete;

    // Each line of the input, and its end.
    void SetLineHandler(LineHandler handler) { m_onLine = std::move(handler); }
    void SetEndHandler(EndHandler handler) { m_onEnd = std::move(handler); }
    // A line longer than the loop takes, in its place (the line is not handled).
    void SetTooLongHandler(TooLongHandler handler) { m_onTooLong = std::move(handler); }
    // Called when the loop has nothing to do and is about to wait (headless only).
    void SetIdleHandler(IdleHandler handler) { m_onIdle = std::move(handler); }

    // Prepares the application's main window before the first root state starts.
    virtual HRESULT CreateMainWindow() = 0;
    // The main window a state made (the wizard frame); null clears it.
    void SetMainWindow(void* window) { m_window = window; }
    void* MainWindow() const { return m_window; }
    // Creates the wizard frame (a CWizardFrame) as the window application's main window (the
    // program's, or one of the loop's own); the loop owns it until DestroyWizardFrame. A frame
    // made already is answered again. E_POINTER for null; E_FAIL when its window cannot be made.
    virtual HRESULT CreateWizardFrame(void** frame);
    // Destroys the wizard frame and the application made for it, when there are.
    void DestroyWizardFrame();
    // Runs events on the calling thread until Quit; answers Quit's code. A Quit made before Run
    // makes it return at once. Run can be called again afterwards.
    virtual int Run() = 0;
    // Ends Run. Any thread.
    virtual void Quit(int code) = 0;
    // Runs task on the loop's thread, in order. Any thread.
    virtual void Post(std::function<void()> task) = 0;

protected:
    LineHandler m_onLine;
    EndHandler m_onEnd;
    TooLongHandler m_onTooLong;
    IdleHandler m_onIdle;

private:
    void* m_window = nullptr;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CWizardFrame> m_frame;
};
