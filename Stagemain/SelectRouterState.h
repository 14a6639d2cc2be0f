// "SelectRouterState": the page on which the user picks a recorded router, a new router of a
// package or a configuration file for a package; on Next the state hands the wizard over to the
// family setup root with the chosen router's information.
#pragma once

#include "Hubcore/RtrInfo.h"
#include "Parcelo/Archiver.h"
#include "Stagemain/StagemainShared.h"
#include "Stagemain/TaskListedState.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardTopic.h"

inline constexpr UINT IDD_SELECT_ROUTER = 3001;
inline constexpr UINT IDS_SELECT_ROUTER_TITLE = 8007;
inline constexpr UINT IDS_ROUTER_LIST_FAILED = 8014;
inline constexpr UINT IDS_ROUTER_SELECTION = 8020;
// Help sections of the page.
inline constexpr UINT IDH_SELECT_ROUTER = 2000;
inline constexpr UINT IDH_HAND_OVER_FAILED = 2101;
inline constexpr UINT IDH_NO_SELECTION = 2102;
inline constexpr UINT IDH_MODEL_NOT_SUPPORTED = 2103;
inline constexpr UINT IDH_NO_PACKAGE = 2104;
inline constexpr UINT IDH_VERSION_TOO_OLD = 2105;

// The router list of the page: a double click on the selected entry is Next, a click on an entry
// tells the page.
class CSetupRouterListCtrl : public CRouterListCtrl {
protected:
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class SelectRouterDlg : public CWizardTopic {
public:
    static constexpr int kHelpPaneId = 9990, kListPlaceId = 1002;

    // Creates the modeless page from template 3001.
    explicit SelectRouterDlg(CWnd* parent);
    ~SelectRouterDlg() override;

    BOOL OnInitDialog() override;
    // Shows the page's help, refills the list and focuses it.
    void Refresh();
    // 1 a recorded router, 2 a package entry. E_FAIL when the list fails.
    HRESULT GetSelType(int* type);
    // E_POINTER for null; E_UNEXPECTED when no router entry is selected.
    HRESULT GetSelRouter(_ROUTER_INFO* router);
    // E_POINTER for a null out; E_UNEXPECTED when no package entry is selected.
    HRESULT GetSelPackage(const _PACKAGE_INFO** package, BOOL* createFile);
    // Selects the entry of a choice: its recorded router, or its package's "Add a New" or
    // "Create File for" entry. False when the list holds none.
    bool SelectChoice(const RTR_INFO& choice);

    CSetupRouterListCtrl& List() { return m_list; }

private:
    CSetupRouterListCtrl m_list;
};

class CSelectRouterState : public CTaskListedState {
public:
    CSelectRouterState();
    ~CSelectRouterState() override;

    BEGIN_INTERFACE_MAP(CSelectRouterState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    SelectRouterDlg* Page() const { return m_pPage; }
    const RTR_INFO& RouterInfo() const { return m_RtrInfo; }
    const CString& SetupStateName() const { return m_szSetupStateName; }
    DWORD ReturnReason() const { return m_nReturnReason; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override;

private:
    int IsAutoLoadExists();
    HRESULT ApplyAutoLoad(const RTR_INFO& chosen, ITLState** next);
    HRESULT AutoLoadFailed();
    HRESULT Claim(DWORD msg, LPARAM param);
    void ShowHelp(UINT id);
    void WriteRecord(CArchiver& ar);
    HRESULT ReadRecord(CArchiver& ar);

    SelectRouterDlg* m_pPage = nullptr;
    RTR_INFO m_RtrInfo{};
    RTR_INFO m_DefaultRtrInfo{};
    int m_nPackages = 0;
    BOOL m_bSkipHandedOver = FALSE;
    CString m_szSetupStateName;
    DWORD m_nReturnReason = 0;
    BOOL m_bAutoLoad = FALSE;
    BOOL m_bAutoLoadApplied = FALSE;
    BOOL m_bShowRestoredChoice = FALSE;  // the list is to show the choice read from the archive
};
