// CDisplayLoop: the host loop of the window layer's display (Qt). Tasks run on the window thread
// in order with its window messages; an optional input (standard input) still delivers command
// lines, as the headless loop does. The wizard frame it makes is the window application's main
// window, shown on the display.
#pragma once

#include "Trellan/HostLoop.h"

#include <functional>
#include <string>

class CDisplayLoop : public CHostLoop {
public:
    // Makes the display (window::qt::InstallBackend); false with the reason when there is none.
    static bool Open(int& argc, char** argv, std::string* why);
    // Ends the display (the windows left, the Qt application).
    static void Close();

    // inputFd < 0: no input.
    explicit CDisplayLoop(int inputFd = -1);
    ~CDisplayLoop() override;

    HRESULT CreateMainWindow() override;
    // E_FAIL without a display.
    HRESULT CreateWizardFrame(void** frame) override;
    int Run() override;
    void Quit(int code) override;
    void Post(std::function<void()> task) override;

private:
    int m_inputFd;
    bool m_watching = false;
};
