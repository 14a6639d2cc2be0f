// The page base: its help on show, hover help after the delay in frame ticks, field-click help,
// error help and indicators, tooltips for a control and its children, remaining-time texts.
#include "Widgetry/FrameMessages.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "WidgetryTest.h"

namespace {

constexpr const char* kHelp =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n"
    "RTFID_10 Page\\par\r\nThe page.\\par\r\n"
    "RTFID_20 Name\\par\r\nThe name.\\par\r\n"
    "RTFID_30 Address\\par\r\nThe address.\\par\r\n"
    "RTFID_40 List\\par\r\nThe list.\\par\r\n";

class HelpPage : public CWizardTopic {
public:
    explicit HelpPage(CWnd* parent) : CWizardTopic(parent)
    {
        m_nHelpPaneID = 9990;
        m_nHelpID = 10;
    }
    CStatic* listChild = nullptr;

    BOOL OnInitDialog() override
    {
        // A control with a child window of its own: both get the entry's tooltip.
        listChild = new CStatic;
        listChild->m_bAutoDelete = true;
        listChild->Create("x", WS_CHILD | WS_VISIBLE, CRect(2, 2, 20, 12), GetDlgItem(1006), 77);
        SetHelpID(1001, 2500, 20, 1003);
        SetHelpID(1004, 2501, 30, 1005);
        SetHelpID(1004, 2501, 0, 1009);
        SetHelpID(1006, 2504, 40, -1);
        return CWizardTopic::OnInitDialog();
    }
    std::string Shown() { return HelpPane().Document().PlainText(); }
};

class WizardTopicTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        WriteFile("help.rtf", kHelp);
        ASSERT_EQ(CRtfBufManList::AddRtf((m_folder + "/help.rtf").c_str()), S_OK);
        frame = std::make_unique<CWizardFrame>();
        frame->ShowWindow(SW_SHOW);
        page = std::make_unique<HelpPage>(frame.get());
        ASSERT_TRUE(CreatePage(*page, 3000, frame.get()));
        CWizardTopic* topic = page.get();
        ASSERT_EQ(frame->NewTopic(&topic), S_OK);
        Pump();
        user.SetRoot(page.get());
    }
    void TearDown() override
    {
        page.reset();
        frame.reset();
        CRtfBufManList::RemoveRtf((m_folder + "/help.rtf").c_str());
        WidgetryTest::TearDown();
    }
    size_t Beeps() const
    {
        return static_cast<size_t>(std::count(backend->beeps.begin(), backend->beeps.end(), MB_ICONEXCLAMATION));
    }

    std::unique_ptr<CWizardFrame> frame;
    std::unique_ptr<HelpPage> page;
    window::ScriptedUser user;
};

TEST_F(WizardTopicTest, ShowingThePageShowsItsOwnHelp)
{
    EXPECT_EQ(page->ShownRtfID(), 10);
    EXPECT_EQ(page->Shown(), "The page.");
    EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_NormalColor);
    EXPECT_EQ(page->HelpPane().GetDlgCtrlID(), 10002);
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(WizardTopicTest, HoverHelpFollowsThePointerOnceItHasRestedForTheDelay)
{
    ASSERT_EQ(CWizardTopic::m_nHoverDelay, 2000);
    user.Hover(1001);
    RunFor(1000);
    EXPECT_EQ(page->ShownRtfID(), 10);
    RunFor(1000);
    EXPECT_EQ(page->ShownRtfID(), 20);
    EXPECT_EQ(page->Shown(), "The name.");

    // Every move over a control starts the count again.
    user.Hover(1006);
    RunFor(1000);
    user.Hover(1006);
    RunFor(1000);
    EXPECT_EQ(page->ShownRtfID(), 20);
    RunFor(1000);
    EXPECT_EQ(page->ShownRtfID(), 40);

    // A child window of a help control counts as the control.
    user.Hover(page->listChild);
    EXPECT_EQ(page->HoverControl(), 1006);

    // The pointer on the pane freezes it; off every control the page's own help returns.
    user.Hover(&page->HelpPane());
    RunFor(3000);
    EXPECT_EQ(page->ShownRtfID(), 40);
    user.Hover(1010);
    RunFor(2000);
    EXPECT_EQ(page->ShownRtfID(), 10);
}

TEST_F(WizardTopicTest, AFieldClickShowsTheHelpAtOnce)
{
    user.Hover(1006);
    page->SendMessage(WM_FIELD_CLICK);
    EXPECT_EQ(page->ShownRtfID(), 40);
}

TEST_F(WizardTopicTest, ErrorHelpHasItsColourAndBeepsAndComesBackWhenThePageShowsAgain)
{
    EXPECT_EQ(page->DisplayHelpText(30, 1, 1), S_OK);
    EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    EXPECT_EQ(Beeps(), 1u);
    int error = 0;
    page->GetErrorID(&error);
    EXPECT_EQ(error, 30);
    // Shown already: nothing again.
    EXPECT_EQ(page->DisplayHelpText(30, 1, 1), S_OK);
    EXPECT_EQ(Beeps(), 1u);
    // The pointer resting on a field or off every control leaves the error help.
    user.Hover(1001);
    RunFor(2000);
    EXPECT_EQ(page->ShownRtfID(), 30);
    user.Hover(1010);
    RunFor(2000);
    EXPECT_EQ(page->ShownRtfID(), 30);
    EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);

    // Hiding forgets it; an error set for the next showing beeps when the page shows.
    page->ShowWindow(SW_HIDE);
    page->GetErrorID(&error);
    EXPECT_EQ(error, 0);
    page->SetErrorID(20);
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(page->ShownRtfID(), 20);
    EXPECT_EQ(Beeps(), 2u);
}

TEST_F(WizardTopicTest, AnErrorStaysUntilTheUserChangesTheFieldMarkedWrong)
{
    ASSERT_EQ(page->DisplayHelpText(20, 1, 1), S_OK);
    ASSERT_EQ(page->SetErrorIndicator(1004, 1), S_OK);
    // The pointer resting on another field, typing in it: the error stays.
    user.Hover(1001);
    RunFor(3000);
    EXPECT_EQ(page->ShownRtfID(), 20);
    user.Type(1001, "a");
    RunFor(3000);
    EXPECT_EQ(page->ShownRtfID(), 20);
    EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    EXPECT_TRUE(page->GetDlgItem(1005)->IsWindowVisible());
    // A page setting the marked field is no change of the user's.
    page->SetDlgItemText(1004, "set");
    EXPECT_EQ(page->ShownRtfID(), 20);
    // The user's change ends it: the field's marks go and its own help shows.
    user.Type(1004, "b");
    EXPECT_EQ(page->ShownRtfID(), 30);
    EXPECT_EQ(page->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_NormalColor);
    EXPECT_FALSE(page->GetDlgItem(1005)->IsWindowVisible());
    EXPECT_FALSE(page->GetDlgItem(1009)->IsWindowVisible());
    int error = -1;
    page->GetErrorID(&error);
    EXPECT_EQ(error, 0);
    // Hover help follows the pointer again.
    user.Hover(1006);
    RunFor(2000);
    EXPECT_EQ(page->ShownRtfID(), 40);

    // Error help without a field marked: the user's next change of any field ends it.
    ASSERT_EQ(page->DisplayHelpText(10, 1, 1), S_OK);
    user.Hover(1006);
    RunFor(3000);
    EXPECT_EQ(page->ShownRtfID(), 10);
    user.Type(1001, "c");
    EXPECT_EQ(page->ShownRtfID(), 20);
}

// A page with an address field over control 1001, as the address pages make theirs.
class AddressPage : public CWizardTopic {
public:
    explicit AddressPage(CWnd* parent) : CWizardTopic(parent)
    {
        m_nHelpPaneID = 9990;
        m_nHelpID = 10;
    }
    BOOL OnInitDialog() override
    {
        field.Create(CRect(), this, 1001, FALSE, FALSE);
        SetHelpID(1001, 2500, 20, 1003);
        return CWizardTopic::OnInitDialog();
    }
    CIPEditControl field;
};

TEST_F(WizardTopicTest, ANumberAbove255InAnAddressIsToldAsOutOfRange)
{
    // The real help text of the packages, as the wizard loads it.
    const std::string help = std::string(TRELLAN_BIN_DIR) + "/HeronAll_RTF.rtf";
    ASSERT_EQ(CRtfBufManList::AddRtf(help.c_str()), S_OK);
    AddressPage address(frame.get());
    ASSERT_TRUE(CreatePage(address, 3000, frame.get()));
    CWizardTopic* topic = &address;
    ASSERT_EQ(frame->NewTopic(&topic), S_OK);
    user.SetRoot(&address);
    // Typed into the empty field: refused, the field empty again.
    user.Type(1001, "10.300");
    EXPECT_EQ(address.field.GetIP(), "");
    EXPECT_EQ(address.ShownRtfID(), static_cast<int>(CWizardTopic::kOctetRangeHelpId));
    const std::string shown = address.HelpPane().Document().PlainText();
    EXPECT_NE(shown.find("out of range"), std::string::npos) << shown;
    EXPECT_NE(shown.find("0 to 255"), std::string::npos) << shown;
    EXPECT_EQ(address.HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    EXPECT_TRUE(address.GetDlgItem(1003)->IsWindowVisible());
    EXPECT_EQ(Beeps(), 1u);
    user.TypeText("1");  // refused again, told again
    EXPECT_EQ(Beeps(), 2u);
    // The rest of what is typed is refused too: the field stays as the refusal left it.
    user.TypeText(".5");
    EXPECT_EQ(address.field.GetIP(), "");
    EXPECT_EQ(address.ShownRtfID(), static_cast<int>(CWizardTopic::kOctetRangeHelpId));
    EXPECT_EQ(Beeps(), 4u);
    // Once the caret is put somewhere, the next digit the field takes ends it.
    ASSERT_TRUE(user.Click(&address.field.Octet(2)));
    user.TypeText("5");
    EXPECT_EQ(address.field.GetIP(), "..5.");
    EXPECT_EQ(address.ShownRtfID(), 20);
    EXPECT_FALSE(address.GetDlgItem(1003)->IsWindowVisible());
    // A letter is no part of an address: told in the help pane as well, and what was typed since
    // the click is taken back.
    user.TypeText("x");
    EXPECT_EQ(address.ShownRtfID(), static_cast<int>(kNotAnAddressHelpId));
    const std::string letter = address.HelpPane().Document().PlainText();
    EXPECT_NE(letter.find("not an address"), std::string::npos) << letter;
    EXPECT_TRUE(address.GetDlgItem(1003)->IsWindowVisible());
    EXPECT_EQ(address.field.GetIP(), "");
    topic = page.get();
    frame->NewTopic(&topic);
    CRtfBufManList::RemoveRtf(help.c_str());
}

TEST_F(WizardTopicTest, ErrorIndicatorsShowPerEntryWithOneBeepEach)
{
    EXPECT_EQ(page->SetErrorIndicator(1004, 1), S_OK);
    EXPECT_TRUE(page->GetDlgItem(1005)->IsWindowVisible());
    EXPECT_TRUE(page->GetDlgItem(1009)->IsWindowVisible());
    EXPECT_EQ(Beeps(), 2u);
    EXPECT_EQ(::GetFocus(), page->GetDlgItem(1004)->m_hWnd);

    // Off hides that field's marks alone, without a beep.
    EXPECT_EQ(page->SetErrorIndicator(1001, 1), S_OK);
    EXPECT_TRUE(page->GetDlgItem(1003)->IsWindowVisible());
    EXPECT_EQ(Beeps(), 3u);
    EXPECT_EQ(page->SetErrorIndicator(1001, 0), S_OK);
    EXPECT_FALSE(page->GetDlgItem(1003)->IsWindowVisible());
    EXPECT_TRUE(page->GetDlgItem(1005)->IsWindowVisible());
    EXPECT_EQ(page->SetErrorIndicator(1001, 1), S_OK);
    EXPECT_EQ(Beeps(), 4u);

    EXPECT_EQ(page->ClearErrorIndicator(1004), S_OK);
    EXPECT_FALSE(page->GetDlgItem(1005)->IsWindowVisible());
    EXPECT_FALSE(page->GetDlgItem(1009)->IsWindowVisible());
    EXPECT_TRUE(page->GetDlgItem(1003)->IsWindowVisible());
    EXPECT_EQ(page->ClearErrorIndicator(), S_OK);
    EXPECT_FALSE(page->GetDlgItem(1003)->IsWindowVisible());

    EXPECT_EQ(page->SetErrorIndicatorRaw(1005, 1), S_OK);
    EXPECT_TRUE(page->GetDlgItem(1005)->IsWindowVisible());
    EXPECT_EQ(Beeps(), 5u);
    EXPECT_EQ(page->ClearErrorIndicatorRaw(1005), S_OK);
    EXPECT_FALSE(page->GetDlgItem(1005)->IsWindowVisible());
    // Controls the page does not have.
    EXPECT_EQ(page->SetErrorIndicator(4242, 1), E_INVALIDARG);
    EXPECT_EQ(page->SetErrorIndicatorRaw(4242, 1), E_INVALIDARG);
    EXPECT_EQ(page->ClearErrorIndicatorRaw(4242), E_INVALIDARG);
    EXPECT_EQ(page->SetHelpID(4242, 1, 1, -1), E_INVALIDARG);
    EXPECT_EQ(Beeps(), 5u);
}

TEST_F(WizardTopicTest, TooltipsCoverTheControlAndItsChildrenAndFollowTheIconUnderThePointer)
{
    CToolTipCtrl& tips = page->ToolTip();
    EXPECT_EQ(tips.GetToolCount(), 4);  // 1001, 1004 (two entries, one tool), 1006 and its child
    TOOLINFO info{};
    EXPECT_TRUE(tips.GetToolInfo(info, page->listChild));

    // A control tells the page what part lies under the pointer.
    CWnd* list = page->GetDlgItem(1006);
    page->SendMessage(WM_MOUSE_OVER_ICON, reinterpret_cast<WPARAM>(list), MAKELPARAM(2503, 20));
    EXPECT_EQ(tips.GetToolText(list), "Save current settings and exit the application");
    EXPECT_EQ(page->HelpEntries()[3].nRtfID, 20u);
    EXPECT_TRUE(tips.IsActive());

    EXPECT_EQ(page->RemoveAllHelp(), S_OK);
    EXPECT_EQ(tips.GetToolCount(), 0);
    EXPECT_TRUE(page->HelpEntries().empty());
}

TEST_F(WizardTopicTest, APageWithoutAHelpPaneIgnoresHelp)
{
    CWizardTopic bare(frame.get());
    ASSERT_TRUE(CreatePage(bare, 3001, frame.get()));
    EXPECT_EQ(bare.DisplayHelpText(20, 1, 1), S_OK);
    EXPECT_EQ(bare.ShownRtfID(), -1);
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(WizardTopicTest, RemainingTimeTexts)
{
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "0 Seconds Remaining"},
        {60, "60 Seconds Remaining"},
        {61, "1 Minute, 1 Seconds Remaining"},
        {119, "1 Minute, 59 Seconds Remaining"},
        {125, "2 Minutes, 5 Seconds Remaining"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWizardTopic::SetRemainingString(page.get(), "ignored", c.seconds, 1010), S_OK);
        EXPECT_EQ(user.Text(1010), c.text) << c.seconds;
    }
    EXPECT_EQ(CWizardTopic::SetRemainingString(page.get(), nullptr, 5, 4242), E_FAIL);
    EXPECT_EQ(CWizardTopic::SetRemainingString(page.get(), nullptr, 5, 0), E_FAIL);
    EXPECT_EQ(page->ClearRemainingString(1010), S_OK);
    EXPECT_EQ(user.Text(1010), "");
    EXPECT_EQ(page->ClearRemainingString(4242), E_FAIL);
}

}  // namespace
