#include "Stagemain/ServiceFiles.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/Switch.h"
#include "Localsys/IniFile.h"
#include "Localsys/TextUtil.h"
#include "Platform/Files.h"
#include "Platform/Path.h"
#include "Stagemain/AutoLoad.h"
#include "Stagemain/StagemainShared.h"

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace stagemain {

namespace {

std::string CurrentFolder()
{
    char folder[1025] = {};
    return GetCurrentDirectory(sizeof folder, folder) == 0 ? std::string(".") : std::string(folder);
}

bool EndsWithNoCase(const std::string& name, std::string_view tail)
{
    return name.size() > tail.size() && platform::EqualNoCase(name.substr(name.size() - tail.size()).c_str(),
                                                              std::string(tail).c_str());
}

bool HasServiceFile(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && IsServiceFile(entry.path().filename().string()))
            return true;
    return false;
}

// The basic-rate line's switch type is one of the country's; a call that fails passes.
bool SwitchFits(CRouterData& data, CCountryType country)
{
    CInterface* item = nullptr;
    if (FAILED(data.GetInterface(&item, INTERFACE_BRI, -1, -1)) || !item)
        return true;
    auto* bri = dynamic_cast<CBRIInterface*>(item);
    CBRILine* line = nullptr;
    CSwitch* isdnSwitch = nullptr;
    SWITCH_TYPE wanted = SWITCH_UNKNOWN;
    int count = 0;
    if (!bri || FAILED(bri->GetBRILine(&line)) || !line || FAILED(line->GetSwitch(&isdnSwitch)) || !isdnSwitch ||
        FAILED(isdnSwitch->GetSwitchType(&wanted)) || FAILED(CSwitch::GetNumberOfSwitches(&count, country)))
        return true;
    for (int i = 0; i < count; ++i) {
        SWITCH_TYPE each = SWITCH_UNKNOWN;
        if (FAILED(CSwitch::GetSwitch(i, country, &each)))
            return true;
        if (each == wanted)
            return true;
    }
    return false;
}

}  // namespace

std::string ParseCountryLine(std::string_view bytes) { return localsys::CountryNameOfLine(bytes); }

std::string ReadCountryFile()
{
    const std::string path = platform::ResolvePath(platform::JoinPath(CurrentFolder(), kCountryFile));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buffer[kCountryFileReadMax];
    ssize_t got = 0;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0 ? ParseCountryLine(std::string_view(buffer, static_cast<size_t>(got))) : "";
}

std::string ProviderFolder() { return platform::JoinPath(CurrentFolder(), kProviderFolder); }

std::string CountryFolder(const CString& english)
{
    return IsSafeFileName(english) ? platform::JoinPath(ProviderFolder(), english.Str()) : "";
}

std::string ServiceFilePath(const CString& english, const CString& file)
{
    const std::string folder = CountryFolder(english);
    return folder.empty() || !IsSafeFileName(file) ? "" : platform::JoinPath(folder, file.Str());
}

bool IsConfigurationFile(const std::string& name) { return EndsWithNoCase(name, ".cfg"); }
bool IsTemplateFile(const std::string& name) { return EndsWithNoCase(name, ".tpl"); }
bool IsServiceFile(const std::string& name) { return IsConfigurationFile(name) || IsTemplateFile(name); }

std::vector<std::string> CountryFolders()
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::ResolvePath(ProviderFolder()), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec) && IsSafeFileName(name) && HasServiceFile(entry.path()))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ServiceFileNames(const CString& english, const char* extension)
{
    std::vector<std::string> out;
    const std::string folder = CountryFolder(english);
    if (folder.empty())
        return out;
    std::error_code ec;
    // The folder by its exact name: a folder differing in letter case is another country's.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && EndsWithNoCase(name, extension))
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ShownFileName(const std::string& file)
{
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

CopyOutcome CopyServiceFile(const std::string& source, const CString& english, std::string& copied, std::string& why)
{
    copied = platform::FileNameOf(source);
    if (!IsServiceFile(copied)) {
        why = "only configuration files (.cfg) and templates (.tpl) can be added";
        return CopyOutcome::Refused;
    }
    const std::string target = ServiceFilePath(english, copied);
    if (target.empty()) {
        why = "no country is chosen";
        return CopyOutcome::Refused;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(platform::ResolvePath(source), platform::ResolvePath(target), ec))
        return CopyOutcome::SameFile;
    std::string bytes;
    if (!platform::ReadWholeFile(source, bytes)) {
        why = "the file cannot be read";
        return CopyOutcome::Refused;
    }
    if (!platform::WriteFileAtomically(target, bytes)) {
        why = "the file cannot be written into the country's folder";
        return CopyOutcome::Refused;
    }
    return CopyOutcome::Copied;
}

bool DeleteReplacedFile(const CString& english, const std::string& older, const std::string& copied)
{
    if (platform::EqualNoCase(older.c_str(), copied.c_str()))
        return true;
    const std::string path = ServiceFilePath(english, older);
    const std::string kept = ServiceFilePath(english, copied);
    if (path.empty() || kept.empty())
        return false;
    std::error_code ec;
    const std::string resolved = platform::ResolvePath(path);
    if (std::filesystem::equivalent(resolved, platform::ResolvePath(kept), ec))
        return true;
    if (!std::filesystem::exists(resolved, ec))
        return true;
    return std::filesystem::remove(resolved, ec) && !ec;
}

std::unique_ptr<CRouterData> ReadServiceFile(const CString& english, const CString& file, ServiceFileFacts& facts,
                                             std::string& why)
{
    facts = ServiceFileFacts{};
    const std::string path = ServiceFilePath(english, file);
    if (path.empty()) {
        why = "its name is not a plain file name";
        return nullptr;
    }
    const DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = "the file is missing";
        return nullptr;
    }
    auto data = std::make_unique<CRouterData>(0);
    CIniFile ini(path.c_str());
    // S_FALSE: cut short, nothing of it taken.
    if (data->ReadConfigFile(&ini) != S_OK) {
        why = "it is not a router configuration that Setup can read";
        return nullptr;
    }
    facts.renewLease = RenewsLease(*data);
    CCountryType country = COUNTRY_NONE;
    CCountry().GetType(&country);
    facts.switchOffered = SwitchFits(*data, country);
    CCurrentConnection* connection = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_TELNET;
    if (SUCCEEDED(data->GetCurrentConnection(&connection)) && connection &&
        SUCCEEDED(connection->GetDesiredConnectionType(&type))) {
        facts.connectionType = static_cast<DWORD>(type);
        facts.allRead = true;
    }
    return data;
}

}  // namespace stagemain
