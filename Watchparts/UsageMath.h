// The arithmetic of the usage page, the ISDN usage page's call-list files and the tray icon's
// level: loads in 64 bits, shown capped at 100 %.
#pragma once

#include "Platform/CString.h"

#include <cstdint>

namespace watchparts {

// A LAN interface's load in per cent: (in + out) against its bandwidth (kbit/s, 0 counts as
// 1 byte/s of capacity), capped at 100.
unsigned LanLoad(uint64_t bytesInPerSecond, uint64_t bytesOutPerSecond, uint64_t bandwidthKbit);

// A WAN interface's load in per cent against the busiest moment seen so far, which peak keeps
// (raised to this sample's total when higher). 0 when nothing has moved yet.
unsigned WanLoad(uint64_t bytesInPerSecond, uint64_t bytesOutPerSecond, uint64_t& peak);

// The tray icon's level from the sum of the shown loads over tracks: one level per 20 % of the
// average, the top level (icons - 1) at 100 %. 0 without tracks or with fewer than 2 icons.
int TrayLevel(uint64_t loadSum, size_t tracks, int icons);

// The call-list file of channel (1 or 2) of a monitored router. The first router asked for keeps
// "CallList1.dtl" and "CallList2.dtl" from then on; each further router has its own pair named
// after its record ("CallList1-<name>.dtl"), so two routers never overwrite each other's calls.
// Empty for no router name or another channel.
CString CallListFile(const char* routerName, int channel);

}  // namespace watchparts
