/*
 * Gives a wizard page its help pane, tooltips and error marks, all driven by the table m_aHelp,
 * which links a control to a tip, a help text and an indicator. The frame's timer and the mouse
 * position feed Tick, which picks the text, and DisplayHelpText puts it in the pane. While
 * m_nErrorID is set the error text has priority; OnCommand watches for the user's correction and
 * FieldChanged then restores normal help. ShowWindow starts and ends this state with each showing
 * of the page.
 */
#include "Widgetry/WizardTopic.h"

#include "Localsys/IniFile.h"
#include "Platform/Files.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/RtfBufManList.h"
#include "Window/App.h"
#include "Window/Controls.h"
#include "Window/DC.h"

#include <algorithm>
#include <climits>
#include <string>
#include <strings.h>

// These settings are shared by all pages. A lapse of 0 means the ini file has not been read yet;
// the first page initialised reads it, and later pages keep those values.
int CWizardTopic::m_nTimerLapse = 0;
int CWizardTopic::m_bHoverHelp = 1;
int CWizardTopic::m_nHoverDelay = 2000;
int CWizardTopic::m_bFieldClickHelp = 0;
COLORREF CWizardTopic::m_RTF_ErrorColor = 0;
COLORREF CWizardTopic::m_RTF_NormalColor = 0;

IMPLEMENT_DYNAMIC(CWizardTopic, CDialog)

BEGIN_MESSAGE_MAP(CWizardTopic, CDialog)
    ON_MESSAGE(WM_MOUSE_OVER_ICON, OnMouseOverIcon)
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_FRAME_TIMER, OnFrameTimer)
    ON_MESSAGE(WM_FIELD_CLICK, OnLeftButtonSelect)
    ON_MESSAGE(WM_IPEDIT_OUT_OF_RANGE, OnOctetOutOfRange)
    ON_MESSAGE(WM_FIELD_REFUSED, OnFieldRefused)
END_MESSAGE_MAP()

CWizardTopic::CWizardTopic(CWnd* parent) : CWizardTopic(kTemplateId, parent) {}

CWizardTopic::CWizardTopic(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_pParent(parent) {}

BOOL CWizardTopic::CreateTopic()
{
    // Call this once construction is complete: WM_INITDIALOG arrives during Create, and from
    // inside a base constructor a derived page's OnInitDialog would not be reached.
    return Create(m_nIDTemplate, m_pParent);
}

CWizardTopic::~CWizardTopic() = default;

BOOL CWizardTopic::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Set here, so a SetConfirmCancel made before the window exists is overwritten.
    m_bConfirmCancel = 1;
    if (m_nTimerLapse == 0) {
        m_nTimerLapse = 500;
        char folder[1024] = {};
        ::GetCurrentDirectory(sizeof folder, folder);
        CIniFile ini((std::string(folder) + "/trellan.ini").c_str());
        ini.ReadInt(&m_bHoverHelp, "Help Style", "Hover Help", 1);
        ini.ReadInt(&m_nHoverDelay, "Help Style", "Hover Delay", 2000);
        ini.ReadInt(&m_bFieldClickHelp, "Help Style", "Field Click", 0);
    }
    if (m_RTF_ErrorColor == 0) {
        CClientDC dc(this);
        // A 256-colour display reports its 20 fixed system colours; pure yellow and white are
        // among them and show without dithering.
        if (dc.GetDeviceCaps(NUMCOLORS) == 20) {
            m_RTF_ErrorColor = RGB(255, 255, 0);
            m_RTF_NormalColor = RGB(255, 255, 255);
        } else {
            m_RTF_ErrorColor = RGB(255, 255, 204);
            m_RTF_NormalColor = RGB(204, 236, 255);
        }
    }
    if (m_nHelpPaneID != 0) {
        if (CWnd* placeholder = GetDlgItem(m_nHelpPaneID)) {
            CRect r;
            placeholder->GetWindowRect(&r);
            ScreenToClient(&r);
            m_richHelp.Init(&r, this);
        }
    }
    m_toolTip.Create(this, TTS_ALWAYSTIP);
    m_toolTip.SetDelayTime(static_cast<UINT>(m_nTimerLapse));
    m_toolTip.Activate(TRUE);
    for (const _HELP_INFO& entry : m_aHelp)
        AddTools(entry);
    return TRUE;
}

BOOL CWizardTopic::PreTranslateMessage(MSG* msg)
{
    if (::IsWindow(m_toolTip.m_hWnd))
        m_toolTip.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CWizardTopic::AddTools(const _HELP_INFO& entry)
{
    CWnd* control = GetDlgItem(entry.nCtrlID);
    if (!control || !::IsWindow(m_toolTip.m_hWnd))
        return;
    m_toolTip.AddTool(control, entry.nTipID);
    // Child windows, such as the edit field inside a combo box, receive the mouse messages
    // themselves, so they need the tip too. RemoveTools has to walk the same windows.
    for (CWnd* child = control->GetWindow(GW_CHILD); child; child = child->GetNextWindow(GW_HWNDNEXT))
        m_toolTip.AddTool(child, entry.nTipID);
}

void CWizardTopic::RemoveTools(const _HELP_INFO& entry)
{
    CWnd* control = GetDlgItem(entry.nCtrlID);
    if (!control || !::IsWindow(m_toolTip.m_hWnd))
        return;
    m_toolTip.DelTool(control);
    for (CWnd* child = control->GetWindow(GW_CHILD); child; child = child->GetNextWindow(GW_HWNDNEXT))
        m_toolTip.DelTool(child);
}

HRESULT CWizardTopic::SetHelpID(int ctrlId, UINT tipId, UINT rtfId, int indicatorId)
{
    if (!GetDlgItem(ctrlId))
        return E_INVALIDARG;
    // This extends the table alone. For an entry added after OnInitDialog, the tip is registered
    // by AddAllToolTips.
    m_aHelp.push_back(_HELP_INFO{ctrlId, tipId, rtfId, indicatorId});
    return S_OK;
}

HRESULT CWizardTopic::ChangeHelpID(int ctrlId, UINT tipId, UINT rtfId)
{
    for (_HELP_INFO& entry : m_aHelp) {
        if (entry.nCtrlID != ctrlId)
            continue;
        entry.nTipID = tipId;
        CWnd* control = GetDlgItem(ctrlId);
        TOOLINFO info{};
        if (control && ::IsWindow(m_toolTip.m_hWnd) && m_toolTip.GetToolInfo(info, control))
            m_toolTip.UpdateTipText(tipId, control);
        entry.nRtfID = rtfId;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CWizardTopic::RemoveAllHelp()
{
    for (const _HELP_INFO& entry : m_aHelp)
        RemoveTools(entry);
    m_aHelp.clear();
    return S_OK;
}

HRESULT CWizardTopic::AddAllToolTips()
{
    for (const _HELP_INFO& entry : m_aHelp)
        AddTools(entry);
    return S_OK;
}

HRESULT CWizardTopic::DisplayHelpText(UINT rtfId, int isError, int beep)
{
    const int id = rtfId == static_cast<UINT>(-1) ? m_nHelpID : static_cast<int>(rtfId);
    // The text already on show is left alone, without a beep, so Tick may call this again and
    // again. Callers that need a reload, as ShowWindow and FieldChanged do, first set
    // m_nShownRtfID to -1.
    if (id == m_nShownRtfID || m_nHelpPaneID == 0)
        return S_OK;
    if (isError) {
        m_nErrorID = id;
        if (::IsWindow(m_richHelp.m_hWnd))
            m_richHelp.SetBackgroundColor(FALSE, m_RTF_ErrorColor);
        if (beep)
            ::MessageBeep(MB_ICONEXCLAMATION);
    } else if (::IsWindow(m_richHelp.m_hWnd)) {
        m_richHelp.SetBackgroundColor(FALSE, m_RTF_NormalColor);
    }
    m_nTicks = 0;
    if (::IsWindow(m_richHelp.m_hWnd))
        CRtfBufManList::SetRtfBuffer(&m_richHelp, static_cast<UINT>(id));
    m_nShownRtfID = id;
    return S_OK;
}

BOOL CWizardTopic::ShowWindow(int cmdShow)
{
    const BOOL wasVisible = CWnd::ShowWindow(cmdShow);
    const bool hasTips = ::IsWindow(m_toolTip.m_hWnd);
    if (!wasVisible && cmdShow == SW_SHOW) {
        m_nShownRtfID = -1;
        m_nTicks = 0;
        m_nHoverCtrl = 0;
        // An error set with SetErrorID before the page is shown opens it: with m_nErrorID 310 and
        // m_nHelpID 120, text 310 appears in the error colour, with a beep.
        const int id = m_nErrorID != 0 ? m_nErrorID : m_nHelpID;
        DisplayHelpText(static_cast<UINT>(id), m_nErrorID > 0 ? 1 : 0, 1);
        if (hasTips)
            m_toolTip.Activate(TRUE);
    } else if (wasVisible && cmdShow == SW_HIDE) {
        m_nShownRtfID = -1;
        m_nTicks = 0;
        m_nHoverCtrl = 0;
        m_nErrorID = 0;
        m_aErrorFields.clear();
        if (hasTips)
            m_toolTip.Activate(FALSE);
    }
    return wasVisible;
}

HRESULT CWizardTopic::SetErrorIndicator(int ctrlId, int on)
{
    CWnd* control = GetDlgItem(ctrlId);
    if (!control)
        return E_INVALIDARG;
    if (!on)
        return ClearErrorIndicator(ctrlId);
    control->SetFocus();
    // The class must match exactly, which makes the cast valid; with the whole text selected,
    // typing replaces the refused entry.
    if (control->GetRuntimeClass() == RUNTIME_CLASS(CEdit))
        static_cast<CEdit*>(control)->SetSel(0, -1);
    if (std::find(m_aErrorFields.begin(), m_aErrorFields.end(), ctrlId) == m_aErrorFields.end())
        m_aErrorFields.push_back(ctrlId);
    for (const _HELP_INFO& entry : m_aHelp) {
        if (entry.nCtrlID != ctrlId || entry.nIndicatorID == -1)
            continue;
        if (CWnd* indicator = GetDlgItem(entry.nIndicatorID))
            indicator->ShowWindow(SW_SHOW);
        ::MessageBeep(MB_ICONEXCLAMATION);
    }
    return S_OK;
}

HRESULT CWizardTopic::SetErrorIndicatorRaw(int indicatorId, int beep)
{
    CWnd* indicator = GetDlgItem(indicatorId);
    if (!indicator)
        return E_INVALIDARG;
    indicator->ShowWindow(SW_SHOW);
    if (beep)
        ::MessageBeep(MB_ICONEXCLAMATION);
    return S_OK;
}

HRESULT CWizardTopic::ClearErrorIndicator(int ctrlId)
{
    // The error text is not touched here; FieldChanged removes it once no marked field is left.
    m_aErrorFields.erase(std::remove(m_aErrorFields.begin(), m_aErrorFields.end(), ctrlId), m_aErrorFields.end());
    for (const _HELP_INFO& entry : m_aHelp)
        if (entry.nCtrlID == ctrlId && entry.nIndicatorID != -1)
            if (CWnd* indicator = GetDlgItem(entry.nIndicatorID))
                indicator->ShowWindow(SW_HIDE);
    return S_OK;
}

HRESULT CWizardTopic::ClearErrorIndicator()
{
    m_aErrorFields.clear();
    for (const _HELP_INFO& entry : m_aHelp)
        if (entry.nIndicatorID != -1)
            if (CWnd* indicator = GetDlgItem(entry.nIndicatorID))
                indicator->ShowWindow(SW_HIDE);
    return S_OK;
}

HRESULT CWizardTopic::ClearErrorIndicatorRaw(int indicatorId)
{
    CWnd* indicator = GetDlgItem(indicatorId);
    if (!indicator)
        return E_INVALIDARG;
    indicator->ShowWindow(SW_HIDE);
    return S_OK;
}

HRESULT CWizardTopic::SetErrorID(int errorId)
{
    m_nErrorID = errorId;
    return S_OK;
}

HRESULT CWizardTopic::GetErrorID(int* errorId)
{
    if (errorId)
        *errorId = m_nErrorID;
    return S_OK;
}

HRESULT CWizardTopic::GetTitle(CString& title)
{
    title = m_strTitle;
    return S_OK;
}

HRESULT CWizardTopic::SetTitle(const CString& title)
{
    // The frame reads the title inside NewTopic, so a later change does not reach the caption by
    // itself.
    m_strTitle = title;
    return S_OK;
}

HRESULT CWizardTopic::SetConfirmCancel(int confirm)
{
    m_bConfirmCancel = confirm;
    return S_OK;
}

HRESULT CWizardTopic::GetWinHelpID(int* id)
{
    if (!id)
        return E_INVALIDARG;
    *id = m_nWinHelpID;
    return S_OK;
}

HRESULT CWizardTopic::SetRemainingString(CWnd* dialog, const char*, int seconds, int ctrlId)
{
    int minutes = 0, rest = seconds;
    // Exactly 60 stays in seconds and takes string 2509 with 60. 61 gives 1 minute and 1 second
    // with string 2508, and 125 gives 2 and 5 with string 2507.
    if (seconds > 60) {
        minutes = seconds / 60;
        rest = seconds % 60;
    }
    CString text;
    if (minutes < 1)
        text = widgetry::FillText(widgetry::LoadText(2509), {std::to_string(rest)});
    else if (minutes == 1)
        text = widgetry::FillText(widgetry::LoadText(2508), {"1", std::to_string(rest)});
    else
        text = widgetry::FillText(widgetry::LoadText(2507), {std::to_string(minutes), std::to_string(rest)});
    if (!dialog || ctrlId <= 0 || !dialog->GetDlgItem(ctrlId))
        return E_FAIL;
    dialog->SetDlgItemText(ctrlId, text);
    return S_OK;
}

HRESULT CWizardTopic::ClearRemainingString(int ctrlId)
{
    if (!GetDlgItem(ctrlId))
        return E_FAIL;
    SetDlgItemText(ctrlId, "");
    return S_OK;
}

LRESULT CWizardTopic::OnMouseOverIcon(WPARAM wParam, LPARAM lParam)
{
    CWnd* control = reinterpret_cast<CWnd*>(wParam);
    const bool hasTips = ::IsWindow(m_toolTip.m_hWnd);
    if (hasTips)
        m_toolTip.Activate(FALSE);
    m_nHoverCtrl = 0;
    TOOLINFO info{};
    // The low word of lParam is the new tip and the high word the new help text: 0x00780032 means
    // tip 50 and text 120. A control without a registered tip is ignored.
    if (control && hasTips && m_toolTip.GetToolInfo(info, control))
        ChangeHelpID(control->GetDlgCtrlID(), LOWORD(static_cast<uintptr_t>(lParam)),
                     HIWORD(static_cast<uintptr_t>(lParam)));
    if (hasTips)
        m_toolTip.Activate(TRUE);
    return 0;
}

BOOL CWizardTopic::OnSetCursor(CWnd* wnd, UINT, UINT)
{
    // Windows sends this message as the mouse moves over the page's controls, which makes it the
    // hover detector. m_nHoverCtrl becomes -1 over the help pane, 0 over nothing known, else the
    // control's id; the parent's id catches the inner window of a combo box.
    if (wnd && ::IsWindow(m_richHelp.m_hWnd) && wnd->m_hWnd == m_richHelp.m_hWnd) {
        m_nHoverCtrl = -1;
    } else {
        m_nHoverCtrl = 0;
        const int id = wnd ? wnd->GetDlgCtrlID() : 0;
        CWnd* parent = wnd ? wnd->GetParent() : nullptr;
        const int parentId = parent ? parent->GetDlgCtrlID() : 0;
        for (const _HELP_INFO& entry : m_aHelp) {
            if (entry.nCtrlID == id || entry.nCtrlID == parentId) {
                m_nHoverCtrl = entry.nCtrlID;
                // Movement restarts the delay, so the text changes once the mouse has rested.
                m_nTicks = 0;
                break;
            }
        }
    }
    return static_cast<BOOL>(Default());
}

void CWizardTopic::Tick()
{
    if (m_nTicks < INT_MAX)
        ++m_nTicks;
    // A tick stands for one second of the frame's timer. With a delay of 2000 the first tick gives
    // 1000 and returns, and the second goes on. The wider type keeps the product from overflowing.
    if (static_cast<long long>(m_nTicks) * 1000 < m_nHoverDelay)
        return;
    // Error help stays until the user changes the field (FieldChanged) or leaves the page.
    int id = m_nErrorID != 0 ? m_nErrorID : m_nHelpID;
    if (m_nErrorID == 0 && m_nHoverCtrl > 0) {
        for (const _HELP_INFO& entry : m_aHelp) {
            if (entry.nCtrlID == m_nHoverCtrl && entry.nRtfID != 0) {
                id = static_cast<int>(entry.nRtfID);
                break;
            }
        }
    }
    // Over the help pane the text stays as it is, so the user can read or scroll it.
    if (m_nHoverCtrl == -1 || id == 0)
        return;
    DisplayHelpText(static_cast<UINT>(id), (id == m_nErrorID && m_nErrorID != 0) ? 1 : 0, 0);
}

LRESULT CWizardTopic::OnFrameTimer(WPARAM, LPARAM)
{
    Tick();
    return 0;
}

LRESULT CWizardTopic::OnLeftButtonSelect(WPARAM, LPARAM)
{
    // The delay in milliseconds, used as a tick count, puts the product far past the limit for the
    // usual positive delay, so Tick shows the text at once.
    m_nTicks = m_nHoverDelay;
    Tick();
    return 0;
}

BOOL CWizardTopic::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto control = reinterpret_cast<HWND>(lParam);
    if (m_nErrorID != 0 && control && ::IsWindow(control)) {
        const UINT code = HIWORD(wParam);
        const CString className = CWnd::FromHandle(control)->GetClassName();
        const char* name = className.GetString();
        bool changed = false;
        // Notification codes have meaning only within a control class, so the class name decides
        // which code counts as a change; other classes are treated like edit fields.
        if (::strcasecmp(name, "Button") == 0)
            changed = code == BN_CLICKED;
        else if (::strcasecmp(name, "ComboBox") == 0)
            changed = code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
        else if (::strcasecmp(name, "ListBox") == 0)
            changed = code == LBN_SELCHANGE;
        else
            changed = code == EN_CHANGE;
        // The user's change: the focus is in the control (a page setting a field is none).
        const HWND focus = ::GetFocus();
        // For a combo box the focus may sit in its inner edit window, hence the IsChild test.
        if (changed && focus && (focus == control || ::IsChild(control, focus)))
            FieldChanged(LOWORD(wParam));
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CWizardTopic::FieldChanged(int id)
{
    const bool marked = std::find(m_aErrorFields.begin(), m_aErrorFields.end(), id) != m_aErrorFields.end();
    // With fields 10 and 11 marked, a change in 12 does nothing, a change in 10 clears its own
    // mark, and a change in 11 then brings normal help back. With no field marked, any change ends
    // the error.
    if (!marked && !m_aErrorFields.empty())
        return;
    if (marked)
        ClearErrorIndicator(id);
    if (!m_aErrorFields.empty())
        return;
    m_nErrorID = 0;
    int help = m_nHelpID;
    for (const _HELP_INFO& entry : m_aHelp)
        if (entry.nCtrlID == id && entry.nRtfID != 0) {
            help = static_cast<int>(entry.nRtfID);
            break;
        }
    // Forces a reload even if the same text is on show, so the pane loses the error colour.
    m_nShownRtfID = -1;
    if (help != 0)
        DisplayHelpText(static_cast<UINT>(help), 0, 0);
}

bool CWizardTopic::ShowRefusal(int id, UINT helpId)
{
    if (m_nHelpPaneID == 0)
        return false;  // nowhere to show it: the field beeps
    // DisplayHelpText would return silently for a text already on show, so a repeated refusal
    // beeps here.
    if (m_nShownRtfID == static_cast<int>(helpId))
        ::MessageBeep(MB_ICONEXCLAMATION);
    else
        DisplayHelpText(helpId, 1, 1);
    for (const _HELP_INFO& entry : m_aHelp)
        if (entry.nCtrlID == id && entry.nIndicatorID != -1)
            SetErrorIndicatorRaw(entry.nIndicatorID, 0);
    // Listing the field lets FieldChanged clear the mark later. SetErrorIndicator would do this
    // too, but it would also move the focus and beep again.
    if (std::find(m_aErrorFields.begin(), m_aErrorFields.end(), id) == m_aErrorFields.end())
        m_aErrorFields.push_back(id);
    return true;
}

LRESULT CWizardTopic::OnOctetOutOfRange(WPARAM wParam, LPARAM)
{
    // A result of 1 tells the field that the page has reported the refusal; 0 leaves that to the
    // field.
    return ShowRefusal(static_cast<int>(wParam), kOctetRangeHelpId) ? 1 : 0;
}

LRESULT CWizardTopic::OnFieldRefused(WPARAM wParam, LPARAM lParam)
{
    if (lParam <= 0)
        return 0;
    return ShowRefusal(static_cast<int>(wParam), static_cast<UINT>(lParam)) ? 1 : 0;
}
