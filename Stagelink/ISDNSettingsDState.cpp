/*
 * Lets the user choose the switch type and SPIDs of an ISDN line, or have them detected. OnInit
 * collects the country's switch types once; AppliesTest decides from them and from the lines in
 * use whether the page is needed. On entry LoadPage settles the line's current type, fills the
 * list and fields, and may itself write to the model; SavePage validates the input and stores it.
 * A claimed result of a test or detection brings the page up even where it would otherwise be
 * passed over, and ShowClaimed turns that result into a message.
 */
#include "Stagelink/ISDNSettingsDState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/Country.h"
#include "Stagelink/ISDNSettingsDlg.h"
#include "Stagelink/LinkCodes.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"

#include <cstring>

namespace {

constexpr unsigned long kSpidSize = 22;
constexpr unsigned long kLdnSize = 240;
// The question about a line type the PC's country does not offer.
constexpr UINT kForeignTypeQuestion = 5060;

bool IsBri(INTERFACE_TYPE kind) { return kind == INTERFACE_BRI || kind == INTERFACE_BRI_LEASED; }

struct Channels {
    CSwitch* sw = nullptr;
    CChannel* one = nullptr;
    CChannel* two = nullptr;
};

// A getter that succeeds but leaves a null pointer is turned into E_POINTER here, so callers can
// use all three parts after checking the result alone.
HRESULT LineParts(CBRILine* line, Channels& parts)
{
    HRESULT hr = line->GetSwitch(&parts.sw);
    if (SUCCEEDED(hr))
        hr = line->GetChannel1(&parts.one);
    if (SUCCEEDED(hr))
        hr = line->GetChannel2(&parts.two);
    if (SUCCEEDED(hr) && (!parts.sw || !parts.one || !parts.two))
        hr = E_POINTER;
    return hr;
}

}  // namespace

// The checks run in order and stop at the first that rules detection out: a file target returns 0
// before its router data is even fetched. Since 0 and 1 are both success codes, callers have to
// compare with 1 and not use SUCCEEDED.
HRESULT CISDNSettingsDState::AutoDetectAvailable(CModel* model)
{
    if (!model)
        return E_INVALIDARG;
    DWORD device = 0;
    HRESULT hr = model->GetDeviceType(&device);
    if (FAILED(hr))
        return hr;
    if (device == DEVICE_TYPE_FILE)
        return 0;
    CRouterData* data = nullptr;
    if (FAILED(hr = model->GetRouterData(&data)))
        return hr;
    if (!data)
        return E_POINTER;
    int supported = 0;
    if (FAILED(hr = data->GetServiceSupported(SERVICE_AUTO_SPID, &supported)))
        return hr;
    if (!supported)
        return 0;
    CCountryType country = COUNTRY_NONE;
    if (FAILED(hr = CCountry().GetType(&country)))
        return hr;
    LOCALE_TYPE locale = LOCALE_UNKNOWN;
    if (FAILED(hr = CSwitch::CountryToLocale(country, &locale)))
        return hr;
    return locale == LOCALE_NORTH_AMERICA ? 1 : 0;
}

int CISDNSettingsDState::SpidMode(SPID_FLAG flag)
{
    switch (flag) {
    case SPID_FLAG_NOT_REQUIRED:
        return 0;
    case SPID_FLAG_REQUIRED:
        return 1;
    case SPID_FLAG_OPTIONAL:
        return 2;
    }
    return -1;
}

// The codes listed here have to match the cases in ShowClaimed; one claimed but not handled there
// would bring up the page without a message.
bool CISDNSettingsDState::Claims(DWORD code) const
{
    switch (code) {
    case MT_QORV_ROUTER_DISCONNECTED:
    case MT_TEST_SWITCH_TYPE_REJECTED:
    case MT_TEST_BRI_LINE_NOT_ATTACHED:
    case MT_TEST_SPID1_FAILED:
    case MT_TEST_SPID2_FAILED:
    case MT_AUTODETECT_STOP:
    case MT_AUTODETECT_TIMEOUT:
    case MT_AUTODETECT_FAILED:
    case MT_TEST_SWITCH_TYPE_INVALID:
        return true;
    }
    return false;
}

HRESULT CISDNSettingsDState::OnInit(DWORD)
{
    CString title;
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    // The list is rebuilt from nothing, so a second call does not add the types twice.
    m_switches.clear();
    CCountryType country = COUNTRY_NONE;
    CCountry().GetType(&country);
    int count = 0;
    HRESULT hr = CSwitch::GetNumberOfSwitches(&count, country);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        SwitchTypeEntry entry{SWITCH_UNKNOWN, {}, SPID_FLAG_NOT_REQUIRED};
        char name[65] = {};
        if (FAILED(hr = CSwitch::GetSwitch(i, country, &entry.type)) ||
            FAILED(hr = CSwitch::get_Name(entry.type, name, sizeof name)) ||
            FAILED(hr = CSwitch::GetSPIDRequired(entry.type, &entry.flag)))
            return hr;
        entry.name = name;
        m_switches.push_back(entry);
    }
    // LoadPage falls back on the first entry as the default type, so an empty list is refused
    // before the page is created.
    if (m_switches.empty())
        return E_FAIL;
    return CreateTopic(&m_pPage);
}

// Walks the WAN interfaces and looks only at the BRI ones. The default is the type of the first
// line in use whose type is known: with types unknown, A and B on three lines in use, it is A and
// inUse is 3. E_FAIL can therefore come with a count above 0, when no line in use has a known
// type.
HRESULT CISDNSettingsDState::InUseScan(bool clear, SWITCH_TYPE& defaultType, int& inUse)
{
    defaultType = SWITCH_UNKNOWN;
    inUse = 0;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(hr = data->get_NumberOfWANInterfaces(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE kind{};
        if (FAILED(hr = data->GetWANInterface(i, &itf)) || !itf || FAILED(hr = itf->GetType(&kind)))
            return FAILED(hr) ? hr : E_POINTER;
        if (!IsBri(kind))
            continue;
        auto* bri = dynamic_cast<CBRIInterface*>(itf);
        CBRILine* line = nullptr;
        Channels parts;
        if (!bri || FAILED(hr = bri->GetBRILine(&line)) || !line || FAILED(hr = LineParts(line, parts)))
            return FAILED(hr) ? hr : E_FAIL;
        int nodes = 0;
        if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        if (nodes > 0) {
            ++inUse;
            if (defaultType == SWITCH_UNKNOWN && FAILED(hr = parts.sw->GetSwitchType(&defaultType)))
                return hr;
        } else if (clear) {
            if (FAILED(hr = parts.sw->SetSwitchType(SWITCH_UNKNOWN)) || FAILED(hr = parts.one->SetSPID("")) ||
                FAILED(hr = parts.two->SetSPID("")))
                return hr;
        }
    }
    return defaultType == SWITCH_UNKNOWN ? E_FAIL : S_OK;
}

// Returns 0 when the page applies and 1 when it is passed over. Every path that would pass it over
// gives 0 instead if a result is claimed, so that the user gets to see the message.
HRESULT CISDNSettingsDState::AppliesTest()
{
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    const bool claimed = ClaimedCode() != 0;
    if (!IsBri(kind))
        return claimed ? 0 : 1;
    int index = 0;
    itf->GetLayer2NodesIndex(node, &index);
    // One possible type that takes no SPIDs leaves nothing to choose on a plain BRI line.
    if (m_switches.size() == 1 && m_switches[0].flag == SPID_FLAG_NOT_REQUIRED && kind == INTERFACE_BRI)
        return claimed ? 0 : 1;
    if (m_switches.size() > 1) {
        SWITCH_TYPE type = SWITCH_UNKNOWN;
        int inUse = 0;
        // The scan is asked not to clear anything, because this test must leave the model as it
        // is. If no default type is found, the line's first connection still gets the page.
        if (FAILED(InUseScan(false, type, inUse)))
            return index == 0 ? 0 : (claimed ? 0 : 1);
        SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
        CSwitch::GetSPIDRequired(type, &flag);
        if (kind == INTERFACE_BRI_LEASED || flag == SPID_FLAG_NOT_REQUIRED)
            return claimed ? 0 : 1;
    }
    return index == 0 ? 0 : (claimed ? 0 : 1);
}

HRESULT CISDNSettingsDState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Each visit starts with no warning given, so an overlong SPID is reported again after the
    // page has been left and entered anew.
    m_spid1Warned = m_spid2Warned = 0;
    HRESULT hr = LoadPage();
    // Both a failure and the 1 that passes the page over leave here, before the back panel or the
    // page is shown.
    if (hr != 0)
        return hr;
    ShowBackPanel();
    return ShowTopic(true);
}

// The order matters: the current type has to be settled before the list is filled, because filling
// it selects that type and yields the flag that decides what happens to the SPIDs. Loading is not
// read-only: it can store a type, clear SPIDs and reset BRI lines without connections.
HRESULT CISDNSettingsDState::LoadPage()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || FAILED(hr = GetRouterData(data)))
        return hr;
    if (!m_pPage)
        return E_FAIL;
    // The page object is kept between visits, so the list is emptied and enabled again before it
    // is filled.
    m_pPage->ResetSwitchTypes();
    m_pPage->EnableSwitchList(TRUE);
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    if (FAILED(hr = ConnectionInterface(node, itf, kind)))
        return hr;
    if (!IsBri(kind))
        return 1;
    CBRILine* line = nullptr;
    Channels parts;
    if (FAILED(hr = Line(line)) || FAILED(hr = LineParts(line, parts)))
        return hr;

    // Detection is offered only on a plain BRI line whose first channel already has a directory
    // number; an empty one leaves the check box disabled.
    bool usable = false;
    if (kind == INTERFACE_BRI) {
        const HRESULT available = AutoDetectAvailable(model);
        if (FAILED(available))
            return available;
        char ldn[kLdnSize] = {};
        parts.one->GetLDN(ldn, sizeof ldn, 0);
        usable = available == 1 && ldn[0] != '\0';
    }
    m_pPage->EnableAutoDetect(usable);
    if (usable) {
        AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
        line->GetAutoDetect(state);
        m_pPage->SetAutoDetect(state == AUTO_DETECT_ON);
    }

    SWITCH_TYPE current = SWITCH_UNKNOWN;
    if (FAILED(hr = parts.sw->GetSwitchType(&current)))
        return hr;
    if (m_switches.empty())
        return E_FAIL;
    SWITCH_TYPE scanned = SWITCH_UNKNOWN;
    int inUse = 0;
    // This scan does clear BRI lines that have no connections. A successful scan has counted at
    // least one line in use, so the list is locked from two lines upwards and free at exactly one.
    // Where detection is usable, the list is left to the check box.
    const bool scannedOk = SUCCEEDED(InUseScan(true, scanned, inUse));
    // Several lines in use share the router's one type: the list stays on theirs.
    const bool locked = scannedOk && !usable && inUse != 1;
    if (scannedOk && !usable)
        m_pPage->EnableSwitchList(inUse == 1);
    // A line without a type takes that of the lines in use, or else the first one the country
    // offers, and stores it at once.
    if (current == SWITCH_UNKNOWN) {
        current = scanned != SWITCH_UNKNOWN ? scanned : m_switches.front().type;
        if (FAILED(hr = parts.sw->SetSwitchType(current)) || FAILED(hr = parts.sw->SetSpeed(nullptr)))
            return hr;
    }
    int index = 0;
    itf->GetLayer2NodesIndex(node, &index);

    // A type the country does not offer (a configuration made elsewhere): the user says whether
    // the line keeps it. Only the line's first connection asks; a kept type is offered too.
    bool keepForeign = false;
    if (!Offered(current)) {
        const SWITCH_TYPE own = Offered(scanned) ? scanned : m_switches.front().type;
        // The question comes last in the chain because it opens a message box: a locked list, a
        // later connection or a type already kept settles the matter without asking.
        keepForeign = locked || index != 0 || current == m_keptType || KeepForeignType(current, own);
        if (!keepForeign) {
            current = own;
            if (FAILED(hr = parts.sw->SetSwitchType(current)) || FAILED(hr = parts.sw->SetSpeed(nullptr)))
                return hr;
        }
    }

    bool found = false;
    SPID_FLAG currentFlag = SPID_FLAG_NOT_REQUIRED;
    // Adds one entry and notes the flag of the one selected. On a leased line each type counts as
    // needing no SPIDs, whatever its own flag says.
    auto add = [&](const CString& name, SWITCH_TYPE type, SPID_FLAG entryFlag) {
        const SPID_FLAG flag = kind == INTERFACE_BRI_LEASED ? SPID_FLAG_NOT_REQUIRED : entryFlag;
        const bool select = type == current;
        if (select) {
            found = true;
            currentFlag = flag;
        }
        return m_pPage->AddSwitchType(name, type, SpidMode(flag), select);
    };
    for (const auto& entry : m_switches)
        if (FAILED(hr = add(entry.name, entry.type, entry.flag)))
            return hr;
    // The kept type is not in m_switches, so it is added separately; without it nothing would
    // match current and the load would fail below.
    if (keepForeign) {
        char name[65] = {};
        SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
        if (FAILED(hr = CSwitch::get_Name(current, name, sizeof name)) ||
            FAILED(hr = CSwitch::GetSPIDRequired(current, &flag)) || FAILED(hr = add(name, current, flag)))
            return hr;
    }
    if (!found)
        return E_FAIL;

    // For a type without SPIDs the stored ones are erased along with the fields, so no old SPID
    // stays on the line.
    if (currentFlag == SPID_FLAG_NOT_REQUIRED) {
        if (FAILED(hr = parts.one->SetSPID("")) || FAILED(hr = parts.two->SetSPID("")))
            return hr;
        m_pPage->SetSPID1("");
        m_pPage->SetSPID2("");
    } else if (currentFlag == SPID_FLAG_REQUIRED || currentFlag == SPID_FLAG_OPTIONAL) {
        char spid[kSpidSize] = {};
        parts.one->GetSPID(spid, sizeof spid);
        m_pPage->SetSPID1(spid);
        parts.two->GetSPID(spid, sizeof spid);
        m_pPage->SetSPID2(spid);
    } else {
        return E_FAIL;
    }

    const bool claimed = ClaimedCode() != 0;
    // A kept type counts as a choice: one country type without SPIDs plus a kept one makes 2, so
    // the page is shown and the user can still switch. With the single country type alone, 1 is
    // returned and the page is passed over.
    const size_t offered = m_switches.size() + (keepForeign ? 1 : 0);
    if (!claimed && ((offered == 1 && currentFlag == SPID_FLAG_NOT_REQUIRED) || index != 0))
        return 1;
    if (claimed && FAILED(hr = ShowClaimed()))
        return hr;
    return 0;
}

bool CISDNSettingsDState::Offered(SWITCH_TYPE type) const
{
    for (const auto& entry : m_switches)
        if (entry.type == type)
            return true;
    return false;
}

// Yes means change, so it returns false; any other answer keeps the type and remembers it. With
// neither a frame nor a page to own the message box, the answer counts as No.
bool CISDNSettingsDState::KeepForeignType(SWITCH_TYPE type, SWITCH_TYPE changeTo)
{
    char name[65] = {}, other[65] = {};
    CSwitch::get_Name(type, name, sizeof name);
    CSwitch::get_Name(changeTo, other, sizeof other);
    CCountryType country = COUNTRY_NONE;
    CCountry().GetType(&country);
    CString text = widgetry::LoadText(kForeignTypeQuestion);
    text.Replace("%2", CCountry::NameOfType(country));
    text.Replace("%3", other);
    text.Replace("%1", name);
    CString caption;
    OnGetDisplayName(caption);
    CWizardFrame* frame = nullptr;
    CWnd* owner = SUCCEEDED(GetWizardFrame(frame)) && frame ? static_cast<CWnd*>(frame) : m_pPage;
    const int answer = owner ? owner->MessageBox(text.GetString(), caption.GetString(), MB_YESNO | MB_ICONQUESTION) : IDNO;
    if (answer == IDYES)
        return false;
    m_keptType = type;  // any other answer changes nothing
    return true;
}

// Results tied to one input are reported at that control, the others as a general message. A
// stopped detection is no error: the error ID is reset and plain help text is shown. For a code
// without a case nothing is shown and the result is S_OK.
HRESULT CISDNSettingsDState::ShowClaimed()
{
    HRESULT hr = S_OK;
    switch (ClaimedCode()) {
    case MT_QORV_ROUTER_DISCONNECTED:
        hr = ShowError(2231);
        break;
    case MT_TEST_SWITCH_TYPE_REJECTED:
    case MT_TEST_SWITCH_TYPE_INVALID:
        hr = Refuse(CISDNSettingsDlg::kSwitchList, 8006);
        break;
    case MT_TEST_BRI_LINE_NOT_ATTACHED:
        hr = ShowError(5050);
        break;
    case MT_TEST_SPID1_FAILED:
        hr = Refuse(CISDNSettingsDlg::kSpid1, 8007);
        break;
    case MT_TEST_SPID2_FAILED:
        hr = Refuse(CISDNSettingsDlg::kSpid2, 8008);
        break;
    case MT_AUTODETECT_STOP:
        m_pPage->SetErrorID(0);
        hr = m_pPage->DisplayHelpText(8000, 0, 0);
        break;
    case MT_AUTODETECT_TIMEOUT:
    case MT_AUTODETECT_FAILED:
        hr = Refuse(CISDNSettingsDlg::kAutoDetect, 8005);
        break;
    }
    return FAILED(hr) ? hr : S_OK;
}

// Returns 0 when the input is stored and 1 when an overlong SPID has just been warned about. The
// values are first checked against each other, then against the router's other SPIDs, and only
// then written to the channels.
HRESULT CISDNSettingsDState::SavePage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    CBRILine* line = nullptr;
    Channels parts;
    if (FAILED(hr = Line(line)) || FAILED(hr = LineParts(line, parts)))
        return hr;

    BOOL check = FALSE;
    if (FAILED(hr = m_pPage->GetAutoDetect(&check)))
        return hr;
    if (FAILED(hr = line->SetAutoDetect(check ? AUTO_DETECT_ON : AUTO_DETECT_OFF)))
        return hr;
    // With detection on, the type and SPIDs on the page are not read or stored, and pending
    // warnings are dropped.
    if (check) {
        m_spid1Warned = m_spid2Warned = 0;
        return 0;
    }

    SWITCH_TYPE type = SWITCH_UNKNOWN;
    CString s1, s2;
    if (FAILED(hr = m_pPage->GetSelectedSwitchType(&type)) || FAILED(hr = m_pPage->GetSPID1(s1)) ||
        FAILED(hr = m_pPage->GetSPID2(s2)))
        return hr;
    // A leased line keeps this initial flag, so its SPIDs are emptied whatever type is selected.
    SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
    if (kind != INTERFACE_BRI_LEASED && FAILED(hr = CSwitch::GetSPIDRequired(type, &flag)))
        return hr;
    switch (flag) {
    case SPID_FLAG_NOT_REQUIRED:
        s1.Empty();
        s2.Empty();
        break;
    case SPID_FLAG_REQUIRED:
    case SPID_FLAG_OPTIONAL:
        // A second SPID is accepted only with a first. For an optional type both may be empty, but
        // an empty first with "123" as second is refused at the first field.
        if ((flag == SPID_FLAG_REQUIRED || !s2.IsEmpty()) && s1.IsEmpty())
            return Refuse(CISDNSettingsDlg::kSpid1, 8009);
        // Two SPIDs must be equally long: with lengths 10 and 12 both fields are marked, and the
        // message goes to the first.
        if (!s2.IsEmpty() && s2.GetLength() != s1.GetLength()) {
            Mark(CISDNSettingsDlg::kSpid2, false);
            return Refuse(CISDNSettingsDlg::kSpid1, 8010);
        }
        if (!s1.IsEmpty() && s1 == s2) {
            Mark(CISDNSettingsDlg::kSpid2, false);
            return Refuse(CISDNSettingsDlg::kSpid1, 8011);
        }
        break;
    default:
        return E_FAIL;
    }

    if (FAILED(hr = parts.sw->SetSwitchType(type)) || FAILED(hr = parts.sw->SetSpeed(nullptr)))
        return hr;

    // The stored SPIDs are read before anything overwrites them, since the duplicate check needs
    // them. Only a changed SPID is checked; an unchanged one would find itself in the router data.
    char old1[kSpidSize] = {}, old2[kSpidSize] = {};
    parts.one->GetSPID(old1, sizeof old1);
    parts.two->GetSPID(old2, sizeof old2);
    if (s1 != old1 || s2 != old2) {
        CRouterData* data = nullptr;
        if (FAILED(hr = GetRouterData(data)))
            return hr;
        if (!data)
            return E_POINTER;
        if (s1 != old1) {
            int n = 0;
            // The count includes this line's own channels. If A and B are swapped, the new first
            // SPID B is found once, as the old second one; taking that off leaves 0 and the swap
            // is allowed.
            data->SPIDExists(&n, s1);
            if (n > 0 && s1 == old2)
                --n;  // the two SPIDs swapped
            if (n > 0)
                return Refuse(CISDNSettingsDlg::kSpid1, 8012);
        }
        if (s2 != old2) {
            int n = 0;
            data->SPIDExists(&n, s2);
            if (n > 0 && s2 == old1)
                --n;
            if (n > 0)
                return Refuse(CISDNSettingsDlg::kSpid2, 8013);
        }
    }

    bool warned1 = false;
    hr = parts.one->SetSPID(s1);
    if (FAILED(hr))
        return Refuse(CISDNSettingsDlg::kSpid1, 8007);
    // An overlong SPID is a success code that calls for one warning. The first save sets the flag,
    // warns and ends in 1; saving again finds the flag set, clears it and lets the value through.
    if (hr == S_SPID_LONG) {
        if (!m_spid1Warned) {
            m_spid1Warned = S_SPID_LONG;
            warned1 = true;
            if (FAILED(hr = Refuse(CISDNSettingsDlg::kSpid1, 8014)))
                return hr;
        } else {
            m_spid1Warned = 0;
        }
    } else {
        m_spid1Warned = 0;
    }
    hr = parts.two->SetSPID(s2);
    if (FAILED(hr))
        return Refuse(CISDNSettingsDlg::kSpid2, 8007);
    if (hr == S_SPID_LONG) {
        if (!m_spid2Warned) {
            m_spid2Warned = S_SPID_LONG;
            // If the first field has just given the warning, the second is only marked, so one
            // save shows one message.
            if (warned1)
                Mark(CISDNSettingsDlg::kSpid2, false);
            else if (FAILED(hr = Refuse(CISDNSettingsDlg::kSpid2, 8014)))
                return hr;
        } else {
            m_spid2Warned = 0;
        }
    } else {
        m_spid2Warned = 0;
    }
    // A flag still set here was set during this save, since a repeated or shorter SPID has cleared
    // its own.
    return (m_spid1Warned || m_spid2Warned) ? 1 : 0;
}
