// CResetRouterTopic: the cable-modem reset page (template 3307): what to do, a picture of the
// modem and the help pane.
#pragma once

#include "Widgetry/WizardTopic.h"

class CResetRouterTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3307;
    static constexpr int kPicture = 1042, kHelpPane = 1004;

    explicit CResetRouterTopic(CWnd* parent);
    BOOL OnInitDialog() override;
};
