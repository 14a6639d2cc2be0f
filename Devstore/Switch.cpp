/*
 * Holds a line's ISDN switch type and B-channel speed and answers which switch types a country
 * offers. The country questions need no object: CountryToLocale turns a country into a region,
 * FindRow turns the region into a row of kSwitchTable, and GetNumberOfSwitches and GetSwitch read
 * that row. Callers change the fields through checking setters, while reading an archive or a
 * configuration file writes them directly under Locked. Archive saving and restoring must keep the
 * same order of values, and each ends in the base class's part.
 */
#include "Devstore/Switch.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"
#include "Platform/Resource.h"

#include <string>

namespace {

// Relies on the switch types being numbered without gaps from SWITCH_UNKNOWN (1) to SWITCH_VN3
// (9); a type added after SWITCH_VN3 is refused until this bound moves.
bool ValidType(int type) { return type >= SWITCH_UNKNOWN && type <= SWITCH_VN3; }

// One row: a locale and its switch types, ended by SWITCH_UNKNOWN.
struct SwitchRow {
    LOCALE_TYPE locale;
    // Ten places hold the longest row, eight types and their end mark. Places left unfilled are 0,
    // which is not SWITCH_UNKNOWN (1), so each row has to spell out its end mark.
    SWITCH_TYPE types[10];
};

// In the order the wizard lists them; the LOCALE_UNKNOWN row ends the table.
constexpr SwitchRow kSwitchTable[] = {
    {LOCALE_EUROPE, {SWITCH_NET3, SWITCH_UNKNOWN}},
    {LOCALE_FRANCE, {SWITCH_NET3, SWITCH_VN3, SWITCH_UNKNOWN}},
    {LOCALE_GERMANY, {SWITCH_NET3, SWITCH_1TR6, SWITCH_UNKNOWN}},
    {LOCALE_NORTH_AMERICA, {SWITCH_5ESS, SWITCH_NI1, SWITCH_DMS100, SWITCH_UNKNOWN}},
    {LOCALE_JAPAN, {SWITCH_NTT, SWITCH_UNKNOWN}},
    {LOCALE_AUSTRALIA, {SWITCH_NET3, SWITCH_TS013, SWITCH_UNKNOWN}},
    {LOCALE_OTHER,
     {SWITCH_1TR6, SWITCH_5ESS, SWITCH_DMS100, SWITCH_NET3, SWITCH_NI1, SWITCH_TS013, SWITCH_NTT,
      SWITCH_VN3, SWITCH_UNKNOWN}},
    {LOCALE_UNKNOWN, {SWITCH_UNKNOWN}},
};

struct NameRow {
    SWITCH_TYPE type;
    UINT string;
};

constexpr NameRow kNames[] = {
    {SWITCH_1TR6, 2821}, {SWITCH_5ESS, 2818},  {SWITCH_DMS100, 2819},
    {SWITCH_NET3, 2823}, {SWITCH_NI1, 2817},   {SWITCH_TS013, 2822},
    {SWITCH_NTT, 2820},  {SWITCH_VN3, 2828},   {SWITCH_UNKNOWN, 2827},
};

// The country's row, or null when the search reaches the end of the table.
HRESULT FindRow(CCountryType country, const SwitchRow** row)
{
    *row = nullptr;
    LOCALE_TYPE locale = LOCALE_UNKNOWN;
    HRESULT hr = CSwitch::CountryToLocale(country, &locale);
    if (FAILED(hr))
        return hr;
    if (locale < LOCALE_UNKNOWN || locale > LOCALE_OTHER)
        return E_INVALIDARG;
    for (const SwitchRow& r : kSwitchTable) {
        if (r.locale == LOCALE_UNKNOWN)
            break;
        if (r.locale == locale) {
            *row = &r;
            break;
        }
    }
    // A missing row is not an error: the caller gets S_OK with a null row and treats it as an
    // empty list.
    return S_OK;
}

// Counts up to the end mark, so the LOCALE_GERMANY row gives 2. The bound of 10 is tested first so
// that a full row is not read past its end.
int RowCount(const SwitchRow& row)
{
    int n = 0;
    while (n < 10 && row.types[n] != SWITCH_UNKNOWN)
        ++n;
    return n;
}

}  // namespace

CSwitch::CSwitch(CRouterData** root) : CUniqueListMember(root) {}

CSwitch::CSwitch(CSwitch& source) : CUniqueListMember(source)
{
    CSwitch::operator=(source);
}

CSwitch::~CSwitch() = default;

HRESULT CSwitch::GetSwitchType(SWITCH_TYPE* type) { return GetField(m_switchType, type); }

HRESULT CSwitch::SetSwitchType(SWITCH_TYPE type)
{
    if (!ValidType(type))
        return E_INVALIDARG;
    return SetField(m_switchType, type, MT_DATA_SWITCH_SWITCH_TYPE_CHANGED);
}

HRESULT CSwitch::GetSpeed(SWITCH_SPEED* speed) { return GetField(m_speed, speed); }

// A given speed is stored as it is. Without one, ISDNSpeed decides when it is 2 (56K) or 3 (64K);
// the default 1, a failed read or another number leaves the choice to the country.
HRESULT CSwitch::SetSpeed(SWITCH_SPEED* speed)
{
    SWITCH_SPEED value = SWITCH_SPEED_UNKNOWN;
    if (speed != nullptr) {
        if (*speed < 1 || *speed > 9)
            return E_INVALIDARG;
        value = *speed;
    } else {
        CIniFile settings("trellan.ini");
        int configured = 1;
        if (FAILED(settings.ReadInt(&configured, "TrellanAdmin", "ISDNSpeed", 1)))
            configured = 1;
        if (configured == SWITCH_SPEED_56K || configured == SWITCH_SPEED_64K) {
            value = static_cast<SWITCH_SPEED>(configured);
        } else {
            CCountryType country = COUNTRY_NONE;
            HRESULT hr = CCountry().GetType(&country);
            if (FAILED(hr))
                return hr;
            LOCALE_TYPE locale = LOCALE_UNKNOWN;
            // A country that CountryToLocale refuses gets 64K as well; in this branch only a
            // failure to read the PC's country ends the call without storing a speed.
            if (SUCCEEDED(CountryToLocale(country, &locale)) && locale == LOCALE_NORTH_AMERICA)
                value = SWITCH_SPEED_56K;
            else
                value = SWITCH_SPEED_64K;
        }
    }
    return SetField(m_speed, value, 0);
}

HRESULT CSwitch::GetSwitchValid(int* valid) { return GetField(m_bSwitchValid, valid); }

HRESULT CSwitch::SetSwitchValid(int valid)
{
    if (valid < 0)
        return E_INVALIDARG;
    return SetField(m_bSwitchValid, valid, MT_DATA_SWITCH_SWITCH_VALID_CHANGED);
}

HRESULT CSwitch::GetSPIDRequired(SPID_FLAG* flag)
{
    if (flag == nullptr)
        return E_INVALIDARG;
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    HRESULT hr = GetSwitchType(&type);
    if (FAILED(hr))
        return hr;
    return GetSPIDRequired(type, flag);
}

HRESULT CSwitch::GetSPIDRequired(SWITCH_TYPE type, SPID_FLAG* flag)
{
    if (flag == nullptr || !ValidType(type))
        return E_INVALIDARG;
    switch (type) {
    case SWITCH_5ESS:
        *flag = SPID_FLAG_OPTIONAL;
        break;
    case SWITCH_DMS100:
    case SWITCH_NI1:
        *flag = SPID_FLAG_REQUIRED;
        break;
    // SWITCH_UNKNOWN is a valid type and lands here too, so it reports SPID_FLAG_NOT_REQUIRED with
    // S_OK.
    default:
        *flag = SPID_FLAG_NOT_REQUIRED;
        break;
    }
    return S_OK;
}

// Countries in the accepted range with no case of their own become LOCALE_OTHER, so a new country
// is offered the full list of types until it gets a case. On an error the out-argument keeps what
// it held.
HRESULT CSwitch::CountryToLocale(CCountryType country, LOCALE_TYPE* locale)
{
    if (locale == nullptr)
        return E_POINTER;
    if (country < COUNTRY_FIRST || country > COUNTRY_NONE)
        return E_INVALIDARG;
    switch (static_cast<int>(country)) {
    case 14: case 96:
        *locale = LOCALE_NORTH_AMERICA;
        break;
    case 5: case 8: case 21: case 28: case 36: case 39: case 42: case 43: case 52:
    case 54: case 61: case 64: case 71: case 82: case 84: case 85: case 86: case 95:
        *locale = LOCALE_EUROPE;
        break;
    case 29:
        *locale = LOCALE_FRANCE;
        break;
    case 30:
        *locale = LOCALE_GERMANY;
        break;
    case 45:
        *locale = LOCALE_JAPAN;
        break;
    case 4:
        *locale = LOCALE_AUSTRALIA;
        break;
    default:
        *locale = LOCALE_OTHER;
        break;
    }
    return S_OK;
}

HRESULT CSwitch::GetNumberOfSwitches(int* count, CCountryType country)
{
    if (count == nullptr)
        return E_POINTER;
    const SwitchRow* row = nullptr;
    HRESULT hr = FindRow(country, &row);
    if (FAILED(hr))
        return hr;
    *count = row ? RowCount(*row) : 0;
    return S_OK;
}

// An index past the row still returns S_OK: for LOCALE_FRANCE, index 1 gives SWITCH_VN3 and index
// 2 gives SWITCH_UNKNOWN. The bound comes from RowCount and not from the array size, since
// unfilled places hold 0.
HRESULT CSwitch::GetSwitch(int index, CCountryType country, SWITCH_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    *type = SWITCH_UNKNOWN;
    const SwitchRow* row = nullptr;
    HRESULT hr = FindRow(country, &row);
    if (FAILED(hr))
        return hr;
    if (row != nullptr && index >= 0 && index < RowCount(*row))
        *type = row->types[index];
    return S_OK;
}

HRESULT CSwitch::get_Name(SWITCH_TYPE type, char* buffer, unsigned long length)
{
    if (buffer == nullptr)
        return E_POINTER;
    // Emptied first so that a type missing from kNames, which ends in E_UNEXPECTED, leaves a
    // readable empty string. A string that cannot be loaded also gives an empty name, but with
    // S_OK.
    if (length > 0)
        buffer[0] = '\0';
    for (const NameRow& row : kNames) {
        if (row.type != type)
            continue;
        std::string name;
        if (!platform::LoadModuleString(AfxGetResourceHandle(), row.string, name))
            name.clear();
        devstore::CopyCut(name, buffer, length);
        return S_OK;
    }
    return E_UNEXPECTED;
}

const char* CSwitch::GetSwitchKeyword(SWITCH_TYPE type)
{
    switch (type) {
    case SWITCH_1TR6: return "basic-1tr6";
    case SWITCH_5ESS: return "basic-5ess";
    case SWITCH_DMS100: return "basic-dms100";
    case SWITCH_NET3: return "basic-net3";
    case SWITCH_NI1: return "basic-ni";
    case SWITCH_TS013: return "basic-ts013";
    case SWITCH_NTT: return "ntt";
    case SWITCH_VN3: return "vn3";
    default: return "";
    }
}

CSwitch& CSwitch::operator=(CSwitch& source)
{
    if (&source == this)
        return *this;
    // The setter's result is dropped: a source type outside 1..9 is refused and this switch keeps
    // the type it had.
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    if (SUCCEEDED(source.GetSwitchType(&type)))
        SetSwitchType(type);
    // The speed goes by address, since a null argument would make SetSpeed derive one from the
    // settings instead of copying.
    SWITCH_SPEED speed = SWITCH_SPEED_UNKNOWN;
    if (SUCCEEDED(source.GetSpeed(&speed)))
        SetSpeed(&speed);
    CUniqueListMember::operator=(source);
    return *this;
}

int CSwitch::operator==(CSwitch& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    SWITCH_TYPE t1 = SWITCH_UNKNOWN, t2 = SWITCH_UNKNOWN;
    SWITCH_SPEED s1 = SWITCH_SPEED_UNKNOWN, s2 = SWITCH_SPEED_UNKNOWN;
    if (FAILED(GetSwitchType(&t1)) || FAILED(other.GetSwitchType(&t2)) || t1 != t2)
        return 0;
    if (FAILED(GetSpeed(&s1)) || FAILED(other.GetSpeed(&s2)) || s1 != s2)
        return 0;
    return 1;
}

long CSwitch::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Type first, then speed; OnRestoreFromArchive reads them in this order before the base
        // part. The valid flag is not written.
        ar << static_cast<int>(m_switchType) << static_cast<int>(m_speed);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CSwitch::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Read into plain ints and then cast, because the fields are enums. Being set directly,
        // they send no change message through SetField.
        int type = 0, speed = 0;
        ar >> type >> speed;
        m_switchType = static_cast<SWITCH_TYPE>(type);
        m_speed = static_cast<SWITCH_SPEED>(speed);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CSwitch::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        // The shared section holds one line's values; each line's own are in its section too.
        bool ok = devstore::WriteIniInt(file, kIsdnSection, "SwitchType", m_switchType) &&
                  devstore::WriteIniInt(file, kIsdnSection, "SwitchSpeed", m_speed) &&
                  devstore::WriteIniInt(file, section, "SwitchType", m_switchType) &&
                  devstore::WriteIniInt(file, section, "SwitchSpeed", m_speed);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CSwitch::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        const char* sect = kIsdnSection;
        const char* typeKey = "SwitchType";
        const char* speedKey = "SwitchSpeed";
        // CFG_ROUTER_DATA has a section and key names of its own, while CFG_2_3_FORMAT and
        // CFG_BOTH look in the line's section first. Another type leaves both fields as they are,
        // and the base part is still read.
        if (type == CFG_ROUTER_DATA) {
            sect = "Router-M-Board";
            typeKey = "Switch Type";
            speedKey = "Switch Speed";
        } else if (type != CFG_2_3_FORMAT && type != CFG_BOTH) {
            return S_OK;
        } else if (devstore::IniHasKey(file, section, typeKey)) {
            // The test on SwitchType picks the section for both keys: when the line's section has
            // SwitchType but no SwitchSpeed, the speed is not looked up in the shared section.
            sect = section;
        }
        m_switchType = static_cast<SWITCH_TYPE>(devstore::ReadIniInt(file, sect, typeKey, m_switchType));
        m_speed = static_cast<SWITCH_SPEED>(devstore::ReadIniInt(file, sect, speedKey, m_speed));
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // In a whole file the shared values, when edited, are taken by the lines whose values they showed.
    if (type == CFG_2_3_FORMAT || type == CFG_BOTH) {
        SWITCH_TYPE switchType{};
        SWITCH_SPEED speed{};
        GetField(m_switchType, &switchType);
        GetField(m_speed, &speed);
        const std::string ownType = std::to_string(static_cast<int>(switchType));
        const std::string ownSpeed = std::to_string(static_cast<int>(speed));
        // The callback captures this, so the switch must still exist whenever it runs. It reads
        // from the file handed to it and enters Locked by itself, since the read above has already
        // left it.
        devstore::ClaimTemplateKey(kIsdnSection, "SwitchType", ownType, [this](const CIniFile& f) {
            return Locked([&] {
                m_switchType =
                    static_cast<SWITCH_TYPE>(devstore::ReadIniInt(f, kIsdnSection, "SwitchType", m_switchType));
                return S_OK;
            }) == S_OK;
        });
        devstore::ClaimTemplateKey(kIsdnSection, "SwitchSpeed", ownSpeed, [this](const CIniFile& f) {
            return Locked([&] {
                m_speed = static_cast<SWITCH_SPEED>(devstore::ReadIniInt(f, kIsdnSection, "SwitchSpeed", m_speed));
                return S_OK;
            }) == S_OK;
        });
    }
    return CUniqueListMember::ReadConfigFile(file, section, type);
}
