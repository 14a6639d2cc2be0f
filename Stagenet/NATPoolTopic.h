// CNATPoolTopic: the NAT address pool page (template 3904): no addresses, a first-last range, or a
// network address with its mask. Choosing a form enables its fields; the last-address field, when
// it takes the focus empty, starts with the first address's first three octets.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/WizardTopic.h"

class CNATPoolTopic : public CWizardTopic {
public:
    static constexpr UINT IDD = 3904;
    static constexpr int kNone = 1007, kRange = 1001, kNetwork = 1000;
    static constexpr int kRangeGroup = 1016, kFirst = 1017, kLast = 1018, kNetworkGroup = 1002, kNetworkAddress = 1003,
                         kMask = 1004;
    static constexpr int kFirstIndicator = 1015, kLastIndicator = 1029, kNetworkIndicator = 1005,
                         kMaskIndicator = 1006, kHelpPane = 1031;

    explicit CNATPoolTopic(CWnd* parent);

    // 0 none, 1 range, 2 network: checks exactly one radio and enables that form's fields.
    void SelectMode(int mode);
    int GetMode();
    CString Field(int id);
    void SetField(int id, const char* text);
    void ClearIndicators();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CIPEditControl& Edit(int id);

    CIPEditControl m_first, m_last, m_network, m_mask;
    // The focus is in one of the last-address field's octets: moving between them fills nothing.
    bool m_inLast = false;
};
