// INI files as found on disk: every read over the text (also into buffers too small), then writes
// (of the values read too, with blanks and quotes around them) that must read back as written.
#include "Platform/Files.h"
#include "Platform/Profile.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

// The NUL-separated list a Get... call delivers, one string per item.
std::vector<std::string> Items(const std::vector<char>& buffer)
{
    std::vector<std::string> out;
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

std::string Value(const char* section, const char* key, const char* path, DWORD size)
{
    std::vector<char> buffer(size == 0 ? 1 : size);
    DWORD n = GetPrivateProfileString(section, key, "dflt", buffer.data(), size, path);
    if (size == 0)
        return {};
    if (n >= size || buffer[n] != '\0')
        Fail("value not ended within its buffer");
    return std::string(buffer.data(), n);
}

// section NULL: the section names; whole: the section's lines, else its keys. *cut tells whether
// the list did not fit.
std::vector<char> List(const char* section, const char* path, DWORD size, bool whole, bool* cut = nullptr)
{
    std::vector<char> buffer(size, 'x');
    DWORD n = whole ? GetPrivateProfileSection(section, buffer.data(), size, path)
                    : GetPrivateProfileString(section, nullptr, nullptr, buffer.data(), size, path);
    // A whole list ends with its last item's NUL and one more; a cut one with two NULs.
    const bool ended = size < 2 || (n < size && buffer[n] == '\0' &&
                                    (n == 0 ? buffer[1] == '\0'
                                            : buffer[n - 1] == '\0' || (n == size - 2 && buffer[n + 1] == '\0')));
    if (!ended)
        Fail("list not ended with two NULs within its buffer");
    if (cut)
        *cut = size >= 2 && n == size - 2;
    return buffer;
}

std::string SectionText(const char* section, const char* path)
{
    std::vector<char> buffer = List(section, path, 1 << 16, true);
    std::string text;
    for (const std::string& item : Items(buffer))
        text += item + '\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const DWORD small = in.ConsumeIntegralInRange<DWORD>(0, 24);
    const bool writes = in.ConsumeBool();
    const std::string path = fuzzsupport::ReusedFile("profile");
    const std::string text = in.ConsumeRemainingBytesAsString();
    fuzzsupport::WriteBytes(path, text);
    const char* file = path.c_str();

    const std::vector<std::string> sections = Items(List(nullptr, file, 1 << 16, false));
    List(nullptr, file, small, false);
    for (const std::string& s : sections) {
        const char* section = s.c_str();
        for (const std::string& k : Items(List(section, file, 1 << 16, false))) {
            const std::string whole = Value(section, k.c_str(), file, 4096);
            const std::string cut = Value(section, k.c_str(), file, small);
            if (small > 0 && cut != whole.substr(0, small - 1))
                Fail("a cut value is not the start of the whole value");
            GetPrivateProfileInt(section, k.c_str(), -7, file);
        }
        List(section, file, small, false);
        List(section, file, small, true);
    }

    // A name holding a NUL cannot be named through these calls, so such files are only read.
    if (writes && !sections.empty() && text.find('\0') == std::string::npos) {
        const char* section = sections.front().c_str();
        const std::vector<std::string> keys = Items(List(section, file, 1 << 16, false));
        const std::string key = keys.empty() ? std::string("FuzzKey") : keys.back();
        // Every value read, written back as it is or with blanks or quotes around it, reads back
        // as written.
        size_t checked = 0;
        for (const std::string& k : keys) {
            if (++checked > 8)
                break;
            const std::string v = Value(section, k.c_str(), file, 4096);
            for (const std::string& w : {v, " " + v + "\t", "\"" + v + "\"", "'" + v})
                if (w.size() < 4000 && WritePrivateProfileString(section, k.c_str(), w.c_str(), file) &&
                    Value(section, k.c_str(), file, 4096) != w)
                    Fail("a written value reads back otherwise", w);
        }
        if (WritePrivateProfileString(section, key.c_str(), "Written1", file)) {
            if (Value(section, key.c_str(), file, 4096) != "Written1")
                Fail("a written value does not read back");
            const size_t count = Items(List(nullptr, file, 1 << 16, false)).size();
            WritePrivateProfileString(section, key.c_str(), "Written2", file);
            if (Items(List(nullptr, file, 1 << 16, false)).size() != count)
                Fail("a repeated write added a section");
        }
        // A section's lines written back read the same.
        const std::string before = SectionText(section, file);
        bool cut = false;
        std::vector<char> lines = List(section, file, 1 << 16, true, &cut);
        if (!cut && WritePrivateProfileSection(section, lines.data(), file) && SectionText(section, file) != before)
            Fail("a section written back with its own lines reads differently", before);
        {
            platform::ProfileWriteBatch batch(file);
            WritePrivateProfileString(section, "BatchKey", "B1", file);
            WritePrivateProfileString(section, nullptr, nullptr, file);
            WritePrivateProfileString("Fuzz Added", "BatchKey", "B2", file);
            batch.Commit();
        }
        if (Value("Fuzz Added", "BatchKey", file, 64) != "B2")
            Fail("a batch write does not read back");

        // Keys added to and replaced in every section in one batch: the file written reads, parsed
        // afresh, as the batch had it.
        {
            platform::ProfileWriteBatch batch(file);
            size_t n = 0;
            for (const std::string& s : Items(List(nullptr, file, 1 << 16, false))) {
                if (++n > 16)
                    break;
                const std::vector<std::string> keys = Items(List(s.c_str(), file, 1 << 16, false));
                WritePrivateProfileString(s.c_str(), "Added", "A", file);
                if (!keys.empty())
                    WritePrivateProfileString(s.c_str(), keys.front().c_str(), "Replaced", file);
            }
            batch.Commit();
        }
        std::string written;
        if (!platform::ReadWholeFile(path, written))
            Fail("a batch's file cannot be read");
        const std::string copy = fuzzsupport::ReusedFile("profile-copy");
        fuzzsupport::WriteBytes(copy, written);
        const std::vector<char> names = List(nullptr, file, 1 << 16, false);
        if (names != List(nullptr, copy.c_str(), 1 << 16, false))
            Fail("a batch's sections differ from its file's", written);
        for (const std::string& s : Items(names)) {
            const std::vector<char> keys = List(s.c_str(), file, 1 << 16, true);
            if (keys != List(s.c_str(), copy.c_str(), 1 << 16, true))
                Fail("a batch's section differs from its file's", written);
            for (const std::string& k : Items(List(s.c_str(), file, 1 << 16, false)))
                if (Value(s.c_str(), k.c_str(), file, 4096) != Value(s.c_str(), k.c_str(), copy.c_str(), 4096))
                    Fail("a batch's value differs from its file's", written);
        }
        fuzzsupport::Remove(copy);
    }
    fuzzsupport::Remove(path);
    return 0;
}
