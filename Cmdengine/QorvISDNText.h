// Readers of the router's ISDN output: line status, dialer state, the call log and the result of
// a switch-type detection in the running configuration. Each looks only inside the text it is
// given; a text that lacks what is sought reads as "not found".
#pragma once

#include "Devstore/Channel.h"
#include "Devstore/Switch.h"

#include <string>
#include <string_view>

namespace cmdengine {

// "show isdn status": layer 1 up ("ACTIVE"), the switch answering ("MULTIPLE_FRAME_ESTABLISHED"
// or "TEI_ASSIGNED"), and each SPID's verdict from the line that first names it.
struct IsdnStatusReading {
    bool attached = false;
    bool switchValid = false;
    SPID_STATUS spid[2] = {SPID_STATUS_UNKNOWN, SPID_STATUS_UNKNOWN};
};
IsdnStatusReading ReadIsdnStatus(std::string_view reply);

// "show dialer": which of the three states the reply shows (several only in a malformed reply).
struct DialerReading {
    bool connected = false;     // "state is data link layer up" or "state is multilink member"
    bool idle = false;          // "state is idle"
    bool physicalUp = false;    // "state is physical layer up"
};
DialerReading ReadDialerState(std::string_view reply);

// The verdict of "show logging" after test calls: the first rule that holds, from a refused
// number to a disconnect by the far host; CHANNEL_STATUS_UNKNOWN when none does.
CHANNEL_STATUS ReadCallVerdict(std::string_view log);

// The block of a basic-rate interface in a running configuration: from the first
// "interface BRI<number>" to the first "!" after it. False when either is missing.
bool FindBRISection(std::string_view config, int number, std::string_view* section);

// What a finished detection left in the interface's block.
struct AutoDetectReading {
    bool switchFound = false;   // exactly one of the three switch-type lines a detection writes
    SWITCH_TYPE switchType = SWITCH_UNKNOWN;
    bool spidLine = false;      // an "isdn spid1" line was there
    std::string spid1, spid2;   // the SPID words ("0" reads as empty)
    bool done = false;          // the switch type was found and the SPIDs it needs are there
};
AutoDetectReading ReadAutoDetect(std::string_view config, int number);

// Whether a detection still runs in the block ("isdn twait-disable" in it).
bool AutoDetectRunning(std::string_view section);

} // namespace cmdengine
