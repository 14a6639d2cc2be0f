// The hand-over between the addressing states: ITLStateContext (shared with the WAN connection
// folders) tells a Layer3S which connection it serves, ITLLayer3Page gives an address page state its
// page.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"
#include "Wizcore/ITLStateContext.h"

class CWizardTopic;

struct ITLLayer3Page : IUnknown {
    // Keeps the page and the kind, refreshes its picture and texts. E_POINTER for a null page.
    virtual HRESULT SetPage(DWORD kind, CWizardTopic* page) = 0;
    // The page the state keeps (null: none yet). E_POINTER for null.
    virtual HRESULT GetPage(CWizardTopic** page) = 0;
    // Makes the state's own page of that kind as a child of the wizard frame (the state destroys
    // it). The frame's failure; E_OUTOFMEMORY; E_FAIL when the window cannot be made.
    virtual HRESULT CreatePage(DWORD kind, CWizardTopic** page) = 0;
};
