/*
 * Works out the chosen file's path from two names held in CHostPC, read afresh at each call. Both
 * must pass IsPlainName before they are joined to the program folder, so neither can add or climb
 * a folder level; only the country may be empty.
 */
#include "Stagereach/ServiceFile.h"

#include "Localsys/HostPC.h"
#include "Platform/Files.h"

#include <algorithm>
#include <cctype>

namespace service_file {

bool IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes above 0x7F would be negative where char is signed and would
        // count as control characters.
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::string Path()
{
    const std::string file = CHostPC::strCFG_FileName.GetString();
    const std::string country = CHostPC::strCountryName.GetString();
    if (!IsPlainName(file) || (!country.empty() && !IsPlainName(country)))
        return {};
    std::string path = platform::GetProgramFolder();
    if (!country.empty())
        path += "/ServiceProvider/" + country;
    return path + "/" + file;
}

bool Applies()
{
    const std::string file = CHostPC::strCFG_FileName.GetString();
    const std::string country = CHostPC::strCountryName.GetString();
    // The comparison is exact: "Autoload.cfg" without a country does not apply.
    const bool chosen = (!country.empty() && !file.empty()) || (country.empty() && file == "autoload.cfg");
    return chosen && !Path().empty();
}

bool IsTemplate()
{
    std::string file = CHostPC::strCFG_FileName.GetString();
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    return file.find(".tpl") != std::string::npos;
}

}  // namespace service_file
