// The ISDN settings page in the real host and frame, headless: the switch types of each region,
// the SPID checks, long SPIDs, the choice of detection and the results it takes back.
#include "Stagelink/ISDNSettingsDlg.h"
#include "Stagelink/LinkCodes.h"
#include "Cmdengine/QorvMessages.h"
#include "LinkPageTest.h"

#include "Window/Backend.h"
#include "Wizcore/ITLTaskList.h"
#include "Window/Controls.h"

#include <vector>

namespace {

using link_test::kEnd;
constexpr const char* kPage = "SetupLayer12\\ISDNSettingsDState";

// The helpers below read the page's live controls through Page() without a check, so a test calls
// them only once the settings page is the current one.
class IsdnSettingsTest : public link_test::LinkPageTest {
protected:
    // Reads the entries by index, so comparing the result with an expected vector checks the order
    // of the switch types as well as their names.
    std::vector<std::string> SwitchNames()
    {
        std::vector<std::string> names;
        auto* list = static_cast<CComboBox*>(Page()->GetDlgItem(CISDNSettingsDlg::kSwitchList));
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetLBText(i, text);
            names.push_back(text.Str());
        }
        return names;
    }
    // Gives an empty string when the list has no selection, as GetCurSel then returns a negative
    // index and the text is never fetched.
    std::string SelectedSwitch()
    {
        auto* list = static_cast<CComboBox*>(Page()->GetDlgItem(CISDNSettingsDlg::kSwitchList));
        CString text;
        if (list->GetCurSel() >= 0)
            list->GetLBText(list->GetCurSel(), text);
        return text.Str();
    }
    // On a North American DMS-100 line (SPIDs required), at the page.
    void OpenDms100()
    {
        // The switch type goes onto the line before Open, so the page meets a DMS-100 line on
        // entry. A failed ASSERT in here leaves only this helper, not the test that called it.
        Prepare("United States");
        CSwitch* sw = nullptr;
        ASSERT_EQ(Line()->GetSwitch(&sw), S_OK);
        sw->SetSwitchType(SWITCH_DMS100);
        ASSERT_EQ(Open(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
    }
    // Only fills the two fields. The pair is judged when Next is pressed, so a caller follows this
    // with Next and then looks at the page, the help or the stored SPIDs.
    void EnterSpids(const std::string& s1, const std::string& s2)
    {
        Replace(CISDNSettingsDlg::kSpid1, s1);
        Replace(CISDNSettingsDlg::kSpid2, s2);
    }
};

// No switch type is set before Open, so the line's type must come from the page itself. For France
// the list starts with NET3, which must be selected and already be the line's type before Next is
// pressed.
TEST_F(IsdnSettingsTest, EachRegionOffersItsSwitchTypesAndTheFirstBecomesTheLinesType)
{
    const struct {
        const char* country;
        std::vector<std::string> names;
        SWITCH_TYPE first;
        bool spidFields;
    } cases[] = {
        {"United States", {"AT&T 5ESS", "National ISDN-1 (NI-1)", "Northern Telecom DMS-100"}, SWITCH_5ESS, true},
        {"France", {"NET3 (European standard)", "VN3, VN4 (French standard)"}, SWITCH_NET3, false},
        {"Germany", {"NET3 (European standard)", "1TR6 (German standard)"}, SWITCH_NET3, false},
        {"Australia", {"NET3 (European standard)", "TS013 or TPH (Australia only)"}, SWITCH_NET3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        Prepare(c.country);
        ASSERT_EQ(Open(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
        EXPECT_EQ(SwitchNames(), c.names);
        EXPECT_EQ(SelectedSwitch(), c.names.front());
        EXPECT_EQ(SwitchType(), c.first);
        EXPECT_EQ(Enabled(CISDNSettingsDlg::kSpid1), c.spidFields);
        EXPECT_EQ(Enabled(CISDNSettingsDlg::kSpid2), c.spidFields);
        // No auto-SPID service on this router: detection is not offered.
        EXPECT_FALSE(Enabled(CISDNSettingsDlg::kAutoDetect));
        EXPECT_EQ(Page()->ShownRtfID(), 8000);
        // Each case needs a fresh router and host, so the fixture is taken down and set up by
        // hand. The last SetUp is matched by the TearDown that the test framework runs after the
        // body, which is why the pair stands in this order at the end of the loop.
        TearDown();
        SetUp();
    }
}

TEST_F(IsdnSettingsTest, ASingleTypeWithoutSpidsPassesThePageOverAndClearsTheSpids)
{
    Prepare("United Kingdom");
    // Stored before Open so that the clearing can be seen: passing the page over still works on
    // the line, setting NET3 and emptying this SPID.
    Channel(1)->SetSPID("5551234567");
    ASSERT_EQ(Open(kPage), S_OK);
    // With one switch type and no SPIDs there is nothing to ask, so opening the page lands on the
    // end state at once.
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(SwitchType(), SWITCH_NET3);
    EXPECT_EQ(Spid(1), "");
}

TEST_F(IsdnSettingsTest, TheSpidFieldsFollowTheChosenTypeAndALeasedLineTakesNone)
{
    Prepare("United States");
    ASSERT_EQ(Open(kPage), S_OK);
    User().SelectText(CISDNSettingsDlg::kSwitchList, "Northern Telecom DMS-100");
    EXPECT_TRUE(Enabled(CISDNSettingsDlg::kSpid1));
    TearDown();
    SetUp();

    // The leased line gets DMS-100, the type that enables the SPID fields on the dial-up line
    // above, and a stored SPID. The fields must still be disabled and the SPID gone on entry,
    // without Next, while the list keeps its three types.
    Prepare("United States", INTERFACE_BRI_LEASED);
    Channel(1)->SetSPID("5551234567");
    CSwitch* sw = nullptr;
    Line()->GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_DMS100);
    ASSERT_EQ(Open(kPage), S_OK);
    ASSERT_EQ(Current(), kPage);
    EXPECT_FALSE(Enabled(CISDNSettingsDlg::kAutoDetect));
    EXPECT_FALSE(Enabled(CISDNSettingsDlg::kSpid1));
    EXPECT_EQ(Spid(1), "");
    EXPECT_EQ(SwitchNames().size(), 3u);
}

// The table follows the order of the checks. An empty first SPID gives 8009 whatever the second
// holds; 7 digits beside 9 give 8010; the same number twice gives 8011. The first field is marked
// in each case, and mark2 tells whether the second is marked too.
TEST_F(IsdnSettingsTest, SpidPairsAreCheckedInOrderAndARefusedPairStoresNothing)
{
    const struct {
        const char* s1;
        const char* s2;
        UINT help;
        bool mark2;
    } cases[] = {
        {"", "5551234567", 8009, false},
        {"", "", 8009, false},
        {"5551234", "555123456", 8010, true},
        {"5551234", "5551234", 8011, true},
        {"55512x4", "", 8007, false},  // letters are dropped while typing: 6 digits stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s1) + "/" + c.s2);
        OpenDms100();
        EnterSpids(c.s1, c.s2);
        Next();
        EXPECT_EQ(Current(), kPage);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        EXPECT_TRUE(Shown(CISDNSettingsDlg::kSpid1Indicator));
        EXPECT_EQ(Shown(CISDNSettingsDlg::kSpid2Indicator), c.mark2);
        // Both channels started without a SPID, so an empty value here shows that the refused pair
        // was not stored, not even its acceptable half.
        EXPECT_EQ(Spid(1), "");
        EXPECT_EQ(Spid(2), "");
        TearDown();
        SetUp();
    }
    // The counterpart to the refused pairs: two different SPIDs of ten digits each pass every
    // check, and Next stores both and leaves the page.
    OpenDms100();
    EnterSpids("5551234567", "5559876543");
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(SwitchType(), SWITCH_DMS100);
    EXPECT_EQ(Spid(1), "5551234567");
    EXPECT_EQ(Spid(2), "5559876543");
}

TEST_F(IsdnSettingsTest, ASpidOfAnotherLineIsRefusedButSwappingTheLinesOwnTwoIsNot)
{
    OpenDms100();
    // A second BRI interface in use with its own SPIDs.
    CInterface* other = nullptr;
    CLayer2Node* otherNode = nullptr;
    ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &other), S_OK);
    ASSERT_EQ(other->AddLayer2Node(LAYER_2_PPP, &otherNode), S_OK);
    Channel(1, other)->SetSPID("4441234567");
    Channel(2, other)->SetSPID("4449876543");
    // The line's own SPIDs are stored after the page was opened, so the checks at Next must read
    // the channels as they are then. They also give the refusals below a value that has to
    // survive.
    Channel(1)->SetSPID("5551234567");
    Channel(2)->SetSPID("5559876543");

    // The first field repeats the other interface's first SPID and is refused with 8012. With the
    // first field put right, the second repeats the other interface's second SPID and is refused
    // with 8013.
    EnterSpids("4441234567", "5559876543");
    Next();
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Page()->ShownRtfID(), 8012);
    EnterSpids("5551234567", "4449876543");
    Next();
    EXPECT_EQ(Page()->ShownRtfID(), 8013);
    EXPECT_TRUE(Shown(CISDNSettingsDlg::kSpid2Indicator));
    EXPECT_EQ(Spid(2), "5559876543");

    // Each number is already stored on this line, but on the opposite channel. A check for
    // duplicates that did not leave out the line's own channels would refuse this swap.
    EnterSpids("5559876543", "5551234567");
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Spid(1), "5559876543");
    EXPECT_EQ(Spid(2), "5551234567");
}

TEST_F(IsdnSettingsTest, ALongSpidIsAcceptedOnlyWhenNextIsPressedASecondTime)
{
    OpenDms100();
    // Sixteen digits each: the first Next only warns, with 8014 and both marks, and the second
    // Next with unchanged text takes them as they are.
    EnterSpids("5551234567890123", "5559876543210987");
    Next();
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Page()->ShownRtfID(), 8014);
    EXPECT_TRUE(Shown(CISDNSettingsDlg::kSpid1Indicator));
    EXPECT_TRUE(Shown(CISDNSettingsDlg::kSpid2Indicator));
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Spid(1), "5551234567890123");

    // A warned SPID shortened before the second Next leaves at once, not stuck on the page.
    TearDown();
    SetUp();
    OpenDms100();
    // The second SPID stays empty here and the page is still left at the end, so on this line only
    // the first one is required.
    EnterSpids("5551234567890123", "");
    Next();
    EXPECT_EQ(Page()->ShownRtfID(), 8014);
    EnterSpids("5551234567", "");
    Next();
    EXPECT_EQ(Current(), kEnd);
}

TEST_F(IsdnSettingsTest, DetectionIsOfferedInNorthAmericaWithAutoSpidAndALocalNumberAndLeavesTheSpidsAlone)
{
    // The first two rows meet all the conditions. Each of the others breaks exactly one: no
    // service, no local number, or a country outside North America.
    const struct {
        const char* country;
        bool service;
        const char* ldn;
        bool offered;
    } cases[] = {
        {"United States", true, "5550100", true},
        {"Canada", true, "5550100", true},
        {"United States", false, "5550100", false},
        {"United States", true, "", false},
        {"Germany", true, "5550100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + c.ldn);
        Prepare(c.country);
        if (c.service)
            RouterData().AddSupportedService(SERVICE_AUTO_SPID);
        Channel(1)->SetLDN(c.ldn);
        Channel(1)->SetSPID("5551234567");
        ASSERT_EQ(Open(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
        EXPECT_EQ(Enabled(CISDNSettingsDlg::kAutoDetect), c.offered);
        if (c.offered) {
            User().Check(CISDNSettingsDlg::kAutoDetect);
            // Ticking detection disables the list and the SPID fields at once, before Next, since
            // the switch type and SPIDs are no longer the user's to enter.
            EXPECT_FALSE(Enabled(CISDNSettingsDlg::kSwitchList));
            EXPECT_FALSE(Enabled(CISDNSettingsDlg::kSpid1));
            Next();
            EXPECT_EQ(Current(), kEnd);
            // Starts as unknown, so that ON can only have come from the line.
            AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
            Line()->GetAutoDetect(state);
            EXPECT_EQ(state, AUTO_DETECT_ON);
            // The SPID stored before Open must outlive the choice of detection, although its field
            // was disabled when Next was pressed. On a leased line a disabled field goes with a
            // cleared SPID.
            EXPECT_EQ(Spid(1), "5551234567");
        }
        TearDown();
        SetUp();
    }
}

TEST_F(IsdnSettingsTest, ALineTypeThePCsCountryDoesNotOfferIsAskedAboutOnce)
{
    const std::vector<std::string> american = {"AT&T 5ESS", "National ISDN-1 (NI-1)", "Northern Telecom DMS-100"};
    const std::string net3 = "NET3 (European standard)";
    const struct {
        int answer;
        SWITCH_TYPE type;  // the line's type after the answer and after Next
        std::string selected;
        size_t offered;    // the entries of the list
    } cases[] = {
        {IDYES, SWITCH_5ESS, "AT&T 5ESS", 3},  // changed to the country's first type
        {IDNO, SWITCH_NET3, net3, 4},          // kept, and offered beside the country's types
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
        Prepare("United States");
        CSwitch* sw = nullptr;
        ASSERT_EQ(Line()->GetSwitch(&sw), S_OK);
        sw->SetSwitchType(SWITCH_NET3);
        window::HeadlessBackend& backend = window::Headless();
        // The answer has to be queued before Open, because the question is asked while the page is
        // being entered and the headless backend has no user to wait for.
        backend.PushMessageBoxAnswer(c.answer);
        // The backend's record of boxes is compared with its size before Open, so boxes shown by
        // an earlier case do not count.
        const size_t before = backend.messageBoxes.size();
        ASSERT_EQ(Open(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
        ASSERT_EQ(backend.messageBoxes.size(), before + 1);
        const window::MessageBoxRecord& box = backend.messageBoxes.back();
        // The low four bits of a message box type hold its set of buttons; the mask drops icon and
        // other flags.
        EXPECT_EQ(box.type & 0xF, static_cast<UINT>(MB_YESNO));
        EXPECT_NE(box.text.find(net3), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("United States"), std::string::npos) << box.text;
        EXPECT_EQ(SwitchType(), c.type);
        std::vector<std::string> names = SwitchNames();
        EXPECT_EQ(names.size(), c.offered);
        // Cut to three so that both answers can be compared with the country's own types. After
        // "no" there are four names and the one dropped is the last, so the kept NET3 must stand
        // after the American ones.
        names.resize(3);
        EXPECT_EQ(names, american);
        EXPECT_EQ(SelectedSwitch(), c.selected);
        Next();
        ASSERT_EQ(Current(), kEnd) << HelpText();
        EXPECT_EQ(SwitchType(), c.type);
        // Coming back asks no more: the user answered.
        Back();
        ASSERT_EQ(Current(), kPage);
        EXPECT_EQ(backend.messageBoxes.size(), before + 1);
        EXPECT_EQ(SelectedSwitch(), c.selected);
        TearDown();
        SetUp();
    }
}

TEST_F(IsdnSettingsTest, TwoBriInterfacesInUseLockTheListToTheFirstType)
{
    Prepare("United States");
    CSwitch* sw = nullptr;
    Line()->GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_NI1);
    CInterface* other = nullptr;
    CLayer2Node* otherNode = nullptr;
    ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &other), S_OK);
    ASSERT_EQ(other->AddLayer2Node(LAYER_2_PPP, &otherNode), S_OK);
    // The fixture's connection and interface are switched to the second one before Open, so the
    // page is entered for that line. Its own switch type was never set, yet the list must show
    // NI-1 from the first interface and be disabled.
    node = otherNode;
    itf = other;
    ASSERT_EQ(Open(kPage), S_OK);
    ASSERT_EQ(Current(), kPage);
    EXPECT_FALSE(Enabled(CISDNSettingsDlg::kSwitchList));
    EXPECT_EQ(SelectedSwitch(), "National ISDN-1 (NI-1)");
}

TEST_F(IsdnSettingsTest, AClaimedResultMarksItsFieldWithItsHelpOnTheNextEntry)
{
    const struct {
        DWORD code;
        int indicator;  // 0: none
        UINT help;
    } cases[] = {
        {MT_QORV_ROUTER_DISCONNECTED, 0, 2231},
        {MT_TEST_SWITCH_TYPE_REJECTED, CISDNSettingsDlg::kSwitchIndicator, 8006},
        {MT_TEST_SWITCH_TYPE_INVALID, CISDNSettingsDlg::kSwitchIndicator, 8006},
        {MT_TEST_BRI_LINE_NOT_ATTACHED, 0, 5050},
        {MT_TEST_SPID1_FAILED, CISDNSettingsDlg::kSpid1Indicator, 8007},
        {MT_TEST_SPID2_FAILED, CISDNSettingsDlg::kSpid2Indicator, 8008},
        {MT_AUTODETECT_STOP, 0, 8000},
        {MT_AUTODETECT_TIMEOUT, CISDNSettingsDlg::kAutoIndicator, 8005},
        {MT_AUTODETECT_FAILED, CISDNSettingsDlg::kAutoIndicator, 8005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The United Kingdom's page is passed over unless a result is claimed.
        Prepare("United Kingdom");
        ASSERT_EQ(Open(kPage), S_OK);
        ASSERT_EQ(Current(), kEnd);
        // Claim gives 0 when the page takes the result and 1 when it does not, as with the DLCI
        // code at the end of this test. The claimed result is what makes Back stop on this page.
        EXPECT_EQ(Claim(kPage, c.code), 0);
        Back();
        ASSERT_EQ(Current(), kPage);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        // All four marks are checked in every case, so a mark left on the wrong field is caught
        // too. An indicator of 0 matches none of them, and all must then be hidden.
        for (int id : {CISDNSettingsDlg::kAutoIndicator, CISDNSettingsDlg::kSwitchIndicator,
                       CISDNSettingsDlg::kSpid1Indicator, CISDNSettingsDlg::kSpid2Indicator})
            EXPECT_EQ(Shown(id), id == c.indicator) << id;
        TearDown();
        SetUp();
    }
    Prepare("Germany");
    ASSERT_EQ(Open(kPage), S_OK);
    EXPECT_EQ(Claim(kPage, MT_TEST_DLCI_INACTIVE), 1);
}

// A page shown only for a claimed result keeps its task-list entry while it is shown, although
// its skip test would pass it over now, and once left forward it keeps its tick.
TEST_F(IsdnSettingsTest, APageShownForAClaimedResultKeepsItsTaskEntryAndItsTick)
{
    Prepare("United Kingdom");
    ASSERT_EQ(Open(kPage), S_OK);
    ASSERT_EQ(Current(), kEnd);
    EXPECT_EQ(Claim(kPage, MT_TEST_SPID1_FAILED), 0);
    Back();
    ASSERT_EQ(Current(), kPage);
    ITLTaskList* entry = nullptr;
    ASSERT_EQ(State(kPage)->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&entry)), S_OK);
    // Counts the page as listed only if the entry can be read and is not to be skipped. Both
    // outputs start at values that fail the checks (completed -1, skip 1), so a call that writes
    // nothing cannot pass for a good answer. The text is handed to the caller, who frees it.
    auto listed = [entry](int& completed) {
        BSTR text = nullptr;
        int current = 0;
        completed = -1;
        const HRESULT hr = entry->get_TaskListDlg(&text, &current, &completed);
        SysFreeString(text);
        int skip = 1;
        entry->get_TaskListOKToSkip(&skip);
        return hr == S_OK && skip == 0;
    };
    int completed = -1;
    // Listed but not ticked while the page is shown; after Next the entry must still be there, now
    // with completed at 1.
    EXPECT_TRUE(listed(completed));
    EXPECT_EQ(completed, 0);
    Next();
    ASSERT_EQ(Current(), kEnd);
    EXPECT_TRUE(listed(completed));
    EXPECT_EQ(completed, 1);
    // Gives back the reference taken by QueryInterface; the lambda uses the same pointer, so this
    // has to come after its last call.
    entry->Release();
}

}  // namespace
