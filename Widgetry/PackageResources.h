// The resource module of the first registered product package: where the wizard frame's product
// picture and the router list's default icons always come from.
#pragma once

#include "Platform/WinTypes.h"

namespace widgetry {

// Package 0's module (its resource manager's get_Module); null when there is no host object, no
// package, no product manager or no resource manager.
HINSTANCE FirstPackageModule();

}  // namespace widgetry
