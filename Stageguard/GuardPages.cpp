/*
 * Holds the behaviour of the wizard pages for publishing servers and for protecting one LAN from
 * another. CGuardTopic gives them pictures and control enabling that fail quietly while there is
 * no window. The yes/no, Ethernet and protection pages keep their answer in members, so a value
 * set early is applied to the buttons by OnInitDialog, and clicks write back to the same members.
 * The address pages share one base that creates four fields and lets each derived page attach its
 * own help. In every OnInitDialog the help is registered before the base class initialises the
 * dialog.
 */
#include "Stageguard/GuardPages.h"

#include "Window/Controls.h"

// ---- CGuardTopic ----

CGuardTopic::CGuardTopic(UINT templateId, CWnd* parent) : CWizardTopic(templateId, parent)
{
    m_nHelpPaneID = kHelpPane;
}

// Bitmaps are kept in m_bitmaps by resource id, so switching back to a picture does not load it
// again and the one on display stays alive after the call. A failed load leaves its slot empty,
// and the next call tries again.
HRESULT CGuardTopic::ShowPicture(int control, UINT bitmap)
{
    auto* picture = static_cast<CStatic*>(::IsWindow(m_hWnd) ? GetDlgItem(control) : nullptr);
    if (!picture)
        return E_FAIL;
    auto& slot = m_bitmaps[bitmap];
    if (!slot) {
        auto loaded = std::make_unique<CBitmap>();
        if (!loaded->LoadBitmap(bitmap))
            return E_FAIL;
        slot = std::move(loaded);
    }
    picture->SetBitmap(*slot);
    // Recorded only once the bitmap is set, so after a failure PictureOf still reports the
    // previous picture.
    m_shown[control] = bitmap;
    return S_OK;
}

UINT CGuardTopic::PictureOf(int control) const
{
    const auto it = m_shown.find(control);
    // 0 stands for a control that has not been given a picture.
    return it == m_shown.end() ? 0 : it->second;
}

HRESULT CGuardTopic::EnableControl(int id, BOOL enable)
{
    CWnd* control = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr;
    if (!control)
        return E_FAIL;
    control->EnableWindow(enable);
    return S_OK;
}

// ---- CInetSrvDDlg ----

BEGIN_MESSAGE_MAP(CInetSrvDDlg, CGuardTopic)
ON_BN_CLICKED(CInetSrvDDlg::kYes, OnYes)
ON_BN_CLICKED(CInetSrvDDlg::kNo, OnNo)
END_MESSAGE_MAP()

CInetSrvDDlg::CInetSrvDDlg(CWnd* parent) : CGuardTopic(IDD, parent)
{
    m_nWinHelpID = 4000;
}

BOOL CInetSrvDDlg::OnInitDialog()
{
    // The first call gives the help of the page itself, the others the tip and help of a control.
    // The buttons pass -1 where the address fields pass the id of an indicator.
    SetHelpID(10070);
    SetHelpID(kYes, 7509, 10071, -1);
    SetHelpID(kNo, 7508, 10072, -1);
    CWizardTopic::OnInitDialog();
    // Repeats the value kept in the member, since it may have been set before the buttons existed.
    SetPublish(bPublish);
    return TRUE;
}

// Turns any non-zero value into 1 and sets the two buttons as opposites, so exactly one is
// checked.
void CInetSrvDDlg::SetPublish(int publish)
{
    bPublish = publish ? 1 : 0;
    CheckDlgButton(kNo, bPublish ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kYes, bPublish ? BST_CHECKED : BST_UNCHECKED);
}

void CInetSrvDDlg::OnYes() { bPublish = 1; }
void CInetSrvDDlg::OnNo() { bPublish = 0; }

// ---- CInetSrvIFDDlg ----

BEGIN_MESSAGE_MAP(CInetSrvIFDDlg, CGuardTopic)
ON_BN_CLICKED(CInetSrvIFDDlg::kEthernet0, OnEthernet0)
ON_BN_CLICKED(CInetSrvIFDDlg::kEthernet1, OnEthernet1)
END_MESSAGE_MAP()

CInetSrvIFDDlg::CInetSrvIFDDlg(CWnd* parent) : CGuardTopic(IDD, parent)
{
    m_nWinHelpID = 4001;
}

BOOL CInetSrvIFDDlg::OnInitDialog()
{
    SetHelpID(10080);
    SetHelpID(kEthernet0, 7510, 10081, -1);
    SetHelpID(kEthernet1, 7511, 10082, -1);
    CWizardTopic::OnInitDialog();
    SetServerEthernet(nServerEthernet);
    return TRUE;
}

// Any value other than 1 selects Ethernet 0, which keeps the picture number at 4000 or 4001.
void CInetSrvIFDDlg::SetServerEthernet(int ethernet)
{
    nServerEthernet = ethernet == 1 ? 1 : 0;
    CheckDlgButton(kEthernet0, nServerEthernet == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kEthernet1, nServerEthernet == 1 ? BST_CHECKED : BST_UNCHECKED);
    ShowPicture(kPicture, 4000 + static_cast<UINT>(nServerEthernet));
}

// 0 addresses the first button, 1 the second and any other value both. The second is still tried
// when the first fails, and one failure is enough for E_FAIL.
HRESULT CInetSrvIFDDlg::EnableEthernet(int which, BOOL enable)
{
    HRESULT hr = S_OK;
    if (which != 1 && FAILED(EnableControl(kEthernet0, enable)))
        hr = E_FAIL;
    if (which != 0 && FAILED(EnableControl(kEthernet1, enable)))
        hr = E_FAIL;
    return hr;
}

// Clicks go through the setter, so that the picture follows the choice.
void CInetSrvIFDDlg::OnEthernet0() { SetServerEthernet(0); }
void CInetSrvIFDDlg::OnEthernet1() { SetServerEthernet(1); }

// ---- CInetSrvTypeDDlg ----

BEGIN_MESSAGE_MAP(CInetSrvTypeDDlg, CGuardTopic)
ON_BN_CLICKED(CInetSrvTypeDDlg::kCombined, OnCombined)
ON_BN_CLICKED(CInetSrvTypeDDlg::kWeb, OnWebOrMail)
ON_BN_CLICKED(CInetSrvTypeDDlg::kMail, OnWebOrMail)
END_MESSAGE_MAP()

CInetSrvTypeDDlg::CInetSrvTypeDDlg(CWnd* parent) : CGuardTopic(IDD, parent)
{
    m_nWinHelpID = 4002;
}

BOOL CInetSrvTypeDDlg::OnInitDialog()
{
    SetHelpID(10110);
    SetHelpID(kCombined, 7520, 10111, kIndicator);
    SetHelpID(kWeb, 7521, 10112, -1);
    SetHelpID(kMail, 7522, 10113, -1);
    SetHelpID(kFtp, 7523, 10114, -1);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

// With a single address, the combined server excludes separate Web and Mail servers: checking it
// clears and disables both. Unchecking it enables them again, while Combined itself stays
// available only if neither is checked. Without that restriction just the check mark changes.
void CInetSrvTypeDDlg::SetCombined(BOOL checked)
{
    Check(kCombined, checked);
    if (!bSingleAddress)
        return;
    if (checked) {
        Check(kWeb, FALSE);
        Check(kMail, FALSE);
        EnableControl(kWeb, FALSE);
        EnableControl(kMail, FALSE);
    } else {
        EnableControl(kWeb, TRUE);
        EnableControl(kMail, TRUE);
        EnableControl(kCombined, !IsChecked(kWeb) && !IsChecked(kMail));
    }
}

// The same rule from the other side. With a single address, checking Web clears and disables
// Combined; clearing Web while Mail is also clear makes Combined available again, and Web and Mail
// are then free only if Combined is unchecked.
void CInetSrvTypeDDlg::SetWebOrMail(int id, BOOL checked)
{
    Check(id, checked);
    if (!bSingleAddress)
        return;
    if (IsChecked(kWeb) || IsChecked(kMail)) {
        Check(kCombined, FALSE);
        EnableControl(kCombined, FALSE);
        EnableControl(kWeb, TRUE);
        EnableControl(kMail, TRUE);
    } else {
        EnableControl(kCombined, TRUE);
        const BOOL free = !IsChecked(kCombined);
        EnableControl(kWeb, free);
        EnableControl(kMail, free);
    }
}

// FTP takes no part in the exclusion and can be combined with any choice.
void CInetSrvTypeDDlg::SetFtp(BOOL checked) { Check(kFtp, checked); }

// A click has already changed the check mark, so only the availability of Web and Mail is updated.
// Nothing is cleared here, because Combined is kept disabled while either of them is checked.
void CInetSrvTypeDDlg::OnCombined()
{
    if (!bSingleAddress)
        return;
    const BOOL free = !IsChecked(kCombined);
    EnableControl(kWeb, free);
    EnableControl(kMail, free);
}

void CInetSrvTypeDDlg::OnWebOrMail()
{
    if (bSingleAddress)
        EnableControl(kCombined, !IsChecked(kWeb) && !IsChecked(kMail));
}

// ---- CLANProtectDDlg ----

BEGIN_MESSAGE_MAP(CLANProtectDDlg, CGuardTopic)
ON_BN_CLICKED(CLANProtectDDlg::kAllowTo0, OnAllow)
ON_BN_CLICKED(CLANProtectDDlg::kAllowTo1, OnAllow)
END_MESSAGE_MAP()

CLANProtectDDlg::CLANProtectDDlg(CWnd* parent) : CGuardTopic(IDD, parent)
{
    m_nWinHelpID = 4004;
}

BOOL CLANProtectDDlg::OnInitDialog()
{
    SetHelpID(10050);
    SetHelpID(kAllowTo0, 7501, 10051, -1);
    SetHelpID(kAllowTo1, 7502, 10052, -1);
    CWizardTopic::OnInitDialog();
    ShowPicture(kPictureRouter, 4012);
    // Applies the kept flags now that the buttons and both picture controls exist.
    SetAllow(bAllowTo0, bAllowTo1);
    return TRUE;
}

// Each flag sets its button and its own picture: SetAllow(1, 0) shows 4008 in the first and 4011
// in the second.
void CLANProtectDDlg::SetAllow(int allowTo0, int allowTo1)
{
    bAllowTo0 = allowTo0 ? 1 : 0;
    bAllowTo1 = allowTo1 ? 1 : 0;
    CheckDlgButton(kAllowTo0, bAllowTo0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kAllowTo1, bAllowTo1 ? BST_CHECKED : BST_UNCHECKED);
    ShowPicture(kPicture0, bAllowTo0 ? 4008 : 4010);
    ShowPicture(kPicture1, bAllowTo1 ? 4009 : 4011);
}

// Reads the buttons into the members. Without a window the members stay as they were, so the
// getters then return the values last set.
void CLANProtectDDlg::Exchange()
{
    if (!::IsWindow(m_hWnd))
        return;
    bAllowTo0 = IsDlgButtonChecked(kAllowTo0) == BST_CHECKED ? 1 : 0;
    bAllowTo1 = IsDlgButtonChecked(kAllowTo1) == BST_CHECKED ? 1 : 0;
}

int CLANProtectDDlg::GetAllowTo0()
{
    Exchange();
    return bAllowTo0;
}

int CLANProtectDDlg::GetAllowTo1()
{
    Exchange();
    return bAllowTo1;
}

// Reads the new button states first and then passes them to SetAllow, which is what changes the
// pictures.
void CLANProtectDDlg::OnAllow()
{
    Exchange();
    SetAllow(bAllowTo0, bAllowTo1);
}

// ---- address pages ----

CInetSrvAddrsTopic::CInetSrvAddrsTopic(UINT templateId, CWnd* parent) : CGuardTopic(templateId, parent) {}

BOOL CInetSrvAddrsTopic::OnInitDialog()
{
    // The fields are created in code and start disabled; SetAddress enables those in use. They
    // have to exist before AddFieldHelp, which refers to them by control id.
    for (int k = 0; k < 4; ++k) {
        m_fields[k].Create(CRect(), this, static_cast<UINT>(kFields[k]), FALSE, FALSE);
        m_fields[k].EnableWindow(FALSE);
    }
    AddFieldHelp();
    CWizardTopic::OnInitDialog();
    return TRUE;
}

// Without a window the address is dropped, not kept for later, so a page has to be filled after
// its fields have been created.
void CInetSrvAddrsTopic::SetAddress(int k, const CString& address, BOOL enable)
{
    if (!::IsWindow(m_fields[k].m_hWnd))
        return;
    m_fields[k].SetIP(address);
    m_fields[k].EnableWindow(enable);
}

void CInetSrvAddrsTopic::EnableAddress(int k, BOOL enable)
{
    if (::IsWindow(m_fields[k].m_hWnd))
        m_fields[k].EnableWindow(enable);
}

// A field without a window reads as empty, the same as one left blank.
CString CInetSrvAddrsTopic::GetAddress(int k)
{
    return ::IsWindow(m_fields[k].m_hWnd) ? m_fields[k].GetIP() : CString();
}

CInetSrvISPAddrsDDlg::CInetSrvISPAddrsDDlg(CWnd* parent) : CInetSrvAddrsTopic(IDD, parent)
{
    m_nWinHelpID = 4003;
}

void CInetSrvISPAddrsDDlg::AddFieldHelp()
{
    SetHelpID(10090);
    const UINT tips[4] = {7512, 7513, 7514, 7515};
    // Help ids run in step with the fields: 10091 for the first up to 10094 for the fourth.
    for (int k = 0; k < 4; ++k)
        SetHelpID(kFields[k], tips[k], 10091 + static_cast<UINT>(k), kIndicators[k]);
}

CInetSrvLANPromptDDlg::CInetSrvLANPromptDDlg(CWnd* parent) : CInetSrvAddrsTopic(IDD, parent)
{
    m_nWinHelpID = 4003;
}

void CInetSrvLANPromptDDlg::AddFieldHelp()
{
    SetHelpID(10120);
    const UINT tips[4] = {7524, 7525, 7526, 7527};
    for (int k = 0; k < 4; ++k)
        SetHelpID(kFields[k], tips[k], 10121 + static_cast<UINT>(k), kIndicators[k]);
}

CInetSrvLANAddrsDDlg::CInetSrvLANAddrsDDlg(CWnd* parent) : CInetSrvAddrsTopic(IDD, parent)
{
    m_nWinHelpID = 4005;
}

void CInetSrvLANAddrsDDlg::AddFieldHelp()
{
    SetHelpID(10100);
    const UINT tips[4] = {7516, 7517, 7518, 7519};
    // Passes -1 where the other two address pages pass kIndicators[k], so no indicator is tied to
    // these fields.
    for (int k = 0; k < 4; ++k)
        SetHelpID(kFields[k], tips[k], 10101 + static_cast<UINT>(k), -1);
}
