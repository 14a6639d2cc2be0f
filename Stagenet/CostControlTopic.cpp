/*
 * Runs the cost-control page: it creates the two time fields in code, ties their enabled state to
 * the time restriction box, and passes times in and out as text. The owning state reads and sets
 * the controls directly, so they are the place where the answers live.
 */
#include "Stagenet/CostControlTopic.h"

#include "Localsys/HostPC.h"

BEGIN_MESSAGE_MAP(CCostControlTopic, CWizardTopic)
    ON_BN_CLICKED(CCostControlTopic::kOneChannel, OnOneChannel)
    ON_BN_CLICKED(CCostControlTopic::kRestrictTime, OnRestrictTime)
END_MESSAGE_MAP()

CCostControlTopic::CCostControlTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 610;
}

BOOL CCostControlTopic::OnInitDialog()
{
    // The 24-hour display is the fallback when the host cannot be asked.
    int twentyFour = 1;
    CHostPC* host = nullptr;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->Get24HourFormat(&twentyFour);
    // The fields need their windows before SetRestrictTime at the end, which passes over a field
    // that has none.
    for (CTimeEdit* field : {&m_start, &m_end})
        field->Create(this, field == &m_start ? kStart : kEnd, twentyFour ? TRUE : FALSE, FALSE);
    m_start.SetTime("00:00");
    m_end.SetTime("23:59");
    SetHelpID(4010);
    SetHelpID(kOneChannel, 3784, 4020, -1);
    SetHelpID(kRestrictTime, 3785, 4030, -1);
    SetHelpID(kStart, 3786, 4051, kStartIndicator);
    SetHelpID(kEnd, 3787, 4061, kEndIndicator);
    CWizardTopic::OnInitDialog();
    SetRestrictTime(FALSE);  // read-only and disabled
    return TRUE;
}

void CCostControlTopic::SetRestrictTime(BOOL on)
{
    CheckDlgButton(kRestrictTime, on ? BST_CHECKED : BST_UNCHECKED);
    for (CTimeEdit* field : {&m_start, &m_end}) {
        if (!::IsWindow(field->m_hWnd))
            continue;
        // Enabling first: the field's own read-only flag follows its enabled state.
        field->EnableWindow(on);
        field->SetReadOnly(!on);
    }
}

// On FALSE the caller's string is left untouched.
BOOL CCostControlTopic::GetTime(int field, CString& time)
{
    CTimeEdit& edit = TimeField(field);
    if (!::IsWindow(edit.m_hWnd) || !edit.IsValid())
        return FALSE;
    time = edit.GetTime();
    return TRUE;
}

void CCostControlTopic::SetTime(int field, const CString& time)
{
    CTimeEdit& edit = TimeField(field);
    if (::IsWindow(edit.m_hWnd))
        edit.SetTime(time);
}

void CCostControlTopic::OnOneChannel() { m_bOneChannel = GetOneChannel(); }

// Applies the box's present state to both fields. Setting the check again from code sends no new
// click, so this does not call itself.
void CCostControlTopic::OnRestrictTime() { SetRestrictTime(GetRestrictTime()); }
