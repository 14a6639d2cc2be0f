// CPhoneEdit: an edit box for a phone number. Letters, the characters ! " $ % & ' + , / and every
// character from ';' to '~' are dropped without a sound; control characters, blanks, digits,
// # ( ) * - . : and characters above 0x7E are typed.
#pragma once

#include "Window/Controls.h"

class CPhoneEdit : public CEdit {
public:
    CPhoneEdit() = default;
    ~CPhoneEdit() override;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};
