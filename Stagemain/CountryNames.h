// The countries of the provider pages: each English country name (the name of its folder under
// "ServiceProvider" and of "Country.dat") with the string that the pages show for it.
#pragma once

#include "Platform/CString.h"

namespace stagemain {

inline constexpr int kCountryCount = 102;
inline constexpr unsigned kFirstCountryStringId = 8050;

// The English name of row i (0..101); null outside the table.
const char* CountryEnglishName(int row);

// The shown name of an English name: 0 and the text of its string (the English name itself when
// the current resources lack the string); 1 and an empty out when no row has that name.
int LookupCountryDisplayName(const CString& english, CString* out);
// The English name of a shown name: 0 when a row shows that text; 1 and an empty out otherwise.
int LookupCountryEnglishName(const CString& shown, CString* out);

}  // namespace stagemain
