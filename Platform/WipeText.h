// Texts that held a secret are overwritten before they are let go.
#pragma once

#include "Platform/CString.h"

#include <cstring>

namespace platform {

// Overwrites the text's bytes and leaves it empty.
inline void WipeText(CString& text)
{
    const int length = text.GetLength();
    if (length > 0) {
        ::explicit_bzero(text.GetBuffer(length), static_cast<size_t>(length));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

// Wipes the text when it goes out of scope.
struct WipeOnExit {
    CString& text;
    ~WipeOnExit() { WipeText(text); }
};

}  // namespace platform
