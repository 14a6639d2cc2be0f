// "SetupType\QueryModel": for a setup that writes a file without a router to ask, the router
// model, its WAN interface card and the options, from which the router data's interfaces, lines
// and supported services are built (template 3402).
#pragma once

#include "Stagekind/ModelDB.h"
#include "Widgetry/WizardTopic.h"
#include "Wizcore/TopicState.h"

#include <string>

class CQueryModelDlg : public CWizardTopic {
public:
    static constexpr UINT IDD = 3402;
    static constexpr int kModel = 1045, kCard = 1046, kModelIndicator = 1047, kHelpPane = 1048;
    static constexpr int kFirewall = 1051, kNAT = 1054, kPAT = 1055, kIPX = 1049, kDHCP = 1056;
    // The card list's last entry on a model with slots: the model goes without a card.
    static constexpr UINT kNoCardText = 4019;

    explicit CQueryModelDlg(CWnd* parent);
    // The models of the table but the template-only ones; the first selected.
    void FillModels(const CModelDB* table);
    // 1 model, 2 card: E_FAIL when no item matches, E_POINTER for no text, E_INVALIDARG otherwise.
    HRESULT SelectItem(int which, const char* text);
    // The selected item's text (unchanged when nothing is selected).
    HRESULT GetItem(int which, CString& text);
    // The card chosen: "" for a model without slots, kNoCard when the user goes without one.
    std::string GetCard();
    // Selects the stored card (kNoCard: the no-card entry); false when the list has no such entry.
    bool SelectCard(const std::string& card);
    static constexpr const char* kNoCard = "none";
    // 1 firewall, 2 NAT, 3 PAT, 4 IPX, 5 DHCP.
    HRESULT SetOption(int option, BOOL on);
    HRESULT GetOption(int option, BOOL* on);
    BOOL OnInitDialog() override;

    void OnModelChanged();
    // The options the selected model offers enabled; PAT only while NAT is off.
    void EnableOptions();
    void OnNATClicked();

private:
    DECLARE_MESSAGE_MAP()
    static int OptionControl(int option);

    const CModelDB* m_pTable = nullptr;
};

class CQueryModelState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override;
    // The archive record: whether the lines were made and the data built (a resumed setup has both).
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    CQueryModelDlg* m_pPage = nullptr;
    CModelDB m_table;
    int m_bLinesCreated = 0;
    int m_bDataBuilt = 0;
};
