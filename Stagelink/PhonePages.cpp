/*
 * Moves a pair of ISDN numbers between a two-field wizard page and the place that keeps them: the
 * analog port service, the line's two channels or the PPP connection. OnInit creates the dialog
 * for m_kind, LoadPage fills it through Stored, and SavePage checks the fields, asks
 * CheckElsewhere about changed numbers and writes through Store. The state classes at the end
 * decide whether their page applies. In these tests and checks 0 means yes or accepted, 1 means no
 * or refused, and a failing HRESULT is an error.
 */
#include "Stagelink/PhonePages.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/Country.h"
#include "Localsys/Phone.h"
#include "Stagelink/FrameRelayDState.h"
#include "Stagelink/ISDNSettingsDState.h"
#include "Stagelink/LinkCodes.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

namespace {

// A stored number is read whole (as long as a file may carry it): one longer than the field types
// is shown and kept as it is, never cut.
constexpr unsigned long kNumberSize = 1024;

// Leased BRI counts here, while CISDNPhoneDState::AppliesTest takes plain INTERFACE_BRI alone.
bool IsBri(INTERFACE_TYPE kind) { return kind == INTERFACE_BRI || kind == INTERFACE_BRI_LEASED; }

// Goes through CPhone so that two spellings of one number compare equal. Two unset numbers also
// compare equal, so callers rule out empty text first.
CString Digits(const CString& text)
{
    CPhone phone;
    phone = text;
    return phone.GetValue();
}

}  // namespace

CPhonePairDlg::CPhonePairDlg(const PhonePageLayout& layout, CWnd* parent)
    : CWizardTopic(layout.templateId, parent), m_layout(layout)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = layout.winHelp;
}

BOOL CPhonePairDlg::OnInitDialog()
{
    SetHelpID(m_layout.helpDefault);
    SetHelpID(m_layout.field1, m_layout.hover1, m_layout.help1, m_layout.indicator1);
    SetHelpID(m_layout.field2, m_layout.hover2, m_layout.help2, m_layout.indicator2);
    CWizardTopic::OnInitDialog();
    m_edit1.SubclassDlgItem(static_cast<UINT>(m_layout.field1), this);
    m_edit2.SubclassDlgItem(static_cast<UINT>(m_layout.field2), this);
    // The limit goes to the attached control, so it must follow the subclassing. It bounds typing
    // only: a longer stored number set by SetWindowText still shows whole.
    m_edit1.SetLimitText(kLimit);
    m_edit2.SetLimitText(kLimit);
    return TRUE;
}

HRESULT CPhonePairDlg::SetNumber(int n, const char* text)
{
    if (!text)
        return E_INVALIDARG;
    // An n other than 1 means the second field. The handle is tested first because GetDlgItem
    // needs a live window.
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(n == 1 ? m_layout.field1 : m_layout.field2) : nullptr;
    if (!field)
        return E_FAIL;
    field->SetWindowText(text);
    return S_OK;
}

HRESULT CPhonePairDlg::GetNumber(int n, CString& text)
{
    CWnd* field = ::IsWindow(m_hWnd) ? GetDlgItem(n == 1 ? m_layout.field1 : m_layout.field2) : nullptr;
    if (!field)
        return E_FAIL;
    field->GetWindowText(text);
    return S_OK;
}

HRESULT CPhonePairDlg::SetPrompt(UINT stringId)
{
    CWnd* prompt = ::IsWindow(m_hWnd) ? GetDlgItem(kPrompt) : nullptr;
    if (!prompt)
        return E_FAIL;
    prompt->SetWindowText(widgetry::LoadText(stringId));
    return S_OK;
}

HRESULT CPhonePairState::OnInit(DWORD)
{
    CString title;
    if (FAILED(OnGetDisplayName(title)))
        return E_FAIL;
    // Each case creates through a pointer of the concrete dialog class, then keeps it as the
    // shared base. If that pointer stays null, LoadPage and SavePage answer E_FAIL.
    switch (m_kind) {
    case PhonePageKind::Ports: {
        CPOTSDlg* page = nullptr;
        const HRESULT hr = CreateTopic(&page);
        m_pPage = page;
        return hr;
    }
    case PhonePageKind::Local: {
        CLDNDlg* page = nullptr;
        const HRESULT hr = CreateTopic(&page);
        m_pPage = page;
        return hr;
    }
    case PhonePageKind::Remote: {
        CISDNPhoneDlg* page = nullptr;
        const HRESULT hr = CreateTopic(&page);
        m_pPage = page;
        return hr;
    }
    }
    return E_FAIL;
}

// The port and local numbers belong to the interface's line, not to one connection. So the
// connection at index 0 gets 0, and one at index 1 gets 1 and is not asked for them again.
HRESULT CPhonePairState::FirstBriConnection()
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    if (FAILED(hr = ConnectionInterface(node, itf, kind)))
        return hr;
    if (!IsBri(kind))
        return 1;
    int index = 0;
    if (FAILED(hr = itf->GetLayer2NodesIndex(node, &index)))
        return hr;
    return index == 0 ? 0 : 1;
}

// Looks for the POTS service whose BRI interface is the very object the current connection runs
// on. Finding none is still S_OK with a null service, so callers must test the pointer too: the
// AppliesTest methods read null as an answer, Stored and Store turn it into E_FAIL.
HRESULT CPhonePairState::PortService(CPOTSService*& service)
{
    service = nullptr;
    CRouterData* data = nullptr;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || FAILED(hr = ConnectionInterface(node, itf, kind)))
        return hr;
    if (!data)
        return E_POINTER;
    int count = 0;
    if (FAILED(hr = data->GetNumberOfServices(&count, SERVICE_POTS)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CService* s = nullptr;
        if (FAILED(hr = data->GetService(&s, SERVICE_POTS, i)))
            return hr;
        auto* pots = dynamic_cast<CPOTSService*>(s);
        CBRIInterface* bri = nullptr;
        // A service of another class, or one whose interface cannot be had, is passed over without
        // ending the search.
        if (pots && SUCCEEDED(pots->GetBRIInterface(&bri)) && bri == itf) {
            service = pots;
            return S_OK;
        }
    }
    return S_OK;
}

// The port page reads the service's numbers alone, though Store writes them to the channels as
// well. The zeroed buffers make a number that was not filled in come out as an empty string.
HRESULT CPhonePairState::Stored(CString& s1, CString& s2)
{
    char one[kNumberSize] = {}, two[kNumberSize] = {};
    HRESULT hr = S_OK;
    if (m_kind == PhonePageKind::Ports) {
        CPOTSService* pots = nullptr;
        if (FAILED(hr = PortService(pots)))
            return hr;
        if (!pots)
            return E_FAIL;
        if (SUCCEEDED(hr = pots->GetPhoneNumber1(one, sizeof one, 0)))
            hr = pots->GetPhoneNumber2(two, sizeof two, 0);
    } else if (m_kind == PhonePageKind::Local) {
        CBRILine* line = nullptr;
        CChannel *c1 = nullptr, *c2 = nullptr;
        if (FAILED(hr = Line(line)) || FAILED(hr = line->GetChannel1(&c1)) || FAILED(hr = line->GetChannel2(&c2)))
            return hr;
        if (SUCCEEDED(hr = c1->GetLDN(one, sizeof one, 0)))
            hr = c2->GetLDN(two, sizeof two, 0);
    } else {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = Connection(node)))
            return hr;
        // The dialled numbers live on a PPP node; for a node of another class the cast gives null
        // and the load fails.
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (!ppp)
            return E_FAIL;
        if (SUCCEEDED(hr = ppp->GetPhoneNumber1(one, sizeof one, 0)))
            hr = ppp->GetPhoneNumber2(two, sizeof two, 0);
    }
    s1 = one;
    s2 = two;
    return hr;
}

HRESULT CPhonePairState::LoadPage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    CString s1, s2;
    HRESULT hr = Stored(s1, s2);
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m_pPage->SetNumber(1, s1)))
        hr = m_pPage->SetNumber(2, s2);
    if (m_kind != PhonePageKind::Remote) {
        if (SUCCEEDED(hr))
            m_pPage->DisplayHelpText(m_pPage->Layout().helpDefault, 0, 0);
        return FAILED(hr) ? hr : S_OK;
    }
    if (SUCCEEDED(hr) && ClaimedCode() != 0) {
        UINT help = 0;
        // These cases must match the codes in CISDNPhoneDState::Claims: a code claimed there
        // without a case here leaves help at 0 and shows nothing. A line that is down is no fault
        // of a number, so it marks no field here.
        switch (ClaimedCode()) {
        case MT_TEST_INTERFACE_DOWN:
            hr = ShowError(5050);
            break;
        case MT_TEST_CALL_FAILED:
            help = 5040;
            break;
        case MT_TEST_DESTINATION_OUT_OF_ORDER:
            help = 5053;
            break;
        case MT_TEST_CALL_REJECTED:
            help = 5052;
            break;
        case MT_TEST_LINE_BUSY:
            help = 5051;
            break;
        case MT_TEST_LCP_TIMEOUT:
            help = 5056;
            break;
        }
        if (help) {
            // The second field is marked only if a second number is stored. A busy line with one
            // number stored thus points at field 1 alone, with help 5051.
            if (!s2.IsEmpty())
                Mark(m_pPage->Layout().field2, true);
            hr = Refuse(m_pPage->Layout().field1, help);
        }
        // Refuse's non-failing answer means a refusal when saving; here the message is only shown,
        // so the load still counts as done.
        hr = FAILED(hr) ? hr : S_OK;
    }
    CLayer2Node* node = nullptr;
    DWORD_PTR additional = 0;
    if (FAILED(GetData(STATE_DATA_ADDITIONAL_CONNECTION, &additional)))
        additional = 0;
    const bool known = SUCCEEDED(hr) && SUCCEEDED(Connection(node));
    // The prompt is set even after a failed load, then with the general text 5049, because the
    // connection's own wording needs a node.
    m_pPage->SetPrompt(known ? ConnectionPrompt(node, static_cast<int>(additional), 5043) : 5049);
    return hr;
}

// Each lookup counts uses across the router, which include this pair's own stored numbers; other
// is the stored value of the opposite field. Say the ports hold 5551234 and 5551235 and the user
// swaps them: field 1 looks up 5551235, finds 1, takes off 1 for the other port and passes. A
// further use elsewhere would leave 1 and be refused with 8088.
HRESULT CPhonePairState::CheckElsewhere(int n, const CString& text, const CString& other)
{
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_POINTER;
    // Help texts by page, number and lookup (port number, local number, remote number).
    static constexpr UINT kHelp[3][2][3] = {
        {{8088, 8090, 8092}, {8089, 8091, 8093}},
        {{8110, 8108, 8112}, {8111, 8109, 8113}},
        {{8047, 8049, 8051}, {8048, 8050, 8052}},
    };
    // The rows of kHelp follow the order of PhonePageKind, so the two must change together. The
    // local page's second number found as a local number gives kHelp[1][1][1], 8109.
    const int page = static_cast<int>(m_kind);
    const bool otherSame = !Digits(other).IsEmpty() && Digits(other) == Digits(text);
    int count = 0;
    if (FAILED(hr = data->POTSPhoneNumberExists(&count, text)))
        return hr;
    if (m_kind == PhonePageKind::Ports && otherSame && count > 0)
        --count;  // moved from the other port
    if (count > 0)
        return Refuse(n == 1 ? m_pPage->Layout().field1 : m_pPage->Layout().field2, kHelp[page][n - 1][0]);
    if (FAILED(hr = data->LDNExists(&count, text)))
        return hr;
    // Port numbers are also stored as local numbers, so a swap on the port page finds itself in
    // this lookup too. The remote page gets no such allowance.
    if (m_kind != PhonePageKind::Remote && otherSame && count > 0)
        --count;
    if (count > 0)
        return Refuse(n == 1 ? m_pPage->Layout().field1 : m_pPage->Layout().field2, kHelp[page][n - 1][1]);
    if (FAILED(hr = data->PPPPhoneNumberExists(&count, text)))
        return hr;
    if (count > 0)
        return Refuse(n == 1 ? m_pPage->Layout().field1 : m_pPage->Layout().field2, kHelp[page][n - 1][2]);
    return 0;
}

// The order of the checks matters: presence and validity come first, so that the comparison and
// the lookups work on real digits. Nothing is written until both numbers have passed.
HRESULT CPhonePairState::SavePage()
{
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    const PhonePageLayout& ids = m_pPage->Layout();
    CString t1, t2, s1, s2;
    HRESULT hr = Stored(s1, s2);
    if (FAILED(hr) || FAILED(hr = m_pPage->GetNumber(1, t1)) || FAILED(hr = m_pPage->GetNumber(2, t2)))
        return hr;
    CPhone p1, p2;
    p1 = t1;
    p2 = t2;
    const bool remote = m_kind == PhonePageKind::Remote;
    const bool ports = m_kind == PhonePageKind::Ports;
    if (remote && !p1.isValid())
        return Refuse(ids.field1, 8045);
    // Both port or local numbers may be empty, but the second may not stand alone. Store relies on
    // this when it enables the port service from the first number.
    if (!remote && !t2.IsEmpty() && t1.IsEmpty())
        return Refuse(ids.field1, ports ? 8086 : 8106);
    // A text that is no number (no digit, or another character) is refused as such: its digits
    // are empty and would otherwise match the other field or an unset number.
    if (!t1.IsEmpty() && !p1.isValid())
        return Refuse(ids.field1, ports ? 8084 : 8104);
    if (!t2.IsEmpty() && !p2.isValid())
        return Refuse(ids.field2, remote ? 8044 : ports ? 8085 : 8105);
    // An empty first number gets past the earlier checks only with an empty second one; that pair
    // is equal but allowed, so it is left out here.
    if ((remote || !t1.IsEmpty()) && p2.GetValue() == p1.GetValue()) {
        Mark(ids.field2, false);
        return Refuse(ids.field1, remote ? 8046 : m_kind == PhonePageKind::Ports ? 8087 : 8107);
    }
    const bool changed = t1 != s1 || t2 != s2;
    // Change is judged by text, but lookups by digits. A number merely respelled is stored again
    // without a lookup, which would find its own stored copy and refuse it.
    if (changed) {
        // The router keeps its numbers as digits: each is looked up by its digits.
        if (!t1.IsEmpty() && p1.GetValue() != Digits(s1)) {
            const HRESULT refused = CheckElsewhere(1, p1.GetValue(), s2);
            if (refused != 0)
                return refused;
        }
        if (!t2.IsEmpty() && p2.GetValue() != Digits(s2)) {
            const HRESULT refused = CheckElsewhere(2, p2.GetValue(), s1);
            if (refused != 0)
                return refused;
        }
    }
    // An unchanged port or local pair is still stored: for ports, Store also brings the channels,
    // the enabled flag and the country into line.
    if (remote && !changed)
        return 0;
    return Store(t1, t2);
}

// Uses m_pPage untested, because SavePage has checked it. A setter that fails is shown as a
// refusal on its own field instead of being returned as an error.
HRESULT CPhonePairState::Store(const CString& t1, const CString& t2)
{
    const PhonePageLayout& ids = m_pPage->Layout();
    HRESULT hr = S_OK;
    if (m_kind == PhonePageKind::Remote) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = Connection(node)))
            return hr;
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (!ppp)
            return E_FAIL;
        if (FAILED(ppp->SetPhoneNumber1(t1)))
            return Refuse(ids.field1, 8043);
        if (FAILED(ppp->SetPhoneNumber2(t2)))
            return Refuse(ids.field2, 8044);
        return 0;
    }
    CBRILine* line = nullptr;
    CChannel *c1 = nullptr, *c2 = nullptr;
    if (FAILED(hr = Line(line)) || FAILED(hr = line->GetChannel1(&c1)) || FAILED(hr = line->GetChannel2(&c2)))
        return hr;
    if (m_kind == PhonePageKind::Local) {
        if (FAILED(c1->SetLDN(t1)))
            return Refuse(ids.field1, 8104);
        if (FAILED(c2->SetLDN(t2)))
            return Refuse(ids.field2, 8105);
        return 0;
    }
    CPOTSService* pots = nullptr;
    if (FAILED(hr = PortService(pots)))
        return hr;
    if (!pots)
        return E_FAIL;
    // The port numbers double as the line's local numbers, which is why CLDNDState steps aside
    // when a port service exists. The channel is not touched if the service turns the number down.
    if (FAILED(pots->SetPhoneNumber1(t1)) || FAILED(c1->SetLDN(t1)))
        return Refuse(ids.field1, 8084);
    if (FAILED(pots->SetPhoneNumber2(t2)) || FAILED(c2->SetLDN(t2)))
        return Refuse(ids.field2, 8085);
    // An empty first number means both are empty, so the service is switched off.
    if (FAILED(hr = pots->SetServiceEnabled(t1.IsEmpty() ? 0 : 1)))
        return hr;
    CCountryType country = COUNTRY_NONE;
    CCountry().GetType(&country);
    if (FAILED(hr = pots->SetCountryType(country)))
        return hr;
    return 0;
}

HRESULT CPOTSDState::AppliesTest()
{
    HRESULT hr = FirstBriConnection();
    if (hr != 0)
        return hr;
    CPOTSService* pots = nullptr;
    if (FAILED(hr = PortService(pots)))
        return hr;
    return pots ? 0 : 1;
}

// Needs a first BRI connection, available detection and no port service. CPOTSDState needs a port
// service, so at most one of the two pages applies to a connection.
HRESULT CLDNDState::AppliesTest()
{
    HRESULT hr = FirstBriConnection();
    if (hr != 0)
        return hr;
    CModel* model = nullptr;
    if (FAILED(hr = GetModel(model)))
        return hr;
    hr = CISDNSettingsDState::AutoDetectAvailable(model);
    // This call answers 1 for yes, the reverse of AppliesTest, where 1 means the page does not
    // apply.
    if (hr != 1)
        return FAILED(hr) ? hr : 1;
    CPOTSService* pots = nullptr;
    if (FAILED(hr = PortService(pots)))
        return hr;
    return pots ? 1 : 0;
}

// The remote numbers belong to the connection, so its index does not matter, unlike in
// FirstBriConnection.
HRESULT CISDNPhoneDState::AppliesTest()
{
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    const HRESULT hr = ConnectionInterface(node, itf, kind);
    if (FAILED(hr))
        return hr;
    return kind == INTERFACE_BRI ? 0 : 1;
}

bool CISDNPhoneDState::Claims(DWORD code) const
{
    switch (code) {
    case MT_TEST_INTERFACE_DOWN:
    case MT_TEST_CALL_FAILED:
    case MT_TEST_DESTINATION_OUT_OF_ORDER:
    case MT_TEST_CALL_REJECTED:
    case MT_TEST_LINE_BUSY:
    case MT_TEST_LCP_TIMEOUT:
        return true;
    }
    return false;
}

HRESULT CISDNPhoneDState::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    // A test result for a connection this page does not serve is answered with 1 before the base
    // class can claim it. An error from AppliesTest counts as not serving.
    if (Claims(msg) && AppliesTest() != 0)
        return 1;
    return CPhonePairState::OnMessage(group, msg, param);
}

// Can only turn the base class's yes into a no. One stored number is enough to keep the yes; a
// node that is missing or not PPP leaves both buffers empty and so gives no.
HRESULT CISDNPhoneDState::IsSkippable(int* skippable)
{
    const HRESULT hr = CPhonePairState::IsSkippable(skippable);
    if (FAILED(hr) || !skippable || !*skippable)
        return hr;
    CLayer2Node* node = nullptr;
    auto* ppp = SUCCEEDED(Connection(node)) ? dynamic_cast<CPPPNode*>(node) : nullptr;
    char one[kNumberSize] = {}, two[kNumberSize] = {};
    if (ppp) {
        ppp->GetPhoneNumber1(one, sizeof one, 0);
        ppp->GetPhoneNumber2(two, sizeof two, 0);
    }
    if (one[0] == '\0' && two[0] == '\0')
        *skippable = 0;
    return hr;
}
