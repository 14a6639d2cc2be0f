// CDisplayLoop: the host loop of the window layer's display (Qt). Tasks run on the window thread
// in order with its window messages; an optional input (standard input) still delivers command
// lines, as the headless loop does. The wizard frame it makes is the window application's main
// window, shown on the display.
#pragma once

#include "Trellan/HostLoop.h"
#include "Trellan/WizardFrameOwner.h"

#include <functional>
#include <string>

class CDisplayLoop : public IHostLoop {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using EndHandler = std::function<void()>;

    // Makes the display (window::qt::InstallBackend); false with the reason when there is none.
    static bool Open(int& argc, char** argv, std::string* why);
    // Ends the display (the windows left, the Qt application).
    static void Close();

    // inputFd < 0: no input.
    explicit CDisplayLoop(int inputFd = -1);
    ~CDisplayLoop() override;
    CDisplayLoop(const CDisplayLoop&) = delete;
    CDisplayLoop& operator=(const CDisplayLoop&) = delete;

    void SetLineHandler(LineHandler handler) { m_onLine = std::move(handler); }
    void SetEndHandler(EndHandler handler) { m_onEnd = std::move(handler); }

    HRESULT CreateMainWindow() override;
    void SetMainWindow(void* window, IUnknown* frame) override;
    HRESULT CreateWizardFrame(void** frame) override;
    void DestroyWizardFrame() override;
    int Run() override;
    void Quit(int code) override;
    void Post(std::function<void()> task) override;

    void* MainWindow() const { return m_window; }
    IUnknown* Frame() const { return m_frame; }

private:
    int m_inputFd;
    bool m_watching = false;
    LineHandler m_onLine;
    EndHandler m_onEnd;
    void* m_window = nullptr;
    IUnknown* m_frame = nullptr;
    CWizardFrameOwner m_wizardFrame;
};
