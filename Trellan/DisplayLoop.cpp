/*
 * Runs the host loop on the Qt backend, handing windows, input lines and posted tasks to it. Open
 * has to succeed before windows are created, because creation fails while no backend is installed.
 */
#include "Trellan/DisplayLoop.h"

#include "WindowQt/QtBackend.h"

bool CDisplayLoop::Open(int& argc, char** argv, std::string* why)
{
    return window::qt::InstallBackend(argc, argv, why);
}

void CDisplayLoop::Close()
{
    window::qt::Shutdown();
}

CDisplayLoop::CDisplayLoop(int inputFd) : m_inputFd(inputFd) {}

// The input callbacks hold this object's address, so the watch is withdrawn before the object
// goes.
CDisplayLoop::~CDisplayLoop()
{
    DestroyWizardFrame();
    if (m_watching)
        window::qt::WatchInput(-1, nullptr, nullptr);
}

HRESULT CDisplayLoop::CreateMainWindow()
{
    return window::qt::Installed() ? S_OK : E_FAIL;
}

HRESULT CDisplayLoop::CreateWizardFrame(void** frame)
{
    if (frame && !window::qt::Installed()) {
        *frame = nullptr;
        return E_FAIL;
    }
    return CHostLoop::CreateWizardFrame(frame);
}

int CDisplayLoop::Run()
{
    // The flag keeps a second Run from registering the input again; a negative descriptor means no
    // input is watched.
    if (m_inputFd >= 0 && !m_watching) {
        m_watching = true;
        window::qt::WatchInput(
            m_inputFd,
            [this](const std::string& line) {
                if (m_onLine)
                    m_onLine(line);
            },
            [this] {
                if (m_onEnd)
                    m_onEnd();
            });
    }
    return window::qt::RunLoop();
}

void CDisplayLoop::Quit(int code)
{
    window::qt::QuitLoop(code);
}

void CDisplayLoop::Post(std::function<void()> task)
{
    window::qt::PostToLoop(std::move(task));
}
