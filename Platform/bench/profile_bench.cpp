// INI reads from an unchanged file (no re-parse) and atomic writes. Run by hand.
#include "Platform/Profile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes the INI file into a new temporary folder and returns its path, or an empty string when
// the folder cannot be made. The caller removes the file's parent folder.
std::string MakeFile(const char* stem, int sections, int keys)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/trellan-bench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return {};
    std::string path = std::string(tmpl) + "/" + stem;
    std::ofstream out(path, std::ios::binary);
    for (int s = 0; s < sections; ++s) {
        out << "[Section" << s << "]\r\n";
        for (int k = 0; k < keys; ++k)
            out << "Key" << k << "=value " << s << "." << k << "\r\n";
        out << "\r\n";
    }
    return path;
}

// One iteration: 2,000 reads spread over 40 sections.
void BM_Read2000Unchanged(benchmark::State& state)
{
    std::string file = MakeFile("read.ini", 40, 10);
    char buf[256];
    // Built before the timed loop so that string formatting is not measured. The lower-case names
    // and KEY7 differ in case from the file's Section0 and Key7, so a hit needs a match that
    // ignores case.
    std::string names[40];
    for (int s = 0; s < 40; ++s)
        names[s] = "section" + std::to_string(s);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            DWORD n = GetPrivateProfileString(names[i % 40].c_str(), "KEY7", "", buf, sizeof buf, file.c_str());
            benchmark::DoNotOptimize(n);
        }
    }
    state.counters["parses"] = static_cast<double>(platform::ProfileParseCount());
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_Read2000Unchanged)->Unit(benchmark::kMillisecond);

// One iteration: 2,000 writes, each leaving the file complete on disk.
void BM_Write2000(benchmark::State& state)
{
    std::string file = MakeFile("write.ini", 40, 10);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            // Section 0 receives 0, 40, 80 and so on, so a write never repeats the value its
            // section already holds.
            std::string value = std::to_string(i);
            WritePrivateProfileString(("Section" + std::to_string(i % 40)).c_str(), "Counter", value.c_str(),
                                      file.c_str());
        }
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
// Fixed at one iteration; otherwise the library would choose the count itself and repeat the 2,000
// file writes.
BENCHMARK(BM_Write2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
