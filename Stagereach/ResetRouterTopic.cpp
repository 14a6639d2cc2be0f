/*
 * Gives the cable-modem reset page its help pane and help topic.
 */
#include "Stagereach/ResetRouterTopic.h"

CResetRouterTopic::CResetRouterTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CResetRouterTopic::OnInitDialog()
{
    SetHelpID(2225);
    return CWizardTopic::OnInitDialog();
}
