// The one check for every value that goes into a router command.
#pragma once

#include "Platform/WinTypes.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The longest value a command takes: a longer one makes a line the router may cut or the session
// cannot tell answered.
inline constexpr size_t kLongestCommandArgument = 255;

// The longest line a session sends (linkwire::ReplyMatcher::kLongestLine).
inline constexpr size_t kLongestCommandLine = 4096;

// A value may not carry "|" (MultiSend's cut), "?" (the router's inline help), CR, LF or any
// other control character: each would change the command the value is put into; nor be longer
// than kLongestCommandArgument.
bool IsSafeCommandArgument(const char* value);

// S_OK when every value is safe; E_POINTER for a null value; E_INVALIDARG otherwise. Callers
// answer the failure before sending anything.
HRESULT CheckCommandArgument(const char* value);
HRESULT CheckCommandArguments(std::initializer_list<const char*> values);

// A whole line made of values (a line read back from the router to be sent again): S_OK when each
// blank-separated word passes CheckCommandArgument and the line holds no character a value may not
// carry and is at most kLongestCommandLine; E_POINTER for null; E_INVALIDARG otherwise.
HRESULT CheckCommandLine(const char* line);
// CheckCommandLine of a line as read, whole: a NUL in it (where a C string would end and hide
// what follows) answers E_INVALIDARG.
HRESULT CheckListedLine(std::string_view line);

// The first whole line of command (a line end after it) that lacks a value where its command takes
// one: a word that always takes a value ("hostname", "username", "remote-name", "interface", ...)
// followed by a blank and then another blank or the line's end, or a credential word ("password",
// "secret") with nothing but blanks after it. Removals ("no ...") and comments ("!") take no value.
// Empty when every line has its values.
std::string LineWithEmptyValue(std::string_view command);
