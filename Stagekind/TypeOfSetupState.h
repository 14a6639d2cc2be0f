// "SetupType\TypeOfSetup": the wizard's pages, or a predefined configuration file (".cfg") or
// configuration template (".tpl"), chosen on template 3400. A configuration file that fits the
// connected router is read into the router data; a template is handed to a parser that the model
// keeps. "autoload.cfg" in the current folder is applied on the first entry without the page.
// Its archive record keeps the automatic load's marks, the file chosen and whether it is a
// template, which is read again into a new parser when the wizard is started again.
#pragma once

#include "Widgetry/WizardTopic.h"
#include "Parcelo/Archiver.h"
#include "Wizcore/TopicState.h"

class CTypeOfSetupDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3400;
    static constexpr int kWizard = 1005, kFile = 1006, kFileName = 1002, kBrowse = 1003, kIndicator = 1028;
    static constexpr int kHelpPane = 9990;

    explicit CTypeOfSetupDlg(CWnd* parent);
    // A template-only model: the file choice only, its help.
    void SetRouterModel(const CString& model);
    HRESULT GetSetupType(int* type);
    HRESULT SetSetupType(int type);
    HRESULT GetFileName(CString& name);
    HRESULT SetFileName(const CString& name);
    BOOL OnInitDialog() override;
    // The folder the file dialog opens in: the program's "Templates" folder.
    static CString TemplatesFolder();

    afx_msg void OnWizard();
    afx_msg void OnFile();
    afx_msg void OnBrowse();

private:
    void EnableFile(BOOL enable);
    DECLARE_MESSAGE_MAP()

    CString m_strRouterModel;
};

class CTypeOfSetupState : public CTopicState {
public:
    // Reads file into the model (a fitting configuration file) or hands it to a template parser.
    // *failed when it is neither; E_OUTOFMEMORY when no parser can be made; else 0.
    HRESULT LoadSetupFile(const CString& file, int* isTemplate, int* failed);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    HRESULT OnOKToSkip() override;

private:
    HRESULT WriteRecord(CArchiver& ar);
    HRESULT ReadRecord(CArchiver& ar);
    void CheckAutoLoad();
    HRESULT Refuse(UINT help);
    void DropTemplate();

    int m_bAutoLoadExists = 0;
    int m_bAutoLoadDone = 0;
    CString m_strAutoLoadPath;
    CTypeOfSetupDlg* m_pPage = nullptr;
};
