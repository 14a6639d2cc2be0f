/*
 * Ties the cable page to its help pane and its help topic.
 */
#include "Stagereach/SerialCableTopic.h"

CSerialCableTopic::CSerialCableTopic(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
}

BOOL CSerialCableTopic::OnInitDialog()
{
    SetHelpID(2230);
    return CWizardTopic::OnInitDialog();
}
