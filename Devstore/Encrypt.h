// A reversible scrambler for short texts. Files from other sources may carry passwords in its
// form (a marker byte 0xFE, then base-17 letter groups); readers pass every password through
// DecryptStr, which leaves any other text unchanged.
#pragma once

#include "Platform/CString.h"

class CEncrypt {
public:
    static constexpr unsigned char kMarker = 0xFE;
    // Texts of at most this many characters (1 to 127 each) come back whole.
    static constexpr int kMaxChars = 79;

    // The scrambled form; characters past kMaxChars are left out.
    static CString EncryptStr(CString text);
    // The plain text of a scrambled form, or text itself when it lacks the marker.
    static CString DecryptStr(CString text);
};
