// CRCNTypeTopic: the page (template 3906) that asks whether the router at the other end is set up
// with this product too (a new small-company network) or is an existing corporate network.
#pragma once

#include "Stagenet/RadioPictureTopic.h"

class CRCNTypeTopic : public CRadioPictureTopic {
public:
    static constexpr UINT IDD = 3906;
    static constexpr int kYes = 1040, kNo = 1039, kPicture = 1045;

    explicit CRCNTypeTopic(CWnd* parent) : CRadioPictureTopic(IDD, parent, kPicture, {kYes, kNo}, {3915, 3916})
    {
        m_nWinHelpID = 2002;
    }

    BOOL OnInitDialog() override
    {
        SetHelpID(kYes, 6542, 9571, -1);
        SetHelpID(kNo, 6543, 9572, -1);
        SetHelpID(9570);
        return CRadioPictureTopic::OnInitDialog();
    }
};
