// The service-file tree as the wizard finds it beside the program: a country file, country
// folders and their files, all with fuzzed contents. The country is read, the folders and files
// listed and every configuration file read: names listed are plain and of their kind, a file
// that cannot be read says why, nothing crashes.
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Stagemain/ServiceFiles.h"
#include "Stagemain/StagemainShared.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fuzzsupport::Fail;

// A few names, some of them not plain, so the tree stays small and the paths few.
constexpr const char* kFolders[] = {"Germany", "France", "United States", "..", ".hidden", "Bad\\Name"};
constexpr const char* kFiles[] = {"isp.cfg", "ISP2.CFG", "base.tpl", "notes.txt", "two words.cfg", ".cfg"};

bool EndsWithNoCase(const std::string& name, const std::string& tail)
{
    if (name.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    modelfuzz::Group();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(stagemain::kProviderFolder, ec);
    fs::remove(stagemain::kCountryFile, ec);

    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        fuzzsupport::WriteBytes(stagemain::kCountryFile, in.ConsumeRandomLengthString(256));
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 3); n > 0; --n) {
        const std::string folder = std::string(stagemain::kProviderFolder) + "/" +
                                   kFolders[in.ConsumeIntegralInRange<size_t>(0, std::size(kFolders) - 1)];
        fs::create_directories(folder, ec);
        for (size_t f = in.ConsumeIntegralInRange<size_t>(0, 3); f > 0; --f)
            fuzzsupport::WriteBytes(folder + "/" + kFiles[in.ConsumeIntegralInRange<size_t>(0, std::size(kFiles) - 1)],
                                    in.ConsumeRandomLengthString(4096));
    }

    const std::string country = stagemain::ReadCountryFile();
    if (country.find_first_of("\r\n") != std::string::npos || country.find('\0') != std::string::npos)
        Fail("the country holds a line break or a zero byte");
    std::vector<std::string> folders = stagemain::CountryFolders();
    folders.push_back(country);
    for (const std::string& folder : folders) {
        const CString english(folder);
        for (const char* extension : {".cfg", ".tpl"})
            for (const std::string& file : stagemain::ServiceFileNames(english, extension))
                if (!EndsWithNoCase(file, extension))
                    Fail("a listed service file is not of its kind", file);
        for (const std::string& file : stagemain::ServiceFileNames(english, ".cfg")) {
            stagemain::ServiceFileFacts facts;
            std::string why;
            if (!stagemain::ReadServiceFile(english, CString(file), facts, why) && why.empty())
                Fail("a service file that cannot be read does not say why", file);
        }
    }
    for (const std::string& folder : stagemain::CountryFolders())
        if (!stagemain::IsSafeFileName(CString(folder)))
            Fail("a country folder listed under a name that is not plain", folder);
    fs::remove_all(stagemain::kProviderFolder, ec);
    fs::remove(stagemain::kCountryFile, ec);
    return 0;
}
