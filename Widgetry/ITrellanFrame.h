// ITrellanFrame: the wizard frame's face to the host.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

struct ITrellanFrame : IUnknown {
    // Nothing; S_FALSE.
    virtual HRESULT ShowFrame(DWORD show) = 0;
    // Nothing; S_FALSE.
    virtual HRESULT put_Application(IUnknown* application) = 0;
    // The frame's window. E_POINTER for null.
    virtual HRESULT get_HWND(HWND* hwnd) = 0;
    // Nothing; S_FALSE.
    virtual HRESULT AbortPopup(DWORD endCode, BOOL all, HWND* active) = 0;
};
