// Field types of configuration templates and the form check of a field's value.
#pragma once

#include "Platform/WinTypes.h"

#include <string_view>

enum FTID : int {
    FTID_NONE = 0,
    FTID_STRING = 1,     // "String"
    FTID_NUMBER = 2,     // "Number"
    FTID_IPADDRESS = 3,  // "IPAddress"
    FTID_IPXADDRESS = 4, // "IPXAddress"
};

// The type of a type word, compared without regard to case; FTID_NONE for any other word.
FTID TemplateFieldType(std::string_view word);

// Whether a value may stand in for a field of that type in router text. Every value passes the
// command argument check (no "|", "?", CR, LF or other control character); a Number is 1 to 10
// decimal digits up to 4294967295, an IPAddress four dotted decimal groups of 0 to 255, an
// IPXAddress 1 to 8 hexadecimal digits. The empty value (a field not filled in) is accepted.
bool IsValidTemplateValue(FTID type, std::string_view value);
