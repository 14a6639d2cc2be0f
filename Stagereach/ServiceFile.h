// The service file the user chose on the provider pages (CHostPC::strCFG_FileName, with the
// provider's country in CHostPC::strCountryName): where it lies and whether it applies. Country and
// file are plain names (no folder part, no "." or ".."); a file chosen by any other name counts as
// absent.
#pragma once

#include <string>

namespace service_file {

// "<program folder>/ServiceProvider/<country>/<file>" with a country, else "<program folder>/<file>";
// empty when no file is chosen or a name is not plain.
std::string Path();
// A file is chosen and applies: country and file set, or no country and the file "autoload.cfg".
bool Applies();
// The file name holds ".tpl" (any case).
bool IsTemplate();
// A name without folder parts, control characters, "." or "..", not empty.
bool IsPlainName(const std::string& name);

}  // namespace service_file
