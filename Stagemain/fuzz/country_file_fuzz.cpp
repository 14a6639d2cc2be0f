// The country file's first line on arbitrary bytes, and the name it gives used as a folder name.
#include "Stagemain/ServiceFiles.h"
#include "Stagemain/StagemainShared.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string country = stagemain::ParseCountryLine(bytes.substr(0, stagemain::kCountryFileReadMax));
    if (country.find_first_of("\r\n") != std::string::npos || country.find('\0') != std::string::npos)
        __builtin_trap();
    const std::string folder = stagemain::CountryFolder(CString(country));
    if (!folder.empty() && !stagemain::IsSafeFileName(CString(country)))
        __builtin_trap();
    return 0;
}
