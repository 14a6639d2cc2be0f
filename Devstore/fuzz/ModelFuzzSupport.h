// Set-up shared by the model's fuzz targets: a scratch current folder with its own registry store
// and key file, local time in UTC (file times read back the same), and one message group; the
// check that a model's configuration file reads back as saved.
#pragma once

#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Files.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace modelfuzz {

// Makes the scratch folder current for one run (the model reads and writes files of the current
// folder) and returns to the folder before, where the fuzzer keeps its own files.
class InScratch {
public:
    InScratch()
    {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) == nullptr || ::chdir(fuzzsupport::Scratch().c_str()) != 0)
            fuzzsupport::Fail("no scratch folder for the model");
        m_old = cwd;
    }
    ~InScratch()
    {
        if (::chdir(m_old.c_str()) != 0)
            fuzzsupport::Fail("cannot return to the fuzzer's folder");
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::string m_old;
};

// The message group of the runs; the registry store, key file and time zone are set on the
// first call.
inline DWORD Group()
{
    static const DWORD group = [] {
        const std::string& folder = fuzzsupport::Scratch();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        if (!platform::UseRegistryStore((folder + "/registry.db").c_str()))
            fuzzsupport::Fail("no registry store for the model");
        platform::UseKeyFile((folder + "/user.key").c_str());
        return CMessageTarget::NewGroup();
    }();
    return group;
}

// The file's text with each sealed value replaced by the secret it holds, without the identity
// counter (a read hands out identities before it takes those of the file, so it only grows) and
// without the skipped dialogs' identity (written, never read back: a read keeps the model's own).
inline std::string Unsealed(const std::string& path)
{
    std::string text;
    if (!platform::ReadWholeFile(path, text))
        fuzzsupport::Fail("a saved file cannot be read");
    std::string out;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.rfind('[', 0) == 0)
            section = line.substr(0, line.find(']') + 1);
        if (line.rfind("UniqueIDCounter=", 0) == 0 ||
            (section == "[Skipped Dialogs]" && line.rfind("UniqueID=", 0) == 0)) {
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

// The model's configuration file reads back (S_OK) into a fresh model, which saves the same text
// (sealed passwords compared by what they hold).
inline void CheckSavedFileReadsBack(CRouterData& model, DWORD group)
{
    const std::string saved = fuzzsupport::ReusedFile("saved.cfg");
    const std::string again = fuzzsupport::ReusedFile("again.cfg");
    CIniFile savedFile(saved.c_str());
    CIniFile againFile(again.c_str());
    if (model.SaveConfigFile(&savedFile) != S_OK)
        fuzzsupport::Fail("a model cannot be saved");
    CRouterData second(group);
    if (second.ReadConfigFile(&savedFile) != S_OK)
        fuzzsupport::Fail("a saved model cannot be read again", Unsealed(saved));
    if (second.SaveConfigFile(&againFile) != S_OK)
        fuzzsupport::Fail("a model read again cannot be saved");
    const std::string one = Unsealed(saved);
    if (one != Unsealed(again))
        fuzzsupport::Fail("a model read again saves another text", one + "\n---- then ----\n" + Unsealed(again));
    fuzzsupport::Remove(saved);
    fuzzsupport::Remove(again);
}

} // namespace modelfuzz
