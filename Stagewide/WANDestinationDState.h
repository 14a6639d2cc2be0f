// "SetupWAN\WANDestinationDState": whether a connection goes to an Internet service provider or to
// a corporate (or small company) network, within the setup root's connection limits (template 3500).
// A change of a connection with an ISDN backup changes the backup's destination with it.
#pragma once

#include "Widgetry/WizardTopic.h"
#include "Wizcore/TopicState.h"

class CLayer2Node;

class CWANDestinationDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3500;
    static constexpr int kProvider = 1001, kCorporate = 1002, kHelpPane = 9990;

    explicit CWANDestinationDlg(CWnd* parent);
    // 0 provider, 1 corporate; E_INVALIDARG otherwise, E_FAIL without the controls.
    HRESULT SetChoice(int choice);
    HRESULT GetChoice(int* choice);
    // -1 both, 0 or 1 one of them.
    HRESULT EnableChoice(int choice, BOOL enable);
    // The corporate choice's help as the second small company network, or as itself.
    HRESULT SetSecondNetwork(BOOL second);
    BOOL OnInitDialog() override;
};

class CWANDestinationDState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;

private:
    CLayer2Node* Connection();
    HRESULT FillPage();
    HRESULT Apply();
    static void StepCounter(DWORD flags);

    CWANDestinationDlg* m_pPage = nullptr;
    int m_maxISP = 0;
    int m_maxRCN = 0;
};
