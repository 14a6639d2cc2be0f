/*
 * Presents the switch type list, the two SPID fields and the detection check box, and keeps their
 * enabled states consistent. Each list entry carries its switch type as item data, and m_modes
 * maps that type to its SPID mode. User clicks and the state's calls end in the same two update
 * methods: UpdateControls for the list and fields together, UpdateSpidFields for the fields alone.
 */
#include "Stagelink/ISDNSettingsDlg.h"

#include "Window/Controls.h"

BEGIN_MESSAGE_MAP(CISDNSettingsDlg, CWizardTopic)
ON_BN_CLICKED(CISDNSettingsDlg::kAutoDetect, OnAutoDetectClicked)
ON_CBN_SELCHANGE(CISDNSettingsDlg::kSwitchList, OnSwitchChanged)
END_MESSAGE_MAP()

CISDNSettingsDlg::CISDNSettingsDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2003;
}

BOOL CISDNSettingsDlg::OnInitDialog()
{
    SetHelpID(8000);
    SetHelpID(kAutoDetect, 5013, 8001, kAutoIndicator);
    SetHelpID(kSwitchList, 5014, 8002, kSwitchIndicator);
    SetHelpID(kSpid1, 5015, 8003, kSpid1Indicator);
    SetHelpID(kSpid2, 5016, 8004, kSpid2Indicator);
    CWizardTopic::OnInitDialog();
    // The text limits come after the subclassing, because the two members have no window to send
    // them to until then.
    m_spid1.SubclassDlgItem(kSpid1, this);
    m_spid2.SubclassDlgItem(kSpid2, this);
    m_spid1.SetLimitText(kSpidLimit);
    m_spid2.SetLimitText(kSpidLimit);
    return TRUE;
}

HRESULT CISDNSettingsDlg::GetField(int id, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CISDNSettingsDlg::SetField(int id, const char* text)
{
    if (!text)
        return E_INVALIDARG;
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(text);
    return S_OK;
}

HRESULT CISDNSettingsDlg::ResetSwitchTypes()
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(kSwitchList));
    if (!list)
        return E_FAIL;
    list->ResetContent();
    // The modes are dropped with the entries they describe, so the map never outlives the list's
    // content.
    m_modes.clear();
    return S_OK;
}

HRESULT CISDNSettingsDlg::AddSwitchType(const CString& name, SWITCH_TYPE type, int mode, BOOL select)
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(kSwitchList));
    if (!list)
        return E_FAIL;
    const int index = list->AddString(name);
    if (index == CB_ERRSPACE)
        return E_OUTOFMEMORY;
    if (index < 0)
        return E_FAIL;
    // The type is attached at the index AddString returned, which in a sorted list need not be the
    // last. The mode is stored under the type rather than the index, so later insertions cannot
    // shift it.
    list->SetItemData(index, static_cast<DWORD_PTR>(type));
    m_modes[type] = mode;
    if (select) {
        // Selecting from code sends no CBN_SELCHANGE, so the fields are updated by hand. The mode
        // must already be in the map, or they would be disabled.
        list->SetCurSel(index);
        UpdateSpidFields();
    }
    return S_OK;
}

HRESULT CISDNSettingsDlg::GetSelectedSwitchType(SWITCH_TYPE* type)
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(kSwitchList));
    if (!type)
        return E_INVALIDARG;
    const int index = list ? list->GetCurSel() : -1;
    if (index < 0)
        return E_FAIL;
    *type = static_cast<SWITCH_TYPE>(list->GetItemData(index));
    return S_OK;
}

HRESULT CISDNSettingsDlg::EnableSwitchList(BOOL enable)
{
    CWnd* list = GetDlgItem(kSwitchList);
    if (!list)
        return E_FAIL;
    // The permission is remembered, so that unchecking detection later does not unlock a list the
    // state has locked.
    m_listAllowed = enable != FALSE;
    list->EnableWindow(enable);
    return S_OK;
}

HRESULT CISDNSettingsDlg::SetAutoDetect(BOOL on)
{
    auto* check = static_cast<CButton*>(GetDlgItem(kAutoDetect));
    if (!check)
        return E_FAIL;
    // SetCheck sends no click notification, so the dependent controls are updated here.
    check->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
    return S_OK;
}

HRESULT CISDNSettingsDlg::GetAutoDetect(BOOL* on)
{
    auto* check = static_cast<CButton*>(GetDlgItem(kAutoDetect));
    if (!on)
        return E_INVALIDARG;
    if (!check)
        return E_FAIL;
    *on = check->GetCheck() == BST_CHECKED;
    return S_OK;
}

HRESULT CISDNSettingsDlg::EnableAutoDetect(BOOL enable)
{
    auto* check = static_cast<CButton*>(GetDlgItem(kAutoDetect));
    if (!check)
        return E_FAIL;
    check->EnableWindow(enable);
    // A disabled box is also unchecked, so that GetAutoDetect cannot report a choice the user is
    // unable to undo.
    if (!enable)
        check->SetCheck(BST_UNCHECKED);
    else
        UpdateControls();
    return S_OK;
}

void CISDNSettingsDlg::UpdateControls()
{
    BOOL on = FALSE;
    GetAutoDetect(&on);
    // The list needs both conditions: detection off and the permission from EnableSwitchList.
    if (CWnd* list = GetDlgItem(kSwitchList))
        list->EnableWindow(!on && m_listAllowed);
    UpdateSpidFields();
}

void CISDNSettingsDlg::UpdateSpidFields()
{
    BOOL on = FALSE;
    GetAutoDetect(&on);
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    // Mode 0 stands in when nothing is selected or the type has no entry, which disables both
    // fields. With detection off, modes 1 and 2 enable them alike; whether a SPID may stay empty
    // is decided on saving.
    int mode = 0;
    if (SUCCEEDED(GetSelectedSwitchType(&type)))
        if (auto it = m_modes.find(type); it != m_modes.end())
            mode = it->second;
    const BOOL enable = !on && (mode == 1 || mode == 2);
    for (int id : {kSpid1, kSpid2})
        if (CWnd* field = GetDlgItem(id))
            field->EnableWindow(enable);
}

void CISDNSettingsDlg::OnAutoDetectClicked() { UpdateControls(); }
void CISDNSettingsDlg::OnSwitchChanged() { UpdateSpidFields(); }
