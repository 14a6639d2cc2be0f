// CSerialCableTopic: the console-cable instructions page (template 3301): three texts, a picture
// of the cable and the help pane.
#pragma once

#include "Widgetry/WizardTopic.h"

class CSerialCableTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3301;
    static constexpr int kPicture = 1084, kHelpPane = 1004;

    explicit CSerialCableTopic(CWnd* parent);
    BOOL OnInitDialog() override;
};
