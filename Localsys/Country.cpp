/*
 * Turns country names into row numbers of a fixed table and back, and finds the PC's country
 * whenever a CCountry is default-constructed. The constructor first tries the shared stored name,
 * then falls back to the locale's name, which it stores for later objects. The name is static but
 * the row number belongs to each object, so changing the name leaves existing objects as they
 * were.
 */
#include "Localsys/Country.h"

#include "Platform/System.h"

#include <cstring>
#include <mutex>
#include <string>

CString CCountry::m_strCountryName;

namespace {

// Row n must stay at index n - 1, because NameOfType indexes by number without searching: France
// is 29 and sits at index 28. A name may have at most 31 characters plus its terminator.
constexpr COUNTRY_ENTRY kCountries[102] = {
    {1, "Albania"}, {2, "Algeria"}, {3, "Argentina"}, {4, "Australia"}, {5, "Austria"},
    {6, "Bahrain"}, {7, "Belarus"}, {8, "Belgium"}, {9, "Belize"}, {10, "Bolivia"},
    {11, "Brazil"}, {12, "Brunei Darussalam"}, {13, "Bulgaria"}, {14, "Canada"}, {15, "Caribbean"},
    {16, "Chile"}, {17, "Colombia"}, {18, "Costa Rica"}, {19, "Croatia"}, {20, "Czech Republic"},
    {21, "Denmark"}, {22, "Dominican Republic"}, {23, "Ecuador"}, {24, "Egypt"}, {25, "El Salvador"},
    {26, "Estonia"}, {27, "Faeroe Islands"}, {28, "Finland"}, {29, "France"}, {30, "Germany"},
    {31, "Guatemala"}, {32, "Greece"}, {33, "Hungary"}, {34, "Honduras"}, {35, "Hong Kong"},
    {36, "Iceland"}, {37, "India"}, {38, "Israel"}, {39, "Indonesia"}, {40, "Iran"},
    {41, "Iraq"}, {42, "Ireland"}, {43, "Italy"}, {44, "Jamaica"}, {45, "Japan"},
    {46, "Jordan"}, {47, "Kenya"}, {48, "Kuwait"}, {49, "Latvia"}, {50, "Lebanon"},
    {51, "Libya"}, {52, "Liechtenstein"}, {53, "Lithuania"}, {54, "Luxembourg"}, {55, "Macau"},
    {56, "Republic of Macedonia"}, {57, "Malaysia"}, {58, "Principality of Monaco"}, {59, "Morocco"},
    {60, "Mexico"}, {61, "Netherlands"}, {62, "New Zealand"}, {63, "Nicaragua"}, {64, "Norway"},
    {65, "Oman"}, {66, "Panama"}, {67, "Paraguay"}, {68, "Peru"}, {69, "Republic of the Philippines"},
    {70, "Poland"}, {71, "Portugal"}, {72, "People's Republic of China"}, {73, "Puerto Rico"},
    {74, "Qatar"}, {75, "Romania"}, {76, "Russia"}, {77, "Saudi Arabia"}, {78, "Serbia"},
    {79, "Singapore"}, {80, "Slovak Republic"}, {81, "Slovenia"}, {82, "South Africa"},
    {83, "South Korea"}, {84, "Spain"}, {85, "Sweden"}, {86, "Switzerland"}, {87, "Syria"},
    {88, "Taiwan Region"}, {89, "Thailand"}, {90, "Trinidad y Tobago"}, {91, "Tunisia"},
    {92, "Turkey"}, {93, "U.A.E"}, {94, "Ukraine"}, {95, "United Kingdom"}, {96, "United States"},
    {97, "Uruguay"}, {98, "Venezuela"}, {99, "Viet Nam"}, {100, "Yemen"}, {101, "Zimbabwe"},
    {102, ""},
};

// Serialises the lookups that read and replace the stored name.
std::mutex& LookupLock()
{
    static std::mutex lock;
    return lock;
}

// The locale's English country name, at most 255 characters.
std::string LocaleCountry()
{
    std::string name = platform::GetSystem().CountryName();
    // Cutting cannot lose a match, since table names are shorter than 32 characters.
    if (name.size() > 255)
        name.resize(255);
    return name;
}

}  // namespace

const COUNTRY_ENTRY* CCountry::Table()
{
    return kCountries;
}

CCountryType CCountry::TypeOfName(const char* name)
{
    if (name == nullptr)
        return COUNTRY_NONE;
    // Indexes 0 to 100 cover rows 1 to 101, so the closing COUNTRY_NONE row is never compared.
    for (int i = 0; i < COUNTRY_LAST; ++i)
        if (std::strcmp(kCountries[i].name, name) == 0)
            return static_cast<CCountryType>(kCountries[i].type);
    return COUNTRY_NONE;
}

bool CCountry::TypeOfChosenName(const char* name, CCountryType* type)
{
    // Comparison is exact, so "U.A.E." with its final dot and " Peru" with its leading blank need
    // entries beside the table's "U.A.E" and "Peru".
    static constexpr struct {
        const char* name;
        CCountryType type;
    } kSpellings[] = {{"U.A.E.", static_cast<CCountryType>(93)},
                      {" Peru", static_cast<CCountryType>(68)},
                      {"Islamic Republic of Pakistan", COUNTRY_NONE}};
    if (name == nullptr || type == nullptr)
        return false;
    // COUNTRY_NONE here means only that the table has no such name. The spellings may still answer
    // true with COUNTRY_NONE, so callers must test the returned bool, not the type. On false,
    // *type is left untouched.
    const CCountryType row = TypeOfName(name);
    if (row != COUNTRY_NONE) {
        *type = row;
        return true;
    }
    for (const auto& s : kSpellings)
        if (std::strcmp(s.name, name) == 0) {
            *type = s.type;
            return true;
        }
    return false;
}

const char* CCountry::NameOfType(CCountryType type)
{
    // Must come before the indexing below: 0 would give index -1, and COUNTRY_NONE is turned away
    // here too.
    if (type < COUNTRY_FIRST || type > COUNTRY_LAST)
        return "";
    return kCountries[type - 1].name;
}

CCountry::CCountry()
{
    // Held to the end, so two constructors cannot interleave between testing the stored name and
    // replacing it.
    std::lock_guard<std::mutex> g(LookupLock());
    // A country chosen by its provider-page name stands, even the one without a row.
    if (!m_strCountryName.IsEmpty() && TypeOfChosenName(m_strCountryName, &m_type))
        return;
    // Also reached when a stored name is not recognised. An empty locale name then leaves that
    // name in place and m_type at COUNTRY_NONE.
    std::string locale = LocaleCountry();
    if (locale.empty())
        return;
    // Stored even if no row matches; the next constructor then fails to recognise it and asks the
    // locale again.
    m_strCountryName = CString(locale);
    m_type = TypeOfName(locale.c_str());
}

HRESULT CCountry::GetType(CCountryType* type) const
{
    // S_OK says only that the pointer was usable; the type delivered may be COUNTRY_NONE.
    if (type == nullptr)
        return E_POINTER;
    *type = m_type;
    return S_OK;
}
