/*
 * Keeps a group of radio buttons and one bitmap in step. Select and a click both end in Picture,
 * which records the bitmap and redraws the control. Positions in the radio list and the bitmap
 * list correspond, and derived pages use that index as their answer.
 */
#include "Stagenet/RadioPictureTopic.h"

#include "Window/Controls.h"

CRadioPictureTopic::CRadioPictureTopic(UINT templateId, CWnd* parent, int pictureId, std::vector<int> radios,
                                       std::vector<UINT> bitmaps)
    : CWizardTopic(templateId, parent), m_pictureId(pictureId), m_radios(std::move(radios)),
      m_bitmaps(std::move(bitmaps))
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CRadioPictureTopic::OnInitDialog()
{
    m_picture.SubclassDlgItem(m_pictureId, this);
    return CWizardTopic::OnInitDialog();
}

void CRadioPictureTopic::Picture(int index)
{
    // Falls back to the first bitmap for -1 or an index past the end, so the bitmap list must not
    // be empty. The choice is recorded before the window test, so PictureShown knows it even
    // without a control.
    m_shown = index >= 0 && index < static_cast<int>(m_bitmaps.size()) ? m_bitmaps[index] : m_bitmaps.front();
    if (!::IsWindow(m_picture.m_hWnd))
        return;
    m_picture.ClearAll(0);
    m_picture.AddBitmap(m_shown, 0, 0);
}

void CRadioPictureTopic::Select(int index)
{
    if (!::IsWindow(m_hWnd))
        return;
    for (size_t i = 0; i < m_radios.size(); ++i)
        CheckDlgButton(m_radios[i], static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
    Picture(index);
}

int CRadioPictureTopic::Selected()
{
    // Without a window the loop does not run and the answer is -1.
    for (size_t i = 0; ::IsWindow(m_hWnd) && i < m_radios.size(); ++i)
        if (IsDlgButtonChecked(m_radios[i]) == BST_CHECKED)
            return static_cast<int>(i);
    return -1;
}

BOOL CRadioPictureTopic::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, which menu commands carry too, so the id must also match a radio.
    if (HIWORD(wParam) == BN_CLICKED)
        for (size_t i = 0; i < m_radios.size(); ++i)
            if (LOWORD(wParam) == m_radios[i])
                Picture(static_cast<int>(i));
    return CWizardTopic::OnCommand(wParam, lParam);
}
