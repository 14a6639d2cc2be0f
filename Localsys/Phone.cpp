/*
 * Stores a telephone number as typed and derives its digits, validating the whole text before
 * extracting any.
 */
#include "Localsys/Phone.h"

#include <cstring>

CPhone& CPhone::operator=(const char* text)
{
    // Null is treated as empty text, which is stored but not valid.
    if (text == nullptr)
        text = "";
    m_bValid = 0;
    m_strDigits.Empty();
    m_strText = text;
    bool allowed = true;
    bool digit = false;
    for (const char* p = text; *p; ++p) {
        if (std::strchr("1234567890 -#()*.:", *p) == nullptr) {
            allowed = false;
            break;
        }
        if (*p >= '0' && *p <= '9')
            digit = true;
    }
    // "(555) 123-4567" gives "5551234567"; "+1 555" fails on the plus sign.
    if (allowed && digit) {
        m_bValid = 1;
        for (const char* p = text; *p; ++p)
            if (*p >= '0' && *p <= '9')
                m_strDigits += *p;
    }
    return *this;
}

CPhone& CPhone::operator=(const CString& text)
{
    return *this = static_cast<const char*>(text);
}
