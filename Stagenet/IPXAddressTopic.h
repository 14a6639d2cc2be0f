// CIPXAddressTopic: the IPX address page (template 3902) of a LAN interface or WAN connection: the
// network number, and on a LAN interface the frame type, with the pictures of the address pages.
#pragma once

#include "Devstore/IPXNode.h"
#include "Stagenet/AddressTopic.h"
#include "Widgetry/IPXEdit.h"

class CIPXAddressTopic : public CAddressTopic {
public:
    static constexpr UINT IDD = 3902;
    static constexpr int kNumber = 1011, kFrameType = 1015, kFrameLabel = 1044, kCaption = 1014;
    static constexpr int kNumberIndicator = 1013, kFrameIndicator = 1016;

    explicit CIPXAddressTopic(CWnd* parent);

    void SetKind(DWORD kind) override;

    CString GetNumber();
    void SetNumber(const char* number);
    // The type shown; IPX_FRAMING_UNKNOWN without a selection.
    IPX_FRAMING_TYPE GetFrameType();
    // The four types of the list select their entry; any other selects "802.2".
    void SetFrameType(IPX_FRAMING_TYPE type);
    // Disabling also clears the selection.
    void EnableFrameType(bool enable);
    void ClearIndicators();

    BOOL OnInitDialog() override;

private:
    CIPXEdit m_number;
};
