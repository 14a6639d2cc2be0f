// A hexadecimal entry such as an IPX network number.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CHexString {
public:
    CHexString() = default;
    CHexString(const CHexString&) = default;
    CHexString& operator=(const CHexString&) = default;
    ~CHexString() = default;

    // Stores the text; valid when every character is a hex digit; the value is the text read as
    // hexadecimal as far as it parses (an empty text is valid and keeps the value).
    CHexString& operator=(const char* text);

    int IsValid() const { return m_bValid; }
    DWORD AsInt() const { return m_dwValue; }
    const CString& GetText() const { return m_strText; }
    // Valid, not empty, and neither 0 nor one of the two highest 32-bit values.
    int IsValidIPX() const;
    // The other text read as hexadecimal equals the value; 0 when it does not parse.
    int IsSameIPX(const char* other) const;

private:
    CString m_strText;
    int m_bValid = 0;
    DWORD m_dwValue = 0;
};
