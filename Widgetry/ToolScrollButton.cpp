/*
 * Turns mouse presses on an arrow button directly into commands for the parent, without passing
 * them to the base button.
 */
#include "Widgetry/ToolScrollButton.h"

BEGIN_MESSAGE_MAP(CToolScrollButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CToolScrollButton::~CToolScrollButton() = default;

BOOL CToolScrollButton::Create(const CRect& rect, CWnd* parent, UINT id)
{
    m_nID = id;
    return CButton::Create("", WS_CHILD | BS_BITMAP, rect, parent, id);
}

void CToolScrollButton::Press()
{
    // The zero high word equals BN_CLICKED, so the parent's ON_COMMAND entries match.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_nID), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CToolScrollButton::OnLButtonDown(UINT, CPoint) { Press(); }

void CToolScrollButton::OnLButtonDblClk(UINT, CPoint) { Press(); }
