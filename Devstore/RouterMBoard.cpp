/*
 * Keeps six integer readings and moves them between objects, archives and INI files. Callers and
 * assignment change them through setters that refuse negative values, while the archive and INI
 * readers fill the fields directly, so a field still at -1 can be stored and loaded like the
 * others. Assignment, saving and loading deal with the figures first and then hand over to
 * CUniqueListMember for its own part; comparison asks the base first and looks at the figures only
 * if that part matches.
 */
#include "Devstore/RouterMBoard.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

namespace {
constexpr const char* kSection = "Router-M-Board";
}  // namespace

CRouterMBoard::CRouterMBoard(CRouterData** root) : CUniqueListMember(root) {}

CRouterMBoard::CRouterMBoard(CRouterMBoard& source) : CUniqueListMember(source)
{
    // The fields already hold -1 when the assignment runs, so a figure that is -1 in the source
    // ends as -1 here too, although its setter refuses the copy.
    CRouterMBoard::operator=(source);
}

CRouterMBoard::~CRouterMBoard() = default;

// A figure the source lacks leaves the old one in place: with 40 here and -1 in the source,
// SetCPU5Sec returns E_INVALIDARG and the 40 stays.
CRouterMBoard& CRouterMBoard::operator=(CRouterMBoard& source)
{
    if (&source == this)
        return *this;
    struct Pair {
        HRESULT (CRouterMBoard::*get)(int*);
        HRESULT (CRouterMBoard::*set)(int);
    };
    // Each row must pair the getter and the setter of the same figure. All getters share one
    // signature and all setters another, so the compiler would accept a row that mixes two
    // figures.
    const Pair pairs[] = {
        {&CRouterMBoard::GetMemoryTotal, &CRouterMBoard::SetMemoryTotal},
        {&CRouterMBoard::GetMemoryUsed, &CRouterMBoard::SetMemoryUsed},
        {&CRouterMBoard::GetMemoryFree, &CRouterMBoard::SetMemoryFree},
        {&CRouterMBoard::GetCPU5Sec, &CRouterMBoard::SetCPU5Sec},
        {&CRouterMBoard::GetCPU1Min, &CRouterMBoard::SetCPU1Min},
        {&CRouterMBoard::GetCPU5Min, &CRouterMBoard::SetCPU5Min},
    };
    for (const auto& p : pairs) {
        int value = -1;
        if (SUCCEEDED((source.*p.get)(&value)))
            (this->*p.set)(value);
    }
    CUniqueListMember::operator=(source);
    return *this;
}

// Returns 1 or 0. A getter that fails on either side gives 0, so a figure that cannot be read does
// not count as equal.
int CRouterMBoard::operator==(CRouterMBoard& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    HRESULT (CRouterMBoard::*getters[])(int*) = {
        &CRouterMBoard::GetCPU5Sec,     &CRouterMBoard::GetCPU1Min,    &CRouterMBoard::GetCPU5Min,
        &CRouterMBoard::GetMemoryTotal, &CRouterMBoard::GetMemoryFree, &CRouterMBoard::GetMemoryUsed,
    };
    for (auto get : getters) {
        int a = 0, b = 0;
        if (FAILED((this->*get)(&a)) || FAILED((other.*get)(&b)) || a != b)
            return 0;
    }
    return 1;
}

HRESULT CRouterMBoard::GetCPU5Sec(int* value) { return GetField(m_nCPU5Sec, value); }
HRESULT CRouterMBoard::GetCPU1Min(int* value) { return GetField(m_nCPU1Min, value); }
HRESULT CRouterMBoard::GetCPU5Min(int* value) { return GetField(m_nCPU5Min, value); }
HRESULT CRouterMBoard::GetMemoryTotal(int* value) { return GetField(m_nMemoryTotal, value); }
HRESULT CRouterMBoard::GetMemoryFree(int* value) { return GetField(m_nMemoryFree, value); }
HRESULT CRouterMBoard::GetMemoryUsed(int* value) { return GetField(m_nMemoryUsed, value); }

// The sign is tested before SetField is reached, so a refused value changes nothing: -1 gives
// E_INVALIDARG, while 0 is a valid reading. The other setters follow the same pattern, each with
// its own change message.
HRESULT CRouterMBoard::SetCPU5Sec(int value)
{
    return value < 0 ? E_INVALIDARG : SetField(m_nCPU5Sec, value, MT_DATA_ROUTER_MBOARD_CPU_5_SEC_CHANGED);
}

HRESULT CRouterMBoard::SetCPU1Min(int value)
{
    return value < 0 ? E_INVALIDARG : SetField(m_nCPU1Min, value, MT_DATA_ROUTER_MBOARD_CPU_1_MIN_CHANGED);
}

HRESULT CRouterMBoard::SetCPU5Min(int value)
{
    return value < 0 ? E_INVALIDARG : SetField(m_nCPU5Min, value, MT_DATA_ROUTER_MBOARD_CPU_5_MIN_CHANGED);
}

// Total, free and used are set by separate calls, so between two of them the three need not add
// up.
HRESULT CRouterMBoard::SetMemoryTotal(int value)
{
    return value < 0 ? E_INVALIDARG
                     : SetField(m_nMemoryTotal, value, MT_DATA_ROUTER_MBOARD_MEMORY_TOTAL_CHANGED);
}

HRESULT CRouterMBoard::SetMemoryFree(int value)
{
    return value < 0 ? E_INVALIDARG
                     : SetField(m_nMemoryFree, value, MT_DATA_ROUTER_MBOARD_MEMORY_FREE_CHANGED);
}

HRESULT CRouterMBoard::SetMemoryUsed(int value)
{
    return value < 0 ? E_INVALIDARG
                     : SetField(m_nMemoryUsed, value, MT_DATA_ROUTER_MBOARD_MEMORY_USED_CHANGED);
}

long CRouterMBoard::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Nothing here writes a name beside a value, so this order must stay the same as in
        // OnRestoreFromArchive; swapping two figures on one side alone would load them into each
        // other's fields.
        ar << m_nCPU5Sec << m_nCPU1Min << m_nCPU5Min << m_nMemoryTotal << m_nMemoryFree
           << m_nMemoryUsed;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CRouterMBoard::OnRestoreFromArchive(CArchiver& ar)
{
    // Bypasses the setters, which would refuse the -1 of a figure that was unset when the archive
    // was written.
    HRESULT hr = Locked([&] {
        ar >> m_nCPU5Sec >> m_nCPU1Min >> m_nCPU5Min >> m_nMemoryTotal >> m_nMemoryFree >>
            m_nMemoryUsed;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CRouterMBoard::SaveConfigFile(CIniFile& file)
{
    HRESULT hr = Locked([&] {
        // The chain stops at the first write that fails: if "Memory Total" fails, the free and
        // used keys are not attempted and the base part is not saved.
        bool ok = devstore::WriteIniInt(file, kSection, "CPU 5 Seconds", m_nCPU5Sec) &&
                  devstore::WriteIniInt(file, kSection, "CPU 1 Minute", m_nCPU1Min) &&
                  devstore::WriteIniInt(file, kSection, "CPU 5 Minutes", m_nCPU5Min) &&
                  devstore::WriteIniInt(file, kSection, "Memory Total", m_nMemoryTotal) &&
                  devstore::WriteIniInt(file, kSection, "Memory Free", m_nMemoryFree) &&
                  devstore::WriteIniInt(file, kSection, "Memory Used", m_nMemoryUsed);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kSection);
}

long CRouterMBoard::ReadConfigFile(CIniFile& file, CFG_TYPE& type)
{
    HRESULT hr = Locked([&] {
        // The present value is passed as the fallback for each key, and the result goes straight
        // into the field without the setter's sign test. The key texts must match those in
        // SaveConfigFile.
        m_nCPU5Sec = devstore::ReadIniInt(file, kSection, "CPU 5 Seconds", m_nCPU5Sec);
        m_nCPU1Min = devstore::ReadIniInt(file, kSection, "CPU 1 Minute", m_nCPU1Min);
        m_nCPU5Min = devstore::ReadIniInt(file, kSection, "CPU 5 Minutes", m_nCPU5Min);
        m_nMemoryTotal = devstore::ReadIniInt(file, kSection, "Memory Total", m_nMemoryTotal);
        m_nMemoryFree = devstore::ReadIniInt(file, kSection, "Memory Free", m_nMemoryFree);
        m_nMemoryUsed = devstore::ReadIniInt(file, kSection, "Memory Used", m_nMemoryUsed);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, kSection, type);
}
