// What tells the two product packages apart. Both are built from this folder's sources: the
// Heron package with TRELLAN_HERON_PACKAGE defined, the Wren package without.
#pragma once

#include "Platform/Com.h"
#include "Platform/Guids.h"

// The classes carry their family's names: the sources write CPackageProductManager and
// CPackageResourceManager, which each package's build names after its family.
#if defined(TRELLAN_HERON_PACKAGE)
#define CPackageProductManager CHeronProductManager
#define CPackageResourceManager CHeronResourceManager
#else
#define CPackageProductManager CWrenProductManager
#define CPackageResourceManager CWrenResourceManager
#endif

namespace package {

#if defined(TRELLAN_HERON_PACKAGE)
inline constexpr const char* kPackageName = "Heron Router";
inline constexpr const char* kModels = "HN-A,HN-B,HN-C,HN-D,HN-E";
inline constexpr const char* kTagFile = "DataHeron.tag";
inline constexpr const CLSID& kProductManagerClass = CLSID_HeronProductManager;
inline constexpr bool kHeron = true;
#else
inline constexpr const char* kPackageName = "Wren Router";
inline constexpr const char* kModels =
    "WN-A,WN-B,WN-C,WN-D,WN-E,WN-F,WN-G,WN-H,WN-J,WN-K,WN-L,WN-M,WN-N,WN-P,WN-Q,WN-R,WN-S,WN-T";
inline constexpr const char* kTagFile = "DataWren.tag";
inline constexpr const CLSID& kProductManagerClass = CLSID_WrenProductManager;
inline constexpr bool kHeron = false;
#endif

// The help text the build joins beside the packages (TRELLAN_HELP_TEXT of the build).
inline constexpr const char* kRtfFile = TRELLAN_HELP_TEXT;
inline constexpr const char* kHelpFile = "Ktl_WHlp.hlp";
inline constexpr const char* kPackagesKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Packages";

// The package library's module object (lock and live-object counts, its module handle).
CStateModule& Module();

}  // namespace package
