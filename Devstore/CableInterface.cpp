/*
 * Keeps a cable modem's MAC state and MAC error, saves and loads them, and turns both into text.
 * The setters, the archive restore and the ini read apply the same two range checks, so a value
 * from outside is stored only if it lies within its enum's range. Loading checks both values
 * before storing either, then lets CInterface load its own part. The two text functions stand
 * apart from the class and index fixed tables, which must stay in step with the enums.
 */
#include "Devstore/CableInterface.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CCableInterface::CCableInterface(CRouterData** root) : CInterface(root) {}

CCableInterface::CCableInterface(CCableInterface& source) : CInterface(source)
{
    // Runs the typed assignment on the new object, which replaces the default state and error with
    // those of the source without using the setters.
    CCableInterface::operator=(source);
}

CCableInterface::~CCableInterface() = default;

HRESULT CCableInterface::GetMACState(MAC_STATE* value) { return GetField(m_macState, value); }

HRESULT CCableInterface::SetMACState(MAC_STATE value)
{
    // The range is 1..16, so a zero-initialised MAC_STATE is refused rather than taken as the
    // unknown state, which is 1.
    if (!(value >= MAC_STATE_UNKNOWN && value <= MAC_STATE_MAINTENANCE))
        return E_INVALIDARG;
    return SetField(m_macState, value, MT_DATA_CABLE_INTERFACE_MAC_STATE_CHANGED);
}

HRESULT CCableInterface::GetMACStateError(MAC_STATE_ERROR* value) { return GetField(m_macStateError, value); }

HRESULT CCableInterface::SetMACStateError(MAC_STATE_ERROR value)
{
    // The lowest accepted value is MAC_STATE_ERROR_NONE, which is how an error is cleared; 0 is
    // refused.
    if (!(value >= MAC_STATE_ERROR_NONE && value <= MIB_OBJECT_PROCESS_WATCHDOG))
        return E_INVALIDARG;
    return SetField(m_macStateError, value, MT_DATA_CABLE_INTERFACE_MAC_STATE_ERROR_CHANGED);
}

// Used when the source is known only as a CInterface. Going through the setters means the values
// are range checked and SetField gets the change message ids, unlike in the typed overload.
CInterface& CCableInterface::operator=(CInterface& source)
{
    if (&source == this)
        return *this;
    if (auto* other = dynamic_cast<CCableInterface*>(&source)) {
        MAC_STATE a{};
        if (SUCCEEDED(other->GetMACState(&a)))
            SetMACState(a);
        MAC_STATE_ERROR b{};
        if (SUCCEEDED(other->GetMACStateError(&b)))
            SetMACStateError(b);
    }
    return CInterface::operator=(source);
}

CCableInterface& CCableInterface::operator=(CCableInterface& source)
{
    if (&source == this)
        return *this;
    // The explicit CInterface qualification keeps this a direct base call; a virtual call would
    // land in the override above, which sets the two values through the setters.
    CInterface::operator=(static_cast<CInterface&>(source));
    MAC_STATE a{};
    MAC_STATE_ERROR b{};
    source.GetMACState(&a);
    source.GetMACStateError(&b);
    Locked([&] {
        m_macState = a;
        m_macStateError = b;
        return S_OK;
    });
    return *this;
}

int CCableInterface::operator==(CInterface& other)
{
    // The base comparison comes first, so a difference there ends the work before the cast and the
    // four reads.
    if (!CInterface::operator==(other))
        return 0;
    auto* o = dynamic_cast<CCableInterface*>(&other);
    if (o == nullptr)
        return 0;
    MAC_STATE a1{}, a2{};
    MAC_STATE_ERROR b1{}, b2{};
    // A value that cannot be read counts as a difference, so two objects are equal only when all
    // four reads succeed.
    if (FAILED(GetMACState(&a1)) || FAILED(o->GetMACState(&a2)) || FAILED(GetMACStateError(&b1)) ||
        FAILED(o->GetMACStateError(&b2)))
        return 0;
    return a1 == a2 && b1 == b2 ? 1 : 0;
}

long CCableInterface::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Writes state, then error, as ints. Changing the order or the type would make archives
        // already written unreadable to OnRestoreFromArchive.
        ar << static_cast<int>(m_macState) << static_cast<int>(m_macStateError);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::OnSaveToArchive(ar);
}

long CCableInterface::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int a = 0, b = 0;
        ar >> a >> b;
        // Both checks come before both stores: a state of 5 with an error of 40 fails on the
        // error, and the state keeps its old value too.
        int v = a;
        if (!(v >= MAC_STATE_UNKNOWN && v <= MAC_STATE_MAINTENANCE))
            return E_FAIL;
        v = b;
        if (!(v >= MAC_STATE_ERROR_NONE && v <= MIB_OBJECT_PROCESS_WATCHDOG))
            return E_FAIL;
        m_macState = static_cast<MAC_STATE>(a);
        m_macStateError = static_cast<MAC_STATE_ERROR>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::OnRestoreFromArchive(ar);
}

long CCableInterface::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The && stops at the first failed write, so MACStateError is not attempted when MACState
        // could not be written.
        bool ok = devstore::WriteIniInt(file, section, "MACState", m_macState) &&
                  devstore::WriteIniInt(file, section, "MACStateError", m_macStateError);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::SaveConfigFile(file, section);
}

long CCableInterface::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The key names must match those in SaveConfigFile. The present field values serve as
        // fallbacks, and what comes back is range checked like archive data.
        int a = devstore::ReadIniInt(file, section, "MACState", m_macState);
        int b = devstore::ReadIniInt(file, section, "MACStateError", m_macStateError);
        int v = a;
        if (!(v >= MAC_STATE_UNKNOWN && v <= MAC_STATE_MAINTENANCE))
            return E_FAIL;
        v = b;
        if (!(v >= MAC_STATE_ERROR_NONE && v <= MIB_OBJECT_PROCESS_WATCHDOG))
            return E_FAIL;
        m_macState = static_cast<MAC_STATE>(a);
        m_macStateError = static_cast<MAC_STATE_ERROR>(b);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CInterface::ReadConfigFile(file, section, type);
}

namespace {

// One text for each MAC_STATE in enum order, 16 in all. A new state needs its text at the same
// position, or the later states get the wrong text.
constexpr const char* kMacStateTexts[] = {
    "unknown_state",          "reset_interface_state",        "wait_for_link_up_state",
    "ds_channel_scanning_state", "wait_ucd_state",            "wait_map_state",
    "ranging_1_state",        "ranging_2_state",              "dhcp_state",
    "establish_tod_state",    "security_association_state",   "configuration_file_state",
    "state_registration_state", "change_us_channel_state",    "establish_privacy_state",
    "maintenance_state",
};

// Starts at ALL_FREQUENCIES_SEARCHED, not at MAC_STATE_ERROR_NONE, and follows the enum order
// through its 30 entries.
constexpr const char* kMacErrorTexts[] = {
    "ALL_FREQUENCIES_SEARCHED",    "CONFIG_FILE_PARSE_FAILED",     "LOSS_OF_SYNC",
    "T4_EXPIRED",                  "DHCP_WATCHDOG_EXPIRED",        "TOD_WATCHDOG_EXPIRED",
    "PRIVACY_WATCHDOG_EXPIRED",    "CHANGE_US_WATCHDOG_EXPIRED",   "SECURITY_WATCHDOG_EXPIRED",
    "CONFIG_FILE_WATCHDOG_EXPIRED", "T2_EXPIRED",                  "T3_RETRIES_EXHAUSTED",
    "RANGING_ABORTED",             "NO_MEMORY",                    "CANT_START_PROCESS",
    "CONFIG_FILE_READ_FAILED",     "AUTHENTICATION_FAILURE",       "SERVICE_NOT_AVAILABLE",
    "T6_RETRIES_EXHAUSTED",        "MAINTENANCE_WATCHDOG_DRIVER",  "NET_ACCESS_MISSING",
    "FAILED_WRITE_ACCESS_CONTROL", "FROM_DRIVER",                  "DHCP_FAILED",
    "CANT_START_DS_TUNER_PRCESS",  "TOO_MANY_DS_LOCKS_LOST",       "NO_SEND_TO_DS_TUNER_PROCESS",
    "DS_TUNER_WATCHDOG",           "UNABLE_TO_SET_MIB_OBJECT",     "MIB_OBJECT_PROCESS_WATCHDOG",
};

}  // namespace

const char* MacStateText(MAC_STATE state)
{
    if (state < MAC_STATE_UNKNOWN || state > MAC_STATE_MAINTENANCE)
        return "";
    // Subtracting the first enum value makes the index start at 0: state 1 reads entry 0 and state
    // 16 reads entry 15.
    return kMacStateTexts[state - MAC_STATE_UNKNOWN];
}

const char* MacStateErrorText(MAC_STATE_ERROR error)
{
    // MAC_STATE_ERROR_NONE has no table entry and falls out here, so "no error" gives the same
    // empty text as an invalid value. The result is never null.
    if (error < ALL_FREQUENCIES_SEARCHED || error > MIB_OBJECT_PROCESS_WATCHDOG)
        return "";
    return kMacErrorTexts[error - ALL_FREQUENCIES_SEARCHED];
}
