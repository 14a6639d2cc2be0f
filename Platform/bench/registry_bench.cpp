// Registry store speed: 10,000 value reads on an open key should take well under 100 ms.
#include "Platform/Registry.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// Holds a scratch store with one open key of 100 DWORD values and one string, for as long as a
// benchmark runs.
struct BenchStore {
    std::string dir;
    HKEY key = nullptr;
    BenchStore()
    {
        char tmpl[] = "/tmp/trellan-regbench-XXXXXX";
        dir = mkdtemp(tmpl);
        // Must come before the key is created, so that the benchmark's values go into the scratch
        // store.
        platform::UseRegistryStore((dir + "/registry.db").c_str());
        RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench\\Routers\\R1", &key);
        for (int i = 0; i < 100; ++i) {
            std::string name = "Value" + std::to_string(i);
            DWORD v = static_cast<DWORD>(i);
            RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
        }
        // 12 bytes are the 11 characters and the closing NUL.
        RegSetValueEx(key, "Address", 0, REG_SZ, reinterpret_cast<const BYTE*>("192.168.1.1"), 12);
    }
    ~BenchStore()
    {
        // The key is closed before the folder that holds its store is deleted.
        RegCloseKey(key);
        std::filesystem::remove_all(dir);
    }
};

void BM_TenThousandValueReads(benchmark::State& state)
{
    BenchStore store;
    char buf[32];
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // The size goes in as the buffer's capacity and comes back as the value's length, so
            // it is reset for each read. Left at 4 after Value42, it would be too small for the 12
            // bytes of Address.
            DWORD size = sizeof buf;
            DWORD type = 0;
            // Odd rounds read the string and even rounds the DWORD, so the two types are measured
            // in equal parts.
            LONG rc = RegQueryValueEx(store.key, (i & 1) ? "Address" : "Value42", nullptr, &type,
                                      reinterpret_cast<BYTE*>(buf), &size);
            benchmark::DoNotOptimize(rc);
        }
    }
}
BENCHMARK(BM_TenThousandValueReads)->Unit(benchmark::kMillisecond);

// Times the open and close around a single read, which the benchmark above leaves out by keeping
// its key open.
void BM_OpenReadClose(benchmark::State& state)
{
    BenchStore store;
    char buf[32];
    for (auto _ : state) {
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bench\\Routers\\R1", 0, KEY_READ, &k);
        DWORD size = sizeof buf;
        benchmark::DoNotOptimize(RegQueryValueEx(k, "Address", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
        RegCloseKey(k);
    }
}
BENCHMARK(BM_OpenReadClose)->Unit(benchmark::kMicrosecond);

}  // namespace
