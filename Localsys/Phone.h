// A telephone number as typed, with its digits-only form.
#pragma once

#include "Platform/CString.h"

class CPhone {
public:
    CPhone() = default;
    CPhone(const CPhone&) = default;
    CPhone& operator=(const CPhone&) = default;
    ~CPhone() = default;

    // Valid when every character is one of "1234567890 -#()*.:" and one at least is a digit;
    // the digits form is then the text's digits, else empty. The text is stored in every case.
    CPhone& operator=(const char* text);
    CPhone& operator=(const CString& text);

    int isValid() const { return m_bValid; }
    const CString& GetValue() const { return m_strDigits; }
    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
    int m_bValid = 0;
    CString m_strDigits;
};
