// Settings files through CIniFile: reads of every key found (also into small buffers), then
// writes that must read back.
#include "Localsys/IniFile.h"
#include "Platform/Profile.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// Lists the sections of the file when section is null, otherwise the keys of that section. The
// names are copied out of the shared buffer, so the nested call in the fuzz loop may overwrite it
// while the section list is still in use.
std::vector<std::string> Names(const char* section, const char* path)
{
    // One buffer for every call: clearing 64 KiB per call would take most of a run.
    static std::vector<char> buffer(1 << 16);
    GetPrivateProfileString(section, nullptr, nullptr, buffer.data(), static_cast<DWORD>(buffer.size()), path);
    std::vector<std::string> out;
    // The names lie end to end, each closed by a NUL, and an empty name ends the list: for
    // "a\0bc\0\0" p steps over 2 bytes, then 3, and stops on the last NUL.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t small = in.ConsumeIntegralInRange<size_t>(0, 20);
    const int number = in.ConsumeIntegral<int>();
    const std::string path = fuzzsupport::ReusedFile("settings");
    // The numbers above are taken from the end of the input, so the settings text is the untouched
    // front of it and a plain settings file works as a seed.
    const std::string text = in.ConsumeRemainingBytesAsString();
    fuzzsupport::WriteBytes(path, text);
    const CIniFile file(path.c_str());

    std::vector<char> name(small + 1);
    file.GetIniFileName(name.data(), static_cast<unsigned long>(small));

    std::vector<std::string> sections = Names(nullptr, path.c_str());
    for (const std::string& s : sections) {
        for (const std::string& k : Names(s.c_str(), path.c_str())) {
            char whole[CIniFile::kMaxText + 1];
            file.ReadString(whole, s.c_str(), k.c_str(), "dflt");
            if (std::strlen(whole) > CIniFile::kMaxText)
                Fail("ReadString delivered more than its longest text");
            // Exactly as large as the size passed on, so one byte too many is caught. Size 0 still
            // gets one byte of storage.
            std::vector<char> cut(small == 0 ? 1 : small);
            file.ReadString(cut.data(), s.c_str(), k.c_str(), "dflt", small);
            // The size includes the closing NUL: with small at 5, "settings" must come back as
            // "sett". At 0 there is nothing to compare.
            if (small > 0 && std::string(cut.data()) != std::string(whole).substr(0, small - 1))
                Fail("a cut text is not the start of the whole text");
            int value = 0;
            file.ReadInt(&value, s.c_str(), k.c_str(), -1);
        }
    }

    // A name holding a NUL cannot be named through these calls: such files get a section of ours.
    if (text.find('\0') != std::string::npos)
        sections.clear();
    // Goes to the back, so front() is the file's own first section if it has one and this one
    // otherwise.
    sections.push_back("Fuzz Section");
    const std::string& section = sections.front();
    int done = 0;
    file.WriteInt(&done, section.c_str(), "FuzzNumber", number);
    if (done) {
        int back = 0;
        file.ReadInt(&back, section.c_str(), "FuzzNumber", 0);
        if (back != number)
            Fail("a written number does not read back");
    }
    file.WriteString(&done, section.c_str(), "FuzzText", "text one");
    if (done) {
        char back[CIniFile::kMaxText + 1];
        file.ReadString(back, section.c_str(), "FuzzText", "");
        if (std::strcmp(back, "text one") != 0)
            Fail("a written text does not read back");
        // A null text removes the key, which shows when the next read delivers its default.
        file.WriteString(&done, section.c_str(), "FuzzText", nullptr);
        file.ReadString(back, section.c_str(), "FuzzText", "gone");
        if (done && std::strcmp(back, "gone") != 0)
            Fail("a removed key still reads");
    }
    fuzzsupport::Remove(path);
    return 0;
}
