// Resource files of a resource module: pictures, icons and dialog templates kept as files in a
// folder beside the library, "<library file>.res/<kind>/<id>.<extension>" (kind: "bitmap",
// "icon", "dialog", ...), next to its "<library file>.strings".
#pragma once

#include "Platform/WinTypes.h"

#include <string>

namespace platform {
// The file of resource id of that kind in the module (null: the program); empty when the module
// has none.
std::string FindResourceFile(HINSTANCE module, const char* kind, UINT id);
}  // namespace platform
