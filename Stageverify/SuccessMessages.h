// Messages between the provider success page, its state and its dialogs.
#pragma once

#include "Platform/WinTypes.h"

inline constexpr DWORD MT_TESTDLG_CANCEL = 500010;
inline constexpr DWORD MT_SUCCESS_SUPPORT_INFO = 500031;
inline constexpr DWORD MT_SUCCESS_RETEST = 500032;
