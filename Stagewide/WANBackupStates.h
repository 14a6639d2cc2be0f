// The ISDN backup of a connection: the folder "SetupWAN\WANBackupDSState", last in each connection
// folder and passed over while no backup is possible, and its page "SetupWAN\SelectBackupDState"
// (template 3503) that adds or removes the backup connection and its settings folder.
#pragma once

#include "Widgetry/WizardTopic.h"
#include "Wizcore/FolderState.h"
#include "Wizcore/TopicState.h"

class CArchiver;
class CLayer2Node;

class CWANBackupDSState : public CFolderState {
public:
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    // Sets STATE_DATA_BACKUP_CONNECTION; 1 when no backup is possible.
    HRESULT CheckBackupPossible();
    HRESULT StreamIn(CArchiver& ar);
    HRESULT StreamOut(CArchiver& ar);
};

class CSelectBackupDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3503;
    static constexpr int kYes = 1009, kNo = 1010, kPort = 1047, kHelpPane = 9990;

    explicit CSelectBackupDlg(CWnd* parent);
    HRESULT SetUseBackup(BOOL use);
    HRESULT GetUseBackup(BOOL* use);
    BOOL OnInitDialog() override;
};

class CSelectBackupDState : public CTopicState {
public:
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    HRESULT CheckSkip();
    // The connection being backed up: the connection folder's.
    CLayer2Node* MainConnection();
    HRESULT Apply();
    HRESULT AddBackup(CLayer2Node* main);
    HRESULT RemoveBackup(CLayer2Node* main);
    HRESULT RestoreBackup();
    void RemoveSettingsFolder();
    void BroadcastRebuild();

    CSelectBackupDlg* m_pPage = nullptr;
};
