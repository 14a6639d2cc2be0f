#include "Widgetry/PhoneEdit.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CPhoneEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

CPhoneEdit::~CPhoneEdit() = default;

void CPhoneEdit::OnChar(UINT ch, UINT, UINT)
{
    if ((ch < 0x80 && ch != 0 && std::strchr("!\"$%&'+,/", static_cast<int>(ch))) || (ch >= 0x3B && ch <= 0x7E))
        return;
    Default();
}
