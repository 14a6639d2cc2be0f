/*
 * Lets the user choose a router model, a WAN card and options, and builds the router data from
 * them. On entry the state reads the model table once, fills the page from it and shows what the
 * router data already holds. On a forward exit it compares the page with the router data and
 * rebuilds through BuildRouterFromModel when something differs or nothing has been built yet. The
 * page keeps only a pointer to the state's table. Two flags, saved in the archive record, remember
 * whether the data was built and the lines created.
 */
#include "Stagekind/QueryModelState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/GUISetting.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Localsys/HostPC.h"
#include "Parcelo/Archiver.h"
#include "Stagekind/ModelBuild.h"
#include "Stagekind/SetupFileName.h"
#include "Widgetry/ResourceText.h"
#include "Window/Controls.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateRecord.h"
#include "Wizcore/StateTypes.h"

#include <cstring>

namespace {

// The router data keeps the chosen card under this name: a card's name, or "none" for a model with
// slots set up without one. A model without slots has no such setting.
constexpr const char* kCardSetting = "InstalledInterfaceCard";

// Pairs the page's option number, as taken by SetOption and GetOption, with the router data's
// service.
struct Option {
    int number;
    SERVICE_TYPE service;
};
// OnExitState walks this table by index next to its own list of ModelOptions fields, so the order
// here and there must match, and its loop count of five must follow the length.
constexpr Option kOptions[] = {{1, SERVICE_FIREWALL}, {2, SERVICE_NAT}, {3, SERVICE_PAT}, {4, SERVICE_IPXROUTING},
                               {5, SERVICE_DHCPSERVER}};

}  // namespace

// ---- page ----

BEGIN_MESSAGE_MAP(CQueryModelDlg, CWizardTopic)
    ON_CBN_SELCHANGE(kModel, OnModelChanged)
    ON_BN_CLICKED(kNAT, OnNATClicked)
END_MESSAGE_MAP()

CQueryModelDlg::CQueryModelDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 1001;
}

BOOL CQueryModelDlg::OnInitDialog()
{
    SetHelpID(7008);
    // The model is the one field given an error indicator here; OnExitState raises it when no
    // model is chosen.
    SetHelpID(kModel, 4015, 7009, kModelIndicator);
    SetHelpID(kCard, 4017, 7011, -1);
    SetHelpID(kFirewall, 4018, 7012, -1);
    SetHelpID(kNAT, 4020, 7013, -1);
    SetHelpID(kPAT, 4022, 7016, -1);
    SetHelpID(kIPX, 4021, 7014, -1);
    SetHelpID(kDHCP, 4023, 7017, -1);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

// Gives 0 for a number outside 1 to 5, which SetOption and GetOption turn into E_INVALIDARG.
int CQueryModelDlg::OptionControl(int option)
{
    switch (option) {
    case 1: return kFirewall;
    case 2: return kNAT;
    case 3: return kPAT;
    case 4: return kIPX;
    case 5: return kDHCP;
    default: return 0;
    }
}

void CQueryModelDlg::FillModels(const CModelDB* table)
{
    // The pointer is kept, not a copy, and later lookups go through it, so the table must outlive
    // the page's use of it.
    m_pTable = table;
    auto* models = static_cast<CComboBox*>(GetDlgItem(kModel));
    if (!models || !table)
        return;
    models->ResetContent();
    for (const _MODEL_DB_INFO& m : table->Models())
        if (!CModelDB::IsTemplateOnly(m.strModel))
            models->AddString(m.strModel.c_str());
    // This leaves the card list and option boxes alone; SelectItem brings them into line through
    // OnModelChanged.
    models->SetCurSel(0);
}

HRESULT CQueryModelDlg::SelectItem(int which, const char* text)
{
    if (which != 1 && which != 2)
        return E_INVALIDARG;
    if (text == nullptr)
        return E_POINTER;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(which == 1 ? kModel : kCard));
    if (!combo || combo->SelectString(-1, text) < 0)
        return E_FAIL;
    // The card list and the option boxes depend on the model, so a selection made by code runs the
    // same handler as one made by the user.
    if (which == 1)
        OnModelChanged();
    return S_OK;
}

HRESULT CQueryModelDlg::GetItem(int which, CString& text)
{
    if (which != 1 && which != 2)
        return E_INVALIDARG;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(which == 1 ? kModel : kCard));
    if (!combo)
        return E_FAIL;
    const int at = combo->GetCurSel();
    // With no selection the text stays as passed in and the result is still S_OK, so callers pass
    // an empty string and test for that.
    if (at >= 0)
        combo->GetLBText(at, text);
    return S_OK;
}

HRESULT CQueryModelDlg::SetOption(int option, BOOL on)
{
    const int id = OptionControl(option);
    if (id == 0)
        return E_INVALIDARG;
    if (!GetDlgItem(id))
        return E_FAIL;
    CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    return S_OK;
}

HRESULT CQueryModelDlg::GetOption(int option, BOOL* on)
{
    if (on == nullptr)
        return E_POINTER;
    const int id = OptionControl(option);
    if (id == 0)
        return E_INVALIDARG;
    if (!GetDlgItem(id))
        return E_FAIL;
    *on = IsDlgButtonChecked(id) ? TRUE : FALSE;
    return S_OK;
}

// Refills the card list for the selected model, then updates the option boxes. Without a table, a
// selection or a matching line, the page stays as it is.
void CQueryModelDlg::OnModelChanged()
{
    CString model;
    GetItem(1, model);
    const _MODEL_DB_INFO* info = m_pTable && !model.IsEmpty() ? m_pTable->Find(model.Str()) : nullptr;
    if (info == nullptr)
        return;
    auto* cards = static_cast<CComboBox*>(GetDlgItem(kCard));
    if (cards) {
        cards->EnableWindow(info->nCardSlots != 0);
        // The chosen card is read before the list is emptied, so it can be selected again if the
        // new model offers it too.
        CString chosen;
        GetItem(2, chosen);
        cards->ResetContent();
        // A model without slots has no card to offer; one with slots may also go without.
        if (info->nCardSlots != 0) {
            // The names fill the array from the front, so the first empty one ends them.
            for (const std::string& card : info->strCards) {
                if (card.empty())
                    break;
                cards->AddString(card.c_str());
            }
            cards->AddString(widgetry::LoadText(kNoCardText));
            const int at = chosen.IsEmpty() ? -1 : cards->FindStringExact(-1, chosen);
            // If the user had "Serial" and the new model offers it, it stays selected; otherwise
            // the first entry is taken.
            cards->SetCurSel(at >= 0 ? at : 0);
        }
    }
    EnableOptions();
}

// Changes only whether the boxes can be clicked; their check marks stay as they are.
void CQueryModelDlg::EnableOptions()
{
    CString model;
    GetItem(1, model);
    const _MODEL_DB_INFO* info = m_pTable && !model.IsEmpty() ? m_pTable->Find(model.Str()) : nullptr;
    if (info == nullptr)
        return;
    const struct {
        int id;
        int on;
    } enable[] = {{kFirewall, info->bFirewall}, {kNAT, info->bNAT}, {kDHCP, info->bDHCP}, {kIPX, info->bIPX}};
    for (const auto& e : enable)
        if (CWnd* box = GetDlgItem(e.id))
            box->EnableWindow(e.on);
    // PAT needs both the model's support and NAT unchecked: with bPAT 1 and NAT checked, the box
    // is disabled. The NAT box must therefore be set before this runs.
    if (CWnd* pat = GetDlgItem(kPAT))
        pat->EnableWindow(info->bPAT && !IsDlgButtonChecked(kNAT));
}

// An empty list means a model without slots, since OnModelChanged gives a model with slots at
// least the no-card entry. That entry's display text is turned into the fixed word "none", so the
// stored setting does not depend on the resource text.
std::string CQueryModelDlg::GetCard()
{
    auto* cards = static_cast<CComboBox*>(GetDlgItem(kCard));
    if (!cards || cards->GetCount() == 0)
        return "";
    CString card;
    GetItem(2, card);
    return card == widgetry::LoadText(kNoCardText) ? kNoCard : card.Str();
}

bool CQueryModelDlg::SelectCard(const std::string& card)
{
    if (card == kNoCard)
        return SUCCEEDED(SelectItem(2, widgetry::LoadText(kNoCardText)));
    auto* cards = static_cast<CComboBox*>(GetDlgItem(kCard));
    // The match must be exact: a prefix search for "ISDN BRI" could also stop at "ISDN BRI
    // (Leased)".
    const int at = cards ? cards->FindStringExact(-1, card.c_str()) : -1;
    if (at < 0)
        return false;
    cards->SetCurSel(at);
    return true;
}

void CQueryModelDlg::OnNATClicked()
{
    const bool nat = IsDlgButtonChecked(kNAT) != 0;
    // PAT's check mark follows NAT both ways: checking NAT checks it, unchecking NAT clears it.
    CheckDlgButton(kPAT, nat ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* pat = GetDlgItem(kPAT))
        pat->EnableWindow(!nat);
}

// ---- state ----

HRESULT CQueryModelState::OnInit(DWORD)
{
    // Only running out of memory fails the start. After any other failure m_pPage may be null,
    // which is why entry and exit test it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Gives 0 when the page is to be shown and 1 when it is to be passed over. It is shown only for a
// setup to a file, without a template and with no setup file name given.
HRESULT CQueryModelState::OnOKToSkip()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CTemplateFileParser* parser = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    DWORD device = 0;
    // Success from GetTFP counts against the page here, as it means a template is in use; for the
    // other calls failure does.
    if (FAILED(GetModel(model)) || !model || SUCCEEDED(model->GetTFP(&parser)) || FAILED(model->GetRouterData(&data)) ||
        !data || FAILED(data->GetRoutersPackage(&package)) || !package || FAILED(model->GetDeviceType(&device)) ||
        device != DEVICE_TYPE_FILE)
        return 1;
    CString name = GetSetupFileName();
    if (std::strcmp(package->szName, "Wren Router") == 0) {
        CHostPC* host = nullptr;
        int enabled = 0;
        if (FAILED(CHostPC::Instance(&host)) || !host)
            return 1;
        // For this package with service selection enabled, the host's file name replaces the
        // general one: "autoload.cfg" there gives 1, an empty name gives 0.
        if (SUCCEEDED(host->IsServiceSelectionEnabled(&enabled)) && enabled)
            name = CHostPC::strCFG_FileName;
    }
    return name.IsEmpty() ? 0 : 1;
}

HRESULT CQueryModelState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (OnOKToSkip() != 0)
        return 1;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || !model || FAILED(hr = model->GetRouterData(&data)) || !data ||
        FAILED(hr = data->GetRoutersPackage(&package)) || !package)
        return FAILED(hr) ? hr : E_POINTER;
    if (!m_pPage)
        return E_FAIL;
    // The file is read once and later entries reuse the table. A failed read leaves it empty, so
    // the next entry tries again.
    if (m_table.Empty()) {
        if (!m_table.Read(CModelDB::kFileName, package->szSupportedTypes) || m_table.Empty())
            return E_FAIL;
        m_pPage->FillModels(&m_table);
    }
    char routerModel[257] = {};
    data->GetRouterModel(routerModel, sizeof routerModel);
    const char* wanted = routerModel[0] ? routerModel : m_table.Models()[0].strModel.c_str();
    // Selecting the model also fills the card list, so this must come before SelectCard.
    if (FAILED(m_pPage->SelectItem(1, wanted)))
        return E_FAIL;
    // The stored card, on a model that has slots. A card the model's line no longer offers (or
    // one kept for a model without slots) leaves the page's choice shown rather than passing over
    // the page.
    CGUISetting* setting = nullptr;
    // The buffer starts zeroed and GetValue is offered one byte less, so the last byte stays a
    // terminator.
    char card[257] = {};
    if (SUCCEEDED(data->GetGUISetting(kCardSetting, &setting)) && setting &&
        SUCCEEDED(setting->GetValue(card, sizeof card - 1)) && card[0])
        m_pPage->SelectCard(card);
    // The boxes start from the services the router data supports now, not from what the model's
    // line offers.
    for (const Option& o : kOptions) {
        int supported = 0;
        if (FAILED(hr = data->GetServiceSupported(o.service, &supported)))
            return hr;
        m_pPage->SetOption(o.number, supported);
    }
    // PAT goes with NAT: its box follows the NAT just set.
    m_pPage->EnableOptions();
    // Removes the mark an earlier exit without a model may have left.
    m_pPage->ClearErrorIndicator();
    ShowTopic(true);
    return 0;
}

HRESULT CQueryModelState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Going back neither checks the page nor builds anything.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage)
        return E_FAIL;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetRouterData(&data)) || !data)
        return E_POINTER;
    CString chosen;
    m_pPage->GetItem(1, chosen);
    if (chosen.IsEmpty()) {
        m_pPage->SetErrorIndicatorRaw(CQueryModelDlg::kModelIndicator, 1);
        m_pPage->DisplayHelpText(7015, 1, 1);
        return 1;
    }
    // Everything is checked before the router data changes: a model missing from the table or a
    // card of no known kind leaves it as it was.
    const _MODEL_DB_INFO* info = m_table.Find(chosen.Str());
    if (info == nullptr)
        return E_FAIL;
    // "" for a model without slots, kNoCard for a model set up without one.
    const std::string card = info->nCardSlots != 0 ? m_pPage->GetCard() : std::string();
    ModelOptions options;
    BOOL on = 0;
    int* fields[] = {&options.firewall, &options.nat, &options.pat, &options.ipx, &options.dhcp};
    bool changed = false;
    for (int i = 0; i < 5; ++i) {
        m_pPage->GetOption(kOptions[i].number, &on);
        *fields[i] = on ? 1 : 0;
        int supported = 0;
        data->GetServiceSupported(kOptions[i].service, &supported);
        // Both sides are reduced to true or false first, so a supported value other than 1 does
        // not count as a change.
        changed = changed || (supported != 0) != (on != 0);
    }
    char routerModel[257] = {};
    data->GetRouterModel(routerModel, sizeof routerModel);
    changed = changed || chosen != routerModel;
    CGUISetting* setting = nullptr;
    char stored[257] = {};
    if (SUCCEEDED(data->GetGUISetting(kCardSetting, &setting)) && setting)
        setting->GetValue(stored, sizeof stored - 1);
    // A model without slots and no stored setting compares "" with "", no change. Choosing no card
    // for the first time compares "none" with "", a change.
    changed = changed || card != stored;

    int fromFile = 0;
    data->GetFromCfgFile(&fromFile);
    // Data read from a configuration file and left unchanged counts as already built, lines
    // included, so the test below returns before a rebuild could replace what the file held.
    if (!changed && fromFile) {
        m_bDataBuilt = 1;
        m_bLinesCreated = 1;
        data->AddSupportedService(SERVICE_NETBIOSACCESSLIST);
    }
    if (!changed && m_bDataBuilt)
        return 0;
    // The build checks the entry and the card before it releases anything: a refusal leaves the
    // router data as it was.
    HRESULT hr = BuildRouterFromModel(*data, *info, card == CQueryModelDlg::kNoCard ? std::string() : card, options);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = data->SetRouterModel(chosen)))
        return hr;
    // The card is written only when it differs; a model without slots keeps no card.
    if (card != stored) {
        // With the setting released, the next exit reads "" again and finds no difference.
        if (card.empty())
            hr = data->ReleaseGUISetting(kCardSetting);
        else if (setting || SUCCEEDED(hr = data->AddGUISetting(kCardSetting, &setting)))
            hr = setting ? setting->SetValue(card.c_str()) : E_FAIL;
        if (FAILED(hr))
            return hr;
    }
    // The lines are made once. Existing ones are released from the front, with the count read
    // again each time, before AddLines makes the new set.
    if (!m_bLinesCreated) {
        int lines = 0;
        while (SUCCEEDED(data->GetNumberOfLines(&lines)) && lines > 0)
            if (FAILED(hr = data->ReleaseLine(0)))
                return hr;
        if (FAILED(hr = data->AddLines()))
            return hr;
        m_bLinesCreated = 1;
    }
    // Set only after every step has succeeded, so a first build that failed partway is done again
    // on the next forward exit.
    m_bDataBuilt = 1;
    ITLState* root = nullptr;
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root) {
        // Sent from the root state once the data is complete, so states that respond find the new
        // model and lines.
        BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    }
    return 0;
}

// The two flags are read in the order they are written, lines first; changing one side alone would
// swap them. Reading reduces each to 0 or 1. A restored built flag lets an unchanged page pass
// without a rebuild.
HRESULT CQueryModelState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    return wizcore::StreamStateRecord(
        msg, param,
        [this](CArchiver& ar) {
            ar << m_bLinesCreated << m_bDataBuilt;
            return S_OK;
        },
        [this](CArchiver& ar) {
            int lines = 0, built = 0;
            ar >> lines >> built;
            m_bLinesCreated = lines ? 1 : 0;
            m_bDataBuilt = built ? 1 : 0;
            return S_OK;
        });
}

HRESULT CQueryModelState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4014);
    return S_OK;
}
