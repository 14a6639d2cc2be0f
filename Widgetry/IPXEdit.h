// CIPXEdit: an edit box for an IPX network number: hexadecimal digits (kept in the case typed), at
// most 8. A refused character beeps and is dropped. The limit of 8 is set when the window is made
// through this class; typing stops at 8 characters in any case.
#pragma once

#include "Window/Controls.h"

class CIPXEdit : public CEdit {
public:
    CIPXEdit() = default;
    ~CIPXEdit() override;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};
