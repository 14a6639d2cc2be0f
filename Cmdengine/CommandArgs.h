// The one check for every value that goes into a router command.
#pragma once

#include "Platform/WinTypes.h"

#include <initializer_list>

// A value may not carry "|" (MultiSend's cut), "?" (the router's inline help), CR, LF or any
// other control character: each would change the command the value is put into.
bool IsSafeCommandArgument(const char* value);

// S_OK when every value is safe; E_POINTER for a null value; E_INVALIDARG otherwise. Callers
// answer the failure before sending anything.
HRESULT CheckCommandArgument(const char* value);
HRESULT CheckCommandArguments(std::initializer_list<const char*> values);
