// Texts of a state for the host and for diagnostics.
#pragma once

#include "Wizcore/ITLState.h"

#include <string>

// The registered name of a state; "" for a null state or when it cannot be read.
std::string StateNameText(ITLState* state);
// The name a state shows the user (get_DisplayName); "" when it has none.
std::string DisplayNameText(ITLState* state);
