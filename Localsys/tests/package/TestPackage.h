// Class id and registration of the product package built for the Localsys tests.
#pragma once

#include "Platform/Guids.h"

inline constexpr CLSID CLSID_LocalsysTestPackage = {0x4B1C27A0, 0x5E3D, 0x4F61, {0x8A, 0x2B, 0x91, 0x0E, 0x6C, 0x7D, 0x33, 0xA5}};
inline constexpr const char* kTestPackageName = "Test Router";
inline constexpr const char* kTestPackageModels = "TS-A,TS-B";
