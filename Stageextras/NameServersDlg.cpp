/*
 * Serves both the DNS and the WINS page: the layout passed to the constructor supplies the
 * template, control, tip and help ids, so the two pages differ in data alone. OnInitDialog creates
 * the two address fields and ties each to its tip, help and error indicator. The getters and
 * setters act on these fields; until a field's window exists they answer E_FAIL and leave the
 * caller's text as it was.
 */
#include "Stageextras/NameServersDlg.h"

// The values follow Layout's member order: the primary field 1032 goes with indicator 1031, the
// secondary field 1034 with 1030.
const CNameServersDlg::Layout CNameServersDlg::kDns = {3700, 1032, 1034, 1031, 1030, 5504, 5505, 8501, 8502, 8500, 3003};
const CNameServersDlg::Layout CNameServersDlg::kWins = {3702, 1058, 1059, 1094, 1087, 5508, 5509, 8521, 8522, 8520, 3004};

CNameServersDlg::CNameServersDlg(const Layout& layout, CWnd* parent)
    : CWizardTopic(layout.templateId, parent), m_layout(layout)
{
    m_nHelpPaneID = 9990;
    m_nWinHelpID = layout.winHelp;
}

BOOL CNameServersDlg::OnInitDialog()
{
    m_primary.Create(CRect(), this, static_cast<UINT>(m_layout.primary), FALSE, FALSE);
    m_secondary.Create(CRect(), this, static_cast<UINT>(m_layout.secondary), FALSE, FALSE);
    SetHelpID(m_layout.defaultHelp);
    SetHelpID(m_layout.primary, m_layout.primaryTip, m_layout.primaryHelp, m_layout.primaryIndicator);
    SetHelpID(m_layout.secondary, m_layout.secondaryTip, m_layout.secondaryHelp, m_layout.secondaryIndicator);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

HRESULT CNameServersDlg::GetPrimary(CString& address)
{
    if (!::IsWindow(m_primary.m_hWnd))
        return E_FAIL;
    address = m_primary.GetIP();
    return S_OK;
}

HRESULT CNameServersDlg::GetSecondary(CString& address)
{
    if (!::IsWindow(m_secondary.m_hWnd))
        return E_FAIL;
    address = m_secondary.GetIP();
    return S_OK;
}

HRESULT CNameServersDlg::SetPrimary(const CString& address)
{
    if (!::IsWindow(m_primary.m_hWnd))
        return E_FAIL;
    m_primary.SetIP(address);
    return S_OK;
}

HRESULT CNameServersDlg::SetSecondary(const CString& address)
{
    if (!::IsWindow(m_secondary.m_hWnd))
        return E_FAIL;
    m_secondary.SetIP(address);
    return S_OK;
}
