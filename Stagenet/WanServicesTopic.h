// CSelectWANServicesTopic: the page (template 3903) that asks which protocols a WAN connection
// carries: TCP/IP, IPX or both.
#pragma once

#include "Widgetry/WizardTopic.h"

class CSelectWANServicesTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3903;
    static constexpr int kIp = 1009, kIpx = 1010, kIpIndicator = 1032, kIpxIndicator = 1033, kHelpPane = 9990;

    explicit CSelectWANServicesTopic(CWnd* parent);

    void SetCheck(int id, bool on);
    bool GetCheck(int id);
    void Enable(int id, bool enable);
    void ClearIndicators();

    BOOL OnInitDialog() override;
};
