/*
 * Lets through control characters and hexadecimal digits up to the length limit, and shows or
 * hides the refusal note accordingly.
 */
#include "Widgetry/IPXEdit.h"

#include "Widgetry/FrameMessages.h"

BEGIN_MESSAGE_MAP(CIPXEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_CREATE()
END_MESSAGE_MAP()

CIPXEdit::~CIPXEdit() = default;

void CIPXEdit::OnChar(UINT ch, UINT, UINT)
{
    const bool accepted = ch < 0x20 || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') ||
                          (ch >= 'a' && ch <= 'f');
    int start = 0, end = 0;
    GetSel(start, end);
    // At 8 characters a digit is still taken when something is selected, since it replaces the
    // selection; control characters pass at any length.
    if (!accepted || (ch >= '0' && GetWindowTextLength() == 8 && start == end)) {
        m_note.Tell(*this, kNotAnIpxNumberHelpId);
        return;
    }
    m_note.Hide();
    Default();
}

int CIPXEdit::OnCreate(LPCREATESTRUCT)
{
    if (static_cast<int>(Default()) == -1)
        return -1;
    SetLimitText(8);
    return 0;
}
