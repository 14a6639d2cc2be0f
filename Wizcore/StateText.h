// Texts of a state for the host and for diagnostics.
#pragma once

#include "Wizcore/ITLState.h"

#include <string>

// The registered name of a state; "" for a null state or when it cannot be read.
std::string StateNameText(ITLState* state);
