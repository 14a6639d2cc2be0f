// The router's console and buffered logging, which a link test changes for its own use: what the
// router held before, read from its running configuration, and the lines that put exactly that
// back.
#pragma once

#include <string>
#include <string_view>

namespace cmdengine {

// The lines that put back the console and buffered logging the running configuration holds, one
// a line ("\n" between): "no logging console" or "logging console[ LEVEL]" (console logging is
// on when the listing names none), then "logging buffered[ SIZE][ LEVEL]" or "no logging
// buffered" (none named: none kept). A logging line of another form counts as none.
std::string LoggingPutBack(std::string_view runningConfig);

// Whether line is one of the lines LoggingPutBack makes.
bool IsLoggingPutBackLine(std::string_view line);

// The put-back lines of text (as LoggingPutBack makes them; lines of any other form are passed
// over) as MultiSend's commands, each ending in "\r\n|"; empty when none.
std::string LoggingPutBackCommands(std::string_view text);

} // namespace cmdengine
