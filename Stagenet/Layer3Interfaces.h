// The hand-over between the addressing states: ITLStateContext tells a Layer3S which connection it
// serves, ITLLayer3Page gives an address page state its page.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

class CLayer2Node;
class CWizardTopic;

// Connection kinds of the addressing states.
inline constexpr DWORD kLayer3Wan = 0;
inline constexpr DWORD kLayer3Lan = 1;

struct ITLStateContext : IUnknown {
    // Keeps the connection (kind, interface index in the router data, layer-2 node index; -1 not
    // set) and builds the address pages it carries. S_OK; the router data's or the pages' failure.
    virtual HRESULT SetContext(DWORD kind, int interfaceIndex, int layer2Index) = 0;
    // The connection's layer-2 node, null when not set or missing. E_POINTER for null; else S_OK.
    virtual HRESULT GetLayer2Node(CLayer2Node** node) = 0;
};

struct ITLLayer3Page : IUnknown {
    // Keeps the page and the kind, refreshes its picture and texts. E_POINTER for a null page.
    virtual HRESULT SetPage(DWORD kind, CWizardTopic* page) = 0;
    // The page the state keeps (null: none yet). E_POINTER for null.
    virtual HRESULT GetPage(CWizardTopic** page) = 0;
    // Makes the state's own page of that kind as a child of the wizard frame (the state destroys
    // it). The frame's failure; E_OUTOFMEMORY; E_FAIL when the window cannot be made.
    virtual HRESULT CreatePage(DWORD kind, CWizardTopic** page) = 0;
};
