// Numbers shared by every monitor module: private window messages, menu commands, templates,
// pictures and the strings of the common resource module.
#pragma once

#include "Platform/WinTypes.h"
#include "Window/WinDefs.h"

// Private window messages of the monitor.
inline constexpr UINT WM_MON_FORCE_CLOSE = WM_USER + 1000;     // ends a dialog or closes a router window
inline constexpr UINT WM_MON_CLOSE_CHILD = WM_USER + 1001;     // wParam = the router window to close
inline constexpr UINT WM_MON_ROUTER_READY = WM_USER + 1002;    // wParam = CModel*
inline constexpr UINT WM_MON_FIT_PAGE = WM_USER + 1003;        // wParam = SIZE*
inline constexpr UINT WM_MON_TRAY_NOTIFY = WM_USER + 1004;
inline constexpr UINT WM_MON_ROUTER_NOT_READY = WM_USER + 1006;  // wParam = CModel*, lParam below
inline constexpr LPARAM MON_NOT_READY_SESSION_LOST = 1;          // the session was lost
// A router model's bus message for a router window that is not the current state
// (lParam = a ROUTER_MESSAGE* the receiver deletes).
inline constexpr UINT WM_MON_ROUTER_MESSAGE = WM_USER + 1010;

// Menu commands.
inline constexpr UINT ID_MON_COST_CONTROL = 1248;
inline constexpr UINT ID_MON_MONITOR = 3757;
inline constexpr UINT ID_MON_ROUTERS_LIST = 3758;
inline constexpr UINT ID_MON_NEW_ROUTER = 3759;
inline constexpr UINT ID_MON_HIDE_LIST = 3760;
inline constexpr UINT ID_MON_PROPERTIES = 3761;
inline constexpr UINT ID_MON_REMOVE = 3762;
inline constexpr UINT ID_MON_STOP = 3763;
inline constexpr UINT ID_MON_EMAIL = 3767;
inline constexpr UINT ID_MON_HELP_CONTENTS = 3768;
inline constexpr UINT ID_MON_PACKAGE_HELP = 3769;  // + package index
inline constexpr UINT ID_MON_CRITICAL_ERRORS = 3771;
inline constexpr UINT ID_MON_ABOUT = 57664;

// Resources of the common resource module.
inline constexpr UINT IDR_MONITOR_FRAME = 3200;  // menu, accelerators, icon
inline constexpr UINT IDR_MONITOR_LIST_MENU = 3201;
inline constexpr UINT IDI_MONITOR_ROUTER = 3050;
inline constexpr UINT IDC_MONITOR_SPLIT = 3275;
inline constexpr UINT IDD_CONNECT_PROGRESS = 3075;
inline constexpr UINT IDD_SECURITY_INFO = 3076;
inline constexpr UINT IDD_ROUTER_CONNECTION = 3077;

// The modal result with which a successful connection ends the monitor's dialogs.
inline constexpr int IDCONNECTED = 3290;

// Help contexts.
inline constexpr UINT HID_MONITOR_DEFAULT = 403;
inline constexpr UINT HID_SECURITY_INFO = 450;
inline constexpr UINT HID_ADD_ROUTER = 440;
inline constexpr UINT HID_ROUTER_PROPERTIES = 445;
