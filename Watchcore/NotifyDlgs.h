// The monitor's e-mail notification settings and the critical-error marks of every error handler
// (the registered ones and the monitor's own), opened from the main window's Options menu.
#pragma once

#include "Platform/CString.h"
#include "Watchcore/MonBaseDlg.h"
#include "Window/Controls.h"

#include <vector>

struct ITLErrorHandler;
struct ITLErrorManager;

inline constexpr UINT HELP_EMAIL_NOTIFY = 430;
inline constexpr UINT HELP_CRITICAL_ERRORS = 435;

class CEMailNotifyDlg : public CMonBaseDlg {
public:
    static constexpr UINT IDD = 3079;
    // kCriticalErrors has the same number as CCriticalErrorsDlg::kList. That is no clash, because
    // control ids need to be unique only within one dialog.
    static constexpr UINT kSend = 3291, kAddress = 3281, kCorporate = 3294, kInternet = 3293, kProfile = 3277,
                          kPassword = 3278, kServer = 3295, kCriticalErrors = 2200;

    explicit CEMailNotifyDlg(CWnd* parent);

    void OnOK() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSendEMail();
    afx_msg void OnServerKind();
    afx_msg void OnInternet();
    afx_msg void OnCorporate();
    afx_msg void OnCriticalErrors();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()
};

class CCriticalErrorsDlg : public CMonBaseDlg {
public:
    static constexpr UINT IDD = 3080;
    static constexpr UINT kList = 2200;

    explicit CCriticalErrorsDlg(CWnd* parent);
    ~CCriticalErrorsDlg() override;

    void OnOK() override;
    // Hands out the live control by reference, not a copy; its window exists only while the dialog
    // is open.
    CCheckListBox& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    // Ties one error kind to its handler, so a handler with two kinds needs two entries. Each
    // entry carries its own reference, to be released once when the entry is dropped.
    struct Entry {
        ITLErrorHandler* handler;  // a reference held
        long errorIndex;
    };
    void ReleaseAll();

    CCheckListBox m_list;
    // Starts null, so code that can run before it is set, the destructor included, has to allow
    // for that.
    ITLErrorManager* m_pManager = nullptr;
    std::vector<Entry> m_entries;
};

