// CGermanSuccessDlg: the provider success page (template 3805): up to four lines from the
// provider, "Test Connection..." and "Technical Support Information..." which open their modal
// dialogs over the page. The state drives it through private commands (kCommand, the command in
// the low word, a help-text id in the high word) posted so that they run after the current
// message.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

#include <vector>

class CTechInfoDlg;
class CTestConnectionDlg;

class CGermanSuccessDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3805;
    static constexpr int kTestButton = 1050, kTechButton = 1049;
    static constexpr int kLines[4] = {1051, 1052, 1053, 1054};
    static constexpr int kBullets[3] = {1004, 1005, 1006};
    static constexpr UINT kCommand = WM_USER + 200;
    enum Command : WORD {
        kOpenTest = 1225, kOpenTechInfo = 1226, kProblem = 1227, kPassed = 1228, kTechText = 1229, kRefresh = 1230
    };

    explicit CGermanSuccessDlg(CWnd* parent);

    // Both buttons shown, not busy, no dialog open, the standard lines.
    virtual void ResetTexts();
    void Post(Command command, UINT helpTextId = 0);

    CString m_lines[4];
    CString m_routerName;
    int m_showTech = SW_SHOW, m_showTest = SW_SHOW;
    bool m_busy = false;
    CString m_techText;
    std::vector<CString> m_details;

    // The open dialog (null when none).
    CTechInfoDlg* TechInfo() const { return m_pTechInfo; }
    CTestConnectionDlg* TestDialog() const { return m_pTest; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnTest();
    afx_msg void OnTechInfo();
    afx_msg LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();
    // The technical-support text followed by the session transcript "Router.Out".
    CString WithTranscript() const;

    CTechInfoDlg* m_pTechInfo = nullptr;
    CTestConnectionDlg* m_pTest = nullptr;
};
