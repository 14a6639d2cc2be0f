// CIPXEdit: an edit box for an IPX network number: hexadecimal digits (kept in the case typed), at
// most 8. A refused character is dropped and told in words: the parent hears WM_FIELD_REFUSED; a
// parent that does not answer gets a note at its foot (widgetry::RefusalNote), gone at the next key
// taken. The limit of 8 is set when the window is made through this class; typing stops at 8
// characters in any case.
#pragma once

#include "Widgetry/RefusalNote.h"
#include "Window/Controls.h"

class CIPXEdit : public CEdit {
public:
    CIPXEdit() = default;
    ~CIPXEdit() override;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

private:
    widgetry::RefusalNote m_note;
};
