// The toy state plug-in of the tests: states whose answers a test scripts by registered name, and
// an observer that hears what the host does to them.
#pragma once

#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

// How a toy state behaves. Names are registered state names; lists separate names with '|'.
struct TOY_SCRIPT {
    HRESULT enterAnswer = 0;          // answer of OnEnterState
    const char* enterNext = nullptr;  // *next of OnEnterState (found by name)
    HRESULT exitAnswer = 0;           // answer of OnExitState
    const char* exitNext = nullptr;   // *next of OnExitState
    const char* children = nullptr;   // added by OnInit(0); a leading '*' adds with the package override
    DWORD group = 0;                  // message group
    int skipped = 0;                  // the user's skipped mark
    DWORD claims = 0;                 // message it claims: writes itself where param points, answers 0
    DWORD handles = 0;                // message it answers 0 without doing anything
    const char* rebuild = nullptr;    // on MT_STATE_REBUILD: removes its children, adds these
    const char* onExit = nullptr;     // on MT_WIZARD_EXIT: "exit", or "start:NAME" (ExitAndStart)
    int failInit = 0;                 // OnInit answers E_FAIL
    const char* skipName = nullptr;   // the skip name registered for skipping
    DWORD fails = 0;                  // message it answers E_ABORT
    const char* jumpOnEnter = nullptr;  // OnEnterState asks the machine to go there (GotoStateEx)
    int frame = 0;                    // the root asks the host for the wizard frame and shows it
    const char* exitAdds = nullptr;   // its first forward exit adds these to its parent
    int form = 0;                     // with a frame, its page is the form below
};

// The form page: title "Router login"; label "&Router name:" and edit 1001 ("kolvex1"); label
// "Password:" and password edit 1002 ("secret"); check box 1003 "Use &DHCP"; label "Routers:" and
// list box 1004 ("Router A" selected, "Router B"); button 1005 "Test", which marks the name wrong
// (error text "The router name is missing."); button 1006 "Disabled", disabled; a help pane
// ("Type the router's name."). Each click of a button is reported as "click" with the button's id.
inline constexpr int kToyFormName = 1001, kToyFormPassword = 1002, kToyFormDhcp = 1003, kToyFormRouters = 1004,
                     kToyFormTest = 1005, kToyFormDisabled = 1006;

// With a wizard frame, pages are real pages (template 2504) and pop-ups real dialogs (template
// 2502) of the current resource module; without one they stand for nothing that is drawn.
// One event a toy state reports: "init", "enter", "exit", "message", "unskippable", "destroy".
// value: the flags of init, enter and exit, the message number of message.
using TOY_OBSERVER = void (*)(const char* event, const char* state, DWORD value, void* context);

// Entry points the test looks up with dlsym.
using PFN_ToyScript = void (*)(const char* name, const TOY_SCRIPT* script);  // null name: forget all
using PFN_ToyObserve = void (*)(TOY_OBSERVER observer, void* context);

// Names registered by the plug-in.
inline constexpr const char* kToyStateNames[] = {
    "SetupMainState", "Monitor",    "Toy\\Folder1", "Toy\\Folder2", "Toy\\Folder3", "Toy\\Page1",
    "Toy\\Page2",     "Toy\\Page3", "Toy\\Page4",   "Toy\\Page5",   "Toy\\Page6",   "Toy\\Popup1",
    "SetupWAN\\SelectWANIFDState",  "HeronSetup\\HeronSelectWANIFDState",
};
