// Kind checks of the values that go into router commands. Each first makes the one argument
// check (CommandArgs.h); a caller answers a refused value before it sends anything.
// Every check answers S_OK, E_POINTER for a null value, E_INVALIDARG for a refused one.
#pragma once

#include "Platform/WinTypes.h"

// A dotted-quad address (four groups of 0..255, the first not 0).
HRESULT CheckAddressArgument(const char* address);
// A dotted-quad mask of contiguous ones (at least the first bit).
HRESULT CheckMaskArgument(const char* mask);
// One word: not empty, no blank (names the router keeps as one token).
HRESULT CheckWordArgument(const char* word);
// Any text that is not empty (a secret or password may hold blanks).
HRESULT CheckTextArgument(const char* text);
// Decimal digits only, with a value from low to high.
HRESULT CheckNumberText(const char* text, long low, long high);
// A number from low to high.
HRESULT CheckNumberArgument(long long value, long long low, long long high);
// A time of day "H:MM" or "HH:MM" (00:00 to 23:59).
HRESULT CheckTimeArgument(const char* time);
// 1 to maxDigits hexadecimal digits.
HRESULT CheckHexArgument(const char* text, int maxDigits);
