// CSaveToFileDlg: the page naming the configuration file the settings are saved in and offering
// a second copy (template 3802): the copy check box, the file name, Browse and the two formats
// (0: configuration file, 1: command file). The name, Browse and the formats are enabled exactly
// while the check box is set.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/WizardTopic.h"

class CSaveToFileDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3802;
    static constexpr int kMakeCopy = 1000, kFileName = 1002, kBrowse = 1003, kConfigFormat = 1005,
                         kCommandFormat = 1006, kDefaultName = 1042, kNameIndicator = 1029, kHelpPane = 9990;

    explicit CSaveToFileDlg(CWnd* parent);

    int GetMakeCopy();
    // 0 configuration file, 1 command file.
    int GetFormat();
    CString GetFileName();
    void SetDefaultFileName(const CString& name);
    // The name as Browse would leave it: the format's suffix added when the chosen name lacks it
    // (formatFilter: the format's own filter was in use), put into the list and selected.
    void ChooseFile(const CString& path, bool formatFilter);

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnMakeCopy();
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    void EnableCopyControls();
};
