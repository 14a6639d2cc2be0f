// The monitor's own interfaces: IMonitorChildState (every monitor state), IMonitorState (the
// monitor's root) and IMonitorFrame (the monitor's main window).
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"
#include "Wizcore/ITLState.h"

class CCmdUI;
class CModel;
class CMultiDocTemplate;
class CMonitorChildFrame;


struct IMonitorChildState : ITLState {
    // S_OK: handled; S_FALSE: not handled.
    virtual HRESULT OnCommand(DWORD id) = 0;
    virtual HRESULT OnUpdateCommandUI(CCmdUI* cmdUI) = 0;
    // A new document template for the router's window and the state's message group.
    // E_POINTER for a null out.
    virtual HRESULT GetStateInfo(CMultiDocTemplate** templ, DWORD* group) = 0;
    // The router's window (a CMonitorChildFrame*) and its view (a CWnd*).
    virtual HRESULT SetState(DWORD_PTR frame, DWORD_PTR view) = 0;
    virtual HRESULT get_Connected(BOOL* connected) = 0;
};

struct IMonitorState : IMonitorChildState {
    virtual HRESULT OnChildFrameActivated(CMonitorChildFrame* frame) = 0;
    virtual HRESULT OnChildFrameClosed(CMonitorChildFrame* frame) = 0;
    // The login of a router: S_OK connected, S_FALSE the user gave up.
    virtual HRESULT GetUserInfo(CModel* model) = 0;
    virtual HRESULT get_Frame(IUnknown** frame) = 0;
    virtual HRESULT ExitMonitor() = 0;
};

struct IMonitorFrame : IUnknown {
    // 1: create (first time) and show; 2: hide; 4: close. E_INVALIDARG for other values.
    virtual HRESULT ShowFrame(DWORD how) = 0;
    virtual HRESULT put_Application(IUnknown* application) = 0;
    virtual HRESULT get_HWND(HWND* hwnd) = 0;
    // Ends the open pop-ups (all, or the topmost) with code; *active: the last active pop-up after.
    virtual HRESULT AbortPopup(DWORD code, BOOL all, HWND* active) = 0;
    // op 1 registers the state, op 2 removes it.
    virtual HRESULT RegisterState(ITLState* state, DWORD op) = 0;
};
