// CISDNSettingsDlg: the ISDN settings page (template 3602): automatic detection of switch type
// and SPIDs, the switch type list of the PC's region and the two SPIDs. The SPID fields follow
// the chosen switch type: disabled while detection is checked or for a type that takes none.
#pragma once

#include "Devstore/Switch.h"
#include "Platform/CString.h"
#include "Widgetry/PhoneEdit.h"
#include "Widgetry/WizardTopic.h"

#include <map>

class CISDNSettingsDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3602;
    static constexpr int kAutoDetect = 1001, kSwitchList = 1002, kSpid1 = 1003, kSpid2 = 1004;
    static constexpr int kAutoIndicator = 1005, kSwitchIndicator = 1006, kSpid1Indicator = 1007,
                         kSpid2Indicator = 1008, kPicture = 1047, kHelpPane = 9990;
    static constexpr int kSpidLimit = 21;

    explicit CISDNSettingsDlg(CWnd* parent);

    HRESULT ResetSwitchTypes();
    // Appends a type with its SPID mode (0 none, 1 required, 2 optional); select: make it current.
    HRESULT AddSwitchType(const CString& name, SWITCH_TYPE type, int mode, BOOL select);
    HRESULT GetSelectedSwitchType(SWITCH_TYPE* type);
    HRESULT EnableSwitchList(BOOL enable);
    HRESULT SetSPID1(const char* text) { return SetField(kSpid1, text); }
    HRESULT GetSPID1(CString& text) { return GetField(kSpid1, text); }
    HRESULT SetSPID2(const char* text) { return SetField(kSpid2, text); }
    HRESULT GetSPID2(CString& text) { return GetField(kSpid2, text); }
    HRESULT SetAutoDetect(BOOL on);
    HRESULT GetAutoDetect(BOOL* on);
    // Disabling also clears the check box.
    HRESULT EnableAutoDetect(BOOL enable);

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnAutoDetectClicked();
    afx_msg void OnSwitchChanged();
    DECLARE_MESSAGE_MAP()

private:
    HRESULT GetField(int id, CString& text);
    HRESULT SetField(int id, const char* text);
    void UpdateControls();
    void UpdateSpidFields();

    bool m_listAllowed = true;
    std::map<SWITCH_TYPE, int> m_modes;
    CPhoneEdit m_spid1, m_spid2;
};
