// The Start-up entry that starts the program again after the PC restarted, so that the wizard
// goes on: the running program with the arguments the host was started with.
#pragma once

#include "Platform/WinTypes.h"

#include <string>

class CHostPC;
class CTrellanState;

namespace startup_entry {

// The running program's full path; empty when it cannot be known.
std::string ProgramPath();
// The program's file name (the entry's name).
std::string ProgramName(const std::string& path);
// The arguments the host was started with, as the application keeps them; empty without one.
std::string HostArguments(CTrellanState& state);
// Deletes the entry an earlier pass placed. False when the look-up or the deletion failed.
bool Remove(CHostPC& host);
// Places the entry: the program with the host's arguments. The host's answer; E_FAIL when the
// program is not known.
HRESULT Place(CHostPC& host, CTrellanState& state);

}  // namespace startup_entry
