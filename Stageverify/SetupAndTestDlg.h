// CSetupAndTestDlg: the apply-and-test page (template 3801): four progress rows (sending the
// configuration, first WAN test, second WAN test, routing test) with their remaining times, the
// Start/Stop button and the progress picture's index in the mode of the WAN destinations.
#pragma once

#include "Platform/CString.h"
#include "Stageverify/TimeText.h"
#include "Widgetry/WizardTopic.h"

#include <cstdint>

class CSetupAndTestDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3801;
    static constexpr int kSendBar = 1017, kFirstBar = 1018, kSecondBar = 1019, kRoutingBar = 1021;
    static constexpr int kSendTime = 1006, kFirstTime = 1036, kSecondTime = 1038, kRoutingTime = 1039;
    static constexpr int kFirstLabel = 1002, kSecondLabel = 1003, kRoutingLabel = 1005;
    static constexpr int kSendMax = 1045, kFirstMax = 1046, kSecondMax = 1047, kRoutingMax = 1048;
    static constexpr int kStartStop = 1020, kHelpPane = 9990, kPicture = 1037;

    explicit CSetupAndTestDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    void SetBarRanges();
    void ResetRun(bool resetBars);
    void BeginPhase(int phase);
    // The current phase's bar and time at seconds left of its budget.
    void StepAndShowRemaining(int seconds);
    // The current phase's time text tells the commands sent in the phase and that the router still
    // answers, over its "Max:" figure too: the phase's budget, which the answers renew, is no bound.
    void ShowCommandsSent(uint64_t sent);
    void ShowRow(int row, bool show);
    void SetPictureMode(int mode)
    {
        m_nMode = mode;
        ShowProgressPicture();
    }
    void ShowCompleted();
    void SetFirstWanLabel(const char* name);
    void SetSecondWanLabel(const char* name);
    void SetRoutingLabel(UINT stringId);
    // The help of a refused command (9012) as error help, the refused line after it and the
    // router's words that refused it (when known); then what the running router lacks (ShowNamedHelp).
    void ShowRefusedCommand(const CString& line, const CString& words, const CString& lacking = CString());
    // A help as error help, what it names after it (in bold; nothing when empty); then, when the
    // running router lacks lines of an old form a change took back (one a line), their help (9033)
    // with them.
    void ShowNamedHelp(UINT help, const CString& what, const CString& lacking = CString());

    int Phase() const { return m_nPhase; }
    int PictureMode() const { return m_nMode; }
    // Index into the mode's picture sequence (0: none).
    int PictureIndex() const { return m_nPicture; }
    // The bitmap of a mode's picture index: mode 0 (a provider) and 1 (a corporate network) have
    // 19 pictures, 2 (both) and 3 (two corporate networks) 23; 0 for none.
    static UINT ProgressBitmap(int mode, int index);
    // The bitmap the picture shows now (0: none).
    UINT ShownBitmap() const { return m_nShownBitmap; }
    int BarPos(int bar);

protected:
    afx_msg void OnStartStop();
    DECLARE_MESSAGE_MAP()

private:
    void SetBar(int bar, int pos);
    int BarMax(int bar) const;
    void SetText(int id, const CString& text);
    void ShowSeconds(int id, int seconds);
    // Shows the picture of the mode and index when it is not the one shown.
    void ShowProgressPicture();
    // Puts the time texts of every row (phase 0) or of one row back beside their "Max:" figures.
    void Narrow(int phase = 0);

    int m_nPhase = 0;
    int m_nMode = 0;
    int m_nPicture = 1;
    bool m_bSecondRow = false;
    UINT m_nShownBitmap = 0;
    // the rows' time texts by phase (1 to 4)
    CTimeText m_spans[4] = {{kSendTime, kSendMax}, {kFirstTime, kFirstMax}, {kSecondTime, kSecondMax},
                            {kRoutingTime, kRoutingMax}};
};
