/*
 * Page with three radio buttons and four address fields for the two ways of giving a pool.
 * SelectMode is the one place that keeps buttons and fields in step, whether the state calls it on
 * entering or a click does through OnCommand. The state reads the choice back with GetMode and
 * Field.
 */
#include "Stagenet/NATPoolTopic.h"

#include "Localsys/IPAddress.h"
#include "Window/Controls.h"

CNATPoolTopic::CNATPoolTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2015;
}

BOOL CNATPoolTopic::OnInitDialog()
{
    m_first.Create(CRect(), this, kFirst, FALSE, FALSE);
    m_last.Create(CRect(), this, kLast, FALSE, FALSE);
    m_network.Create(CRect(), this, kNetworkAddress, FALSE, FALSE);
    m_mask.Create(CRect(), this, kMask, FALSE, TRUE);
    // The last argument is the field's error indicator; the radio buttons have none and pass -1.
    SetHelpID(kNone, 6532, 9534, -1);
    SetHelpID(kRange, 6515, 9521, -1);
    SetHelpID(kNetwork, 6516, 9522, -1);
    SetHelpID(kFirst, 6517, 9523, kFirstIndicator);
    SetHelpID(kLast, 6518, 9524, kLastIndicator);
    SetHelpID(kNetworkAddress, 6519, 9525, kNetworkIndicator);
    SetHelpID(kMask, 6520, 9526, kMaskIndicator);
    SetHelpID(9520);
    return CWizardTopic::OnInitDialog();
}

// Any id other than the three listed yields the mask field, so callers must pass one of the four
// field ids.
CIPEditControl& CNATPoolTopic::Edit(int id)
{
    switch (id) {
    case kFirst:
        return m_first;
    case kLast:
        return m_last;
    case kNetworkAddress:
        return m_network;
    default:
        return m_mask;
    }
}

void CNATPoolTopic::SelectMode(int mode)
{
    if (!::IsWindow(m_hWnd))
        return;
    // All three buttons are set each time, so no earlier check mark survives. Mode 1 enables the
    // range fields and disables network and mask.
    CheckDlgButton(kNone, mode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kRange, mode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kNetwork, mode == 2 ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {kRangeGroup, kFirst, kLast})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(mode == 1 ? TRUE : FALSE);
    for (int id : {kNetworkGroup, kNetworkAddress, kMask})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(mode == 2 ? TRUE : FALSE);
}

int CNATPoolTopic::GetMode()
{
    // A page without a window counts as "none"; with one, neither of the first two buttons checked
    // means 2.
    if (!::IsWindow(m_hWnd) || IsDlgButtonChecked(kNone) == BST_CHECKED)
        return 0;
    return IsDlgButtonChecked(kRange) == BST_CHECKED ? 1 : 2;
}

CString CNATPoolTopic::Field(int id)
{
    CIPEditControl& edit = Edit(id);
    // Before the window exists a field reads as empty, and SetField does nothing.
    return ::IsWindow(edit.m_hWnd) ? edit.GetIP() : CString();
}

void CNATPoolTopic::SetField(int id, const char* text)
{
    CIPEditControl& edit = Edit(id);
    if (::IsWindow(edit.m_hWnd))
        edit.SetIP(text);
}

void CNATPoolTopic::ClearIndicators()
{
    for (int id : {kFirstIndicator, kLastIndicator, kNetworkIndicator, kMaskIndicator})
        ClearErrorIndicatorRaw(id);
}

BOOL CNATPoolTopic::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && (id == kNone || id == kRange || id == kNetwork))
        SelectMode(id == kNone ? 0 : id == kRange ? 1 : 2);
    if (id == kLast && code == EN_KILLFOCUS)
        m_inLast = false;
    // Entering the empty last-address field: the first address's network part is filled in.
    if (id == kLast && code == EN_SETFOCUS && !m_inLast) {
        // The flag lets the fill run once per stay in the field; only losing the focus resets it.
        m_inLast = true;
        const CString first = Field(kFirst);
        if (Field(kLast).IsEmpty() && CIPAddress(first).IsValid()) {
            const int dot = first.ReverseFind('.');
            SetField(kLast, first.Left(dot + 1));
        }
    }
    return CWizardTopic::OnCommand(wParam, lParam);
}
