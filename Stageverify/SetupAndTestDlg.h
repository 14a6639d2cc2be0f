// CSetupAndTestDlg: the apply-and-test page (template 3801): four progress rows (sending the
// configuration, first WAN test, second WAN test, routing test) with their remaining times, the
// Start/Stop button and the progress picture's index in the mode of the WAN destinations.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CSetupAndTestDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3801;
    static constexpr int kSendBar = 1017, kFirstBar = 1018, kSecondBar = 1019, kRoutingBar = 1021;
    static constexpr int kSendTime = 1006, kFirstTime = 1036, kSecondTime = 1038, kRoutingTime = 1039;
    static constexpr int kFirstLabel = 1002, kSecondLabel = 1003, kRoutingLabel = 1005;
    static constexpr int kFirstMax = 1046, kSecondMax = 1047, kRoutingMax = 1048;
    static constexpr int kStartStop = 1020, kHelpPane = 9990;

    explicit CSetupAndTestDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    void SetBarRanges();
    void ResetRun(bool resetBars);
    void BeginPhase(int phase);
    void StepAndShowRemaining(int seconds);
    void ShowRow(int row, bool show);
    void SetPictureMode(int mode) { m_nMode = mode; }
    void ShowCompleted();
    void SetFirstWanLabel(const char* name);
    void SetSecondWanLabel(const char* name);
    void SetRoutingLabel(UINT stringId);
    // The help of a refused command (9012) as error help, the refused line after it.
    void ShowRefusedCommand(const CString& line);

    int Phase() const { return m_nPhase; }
    int PictureMode() const { return m_nMode; }
    // Index into the mode's picture sequence (0: none).
    int PictureIndex() const { return m_nPicture; }
    int BarPos(int bar);

protected:
    afx_msg void OnStartStop();
    DECLARE_MESSAGE_MAP()

private:
    void SetBar(int bar, int pos);
    int BarMax(int bar) const;
    void SetText(int id, const CString& text);
    void ShowSeconds(int id, int seconds);

    int m_nPhase = 0;
    int m_nMode = 0;
    int m_nPicture = 1;
    bool m_bSecondRow = false;
};
