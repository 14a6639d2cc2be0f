// The files the program ships (the model database, the help text) and where they are read from.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder of the files the program ships: the folder the build and the installation put them in
// beside the program, once the host has named it with SetShippedFolder (the current folder may
// then be a data folder of the user's); until then the current folder. Any thread.
std::string ShippedFolder();
void SetShippedFolder(std::string folder);
// The path of a shipped file: a relative name in the shipped folder; an absolute path as it is.
std::string ShippedFile(std::string_view name);

} // namespace platform
