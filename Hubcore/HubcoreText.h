// Texts of the common resources, found through the resource search chain: the current resource
// module, then the common resource module ("Uiassets") when it is loaded, then the program.
// Hubcore holds no strings of its own.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

// False (text emptied) when no module of the chain has the string.
bool LoadCommonText(UINT id, CString& text);
