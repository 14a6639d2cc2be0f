/*
 * Holds two settings of a serial interface, a clock source and a 64k flag, and moves them between
 * memory, an archive and an ini file. The fields are reached through GetField, SetField or Locked.
 * The save and load methods handle these two values first and go on to the CInterface counterpart
 * only if that worked. Clock source values from an archive or an ini file must pass the same range
 * check as in the setter.
 */
#include "Devstore/CSUDSUInterface.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CCSUDSUInterface::CCSUDSUInterface(CRouterData** root) : CInterface(root) {}

CCSUDSUInterface::CCSUDSUInterface(CCSUDSUInterface& source) : CInterface(source)
{
    // The static type of source selects the typed overload, so a copy gets its two values written
    // directly and does not go through the setters.
    CCSUDSUInterface::operator=(source);
}

CCSUDSUInterface::~CCSUDSUInterface() = default;

HRESULT CCSUDSUInterface::GetClockSource(CLOCK_SOURCE* value) { return GetField(m_clockSource, value); }

HRESULT CCSUDSUInterface::SetClockSource(CLOCK_SOURCE value)
{
    // With the range 1..5, both 0 and 6 are turned away here, before SetField is given the value
    // or the message id.
    if (!(value >= CLOCK_SOURCE_UNKNOWN && value <= CLOCK_SOURCE_LINE_SECONDARY))
        return E_INVALIDARG;
    return SetField(m_clockSource, value, MT_DATA_CSUDSU_INTERFACE_CLOCK_SOURCE_CHANGED);
}

HRESULT CCSUDSUInterface::Get64kSupported(int* value) { return GetField(m_b64kSupported, value); }

HRESULT CCSUDSUInterface::Set64kSupported(int value)
{
    if (!(true))
        return E_INVALIDARG;
    return SetField(m_b64kSupported, value, MT_DATA_CSUDSU_INTERFACE_64K_SUPPORTED_CHANGED);
}

CInterface& CCSUDSUInterface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    // For a source of another interface kind the cast gives null, and only the base part below is
    // assigned.
    if (auto* other = dynamic_cast<CCSUDSUInterface*>(&source)) {
        CLOCK_SOURCE a{};
        if (SUCCEEDED(other->GetClockSource(&a)))
            SetClockSource(a);
        int b{};
        if (SUCCEEDED(other->Get64kSupported(&b)))
            Set64kSupported(b);
    }
    return CInterface::operator=(source);
}

CCSUDSUInterface& CCSUDSUInterface::operator=(CCSUDSUInterface& source)
{
    if (&source == this)
        return *this;
    CInterface::operator=(static_cast<CInterface&>(source));
    CLOCK_SOURCE a{};
    int b{};
    // Both values are fetched before Locked is entered and then stored together in one locked
    // step.
    source.GetClockSource(&a);
    source.Get64kSupported(&b);
    Locked([&] {
        m_clockSource = a;
        m_b64kSupported = b;
        return S_OK;
    });
    return *this;
}

int CCSUDSUInterface::operator==(CInterface& other)
{
    if (!CInterface::operator==(other))
        return 0;
    // Two interfaces of different kinds are unequal even when their base parts match.
    auto* o = dynamic_cast<CCSUDSUInterface*>(&other);
    if (o == nullptr)
        return 0;
    CLOCK_SOURCE a1{}, a2{};
    int b1{}, b2{};
    if (FAILED(GetClockSource(&a1)) || FAILED(o->GetClockSource(&a2)) || FAILED(Get64kSupported(&b1)) ||
        FAILED(o->Get64kSupported(&b2)))
        return 0;
    return a1 == a2 && b1 == b2 ? 1 : 0;
}

long CCSUDSUInterface::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The order is part of the archive format: OnRestoreFromArchive reads two ints back, clock
        // source first.
        ar << static_cast<int>(m_clockSource) << static_cast<int>(m_b64kSupported);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::OnSaveToArchive(ar);
}

long CCSUDSUInterface::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Plain ints take the raw values so that a bad clock source, such as 6, is refused before
        // either field changes.
        int a = 0, b = 0;
        ar >> a >> b;
        int v = a;
        if (!(v >= CLOCK_SOURCE_UNKNOWN && v <= CLOCK_SOURCE_LINE_SECONDARY))
            return E_FAIL;
        v = b;
        if (!(true))
            return E_FAIL;
        m_clockSource = static_cast<CLOCK_SOURCE>(a);
        m_b64kSupported = static_cast<int>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // A failure in the base part does not undo the two values already stored above.
    return CInterface::OnRestoreFromArchive(ar);
}

long CCSUDSUInterface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        bool ok = devstore::WriteIniInt(file, section, "ClockSource", m_clockSource) &&
                  devstore::WriteIniInt(file, section, "64kSupported", m_b64kSupported);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CCSUDSUInterface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The current value is handed over as the fallback for each key.
        int a = devstore::ReadIniInt(file, section, "ClockSource", m_clockSource);
        int b = devstore::ReadIniInt(file, section, "64kSupported", m_b64kSupported);
        int v = a;
        if (!(v >= CLOCK_SOURCE_UNKNOWN && v <= CLOCK_SOURCE_LINE_SECONDARY))
            return E_FAIL;
        v = b;
        if (!(true))
            return E_FAIL;
        m_clockSource = static_cast<CLOCK_SOURCE>(a);
        m_b64kSupported = static_cast<int>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}
