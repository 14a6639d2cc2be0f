// The wizard frame: navigation messages, the exit question and the end of the wizard, the clock,
// showing pages, the paint announcements, the layout, the system menu, help and the task list.
#include "Widgetry/FrameMessages.h"
#include "Widgetry/PackageResources.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Help.h"
#include "WidgetryTest.h"

namespace {

using widgetry_test::BusLog;

// Runs a real CWizardFrame with scripted input and checks three outputs: the messages it puts on
// the bus, the state of its windows, and the dialogs, message boxes and help calls that the
// backend records. Show hands a page to NewTopic and pumps messages so that layout and painting
// are done before the checks. BusLog listens from its construction on and can also answer a
// message, as the exit tests need. Frame, page and user are made anew for each test of the main
// fixture; the package tests build their own frame after the packages are registered.
class Page : public CWizardTopic {
public:
    explicit Page(CWnd* parent) : CWizardTopic(parent) {}
};

// A control that counts the frame's ticks it hears.
class TickCounter : public CEdit {
public:
    // Raised by one for each WM_FRAME_TIMER that reaches this control; a test compares it with the
    // number of ticks on the bus.
    int ticks = 0;

protected:
    afx_msg LRESULT OnFrameTimer(WPARAM, LPARAM)
    {
        ++ticks;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickCounter, CEdit)
    ON_MESSAGE(WM_FRAME_TIMER, OnFrameTimer)
END_MESSAGE_MAP()

class WizardFrameTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        frame = std::make_unique<CWizardFrame>();
        // The constructor has already created the window; there is no separate create call to
        // make.
        ASSERT_TRUE(::IsWindow(frame->m_hWnd));
        frame->ShowWindow(SW_SHOW);
        page = std::make_unique<Page>(frame.get());
        ASSERT_TRUE(CreatePage(*page, 3001, frame.get()));
        user.SetRoot(frame.get());
    }
    void TearDown() override
    {
        // The page is a child window of the frame, so it goes first. Destroying the frame before
        // it would take the window away from under the page object.
        page.reset();
        frame.reset();
        WidgetryTest::TearDown();
    }
    // NewTopic takes the address of a topic pointer, here that of the local parameter. Its result
    // is kept while Pump handles the messages that the change of page has caused.
    HRESULT Show(CWizardTopic* topic)
    {
        HRESULT hr = frame->NewTopic(&topic);
        Pump();
        return hr;
    }
    CWnd* Nav(int id) { return frame->GetNavBar()->GetDlgItem(id); }
    CString Caption()
    {
        CString text;
        frame->GetWindowText(text);
        return text;
    }

    std::unique_ptr<CWizardFrame> frame;
    std::unique_ptr<Page> page;
    window::ScriptedUser user;
};

TEST_F(WizardFrameTest, NextAndEnterSendOnlyWhileNextIsEnabledBackAndJumpAlways)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    BusLog bus;
    EXPECT_TRUE(user.Click(CWizardNavBar::kNext));
    // Puts the focus in a field of the page, so that Enter has to find its way from there to the
    // frame's Next.
    EXPECT_TRUE(user.Focus(1001));
    EXPECT_TRUE(user.PressKey(VK_RETURN));
    EXPECT_TRUE(user.Click(CWizardNavBar::kBack));
    // 101 is Next, once by click and once by Enter; 102 is Back.
    EXPECT_EQ(bus.Numbers(), (std::vector<DWORD>{101, 101, 102}));

    bus.heard.clear();
    Nav(CWizardNavBar::kNext)->EnableWindow(FALSE);
    EXPECT_FALSE(user.Click(CWizardNavBar::kNext));
    EXPECT_TRUE(user.Focus(1001));
    // The key press itself is delivered, yet with Next disabled it sends nothing, so 102 stands
    // alone below.
    EXPECT_TRUE(user.PressKey(VK_RETURN));
    EXPECT_TRUE(user.Click(CWizardNavBar::kBack));
    EXPECT_EQ(bus.Numbers(), (std::vector<DWORD>{102}));

    // Jump: hidden until it has a caption, and always sends the data stored last.
    bus.heard.clear();
    EXPECT_FALSE(Nav(CWizardNavBar::kJump)->IsWindowVisible());
    // The first argument is the string id of the caption, the second the value to send with the
    // click.
    EXPECT_EQ(frame->SetJumpButtonInfo(2527, 0x5150), S_OK);
    EXPECT_TRUE(Nav(CWizardNavBar::kJump)->IsWindowVisible());
    EXPECT_EQ(user.Text(CWizardNavBar::kJump), "Tasks");
    EXPECT_TRUE(user.Click(CWizardNavBar::kJump));
    // Caption 0 hides the button but still stores the new data. The bus has heard the single click
    // made before, with the value stored at that time.
    EXPECT_EQ(frame->SetJumpButtonInfo(0, 0x77), S_OK);
    EXPECT_FALSE(Nav(CWizardNavBar::kJump)->IsWindowVisible());
    EXPECT_EQ(frame->GetJumpData(), 0x77u);
    ASSERT_EQ(bus.heard.size(), 1u);
    EXPECT_EQ(bus.heard[0], (std::pair<DWORD, LPARAM>{105, 0x5150}));
}

TEST_F(WizardFrameTest, ExitAsksWhenThePageAsksThenSendsExitAndHidesTheFrame)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    struct Case {
        const char* how;
        int confirm;   // the page's setting
        int answer;    // the question's answer (0: not asked)
        bool exits;
        bool kept;     // what leaving now keeps, as the bus answers it
    } cases[] = {
        {"exit button, No", 1, IDCANCEL, false, true},
        {"exit button, Yes", 1, IDOK, true, true},
        {"escape, Yes", 1, IDOK, true, true},
        {"exit button, Yes, nothing kept", 1, IDOK, true, false},
        {"exit button, no question", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // An exit in the round before has hidden the frame, and a hidden frame would spoil both
        // the click and the last check.
        frame->ShowWindow(SW_SHOW);
        page->SetConfirmCancel(c.confirm);
        backend->ClearRecords();
        std::string question;
        int focus = 0;
        int asked = 0;
        // A script is queued just for the rounds that expect a question. An unexpected question
        // then counts as an unscripted modal, and a missing one leaves asked at 0.
        if (c.answer)
            backend->PushModalScript([&](CDialog& d) {
                ++asked;
                CString text;
                d.GetDlgItem(1508)->GetWindowText(text);
                question = text.Str();
                // Has to be read while the dialog is open; after EndDialog the focus is elsewhere.
                focus = ::GetDlgCtrlID(::GetFocus());
                EXPECT_EQ(d.m_nIDTemplate, 2502u);
                d.EndDialog(c.answer);
            });
        BusLog bus;
        // MT_SETUP_WILL_KEEP is a question: its parameter points to a BOOL, and a listener answers
        // by writing there before the send returns. The null check covers a sender that passes no
        // place for an answer.
        bus.onMessage = [&](DWORD message, LPARAM param) {
            if (message == MT_SETUP_WILL_KEEP && param)
                *reinterpret_cast<BOOL*>(param) = c.kept ? TRUE : FALSE;
        };
        // rfind with position 0 matches at the start of the string alone, which makes it a test
        // for the prefix "escape".
        if (std::string(c.how).rfind("escape", 0) == 0) {
            user.Focus(1001);
            user.PressKey(VK_ESCAPE);
        } else {
            user.Click(CWizardNavBar::kExit);
        }
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(backend->unscriptedModals, 0);
        if (c.answer) {
            EXPECT_EQ(question, c.kept ? "Are you sure you want to exit?\n\nYour settings will be saved so you can\n"
                                         "return to the same point in the application."
                                       : "Are you sure you want to exit?\n\nNothing is kept: the next start\n"
                                         "begins a new setup.");
            EXPECT_EQ(focus, IDCANCEL);  // Enter answers No
        }
        EXPECT_EQ(bus.Count(MT_WIZARD_EXIT), c.exits ? 1u : 0u);
        // After No the frame must still be visible, ready for another try.
        EXPECT_EQ(frame->IsWindowVisible() != FALSE, !c.exits);
    }
}

// Exit's tip says what leaving keeps at the moment the pointer comes to it, as the question does.
TEST_F(WizardFrameTest, ExitsTipFollowsWhatLeavingKeeps)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    CToolTipCtrl& tips = frame->GetNavBar()->ToolTip();
    bool kept = true;
    BusLog bus;
    bus.onMessage = [&](DWORD message, LPARAM param) {
        if (message == MT_SETUP_WILL_KEEP && param)
            *reinterpret_cast<BOOL*>(param) = kept ? TRUE : FALSE;
    };
    user.SetRoot(frame->GetNavBar());
    // Going from true to false and back shows that the text is made again for each visit of the
    // pointer, not kept from the first one.
    for (bool keeps : {true, false, true}) {
        kept = keeps;
        ASSERT_TRUE(user.Hover(CWizardNavBar::kExit));
        EXPECT_EQ(tips.ShownText(), keeps ? "Save current settings and exit the application"
                                          : "Exit the application; nothing is kept");
        // The text is also stored in the tool, so what is shown and what a later query returns
        // agree.
        EXPECT_EQ(tips.GetToolText(Nav(CWizardNavBar::kExit)), tips.ShownText());
    }
}

TEST_F(WizardFrameTest, TheEndOfTheSessionExitsWithoutAsking)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    BusLog bus;
    // FALSE says that the session does not end after all, so the wizard must go on. With TRUE
    // there is no time for a question, and no script is queued to answer one.
    frame->SendMessage(WM_ENDSESSION, FALSE);
    EXPECT_EQ(bus.Count(MT_WIZARD_EXIT), 0u);
    frame->SendMessage(WM_ENDSESSION, TRUE);
    EXPECT_EQ(bus.Count(MT_WIZARD_EXIT), 1u);
    EXPECT_EQ(backend->unscriptedModals, 0);
}

TEST_F(WizardFrameTest, AnExitThatDoesNotEndTheWizardTellsTheUserAndEndsIt)
{
    page->SetConfirmCancel(0);
    ASSERT_EQ(Show(page.get()), S_OK);
    bool ending = false;
    int ended = 0;
    // The first function tells the frame whether the host is already ending, the second one ends
    // it. Here the first keeps answering false, so the frame has to show its message and call the
    // second.
    frame->SetExitCheck([&] { return ending; }, [&] { ++ended; });
    // The host heard 20001 but its state could not be saved: nothing asked it to end.
    user.Click(CWizardNavBar::kExit);
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_EQ(backend->messageBoxes[0].text, "Your settings could not be saved.\n\nKolvex Trellan Setup will close now.");
    EXPECT_EQ(ended, 1);

    // A host that is ending hears nothing more.
    backend->ClearRecords();
    frame->ShowWindow(SW_SHOW);
    BusLog bus;
    // The listener plays a host that reacts to the exit message. The frame must therefore ask the
    // check after sending it; asked before, it would still get false and show the message box
    // again.
    bus.onMessage = [&](DWORD m, LPARAM) { ending = ending || m == MT_WIZARD_EXIT; };
    user.Click(CWizardNavBar::kExit);
    EXPECT_TRUE(backend->messageBoxes.empty());
    // Still 1 from the first exit: this time the second function was not called.
    EXPECT_EQ(ended, 1);
}

TEST_F(WizardFrameTest, EachTickGoesOnTheBusAndToEveryDescendantWindow)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    EXPECT_EQ(frame->GetTimer(), CWizardFrame::kTimerId);
    TickCounter pageField, navButton;
    // Subclassing attaches the counters to existing controls, one on the page and one on the
    // navigation bar. Both are grandchildren of the frame, so a tick sent to direct children alone
    // would miss them.
    ASSERT_TRUE(pageField.SubclassDlgItem(1001, page.get()));
    ASSERT_TRUE(navButton.SubclassDlgItem(CWizardNavBar::kHelp, frame->GetNavBar()));
    BusLog bus;
    RunFor(3000);
    // Three ticks in 3000 milliseconds, one a second.
    EXPECT_EQ(bus.Count(MT_GUI_TIMER), 3u);
    EXPECT_EQ(pageField.ticks, 3);
    EXPECT_EQ(navButton.ticks, 3);
    // Another timer of the frame is no tick.
    frame->SendMessage(WM_TIMER, 77);
    EXPECT_EQ(bus.Count(MT_GUI_TIMER), 3u);
    // The controls live longer than these local objects, so they are detached before the objects
    // go out of scope.
    pageField.UnsubclassWindow();
    navButton.UnsubclassWindow();
}

TEST_F(WizardFrameTest, NewTopicShowsThePageInThePageAreaWithItsTitleAndAFreshNavigationBar)
{
    // Before the first page: the product picture, no task list.
    EXPECT_TRUE(frame->Picture().IsWindowVisible());
    EXPECT_FALSE(frame->GetDlgItem(CWizardFrame::kTaskListId)->IsWindowVisible());

    // Set before the page is shown, because NewTopic builds the caption from it: the product name,
    // " - " and the title.
    page->SetTitle("Welcome");
    ASSERT_EQ(Show(page.get()), S_OK);
    EXPECT_EQ(Caption(), "Kolvex Trellan Setup - Welcome");
    EXPECT_TRUE(page->IsWindowVisible());
    CRect r;
    page->GetWindowRect(&r);
    frame->ScreenToClient(&r);
    EXPECT_EQ(r, frame->GetTopicRect());
    // Showing a page also moves the focus to its field 1001.
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), 1001);
    EXPECT_TRUE(frame->GetDlgItem(CWizardFrame::kTaskListId)->IsWindowVisible());
    EXPECT_TRUE(frame->GetDlgItem(CWizardFrame::kLogoId)->IsWindowVisible());
    EXPECT_FALSE(frame->Picture().IsWindowVisible());

    // A state changed the bar; the same page again changes nothing.
    Nav(CWizardNavBar::kBack)->EnableWindow(FALSE);
    Nav(CWizardNavBar::kExit)->SetWindowText("&Finish");
    // A text that the frame would not write itself, so a rebuilt caption would be noticed.
    frame->SetWindowText("changed");
    ASSERT_EQ(Show(page.get()), S_OK);
    EXPECT_EQ(Caption(), "changed");
    EXPECT_FALSE(Nav(CWizardNavBar::kBack)->IsWindowEnabled());

    // The next page: the bar reset, the caption without a title, the first page hidden.
    Page second(frame.get());
    ASSERT_TRUE(CreatePage(second, 3001, frame.get()));
    ASSERT_EQ(Show(&second), S_OK);
    EXPECT_EQ(Caption(), "Kolvex Trellan Setup");
    // Both changes made for the first page, the disabled Back and the "&Finish" caption, must be
    // gone.
    EXPECT_TRUE(Nav(CWizardNavBar::kBack)->IsWindowEnabled());
    EXPECT_EQ(user.Text(CWizardNavBar::kExit), "E&xit");
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_TRUE(second.IsWindowVisible());
    EXPECT_EQ(frame->GetTopic(), &second);

    CWizardTopic* none = nullptr;
    // A pointer to a null topic is a bad argument; a null pointer in place of that address gives
    // E_POINTER. Neither call may crash.
    EXPECT_EQ(frame->NewTopic(&none), E_INVALIDARG);
    EXPECT_EQ(frame->NewTopic(nullptr), E_POINTER);
}

TEST_F(WizardFrameTest, APageDeletedByItsStateIsForgotten)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    // Deletes the page while the frame still shows it. The frame must drop its pointer, since the
    // next NewTopic would otherwise work on a deleted object when it hides the old page.
    page.reset();
    EXPECT_EQ(frame->GetTopic(), nullptr);
    Page next(frame.get());
    ASSERT_TRUE(CreatePage(next, 3001, frame.get()));
    EXPECT_EQ(Show(&next), S_OK);
    EXPECT_EQ(frame->GetTopic(), &next);
}

TEST_F(WizardFrameTest, EveryPaintAnnouncesTheButtonsTheTaskListAndThePicturesInOrder)
{
    ASSERT_EQ(Show(page.get()), S_OK);
    BusLog bus;
    // The log was opened after the page had been shown, so the list starts with the announcements
    // of this repaint.
    frame->Invalidate();
    Pump();
    CTaskListCtrl* tasks = nullptr;
    ASSERT_EQ(frame->GetTaskListControl(&tasks), S_OK);
    // The parameter of an announcement is the address of the control's CWnd object, so the
    // comparison covers which object is meant, not just the message.
    auto p = [](CWnd* w) { return reinterpret_cast<LPARAM>(w); };
    const std::vector<std::pair<DWORD, LPARAM>> expected = {
        {MT_GUI_EXIT_BUTTON, p(Nav(CWizardNavBar::kExit))},
        {MT_GUI_TASK_LIST, p(tasks)},
        {MT_GUI_TASK_LIST, p(frame->GetDlgItem(CWizardFrame::kLogoId))},
        {MT_GUI_TASK_WIZARD, p(&frame->Picture())},
        {MT_GUI_BACK_BUTTON, p(Nav(CWizardNavBar::kBack))},
        {MT_GUI_NEXT_BUTTON, p(Nav(CWizardNavBar::kNext))},
    };
    // Stops the test before begin() + 6 could run past the end. More messages may follow the six;
    // just the first ones are compared.
    ASSERT_GE(bus.heard.size(), expected.size());
    const std::vector<std::pair<DWORD, LPARAM>> first(bus.heard.begin(), bus.heard.begin() + 6);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(CMessageTarget::GetMessageName(MT_GUI_TASK_WIZARD), "GUI Task Wizard");
    // The heading over the visible task list.
    bool heading = false;
    for (const window::DrawOp& op : window::LastPaint(frame->m_hWnd))
        heading = heading || (op.kind == window::DrawKind::Text && op.text == "Tasks");
    EXPECT_TRUE(heading);
}

TEST_F(WizardFrameTest, TheLayoutPutsTheColumnThePageAreaAndTheBarSideBySide)
{
    CRect column, area, bar, frameRect, client;
    frame->GetDlgItem(CWizardFrame::kColumnId)->GetWindowRect(&column);
    frame->GetNavBar()->GetWindowRect(&bar);
    frame->GetWindowRect(&frameRect);
    frame->GetClientRect(&client);
    area = frame->GetTopicRect();
    // What the window has beyond its client area in height, borders included.
    const int captionHeight = frameRect.Height() - client.Height();
    EXPECT_EQ(area.left, column.Width());
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(frameRect.Width(), area.right);
    // Both heights take in the caption height: the bar is that much higher than its template.
    // Taking it off both sides leaves a client height of the page area plus 39.
    EXPECT_EQ(frameRect.Height(), area.Height() + bar.Height());
    // Eight vertical dialog units make one font height of 13 pixels, so 24 units are 39.
    EXPECT_EQ(bar.Height() - captionHeight, 24 * 13 / 8);  // the bar's template height
    CRect picture;
    frame->Picture().GetWindowRect(&picture);
    frame->ScreenToClient(&picture);
    // Centred in the column less 4 pixels, then moved left by 1. A column of 200 and a picture of
    // 100 would give 98 - 50 - 1 = 47.
    EXPECT_EQ(picture.left, (column.Width() - 4) / 2 - picture.Width() / 2 - 1);
    EXPECT_EQ(picture.top, area.Height() / 2 - picture.Height() / 2);
}

TEST_F(WizardFrameTest, OnlyTheExactAboutCommandOpensTheAboutBox)
{
    CMenu* system = frame->GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    CString text;
    system->GetMenuString(CWizardFrame::IDM_ABOUTBOX, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&About Kolvex Trellan Setup...");
    UINT opened = 0;
    // The script stays queued until a modal dialog opens, so it also shows whether the first
    // command below opened one by mistake.
    backend->PushModalScript([&](CDialog& d) {
        opened = d.m_nIDTemplate;
        d.EndDialog(IDOK);
    });
    // Windows uses the low four bits of a WM_SYSCOMMAND value itself. Bit 0x10 lies above them, so
    // this is another command and must not open the box.
    frame->SendMessage(WM_SYSCOMMAND, CWizardFrame::IDM_ABOUTBOX | 0x10);
    EXPECT_EQ(opened, 0u);
    frame->SendMessage(WM_SYSCOMMAND, CWizardFrame::IDM_ABOUTBOX);
    EXPECT_EQ(opened, 2500u);
}

TEST_F(WizardFrameTest, HelpAsksThePageForItsHelpContext)
{
    // The help path is stored in the application object, so one has to exist while the test runs.
    // Without it SetWinHelpFilePath gives E_FAIL.
    CWinApp app("test");
    EXPECT_EQ(frame->SetWinHelpFilePath("Ktl_WHlp.hlp"), S_OK);
    // The bare file name has been completed with the folder of the test.
    EXPECT_EQ(std::string(app.m_pszHelpFilePath), m_folder + "/Ktl_WHlp.hlp");
    user.Click(CWizardNavBar::kHelp);  // no page yet: nothing
    EXPECT_TRUE(backend->helpCalls.empty());
    page->m_nWinHelpID = 4711;
    ASSERT_EQ(Show(page.get()), S_OK);
    user.Click(CWizardNavBar::kHelp);
    user.Focus(1001);
    user.PressKey(VK_F1);
    // One call from the Help button and one from F1 pressed in a field of the page; both must ask
    // for the same context.
    ASSERT_EQ(backend->helpCalls.size(), 2u);
    for (const window::HelpRecord& call : backend->helpCalls) {
        EXPECT_EQ(call.command, HELP_CONTEXT);
        EXPECT_EQ(call.data, 4711u);
        EXPECT_EQ(call.file, m_folder + "/Ktl_WHlp.hlp");
    }
}

TEST_F(WizardFrameTest, HelpShowsThePagesOwnHelpSectionUnderItsTitle)
{
    CWinApp app("test");
    frame->SetWinHelpFilePath("Ktl_WHlp.hlp");
    WriteFile("help.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n"
                          "RTFID_10 Page\\par\r\n{\\b Router Security}\\par Give the router a name.\\par\r\n");
    ASSERT_EQ(CRtfBufManList::AddRtf((m_folder + "/help.rtf").c_str()), S_OK);
    // The page has two numbers: 4711 goes out with the help call, and 10 picks the section of the
    // loaded RTF text. FindHelpSection has to get from the first to the second through the frame's
    // page.
    page->m_nWinHelpID = 4711;
    page->SetHelpID(10);
    page->SetTitle("Router Security");
    ASSERT_EQ(Show(page.get()), S_OK);
    user.Click(CWizardNavBar::kHelp);
    ASSERT_EQ(backend->helpCalls.size(), 1u);
    // What a display shows and the console prints for the request.
    const window::HelpRecord& call = backend->helpCalls[0];
    const auto section = window::FindHelpSection(call.hwnd, call.file, call.command, call.data);
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(section->title, "Router Security");
    // The heading comes from the bold text inside the section. The marker's own title, "Page",
    // does not appear.
    EXPECT_EQ(window::HelpPlainText(*section), "Router Security\nGive the router a name.");
    // Another window's request, and the end of help, are none of the frame's.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "Other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The context is the same and just the window differs, so the answer must depend on whose
    // window asks.
    EXPECT_FALSE(window::FindHelpSection(other.m_hWnd, call.file, HELP_CONTEXT, 4711).has_value());
    EXPECT_FALSE(window::FindHelpSection(call.hwnd, call.file, HELP_QUIT, 0).has_value());
    other.DestroyWindow();
    // The list outlives the test, and a manager left in it could answer for section 10 elsewhere.
    CRtfBufManList::RemoveRtf((m_folder + "/help.rtf").c_str());
}

TEST_F(WizardFrameTest, HelpFileNeedsAnApplication)
{
    EXPECT_EQ(frame->SetWinHelpFilePath("Ktl_WHlp.hlp"), E_FAIL);
}

TEST_F(WizardFrameTest, TheTaskListIsFilledThroughTheFrame)
{
    CTaskListCtrl* tasks = nullptr;
    ASSERT_EQ(frame->GetTaskListControl(&tasks), S_OK);
    EXPECT_EQ(frame->GetTaskListControl(nullptr), E_POINTER);
    EXPECT_EQ(frame->AddTaskListTitle("Connect", 1, 0, 0), S_OK);
    // The last two arguments are highlight and completed: Cable gets the check mark and Login the
    // selection.
    EXPECT_EQ(frame->AddTaksListDlg("Cable", 2, 1, 0, 1), S_OK);
    EXPECT_EQ(frame->AddTaksListDlg("Login", 3, 1, 1, 0), S_OK);
    EXPECT_EQ(tasks->GetItemState(tasks->Find(2)->hItem, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(tasks->GetSelectedItem(), tasks->Find(3)->hItem);
    // A refused entry is neither completed nor highlighted.
    EXPECT_EQ(frame->AddTaksListDlg("Again", 3, 1, 1, 1), E_FAIL);
    EXPECT_FALSE(tasks->Find(3)->bTouched);
    // Heading 99 does not exist, so there is nowhere to put the title.
    EXPECT_EQ(frame->AddTaskListTitle("Nowhere", 4, 99, 1), E_FAIL);
    EXPECT_EQ(frame->ClearTaskList(), S_OK);
    EXPECT_EQ(tasks->GetCount(), 0u);
}

TEST_F(WizardFrameTest, ItsComFaceGivesTheWindowAndIsNeverDeletedByRelease)
{
    ITrellanFrame* face = frame->GetFrame();
    IUnknown* unknown = nullptr;
    ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // Asking for IUnknown gives the same address as the face itself, which is what COM callers
    // compare to recognise an object.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(face));
    void* other = nullptr;
    EXPECT_EQ(face->QueryInterface(IID_ITLState, &other), E_NOINTERFACE);
    HWND hwnd = nullptr;
    EXPECT_EQ(face->get_HWND(&hwnd), S_OK);
    EXPECT_EQ(hwnd, frame->m_hWnd);
    EXPECT_EQ(face->get_HWND(nullptr), E_POINTER);
    // These three calls answer S_FALSE: accepted, with nothing done, which is no failure to a
    // caller using SUCCEEDED.
    EXPECT_EQ(face->ShowFrame(1), S_FALSE);
    EXPECT_EQ(face->put_Application(nullptr), S_FALSE);
    EXPECT_EQ(face->AbortPopup(0, FALSE, nullptr), S_FALSE);
    unknown->Release();
    // The count is down to 0 here, yet the window must survive: the frame belongs to the fixture's
    // unique_ptr, and a release that deleted it would lead to a second deletion in TearDown.
    EXPECT_EQ(face->Release(), 0u);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
}

TEST_F(WizardFrameTest, TheWaitCursorKeepsTheCursorAsTheCallerSetIt)
{
    EXPECT_EQ(frame->SetWaitCursorOn(), S_OK);
    // TRUE ends the handling of WM_SETCURSOR, so the default code does not put the window's normal
    // cursor back over the wait cursor.
    EXPECT_EQ(frame->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(frame->m_hWnd), HTCLIENT), TRUE);
    EXPECT_EQ(frame->SetWaitCursorOff(), S_OK);
    EXPECT_EQ(frame->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(frame->m_hWnd), HTCLIENT), FALSE);
}

TEST_F(WizardFrameTest, PopUpWindowCentresTheDialogOverItsOwnerAndShowsIt)
{
    CDialog popup;
    {
        // Applies to the creation of dialog 3003 alone; the inner braces end it before PopUpWindow
        // runs.
        platform::ScopedResourceHandle program(nullptr);
        ASSERT_TRUE(popup.Create(3003, frame.get()));
    }
    EXPECT_EQ(frame->PopUpWindow(&popup), S_OK);
    EXPECT_TRUE(popup.IsWindowVisible());
    CRect owner, mine;
    frame->GetWindowRect(&owner);
    popup.GetWindowRect(&mine);
    // Half of the spare width goes to the left: an owner at 100 with width 600 and a popup of 200
    // give 100 + 200 = 300.
    EXPECT_EQ(mine.left, owner.left + (owner.Width() - mine.Width()) / 2);
    EXPECT_EQ(frame->PopUpWindow(nullptr), E_POINTER);
}

// Has no frame of its own, because the frame takes picture and help text from the packages while
// it is built, and these tests must register the packages first.
class WizardFramePackagesTest : public widgetry_test::WidgetryTest {};

TEST_F(WizardFramePackagesTest, TheProductPictureComesFromTheFirstPackage)
{
    // The order matters: the picture has to follow whichever package comes first, here with the
    // two reversed.
    RegisterPackages({1, 0});
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    const _PACKAGE_INFO* first = Package(0);
    ASSERT_NE(first, nullptr);
    CWizardFrame frame;
    frame.ShowWindow(SW_SHOW);
    Pump();
    ASSERT_EQ(frame.Picture().Bitmaps().size(), 1u);
    const BMP_ENTRY entry = frame.Picture().Bitmaps()[0];
    EXPECT_EQ(entry.nResourceID, 2503u);
    // The bitmap has to come from the library of the first package, so the expected module is
    // chosen by that package's name.
    EXPECT_EQ(entry.hModule, GetModuleHandle((std::string(TRELLAN_BIN_DIR) + "/" +
                                             (std::string(first->szName) == "Heron Router" ? "Heronpack" : "Wrenpack") +
                                             ".so").c_str()));
    EXPECT_NE(frame.Picture().GetPalette(), nullptr);
    bool drawn = false;
    for (const window::DrawOp& op : window::LastPaint(frame.Picture().m_hWnd))
        drawn = drawn || op.kind == window::DrawKind::Image;
    EXPECT_TRUE(drawn);
}

TEST_F(WizardFramePackagesTest, TheFrameLoadsThePackagesHelpTextOnce)
{
    RegisterPackages({0, 1});
    const std::string file = "HeronAll_RTF.rtf";
    // Counts the managers with this file name instead of looking for one, so a second load of the
    // same file would show as 2.
    auto loaded = [&] {
        int n = 0;
        for (CRtfBufferManager* manager : CRtfBufManList::Managers())
            n += file == manager->GetFileName().GetString();
        return n;
    };
    // Clears what an earlier frame may have loaded, so that the count starts at 0; a file that is
    // not there is no error.
    CRtfBufManList::RemoveRtf(file.c_str());
    {
        // Not in the current folder: nothing is kept, the frame opens.
        CWizardFrame frame;
        EXPECT_EQ(loaded(), 0);
    }
    // The file is looked for by its bare name, so a copy in the current folder is enough for the
    // next frame to find it.
    std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + file, file);
    {
        CWizardFrame frame;
        EXPECT_EQ(loaded(), 1);
    }
    // The first frame is gone, but its help text has stayed in the list, and this one must not add
    // it again.
    CWizardFrame again;
    EXPECT_EQ(loaded(), 1);
    // S_FALSE says that there was nothing left to load.
    EXPECT_EQ(widgetry::LoadPackageHelp(), S_FALSE);
    CRtfBufManList::RemoveRtf(file.c_str());
}

}  // namespace
