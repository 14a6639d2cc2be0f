// The serial connection type pages: "SetupLayer12\SelectEncapsulationDState" (leased line with
// HDLC or PPP, Frame Relay, or not sure; ISDN connections get PPP without the page) and
// "SetupLayer12\DunnoEncapsulationDState" (after not sure: what the provider gave). A change of
// encapsulation re-creates the connection as a node of the new type with every reference moved
// to it (CLayer2Replace), publishes it to the connection folder and has the wizard rebuild.
#pragma once

#include "Stagelink/LinkPageState.h"
#include "Widgetry/WizardTopic.h"

// 0 not sure, 1 leased line with HDLC, 2 leased line with PPP, 3 Frame Relay.
enum ENCAPSULATION_CHOICE : int { ENCAPS_NOT_SURE = 0, ENCAPS_HDLC = 1, ENCAPS_PPP = 2, ENCAPS_FRAME_RELAY = 3 };

class CSelectEncapsulationDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3600;
    static constexpr int kLeased = 1009, kFrameRelay = 1010, kNotSure = 1011, kHdlc = 1012, kPpp = 1013;
    static constexpr int kFrameIndicator = 1014, kHdlcIndicator = 1015, kPppIndicator = 1016, kHelpPane = 9990;

    explicit CSelectEncapsulationDlg(CWnd* parent);

    HRESULT SetChoice(int choice);
    HRESULT GetChoice(ENCAPSULATION_CHOICE* choice);
    HRESULT EnableLeasedOptions(BOOL on);
    // several: the interface carries several connections and keeps its encapsulation.
    HRESULT LockChoices(BOOL several);
    void SetPPPAllowed(BOOL allowed) { m_pppAllowed = allowed != FALSE; }
    void SetFileTarget(BOOL file) { m_fileTarget = file != FALSE; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnLeased();
    afx_msg void OnOther();
    DECLARE_MESSAGE_MAP()

private:
    HRESULT PutControls();
    int m_type = -1;  // 0 leased, 1 Frame Relay, 2 not sure
    int m_kind = -1;  // 0 HDLC, 1 PPP
    bool m_pppAllowed = true;
    bool m_fileTarget = false;
};

class CDunnoEncapsulationDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3601;
    static constexpr int kDlci = 1017, kUserPassword = 1018, kNeither = 1019, kHelpPane = 9990;

    explicit CDunnoEncapsulationDlg(CWnd* parent);

    HRESULT SetSelection(int index);
    HRESULT GetSelection(int* index);
    HRESULT EnableUserPassword(BOOL enable);

    BOOL OnInitDialog() override;
};

class CSelectEncapsulationDState : public CLinkPageState {
public:
    CSelectEncapsulationDState() : CLinkPageState(5003, 9045, 0) {}

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT AppliesTest() override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    bool Claims(DWORD code) const override;
    bool KeepsClaimOnBack() const override { return true; }
    bool CompletesOnStay() const override { return true; }
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    CSelectEncapsulationDlg* m_pPage = nullptr;
};

class CDunnoEncapsulationDState : public CLinkPageState {
public:
    CDunnoEncapsulationDState() : CLinkPageState(5004, 0, 0) {}

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT AppliesTest() override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    bool CompletesOnStay() const override { return true; }

private:
    CDunnoEncapsulationDlg* m_pPage = nullptr;
};
