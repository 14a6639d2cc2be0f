/*
 * Translates country names between the English form and the text shown in the current resources.
 * Both forms hang on one row number, which indexes the table and gives the string id, so a row
 * moved or inserted without its string pairs names wrongly. The two lookups scan the rows in order
 * and take the first match.
 */
#include "Stagemain/CountryNames.h"

#include "Stagemain/StagemainShared.h"

namespace stagemain {

namespace {

// In string-id order: row i shows string kFirstCountryStringId + i.
constexpr const char* kEnglishNames[kCountryCount] = {
    "Principality of Monaco",
    "Bahrain",
    "Puerto Rico",
    "Malaysia",
    "Republic of Macedonia",
    "Romania",
    "Portugal",
    "Faeroe Islands",
    "El Salvador",
    "Yemen",
    "Jordan",
    "India",
    "Hungary",
    "Germany",
    "Switzerland",
    "Spain",
    "Lebanon",
    "Algeria",
    "Venezuela",
    "United States",
    "People's Republic of China",
    "Islamic Republic of Pakistan",
    "Mexico",
    "Egypt",
    "Taiwan Region",
    "Hong Kong",
    "Costa Rica",
    "Brunei Darussalam",
    "Belgium",
    "Ukraine",
    "Iran",
    "Indonesia",
    "Bolivia",
    "Argentina",
    "Uruguay",
    "U.A.E.",
    "Slovak Republic",
    "Nicaragua",
    "Lithuania",
    "Kenya",
    "Singapore",
    "France",
    "Finland",
    "Chile",
    "Brazil",
    "Austria",
    "Thailand",
    "Sweden",
    "Slovenia",
    "Russia",
    "Panama",
    "Libya",
    "Ireland",
    "Iraq",
    "Honduras",
    "Colombia",
    "Belarus",
    "Viet Nam",
    "South Africa",
    "Serbia",
    "Poland",
    "Peru",
    "New Zealand",
    "Guatemala",
    "Bulgaria",
    "Turkey",
    "Tunisia",
    "Norway",
    "Jamaica",
    "Greece",
    "Dominican Republic",
    "Belize",
    "United Kingdom",
    "Saudi Arabia",
    "Oman",
    "Macau",
    "Denmark",
    "Trinidad y Tobago",
    "Qatar",
    "Republic of the Philippines",
    "Paraguay",
    "Ecuador",
    "Croatia",
    "Caribbean",
    "Zimbabwe",
    "Luxembourg",
    "Kuwait",
    "Italy",
    "Canada",
    "Syria",
    "South Korea",
    "Netherlands",
    "Morocco",
    "Liechtenstein",
    "Latvia",
    "Japan",
    "Israel",
    "Estonia",
    "Czech Republic",
    "Australia",
    "Albania",
    "Iceland",
};

// Row 13, "Germany", uses string 8050 + 13 = 8063. The row is not checked here; both callers stay
// below kCountryCount.
CString ShownName(int row)
{
    CString text = ResourceText(kFirstCountryStringId + static_cast<unsigned>(row));
    return text.IsEmpty() ? CString(kEnglishNames[row]) : text;
}

}  // namespace

const char* CountryEnglishName(int row)
{
    // Rows -1 and 102 both give null, as the range is tested before the table is touched.
    return row >= 0 && row < kCountryCount ? kEnglishNames[row] : nullptr;
}

int LookupCountryDisplayName(const CString& english, CString* out)
{
    // Emptied before the search, so a miss leaves no old text; out must therefore not be the same
    // object as english.
    out->Empty();
    for (int row = 0; row < kCountryCount; ++row)
        if (english.Str() == kEnglishNames[row]) {
            *out = ShownName(row);
            return 0;
        }
    return 1;
}

int LookupCountryEnglishName(const CString& shown, CString* out)
{
    out->Empty();
    // ShownName is never empty, so an empty text could match no row; answering here spares loading
    // a string for each of them.
    if (shown.IsEmpty())
        return 1;
    // The match depends on the current resources: a text shown in one language may not be found
    // under another. A row without a string matches by its English name.
    for (int row = 0; row < kCountryCount; ++row)
        if (ShownName(row).Str() == shown.Str()) {
            *out = kEnglishNames[row];
            return 0;
        }
    return 1;
}

}  // namespace stagemain
