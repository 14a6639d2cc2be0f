// Router configuration files: any text is read; what reads must save, read again and save the
// same text (sealed passwords compared by what they hold).
#include "Devstore/fuzz/ModelFuzzSupport.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Platform/Files.h"

#include <string>

namespace {

using fuzzsupport::Fail;

// The file's text with each sealed value replaced by the secret it holds, without the identity
// counter (a read hands out identities before it takes those of the file, so it only grows).
std::string Unsealed(const std::string& path)
{
    std::string text;
    if (!platform::ReadWholeFile(path, text))
        Fail("a saved file cannot be read");
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.rfind("UniqueIDCounter=", 0) == 0) {
            pos = end;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            std::string value = line.substr(eq + 1);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
                value.pop_back();
            std::string clear;
            if (platform::IsProtected(value) &&
                platform::UnprotectSecret(value, clear) == platform::SecretState::Opened)
                line = line.substr(0, eq + 1) + "<sealed " + clear + ">\r\n";
        }
        out += line;
        pos = end;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modelfuzz::InScratch here;
    const DWORD group = modelfuzz::Group();
    const std::string read = fuzzsupport::ReusedFile("read.cfg");
    fuzzsupport::WriteBytes(read, std::string_view(reinterpret_cast<const char*>(data), size));
    CIniFile file(read.c_str());
    CRouterData first(group);
    if (first.ReadConfigFile(&file) == S_OK) {
        const std::string saved = fuzzsupport::ReusedFile("saved.cfg");
        const std::string again = fuzzsupport::ReusedFile("again.cfg");
        CIniFile savedFile(saved.c_str());
        CIniFile againFile(again.c_str());
        if (first.SaveConfigFile(&savedFile) != S_OK)
            Fail("a model read from a file cannot be saved");
        CRouterData second(group);
        if (second.ReadConfigFile(&savedFile) != S_OK)
            Fail("a saved model cannot be read again", Unsealed(saved));
        if (second.SaveConfigFile(&againFile) != S_OK)
            Fail("a model read again cannot be saved");
        const std::string one = Unsealed(saved);
        if (one != Unsealed(again))
            Fail("a model read again saves another text", one + "\n---- then ----\n" + Unsealed(again));
        fuzzsupport::Remove(saved);
        fuzzsupport::Remove(again);
    }
    fuzzsupport::Remove(read);
    return 0;
}
