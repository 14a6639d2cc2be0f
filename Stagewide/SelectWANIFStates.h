// The WAN interface a connection uses: the list page "SetupWAN\SelectWANIFDState" (template 3501,
// every WAN interface) and, for the Heron family, "HeronSetup\HeronSelectWANIFDState" (template
// 3101, on-board port or interface card). A move re-creates the connection when the new interface
// calls for another link type; every reference follows it.
#pragma once

#include "Widgetry/WizardTopic.h"
#include "Wizcore/TopicState.h"

class CInterface;
class CLayer2Node;
class CRouterData;

class CSelectWANIFDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3501;
    static constexpr int kList = 1003, kLabel = 1004, kHelpPane = 9990;
    explicit CSelectWANIFDlg(CWnd* parent);
    // E_OUTOFMEMORY when the list has no room, E_FAIL on any other refusal.
    HRESULT AddEntry(const CString& text, CInterface* itf, BOOL select);
    void Clear();
    // E_FAIL when nothing is selected.
    HRESULT GetSelected(CInterface** itf);
    BOOL OnInitDialog() override;
};

class CHeronSelectWANIFDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3101;
    static constexpr int kOnboard = 1001, kCard = 1002, kName = 1004, kHelpPane = 9990;
    explicit CHeronSelectWANIFDlg(CWnd* parent);
    HRESULT SetChoice(int choice);
    HRESULT GetChoice(int* choice);
    // -1 both, 0 or 1.
    HRESULT SetLabel(int choice, const char* text);
    HRESULT EnableChoice(int choice, BOOL enable);
    BOOL OnInitDialog() override;

private:
    CString m_labels[2];
};

// What both pages share.
class CSelectWANIFBase : public CTopicState {
public:
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;

    virtual HRESULT CreatePage() = 0;
    virtual UINT TitleId() const = 0;
    virtual HRESULT FillPage() = 0;
    // S_OK with *target null: nothing to do; 1 with the page marked: stay.
    virtual HRESULT ChooseTarget(CLayer2Node* connection, CInterface** target) = 0;
    // Marks the choice refused (a full or backup interface).
    virtual void Refuse(CInterface* target) = 0;

    HRESULT CheckSkip();
    CLayer2Node* Connection();
    HRESULT ApplyChoice();

    int m_maxFR = 0;
    int m_maxBRIPPP = 0;
    int m_maxWAN = 0;
    DWORD m_claimed = 0;
};

class CSelectWANIFDState : public CSelectWANIFBase {
protected:
    HRESULT CreatePage() override { return CreateTopic(&m_pPage); }
    UINT TitleId() const override { return 4505; }
    HRESULT FillPage() override;
    HRESULT ChooseTarget(CLayer2Node* connection, CInterface** target) override;
    void Refuse(CInterface* target) override;

private:
    CSelectWANIFDlg* m_pPage = nullptr;
};

class CHeronSelectWANIFDState : public CSelectWANIFBase {
public:
    // Interface number 0 of the model's built-in WAN type is on board; 1 never; above 1 E_INVALIDARG.
    static HRESULT IsOnboardInterface(CRouterData& data, CInterface* itf, BOOL* onboard);
    // The first WAN interface whose on-board answer is onboard; E_FAIL when none.
    static HRESULT FindInterfaceByKind(CRouterData& data, CInterface** out, BOOL onboard);

protected:
    HRESULT CreatePage() override { return CreateTopic(&m_pPage); }
    UINT TitleId() const override { return 3003; }
    HRESULT GetName(CString& name) override;
    HRESULT FillPage() override;
    HRESULT ChooseTarget(CLayer2Node* connection, CInterface** target) override;
    void Refuse(CInterface* target) override;

private:
    CHeronSelectWANIFDlg* m_pPage = nullptr;
};
