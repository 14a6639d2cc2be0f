// The shape of a log message the router prints as things happen ("%LINK-3-UPDOWN: Interface
// BRI0:1, changed state to up"), whatever was typed.
//
// A message may begin with what the router adds: a sequence number ("000123: "), then an uptime
// or date stamp ("00:01:23: ", "1w2d: ", "*Mar  1 00:01:23.456: ", ".Mar  1 00:01:23 UTC: "). Its
// tag follows: "%", the facility (with sub-facilities, "%ISDN-6-CONNECT:" has none, a facility
// "A-B" has one), a severity digit 0 to 7 and a mnemonic, joined by "-", then ":" and the text.
#pragma once

#include <string_view>

namespace linkwire {

// Whether line (without its line end) is a log message. A line that starts with blanks is not.
bool IsLogMessage(std::string_view line);

} // namespace linkwire
