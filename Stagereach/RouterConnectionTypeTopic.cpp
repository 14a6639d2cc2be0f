/*
 * Turns the page's two radio buttons into a number and back, and ties a help topic to each. A
 * choice can be read or set only while the window exists; one set earlier is refused, not
 * remembered.
 */
#include "Stagereach/RouterConnectionTypeTopic.h"

#include "Window/Controls.h"

CRouterConnectionTypeTopic::CRouterConnectionTypeTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CRouterConnectionTypeTopic::OnInitDialog()
{
    SetHelpID(2210);
    SetHelpID(kNetwork, 3507, 2211, -1);
    SetHelpID(kConsole, 3508, 2212, -1);
    CWizardTopic::OnInitDialog();
    SetChoice(0);
    return TRUE;
}

HRESULT CRouterConnectionTypeTopic::GetChoice(int* choice)
{
    if (!choice)
        return E_POINTER;
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    *choice = IsDlgButtonChecked(kConsole) == BST_CHECKED ? 1 : 0;
    return S_OK;
}

HRESULT CRouterConnectionTypeTopic::SetChoice(int choice)
{
    if (!::IsWindow(m_hWnd))
        return E_FAIL;
    // Any non-zero choice counts as the console.
    CheckRadioButton(kNetwork, kConsole, choice ? kConsole : kNetwork);
    return S_OK;
}
