// CRCNNodeNumberTopic: the page (template 3905) that asks which of the three routers of a small
// company network this one is.
#pragma once

#include "Stagenet/RadioPictureTopic.h"

class CRCNNodeNumberTopic : public CRadioPictureTopic {
public:
    static constexpr UINT IDD = 3905;
    static constexpr int kFirst = 1035, kSecond = 1036, kThird = 1037, kPicture = 1038;

    explicit CRCNNodeNumberTopic(CWnd* parent)
        : CRadioPictureTopic(IDD, parent, kPicture, {kFirst, kSecond, kThird}, {3912, 3913, 3914})
    {
        m_nWinHelpID = 2014;
    }

    BOOL OnInitDialog() override
    {
        SetHelpID(kFirst, 6544, 9574, -1);
        SetHelpID(kSecond, 6545, 9575, -1);
        SetHelpID(kThird, 6546, 9576, -1);
        SetHelpID(9573);
        return CRadioPictureTopic::OnInitDialog();
    }
};
