// ITLApplication: the host's application object, reached through ITLStateMachine::get_Application.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

struct ITLStateMachine;

struct ITLApplication : IUnknown {
    // With a reference for the caller.
    virtual HRESULT get_StateMachine(ITLStateMachine** machine) = 0;
    // Ends the host once the running handler has returned.
    virtual HRESULT Exit() = 0;
    // Ends the running tree (every state released) and then starts the named root state. Takes
    // the BSTR. E_POINTER for null, E_INVALIDARG for an empty name.
    virtual HRESULT ExitAndStart(BSTR stateName) = 0;
    // The monitor's main window object; the host keeps a reference until the tree ends.
    virtual HRESULT put_Frame(IUnknown* frame) = 0;
    // With a reference for the caller; E_FAIL when none was given.
    virtual HRESULT get_Frame(IUnknown** frame) = 0;
    // The application's main window (the wizard frame); null clears it. Not counted.
    virtual HRESULT put_MainWindow(void* window) = 0;
    // E_FAIL when none is set.
    virtual HRESULT get_MainWindow(void** window) = 0;
    // Makes the wizard frame (a CWizardFrame) the application's main window, once per tree: a
    // later call answers the same frame. The host owns it and destroys it when the tree ends.
    // E_POINTER for null; E_NOTIMPL when the host has no window system.
    virtual HRESULT CreateWizardFrame(void** frame) = 0;
    // The arguments the host was started with, after the program's name ("-s monitor"; "" when
    // none), in a new BSTR. E_POINTER for null.
    virtual HRESULT get_CommandLine(BSTR* line) = 0;
};
