// The PC's country as a row of the fixed country table.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

// Row numbers of the country table: 1..101, and COUNTRY_NONE when no row matched.
enum CCountryType : int32_t {
    COUNTRY_FIRST = 1,
    COUNTRY_LAST = 101,
    COUNTRY_NONE = 102,
};

struct COUNTRY_ENTRY {
    int32_t type;
    char name[32];
};

class CCountry {
public:
    // Looks the country up: the stored name first, else the locale's English country name.
    CCountry();
    CCountry(const CCountry&) = default;
    CCountry& operator=(const CCountry&) = default;
    ~CCountry() = default;

    HRESULT GetType(CCountryType* type) const;

    // The English name of the country last chosen or found.
    static CString m_strCountryName;

    // The 102 rows; the last has type COUNTRY_NONE and an empty name.
    static const COUNTRY_ENTRY* Table();
    // Exact, case-sensitive lookup in rows 1..101; COUNTRY_NONE when none is equal.
    static CCountryType TypeOfName(const char* name);
    // The row of a country as the provider pages name it: the table's own names and the pages'
    // spellings "U.A.E." and " Peru"; "Islamic Republic of Pakistan" has no row and answers
    // COUNTRY_NONE. False for any other name.
    static bool TypeOfChosenName(const char* name, CCountryType* type);
    // English name of a row; empty for COUNTRY_NONE or a number outside the table.
    static const char* NameOfType(CCountryType type);

private:
    CCountryType m_type = COUNTRY_NONE;
};
