// Messages of the wizard frame and the shared controls: what the frame sends on the message bus
// (group 0) and the window messages that cross deliverables (always sent, never posted).
#pragma once

#include "Platform/WinTypes.h"
#include "Window/WinDefs.h"

// ---- Bus messages ----
inline constexpr DWORD MT_WIZARD_NEXT = 101;    // Next clicked (only while Next is enabled) or Enter
inline constexpr DWORD MT_WIZARD_BACK = 102;    // Back clicked
inline constexpr DWORD MT_WIZARD_JUMP = 105;    // Jump clicked; param = the data of SetJumpButtonInfo
inline constexpr DWORD MT_WIZARD_EXIT = 20001;  // the wizard ends (Exit confirmed, session ending)
// Asked before the exit question: param = BOOL*, set by the model when leaving now keeps the setup.
inline constexpr DWORD MT_SETUP_WILL_KEEP = 20504;
// Sent on every paint of the frame, param = the window (a state may retitle, enable or hide it).
inline constexpr DWORD MT_GUI_EXIT_BUTTON = 500001;
inline constexpr DWORD MT_GUI_BACK_BUTTON = 500002;
inline constexpr DWORD MT_GUI_NEXT_BUTTON = 500003;
inline constexpr DWORD MT_GUI_TASK_LIST = 500004;   // the task list, then the logo picture
inline constexpr DWORD MT_GUI_TASK_WIZARD = 500005; // the product picture
inline constexpr DWORD MT_GUI_TASK_LIST_CLICKED = 500007;  // param = the task-list entry's id
inline constexpr DWORD MT_GUI_TIMER = 500011;              // each tick of the frame's 1000 ms clock

// ---- Window messages ----
// Tool bar to its parent: wParam = the clicked item's index.
inline constexpr UINT WM_TOOL_ITEMCLICK = WM_USER + 10;
// Frame to every descendant window on each tick; wParam and lParam 0.
inline constexpr UINT WM_FRAME_TIMER = WM_USER + 20;
// A control to its page: show the control's help at once.
inline constexpr UINT WM_FIELD_CLICK = WM_USER + 30;
// A control to its page: wParam = the control (CWnd*), lParam = tooltip string id (low word) and
// RTF help id (high word) of the part under the pointer. The page answers 0.
inline constexpr UINT WM_MOUSE_OVER_ICON = WM_USER + 500;
// To the frame: a task-list entry was chosen (lParam = its id); the frame answers 1.
inline constexpr UINT WM_TASKLIST_SELCHANGED = WM_USER + 3000;
// IP field to its parent when the focus leaves all four octets; wParam = the field's id.
inline constexpr UINT WM_IPEDIT_FOCUS_LEFT = WM_USER + 3001;
// IP field to its parent when a typed digit would make an octet larger than 255 (the digit is
// refused); wParam = the field's id, lParam = the refused octet's value.
inline constexpr UINT WM_IPEDIT_OUT_OF_RANGE = WM_USER + 3002;
// A field of parts (an address, a time) to its parent when what the user typed or pasted is refused
// (none of it taken); wParam = the field's id, lParam = the help section that says why. A parent
// that shows it answers non-zero; otherwise the field beeps.
inline constexpr UINT WM_FIELD_REFUSED = WM_USER + 3003;
// To a field (an edit, or a field of parts) that a command has set by typing into it as a person
// would (the console's set): what is typed next begins a new typing run. wParam and lParam 0; a
// field without typing runs ignores it.
inline constexpr UINT WM_FIELD_TYPED_BY_COMMAND = WM_USER + 3004;
// The help sections of the refusals: typing or a paste that is no address, typing that is no
// time, hours or minutes beyond their range, and typing that is no IPX network number.
inline constexpr UINT kNotAnAddressHelpId = 2541;
inline constexpr UINT kNotATimeHelpId = 2542;
inline constexpr UINT kTimeRangeHelpId = 2543;
inline constexpr UINT kNotAnIpxNumberHelpId = 2544;
