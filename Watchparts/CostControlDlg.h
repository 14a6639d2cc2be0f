// CCostControlDlg: the monitor's cost control of ISDN data calls for the router shown: data calls
// on one B channel only, and only inside a time window of the day. OK stores the choices for the
// PC, writes them into the router data and brings the router's time-range list up to date. A
// time that is not complete, and an Apply that fails, are told to the user.
#pragma once

#include "Stagenet/TimeEdit.h"
#include "Watchcore/MonBaseDlg.h"

class CMainFrame;
class CModel;

inline constexpr UINT HELP_COST_CONTROL = 430;

class CCostControlDlg : public CMonBaseDlg {
public:
    // The template id of the wizard's cost control page (3081) belongs to that page.
    static constexpr UINT IDD = 4400;
    static constexpr UINT kOneChannel = 3304, kRestrictTime = 3305, kStart = 3306, kEnd = 3307, kOK = 3312,
                          kCancel = 3313;

    explicit CCostControlDlg(CWnd* parent);

    // The stored choices of the model's router; null changes nothing.
    void SetInfo(CModel* model);
    // Stores and sends the settings: E_FAIL when no router is connected or the router's update
    // could not be started, E_POINTER without a model, else the first failure.
    HRESULT Apply();

    const CString& StartTime() const { return m_strStart; }
    const CString& EndTime() const { return m_strEnd; }
    BOOL OneChannel() const { return m_bOneChannel; }
    BOOL RestrictTime() const { return m_bRestrictTime; }
    CTimeEdit& StartControl() { return m_start; }
    CTimeEdit& EndControl() { return m_end; }

    void OnOK() override;
    void OnCancel() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnOneChannel();
    afx_msg void OnRestrictTime();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pParent;
    BOOL m_bChanged = FALSE;
    CModel* m_pModel = nullptr;
    CTimeEdit m_start;
    CTimeEdit m_end;
    CString m_strStart = "00:00";
    CString m_strEnd = "23:59";
    BOOL m_bOneChannel = FALSE;
    BOOL m_bRestrictTime = FALSE;
};

// Installs the cost control command into the monitor's main window and takes it out again.
void InstallCostControlDialog(CMainFrame& frame);
void UninstallCostControlDialog(CMainFrame& frame);
