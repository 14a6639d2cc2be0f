// The dialogs that bring a router on line: the connect progress dialog, the security information
// dialog (the login, which starts the connection) and the router connection dialog (a router's
// name, model and Telnet or console connection).
#pragma once

#include "Localsys/HostPC.h"
#include "Platform/CString.h"
#include "Platform/Countdown.h"
#include "Watchcore/MonBaseDlg.h"
#include "Widgetry/IPEditControl.h"
#include "Window/Controls.h"

class CModel;

// Shown while the monitor connects; ends only from outside (the root ends it with the
// connection's result). When its 120 seconds are spent it cancels the model's requests and
// ends with IDCANCEL, so the security dialog under it can try again.
class CConnectProgressDlg : public CMonBaseDlg {
public:
    static constexpr int kBudgetSeconds = 120;
    static constexpr UINT kTimerId = 1000;

    CConnectProgressDlg(const char* routerName, CWnd* parent, CModel* model = nullptr);
    BOOL OnInitDialog() override;
    int Elapsed() const { return m_nElapsed; }

protected:
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CString m_strRouterName;
    CProgressCtrl m_progress;
    CModel* m_pModel;
    int m_nElapsed = 0;  // seconds of the budget passed on the program's clock
    CCountdown m_budget;
};

// Asks for the login user name and the two passwords, stores them in the router data and starts
// the connection; stays open when the connection fails so the user can try again. The passwords
// are wiped when the dialog ends.
class CSecurityInfoDlg : public CMonBaseDlg {
public:
    CSecurityInfoDlg(const CString& routerName, CModel* model, CWnd* parent);
    ~CSecurityInfoDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    afx_msg void OnConnection();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void WipeSecrets();

    CModel* m_pModel;
    CString m_strRouterName;
    CString m_strPassword;
    CString m_strEnablePassword;
    CString m_strUserName;
};

// Edits a router record. Modes: 0 add a router, 1 properties of a router not monitored, 2
// properties of a monitored router (or the security dialog's connection button).
class CRouterConnectionDlg : public CMonBaseDlg {
public:
    static constexpr int kMaxRouterName = 24;  // what the router record keeps

    CRouterConnectionDlg(const CString& caption, CWnd* parent, int mode);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    _ROUTER_INFO m_RouterInfo;

protected:
    afx_msg void OnKindChanged();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    void ApplyEnabling();

    CString m_strCaption;
    CString m_strName;
    int m_nCOMPort = 1;
    int m_nTelnetPort = 23;
    int m_nKind = 0;
    int m_bStandardTelnet = TRUE;
    int m_bFindCOMPort = TRUE;
    int m_nMode;
    CIPEditControl m_address;
};
