// CSetupCompletedDlg: the last page of the wizard (template 3804): what was done and what the user
// can do next; its help pane, empty unless the run left settings on the router to be told.
#pragma once

#include "Widgetry/WizardTopic.h"

#include <string>
#include <vector>

class CSetupCompletedDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3804;
    static constexpr int kPicture = 1029, kDone = 1006, kAnother = 1043, kRouterLine = 1044, kOthers = 1045;
    static constexpr int kHelpPane = 9990;
    // The note of settings a run left on the router (9029), as the page's help (no error, no
    // beep; the page has no help of its own that would take its place), the router's first lines
    // after it and how many more (string 6069).
    static constexpr UINT kLeftHelp = 9029, kMoreText = 6069;
    static constexpr size_t kLeftShown = 3;

    explicit CSetupCompletedDlg(CWnd* parent);

    void SetLine(int id, const CString& text);
    CString GetLine(int id) const;
    void ShowLeft(const std::vector<std::string>& lines);
};
