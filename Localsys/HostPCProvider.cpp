// The country file and the service-provider files.

#include "Localsys/HostPC.h"

#include "Localsys/TextUtil.h"
#include "Platform/Files.h"

#include <string>

namespace {

std::string CurrentFolder()
{
    char folder[4096];
    DWORD n = GetCurrentDirectory(sizeof folder, folder);
    // When the buffer is too small, GetCurrentDirectory returns the size it needs, so a result
    // this large means that no path was stored.
    if (n == 0 || n >= sizeof folder)
        return {};
    return std::string(folder, n);
}

bool AnyMatch(const std::string& pattern)
{
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

}  // namespace

int CHostPC::DisplayServiceProvider()
{
    // Runs from the constructor and gives 1 only when the country named in Country.dat has a
    // provider folder with at least one .cfg or .tpl file. Any step that fails gives 0.
    std::string folder = CurrentFolder();
    if (folder.empty())
        return 0;
    HANDLE file = CreateFile((folder + "\\Country.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char buf[257];
    DWORD got = 0;
    BOOL ok = ReadFile(file, buf, 256, &got, nullptr);
    CloseHandle(file);
    if (!ok || got == 0)
        return 0;
    const std::string name = localsys::CountryNameOfLine(std::string_view(buf, got));
    if (name.empty()) {
        CCountry::m_strCountryName.Empty();
        return 0;
    }
    // The name becomes a folder name: refuse separators, "..", control characters and wildcards.
    if (!localsys::IsSafeName(name.c_str()) || name.find_first_of("*?") != std::string::npos)
        return 0;
    // Stored before the folder is searched, so the country name is kept even when no provider file
    // is found and the result is 0.
    CCountry::m_strCountryName = CString(name);
    std::string base = folder + "\\ServiceProvider\\" + name + "\\";
    return (AnyMatch(base + "*.cfg") || AnyMatch(base + "*.tpl")) ? 1 : 0;
}

HRESULT CHostPC::GetConfigFilenames(const char* folder, CStringArray* names)
{
    if (folder == nullptr || names == nullptr)
        return E_POINTER;
    // Old entries go first, so a folder without matching files leaves an empty list and still
    // gives S_OK.
    names->RemoveAll();
    std::string base(folder);
    // The test for empty comes first because back() must not be called on an empty string.
    if (base.empty() || (base.back() != '\\' && base.back() != '/'))
        base += '\\';
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((base + "*.CFG").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return S_OK;
    do {
        names->Add(CString(base + data.cFileName));
    } while (FindNextFile(find, &data));
    FindClose(find);
    return S_OK;
}
