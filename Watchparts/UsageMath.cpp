#include "Watchparts/UsageMath.h"

#include "Localsys/HostPC.h"
#include "Platform/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace watchparts {

namespace {

constexpr uint64_t kMaxLoad = 100;

// a + b without wrapping.
uint64_t SaturatingSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// part * 100 / whole, capped at 100 (whole > 0).
unsigned Percent(uint64_t part, uint64_t whole)
{
    if (part >= whole)
        return static_cast<unsigned>(kMaxLoad);
    // part < whole here, so part * 100 / whole < 100; split to stay inside 64 bits.
    const uint64_t scaled = part <= UINT64_MAX / kMaxLoad ? part * kMaxLoad / whole : part / (whole / kMaxLoad + 1);
    return static_cast<unsigned>(std::min(scaled, kMaxLoad));
}

}  // namespace

unsigned LanLoad(uint64_t bytesIn, uint64_t bytesOut, uint64_t bandwidthKbit)
{
    // Capacity in bytes per second: kbit/s * 1024 / 8.
    uint64_t capacity = bandwidthKbit > UINT64_MAX / 128 ? UINT64_MAX : bandwidthKbit * 128;
    if (capacity == 0)
        capacity = 1;
    return Percent(SaturatingSum(bytesIn, bytesOut), capacity);
}

unsigned WanLoad(uint64_t bytesIn, uint64_t bytesOut, uint64_t& peak)
{
    const uint64_t total = SaturatingSum(bytesIn, bytesOut);
    peak = std::max(peak, total);
    return Percent(total, peak == 0 ? 1 : peak);
}

int TrayLevel(uint64_t loadSum, size_t tracks, int icons)
{
    if (tracks == 0 || icons < 2)
        return 0;
    const int top = icons - 1;
    const uint64_t average = loadSum / tracks;
    if (average >= kMaxLoad)
        return top;
    const uint64_t step = kMaxLoad / static_cast<uint64_t>(top);
    return static_cast<int>(std::min<uint64_t>(average / (step == 0 ? 1 : step), static_cast<uint64_t>(top)));
}

CString CallListFile(const char* routerName, int channel)
{
    if (routerName == nullptr || *routerName == '\0' || (channel != 1 && channel != 2))
        return CString();
    // The first router that asks owns the bare names for good ("CallListOwner" of the user's
    // "Monitor" key), so adding or removing other records never hands its calls to another.
    const std::string key = std::string(CHostPC::kProductKey) + "\\Monitor";
    HKEY monitor = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                       nullptr, &monitor, nullptr) != ERROR_SUCCESS)
        return CString();
    char owner[256] = {};
    DWORD type = 0, size = sizeof owner - 1;
    bool isOwner = false;
    if (RegQueryValueEx(monitor, "CallListOwner", nullptr, &type, reinterpret_cast<BYTE*>(owner), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && owner[0] != '\0') {
        isOwner = std::strcmp(owner, routerName) == 0;
    } else {
        isOwner = RegSetValueEx(monitor, "CallListOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(routerName),
                                static_cast<DWORD>(std::strlen(routerName) + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(monitor);
    std::string name = "CallList" + std::to_string(channel);
    if (!isOwner) {
        // The record's name as a plain file-name part: never a path or a hidden file.
        std::string part(routerName);
        for (char& c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
                c = '_';
        name += "-" + part;
    }
    name += ".dtl";
    return CString(name.c_str());
}

}  // namespace watchparts
