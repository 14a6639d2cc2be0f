// The root state plug-in of the page harness: "PageHarness\Root" makes the wizard frame, publishes
// the test's model (STATE_DATA_MODEL) and adds the page under test as its first child, followed by
// "PageHarness\End", a state without a page where the wizard arrives when the page lets it go.
#pragma once

#include "Platform/WinTypes.h"

inline constexpr const char* kHarnessRootName = "PageHarness\\Root";
inline constexpr const char* kHarnessEndName = "PageHarness\\End";

// page: the registered name of the page's state; model: the CModel* published (0: none).
using PFN_PageHarnessScript = void (*)(const char* page, DWORD_PTR model);
// More state data the root publishes beside the model (kept until the script is reset).
using PFN_PageHarnessData = void (*)(DWORD key, DWORD_PTR value);
