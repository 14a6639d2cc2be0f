/*
 * Keeps the append-or-erase choice in the page's two radio buttons alone, so reading or setting it
 * needs an existing window.
 */
#include "Stagereach/EraseConfigTopic.h"

#include "Window/Controls.h"

CEraseConfigTopic::CEraseConfigTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CEraseConfigTopic::OnInitDialog()
{
    SetHelpID(2310);
    SetHelpID(kAppend, 3515, 2311, -1);
    SetHelpID(kErase, 3516, 2312, -1);
    return CWizardTopic::OnInitDialog();
}

HRESULT CEraseConfigTopic::SetErase(BOOL erase)
{
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    // The two ids form the whole range, 1001 to 1002, so checking one button clears the other.
    CheckRadioButton(kAppend, kErase, erase ? kErase : kAppend);
    return S_OK;
}

HRESULT CEraseConfigTopic::GetErase(BOOL* erase)
{
    if (!erase)
        return E_POINTER;
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    *erase = IsDlgButtonChecked(kErase) == BST_CHECKED ? TRUE : FALSE;
    return S_OK;
}
