// The first registered product package: its resource module, where the wizard frame's product
// picture and the router list's default icons always come from, and its help text.
#pragma once

#include "Platform/WinTypes.h"

namespace widgetry {

// Package 0's module (its resource manager's get_Module); null when there is no host object, no
// package, no product manager or no resource manager.
HINSTANCE FirstPackageModule();

// Loads package 0's help text (its product manager's get_RtfFileName, a file of the current
// folder) into CRtfBufManList, where the pages' DisplayHelpText finds its sections. S_OK when
// loaded now; S_FALSE when a help text of that name is loaded already; E_FAIL without a package or
// when the file cannot be loaded (nothing is kept).
HRESULT LoadPackageHelp();

}  // namespace widgetry
