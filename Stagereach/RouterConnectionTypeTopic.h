// CRouterConnectionTypeTopic: the page asking how the PC reaches the router (template 3303;
// choice 0 the network, 1 the console cable).
#pragma once

#include "Widgetry/WizardTopic.h"

class CRouterConnectionTypeTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3303;
    static constexpr int kNetwork = 1013, kConsole = 1014, kHelpPane = 1004;

    explicit CRouterConnectionTypeTopic(CWnd* parent);

    HRESULT GetChoice(int* choice);
    HRESULT SetChoice(int choice);

    BOOL OnInitDialog() override;
};
