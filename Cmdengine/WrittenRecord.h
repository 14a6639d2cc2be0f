// The record of the lines this program wrote on a router (SetupLines.h), kept with the router's
// other data: free settings of the model, a line longer than one setting carries kept in parts,
// saved in and read from the router's file with the rest.
#pragma once

#include "Platform/WinTypes.h"

#include <set>
#include <string>

class CRouterData;

namespace cmdengine {

// The record's forms; empty when there is none, or one that does not read whole (nothing is then
// taken back).
std::set<std::string> WrittenRecord(CRouterData* root);

// Keeps forms as the record, in place of the one before.
HRESULT KeepWrittenRecord(CRouterData* root, const std::set<std::string>& forms);

}  // namespace cmdengine
