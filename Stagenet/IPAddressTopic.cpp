/*
 * Drives the address page for two kinds of use, which differ in their help and in the extra check
 * box they describe. SetKind may come before the window exists: it stores the kind, and
 * OnInitDialog applies it again once the controls are there. The accessors test for a window
 * first, so early calls read as empty or unchecked and writes do nothing. Auto-discover and the
 * two edit fields are linked, since turning it on disables both.
 */
#include "Stagenet/IPAddressTopic.h"

#include "Localsys/IPAddress.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"
#include "Window/Controls.h"

#include <vector>

CIPAddressTopic::CIPAddressTopic(CWnd* parent) : CAddressTopic(IDD, kCaption, parent) { m_nWinHelpID = 3000; }

BOOL CIPAddressTopic::OnInitDialog()
{
    // Both edit controls are created before the base class initialises the page, and SetKind
    // follows last because it registers help for them.
    m_address.Create(CRect(), this, kAddress, FALSE, FALSE);
    m_mask.Create(CRect(), this, kMask, FALSE, TRUE);
    const BOOL done = CAddressTopic::OnInitDialog();
    SetKind(m_kind);
    return done;
}

void CIPAddressTopic::SetKind(DWORD kind)
{
    m_kind = kind;
    // Clearing first keeps the other kind's entries from surviving a switch; the tool tips are
    // added at the end, once the new entries are in place.
    RemoveAllHelp();
    if (kind == 1) {
        SetHelpID(kAddress, 6533, 9551, kAddressIndicator);
        SetHelpID(kMask, 6534, 9552, kMaskIndicator);
        SetHelpID(kDhcp, 6537, 9556, -1);
        SetHelpID(9550);
        m_nWinHelpID = 3000;
    } else {
        SetHelpID(kAddress, 6507, 9501, kAddressIndicator);
        SetHelpID(kMask, 6508, 9502, kMaskIndicator);
        SetHelpID(kAutoDiscover, 6552, 9507, kAutoIndicator);
        SetHelpID(9500);
        m_nWinHelpID = 2016;
    }
    AddAllToolTips();
}

BOOL CIPAddressTopic::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The click is acted on here and still passed to the base class.
    if (LOWORD(wParam) == kAutoDiscover && HIWORD(wParam) == BN_CLICKED)
        SetAutoDiscover(Checked(kAutoDiscover));
    return CAddressTopic::OnCommand(wParam, lParam);
}

BOOL CIPAddressTopic::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_IPEDIT_FOCUS_LEFT && static_cast<int>(wParam) == kAddress) {
        if (GetMask().IsEmpty()) {
            CIPAddress typed(GetAddress());
            if (typed.IsValid())
                SetMask(typed.GetClassMask().GetText());
        }
        if (result)
            *result = 0;
        // TRUE ends the handling here, so the base class does not see this message for the address
        // field.
        return TRUE;
    }
    return CAddressTopic::OnWndMsg(message, wParam, lParam, result);
}

CString CIPAddressTopic::GetAddress() { return ::IsWindow(m_address.m_hWnd) ? m_address.GetIP() : CString(); }
CString CIPAddressTopic::GetMask() { return ::IsWindow(m_mask.m_hWnd) ? m_mask.GetIP() : CString(); }

void CIPAddressTopic::SetAddress(const char* address)
{
    if (::IsWindow(m_address.m_hWnd))
        m_address.SetIP(address);
}

void CIPAddressTopic::SetMask(const char* mask)
{
    if (::IsWindow(m_mask.m_hWnd))
        m_mask.SetIP(mask);
}

void CIPAddressTopic::SetNote(const CString& text) { SetText(kNote, text); }

void CIPAddressTopic::ClearIndicators()
{
    for (int id : {kAddressIndicator, kMaskIndicator, kAutoIndicator})
        ClearErrorIndicatorRaw(id);
}

void CIPAddressTopic::ShowErrorDetail(UINT rtfId, const std::string& text)
{
    // The plain section goes up first and remains as the result when there is no pane, no text, or
    // no manager that knows the section.
    DisplayHelpText(rtfId, 1, 1);
    CRichEditCtrl& pane = HelpPane();
    if (!::IsWindow(pane.m_hWnd) || text.empty())
        return;
    // The section as shown, with one more paragraph of plain words.
    std::string words;
    // Backslash and braces are control characters in RTF, so each gets a backslash in front;
    // unescaped, a brace in the text would open or close a group.
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}')
            words += '\\';
        words += c;
    }
    // The first manager that has the section supplies it, and the search ends there.
    for (CRtfBufferManager* manager : CRtfBufManList::Managers()) {
        char* section = nullptr;
        if (FAILED(manager->GetText(rtfId, &section)) || !section)
            continue;
        const std::string composed = std::string(section) + words + "\\par\n";
        // SetString is given a writable, null-terminated buffer, which the vector provides; the
        // terminator has to be added by hand because the string's range leaves it out.
        std::vector<char> buffer(composed.begin(), composed.end());
        buffer.push_back('\0');
        manager->SetString(&pane, buffer.data());
        return;
    }
}

void CIPAddressTopic::Check(int id, bool on)
{
    if (::IsWindow(m_hWnd))
        CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool CIPAddressTopic::Checked(int id) { return ::IsWindow(m_hWnd) && IsDlgButtonChecked(id) == BST_CHECKED; }

void CIPAddressTopic::ShowDhcp(bool show)
{
    if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(kDhcp) : nullptr) {
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
        // A hidden box must not stay checked, or GetDhcp would report a choice the user cannot
        // see.
        if (!show)
            Check(kDhcp, false);
    }
}

void CIPAddressTopic::SetDhcp(bool on) { Check(kDhcp, on); }
bool CIPAddressTopic::GetDhcp() { return Checked(kDhcp); }

void CIPAddressTopic::EnableDhcp(bool enable)
{
    if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(kDhcp) : nullptr)
        item->EnableWindow(enable ? TRUE : FALSE);
}

// Only the visibility changes; the check and the enabled state of the fields stay as they are.
void CIPAddressTopic::ShowAutoDiscover(bool show)
{
    if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(kAutoDiscover) : nullptr)
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Used both for the user's click and for calls from outside, so the box and the fields change
// together on either path.
void CIPAddressTopic::SetAutoDiscover(bool on)
{
    Check(kAutoDiscover, on);
    if (::IsWindow(m_address.m_hWnd))
        m_address.EnableWindow(on ? FALSE : TRUE);
    if (::IsWindow(m_mask.m_hWnd))
        m_mask.EnableWindow(on ? FALSE : TRUE);
}

bool CIPAddressTopic::GetAutoDiscover() { return Checked(kAutoDiscover); }
