// The wizard-state archive record of the addressing states: a Layer3S keeps its connection (kind,
// interface index, layer-2 index), an address page state its kind. A restored state then knows
// its connection before its parent hands it its page again.
#pragma once

#include "Platform/WinTypes.h"

#include <initializer_list>

namespace stagenet {

// MT_SETUP_STREAM_OUT / _IN with the archiver as param: writes or reads the values in order. 1 for
// any other message (not handled); E_POINTER without an archiver; E_FAIL for a record that cannot
// be read or a kind other than LAN (1) or WAN (0) (the values are left as they were).
HRESULT StreamAddressing(DWORD msg, LPARAM param, DWORD& kind, std::initializer_list<int*> indexes);

}  // namespace stagenet
