// CWizardFrameOwner: the wizard frame a host loop makes when the root state asks for it, and the
// window application whose main window it is (the program's, or one of its own), kept until the
// tree ends. User-interface thread only.
#pragma once

#include "Platform/Com.h"
#include "Platform/WinTypes.h"

#include <memory>

class CWinApp;
class CWizardFrame;

class CWizardFrameOwner {
public:
    CWizardFrameOwner();
    ~CWizardFrameOwner();
    CWizardFrameOwner(const CWizardFrameOwner&) = delete;
    CWizardFrameOwner& operator=(const CWizardFrameOwner&) = delete;

    // The frame (made on the first call) as the application's main window; E_FAIL when its
    // window cannot be made, E_POINTER for null.
    HRESULT Create(void** frame);
    // Destroys the frame and the application made for it, when there are.
    void Destroy();

private:
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CWizardFrame> m_frame;
};
