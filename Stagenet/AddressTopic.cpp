/*
 * Fills the parts shared by the address pages: two texts, a back-panel picture and a network
 * picture composed of bitmaps. OnInitDialog ties the two picture controls to the dialog's items,
 * and the setters do nothing to a control whose window does not exist yet.
 */
#include "Stagenet/AddressTopic.h"

CAddressTopic::CAddressTopic(UINT templateId, int captionId, CWnd* parent)
    : CWizardTopic(templateId, parent), m_captionId(captionId)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CAddressTopic::OnInitDialog()
{
    m_network.SubclassDlgItem(kNetworkPicture, this);
    m_backPanel.SubclassDlgItem(kBackPanel, this);
    return CWizardTopic::OnInitDialog();
}

void CAddressTopic::SetText(int id, const CString& text)
{
    if (CWnd* item = ::IsWindow(m_hWnd) ? GetDlgItem(id) : nullptr)
        item->SetWindowText(text);
}

void CAddressTopic::SetPrompt(const CString& text) { SetText(kPrompt, text); }
void CAddressTopic::SetCaption(const CString& text) { SetText(m_captionId, text); }

void CAddressTopic::SetBackPanel(UINT bitmap, HINSTANCE module)
{
    // Stored before the window check, so BackPanel() returns the id even when nothing could be
    // drawn.
    m_backPanelId = bitmap;
    if (!::IsWindow(m_backPanel.m_hWnd))
        return;
    m_backPanel.ClearAll(0);
    if (bitmap != 0)
        m_backPanel.AddBitmap(bitmap, 0, 0, module);
    m_backPanel.ShowWindow(bitmap != 0 ? SW_SHOW : SW_HIDE);
}

void CAddressTopic::SetNetworkPicture(const std::vector<NetworkPicturePart>& parts)
{
    if (!::IsWindow(m_network.m_hWnd))
        return;
    // Removes the former parts first; otherwise a second call would draw over them.
    m_network.ClearAll(0);
    for (const auto& p : parts)
        m_network.AddBitmap(p.bitmap, p.x, p.y, nullptr, 0);
    m_network.Invalidate();
}
