// IHostLoop: what the host needs of a window system: the application's main window and the event
// loop of the user-interface thread, which also runs the window layer's queue (posted window
// messages, paints, timers). The headless loop (HeadlessLoop.h) serves it without a display.
#pragma once

#include "Platform/Com.h"
#include "Platform/WinTypes.h"

#include <functional>

class IHostLoop {
public:
    virtual ~IHostLoop() = default;

    // Prepares the application's main window before the first root state starts.
    virtual HRESULT CreateMainWindow() = 0;
    // The main window a state made (the wizard frame) and the monitor's frame object; either may
    // be null (cleared).
    virtual void SetMainWindow(void* window, IUnknown* frame) = 0;
    // Creates the wizard frame (a CWizardFrame) as the window system's main window; the loop owns
    // it until DestroyWizardFrame. A frame made already is answered again. A loop without windows
    // answers E_NOTIMPL.
    virtual HRESULT CreateWizardFrame(void** frame)
    {
        if (frame)
            *frame = nullptr;
        return E_NOTIMPL;
    }
    // Destroys the wizard frame, when there is one.
    virtual void DestroyWizardFrame() {}
    // Runs events on the calling thread until Quit; answers Quit's code. A Quit made before Run
    // makes it return at once. Run can be called again afterwards.
    virtual int Run() = 0;
    // Ends Run. Any thread.
    virtual void Quit(int code) = 0;
    // Runs task on the loop's thread, in order. Any thread.
    virtual void Post(std::function<void()> task) = 0;
};
