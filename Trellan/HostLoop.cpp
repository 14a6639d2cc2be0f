/*
 * Makes the wizard frame on first request and registers it as the application's main window,
 * creating an application only when there is none.
 */
#include "Trellan/HostLoop.h"

#include "Widgetry/WizardFrame.h"
#include "Window/App.h"

CHostLoop::CHostLoop() = default;

CHostLoop::~CHostLoop()
{
    DestroyWizardFrame();
}

HRESULT CHostLoop::CreateWizardFrame(void** frame)
{
    if (!frame)
        return E_POINTER;
    if (!m_frame) {
        if (!AfxGetApp())
            m_app = std::make_unique<CWinApp>("Kolvex Trellan");
        m_frame = std::make_unique<CWizardFrame>();
        if (!::IsWindow(m_frame->m_hWnd)) {
            m_frame.reset();
            *frame = nullptr;
            return E_FAIL;
        }
        AfxGetApp()->m_pMainWnd = m_frame.get();
    }
    *frame = m_frame.get();
    return S_OK;
}

void CHostLoop::DestroyWizardFrame()
{
    // Cleared before the frame is freed, and only if it still points to this frame.
    if (CWinApp* app = AfxGetApp(); app && m_frame && app->m_pMainWnd == m_frame.get())
        app->m_pMainWnd = nullptr;
    m_frame.reset();
    m_app.reset();
}
