// Shared by the fuzz targets: a scratch folder per process (removed at exit), fresh file names in
// it, and the stop for a property that does not hold.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string tmpl = (Base() / "trellan-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_path = tmpl;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    // Memory (/dev/shm) where there is one: a run writes, syncs and renames files many times.
    static std::filesystem::path Base()
    {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0)
            return shm;
        return std::filesystem::temp_directory_path();
    }

    std::string m_path;
};

inline const std::string& Scratch()
{
    static ScratchFolder folder;
    return folder.Path();
}

// A name not used before in this process, so nothing cached about an earlier input applies.
inline std::string NewFile(const char* stem)
{
    static unsigned long next = 0;
    return Scratch() + "/" + stem + std::to_string(++next);
}

// One name per stem for the whole process, without the file an earlier input left there. The
// settings cache keeps one entry for it rather than a new one per input (which the fuzzer takes for
// a leak and checks on every run); it tells files apart by more than the name, so nothing cached
// about an earlier input applies.
inline std::string ReusedFile(const char* stem)
{
    std::string path = Scratch() + "/" + stem;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return path;
}

inline void WriteBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Remove(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// A property that must hold for every input did not: stops with the reason (the fuzzer keeps the
// input as a crash).
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "property failed: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

} // namespace fuzzsupport
