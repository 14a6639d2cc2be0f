// CIPAddressTopic: the IP address page (template 3901) of a LAN interface or a WAN connection: the
// address and mask fields, the DHCP server and auto-discover checks, the note and the pictures.
// An address field that loses the focus fills an empty mask field with the address's class mask.
#pragma once

#include "Stagenet/AddressTopic.h"
#include "Widgetry/IPEditControl.h"

#include <string>

class CIPAddressTopic : public CAddressTopic {
public:
    static constexpr UINT IDD = 3901;
    static constexpr int kAddress = 1011, kMask = 1012, kDhcp = 1034, kAutoDiscover = 1041, kCaption = 1010,
                         kNote = 1015;
    static constexpr int kAddressIndicator = 1013, kMaskIndicator = 1028, kAutoIndicator = 1046;

    explicit CIPAddressTopic(CWnd* parent);

    void SetKind(DWORD kind) override;

    CString GetAddress();
    CString GetMask();
    void SetAddress(const char* address);
    void SetMask(const char* mask);
    void SetNote(const CString& text);
    void ClearIndicators();
    // Shows the help section as an error with a paragraph of text under it (what it is about).
    void ShowErrorDetail(UINT rtfId, const std::string& text);
    // Hiding the DHCP check also clears it.
    void ShowDhcp(bool show);
    void SetDhcp(bool on);
    bool GetDhcp();
    void EnableDhcp(bool enable);
    void ShowAutoDiscover(bool show);
    // Setting it disables the address and mask fields, clearing it enables them.
    void SetAutoDiscover(bool on);
    bool GetAutoDiscover();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void Check(int id, bool on);
    bool Checked(int id);

    CIPEditControl m_address;
    CIPEditControl m_mask;
};
