// Reading a router's reply for the markers of a command it did not take.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmdengine {

// Whether reply shows a refusal: one of the parser's markers ("% Invalid input", "% Incomplete
// command", "% Ambiguous command", "% Unknown command") in any mode; or any other message of the
// router (a line that starts with "%") that answers a line typed in a configuration mode, unless
// it is a log line ("%LINK-3-UPDOWN: ...") or one of the few notes the router prints for a line it
// took ("% Login disabled on line ...", "%Default route without gateway ...").
bool HoldsRefusalMarker(std::string_view reply);

// The lines of command (what was sent) that reply shows refused, in order, each once. A refusal
// is laid to the echoed line above it (the caret line skipped); an echo that matches none of the
// sent lines is taken without its prompt, and a marker without an echo to the only sent line.
// Empty when the reply holds no marker.
std::vector<std::string> RefusedLines(std::string_view command, std::string_view reply);

// A refused line and the router's words that refused it: the line of the reply from the refusal's
// "%" on (a parser's marker, or a message of the router's own), as the router printed it.
struct Refusal {
    std::string line;
    std::string words;
};

// RefusedLines with the words of each line's first refusal.
std::vector<Refusal> Refusals(std::string_view command, std::string_view reply);

// Whether a refused line is the "no" form of a command that removes what may not exist (a route,
// a routing process, an access list, a time range, ...): its refusal changes nothing.
bool IsHarmlessRefusal(std::string_view line);

// The line as it may be shown or logged: what follows a credential word ("username",
// "password", "enable", "secret", "key") is replaced by "*****".
std::string MaskCredentials(std::string_view line);

// The start of a line as it may be shown: credentials masked first, then cut to kShownStart
// characters with "..." after a cut.
inline constexpr size_t kShownStart = 40;
std::string ShownLineStart(std::string_view line);

// The start of the first line of command longer than longest, as ShownLineStart shows it. Empty
// when no line is that long.
std::string LongLineStart(std::string_view command, size_t longest);

} // namespace cmdengine
