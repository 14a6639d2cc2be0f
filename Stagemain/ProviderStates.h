// "ISPSelectionState" and "ServiceProviderState": the user picks a country and a service file of
// a service provider (or an unlisted provider); a ".cfg" file is checked against the PC and the
// country, and the wizard is handed to the family setup root. The ISP selection state serves a
// single Wren package before the router selection; the service provider state a Wren router
// chosen there among several packages.
#pragma once

#include "Hubcore/RtrInfo.h"
#include "Parcelo/Archiver.h"
#include "Stagemain/ProviderPages.h"
#include "Stagemain/ServiceFiles.h"
#include "Stagemain/StagemainShared.h"
#include "Stagemain/TaskListedState.h"

inline constexpr UINT IDS_SERVICE_SELECTION_TITLE = 8035;
inline constexpr UINT IDS_SERVICE_SELECTION = 8036;
inline constexpr UINT IDH_SERVICE_FILE_UNUSABLE = 7007;
inline constexpr DWORD kReturnServiceFileUnusable = 7007;

// What the two states share: the page, the task-list entry, the checks of a service file and
// applying it to a connected router's model.
class CProviderStateBase : public CTaskListedState {
public:
    CProviderStateBase() : CTaskListedState(IDS_SERVICE_SELECTION) {}
    ~CProviderStateBase() override;

    BEGIN_INTERFACE_MAP(CProviderStateBase)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    CProviderTopic* Page() const { return m_pPage; }
    const RTR_INFO& RouterInfo() const { return m_RtrInfo; }
    const CString& SetupStateName() const { return m_szSetupStateName; }
    DWORD ReturnReason() const { return m_nReturnReason; }
    BOOL AutoLoad() const { return m_bAutoLoad; }

protected:
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

    HRESULT InitPage(CProviderTopic* page);
    HRESULT ShowPage();
    void ShowHelp(UINT id);
    // Tells the user which service file cannot be used and why, with the help text.
    void Refuse(const CString& file, const std::string& why);
    // Removes the named setup root (help 2101 when that fails); the name is emptied.
    void DropRoot(CString& name);
    // The model of the setup root this state added; null without one.
    HRESULT RootModel(CModel** model);
    // The chosen service file applied to the connected router's model as configuration, else
    // as template. False with the reason when it is neither; the model is then as it was.
    bool ApplyServiceFileToModel(std::string& why);
    // The connected router's model follows the file when it fits the router: no service type
    // the router lacks, as many interfaces of the same types in the same order. Analog phone
    // services and the DHCP server's mark are kept as the router has them. False when the file
    // does not fit or cannot be read; the model is then as it was.
    bool ApplyConfiguration(CModel& model, const std::string& path);
    // The pages a ".cfg" service file marks skipped, read into the setup root's model.
    HRESULT ReadSkippedDialogs();
    // The checks of a ".cfg" file before a hand-over. False (told, help 7007) when it cannot be
    // used; facts of the file otherwise.
    bool CheckServiceFile(const CString& country, const CString& file, stagemain::ServiceFileFacts& facts);

    void WriteRouterFields(CArchiver& ar);
    // Fields 7 to 12 of the record; the router record they name (false when none).
    bool ReadRouterFields(CArchiver& ar, RTR_INFO& info, bool& noPackage, bool stopAtMissingPackage);
    void ReadPageFields(CArchiver& ar, int& unlisted, CString& country, int& selection, CString& file);
    void RestorePage(int unlisted, const CString& country, int selection, const CString& file);

    // Analog phone services dropped where the connected router has no phone ports: of the file
    // while it is checked, and of the model after it has taken the file (the first, or every one).
    bool m_bDropEveryFilePots = false;
    bool m_bDropEveryModelPots = true;

    CProviderTopic* m_pPage = nullptr;
    RTR_INFO m_RtrInfo{};
    CString m_szSetupStateName;
    DWORD m_nReturnReason = 0;
    BOOL m_bAutoLoad = FALSE;
};

class CISPSelectionState : public CProviderStateBase {
public:
    CISPSelectionState();
    ISPSelectionDlg* IspPage() const { return static_cast<ISPSelectionDlg*>(m_pPage); }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnOKToSkip() override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    HRESULT SameChoice();
    HRESULT HandOver(const RTR_INFO& info, const _PACKAGE_INFO* package, ITLState** next);
    void WriteRecord(CArchiver& ar);
    HRESULT ReadRecord(CArchiver& ar);

    CString m_strLastCountry;
};

class CServiceProviderState : public CProviderStateBase {
public:
    CServiceProviderState();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnOKToSkip() override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    HRESULT SameChoice();
    void WriteRecord(CArchiver& ar);
    HRESULT ReadRecord(CArchiver& ar);

    CString m_strCountry;
    CString m_strServiceFile;
    BOOL m_bUnlisted = FALSE;
};
