// Writing a second copy of the router's configuration under a name the user chose. The final
// name is settled first; the name's folder is checked without opening, truncating or deleting any
// file; the copy is written in a private folder beside it, made readable by its owner alone and
// only then renamed over the final name, so an earlier file of that name stays whole until the
// copy is complete. The copy holds the router's passwords.
#pragma once

#include "Platform/WinTypes.h"

#include <functional>
#include <string>

namespace stageverify {

// name with "." + extension appended unless the text after its file name's last dot is extension
// (exact comparison). Backslashes are taken as folder separators.
std::string CopyFileName(const std::string& name, const char* extension);

// Whether a copy can be put at path: it is not a folder, and its folder exists (one missing level
// is created, owner-only) and can be written. Nothing at path is opened.
bool CanPlaceCopy(const std::string& path);
// Whether a file can be put at path as it stands: it is not a folder, and its folder exists and
// can be written. Nothing is opened or made.
bool CanHoldFile(const std::string& path);

// write(temporary) fills a file in a private folder beside path; on success it becomes path,
// mode 0600. write's failure (or E_FAIL when the file cannot be placed) leaves path as it was.
HRESULT WriteCopy(const std::string& path, const std::function<HRESULT(const std::string&)>& write);

}  // namespace stageverify
