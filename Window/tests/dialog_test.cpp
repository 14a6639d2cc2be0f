// A modeless page made from a template inside a frame dialog: every control kind, values set and
// read back, notifications in order, focus and Tab order, data exchange, modal dialogs, message
// boxes and file dialogs with scripted answers.
#include "WindowTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Logs what reaches the frame. OnOK and OnCancel do not call the base class, which would end the
// dialog, so the frame stays up for the next key.
class Frame : public CDialog {
public:
    Frame() : CDialog(100) {}
    std::vector<std::string> log;
    void OnOK() override { log.push_back("ok"); }
    void OnCancel() override { log.push_back("cancel"); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The low word is the control's id and the high word its notification code. The click is
        // noted here and still goes on to the base, so the usual handling is not cut off.
        if (LOWORD(wParam) >= 1502 && LOWORD(wParam) <= 1504 && HIWORD(wParam) == BN_CLICKED)
            log.push_back(std::to_string(LOWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
    }
};

class Page : public CDialog {
public:
    Page() : CDialog(200) {}

    CString name;
    CString password;
    int enable = 0;
    // Index of the checked button within the group, not its id: 1005 is 0, 1006 is 1, and -1 means
    // none.
    int radio = -1;
    int protocol = -1;
    CListCtrl list;
    CTreeCtrl tree;
    CComboBox combo;
    CCheckListBox checks;
    std::vector<std::string> log;

    // Runs in both directions: UpdateData(TRUE) reads the controls into the fields and
    // UpdateData(FALSE) writes the fields to the controls. The DDX_Control lines attach the member
    // objects on the first pass.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, 1010, list);
        DDX_Control(dx, 1011, tree);
        DDX_Control(dx, 1009, combo);
        DDX_Control(dx, 1008, checks);
        DDX_Text(dx, 1001, name);
        // Must follow the exchange of the same edit, because a failed check puts the focus back on
        // the control exchanged last. It also sets the edit's typing limit when the fields are
        // written out.
        DDV_MaxChars(dx, name, 8);
        DDX_Text(dx, 1002, password);
        DDX_Check(dx, 1004, enable);
        // Takes the id of the group's first button and finds the others from there.
        DDX_Radio(dx, 1005, radio);
        DDX_CBIndex(dx, 1009, protocol);
    }
    BOOL OnInitDialog() override
    {
        // The base call attaches list to its control; before it there is no window to add columns
        // to.
        CDialog::OnInitDialog();
        list.InsertColumn(0, "Channel", LVCFMT_LEFT, 60);
        list.InsertColumn(1, "Start", LVCFMT_LEFT, 100);
        return TRUE;
    }

protected:
    // Builds log entries such as "1001 change", which the tests compare in order.
    void Note(int id, const char* what) { log.push_back(std::to_string(id) + " " + what); }
    afx_msg void OnNameFocus() { Note(1001, "setfocus"); }
    afx_msg void OnNameChange() { Note(1001, "change"); }
    afx_msg void OnNameKill() { Note(1001, "killfocus"); }
    afx_msg void OnEnable() { Note(1004, "clicked"); }
    afx_msg void OnRadio(UINT id) { Note(static_cast<int>(id), "clicked"); }
    afx_msg void OnCombo() { Note(1009, "selchange"); }
    afx_msg void OnList() { Note(1007, "selchange"); }
    afx_msg void OnCheck() { Note(1008, "checked"); }
    afx_msg void OnItemChanged(NMHDR* hdr, LRESULT*)
    {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        // The notification also comes for other state changes, such as a row losing its selection,
        // so only a newly selected row is noted.
        if (nm->uNewState & LVIS_SELECTED)
            Note(1010, ("selected " + std::to_string(nm->iItem)).c_str());
    }
    afx_msg void OnTreeChanging(NMHDR* hdr, LRESULT* result)
    {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
        *result = tree.GetItemText(nm->itemNew.hItem) == "Heading";  // headings cannot be picked
        Note(1011, "changing");
    }
    afx_msg void OnTreeChanged(NMHDR*, LRESULT*) { Note(1011, "changed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CDialog)
    ON_EN_SETFOCUS(1001, OnNameFocus)
    ON_EN_CHANGE(1001, OnNameChange)
    ON_EN_KILLFOCUS(1001, OnNameKill)
    ON_BN_CLICKED(1004, OnEnable)
    ON_CONTROL_RANGE(BN_CLICKED, 1005, 1006, OnRadio)
    ON_CBN_SELCHANGE(1009, OnCombo)
    ON_LBN_SELCHANGE(1007, OnList)
    ON_CONTROL(CLBN_CHKCHANGE, 1008, OnCheck)
    ON_NOTIFY(LVN_ITEMCHANGED, 1010, OnItemChanged)
    ON_NOTIFY(TVN_SELCHANGING, 1011, OnTreeChanging)
    ON_NOTIFY(TVN_SELCHANGED, 1011, OnTreeChanged)
END_MESSAGE_MAP()

class DialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(frame.Create(100)) << window::LastResourceError();
        frame.ShowWindow(SW_SHOW);
        // The page is made as a child of the frame, and the scripted user starts at the frame, so
        // Tab and Alt keys can move between the buttons of one and the controls of the other.
        ASSERT_TRUE(page.Create(200, &frame)) << window::LastResourceError();
        page.ShowWindow(SW_SHOW);
        Pump();
        user.SetRoot(&frame);
    }
    Frame frame;
    Page page;
    window::ScriptedUser user;
};

TEST_F(DialogTest, PageFromTemplateHoldsEveryControlKindAtItsDialogUnits)
{
    struct Case {
        int id;
        const char* cls;
    } cases[] = {{1001, "Edit"},          {1004, "Button"},         {1007, "ListBox"},       {1008, "CheckListBox"},
                 {1009, "ComboBox"},      {1010, "SysListView32"},  {1011, "SysTreeView32"}, {1012, "RichEdit20A"},
                 {1013, "msctls_progress32"}, {1014, "msctls_updown32"}, {1016, "Static"},   {1017, "Button"}};
    for (const Case& c : cases) {
        CWnd* w = page.GetDlgItem(c.id);
        // Stops the test here, as the next line uses the pointer.
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->GetClassName(), c.cls) << c.id;
    }
    // The object behind a control has the matching C++ class, which the static casts in the other
    // tests rely on.
    EXPECT_NE(dynamic_cast<CCheckListBox*>(page.GetDlgItem(1008)), nullptr);
    EXPECT_NE(dynamic_cast<CRichEditCtrl*>(page.GetDlgItem(1012)), nullptr);
    // MS Sans Serif 8: base units 6 x 13, so (50, 5, 100 x 12) is (75, 8) to (225, 28).
    CRect r;
    // The window rectangle is in screen coordinates and has to be brought into the page's own
    // before it is compared with the template's place.
    page.GetDlgItem(1001)->GetWindowRect(&r);
    page.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(75, 8, 225, 28));
    page.GetClientRect(&r);
    EXPECT_EQ(r, CRect(0, 0, 429, 388));
    EXPECT_EQ(page.combo.GetCount(), 4);
    EXPECT_TRUE(page.GetDlgItem(1003)->GetStyle() & ES_READONLY);
    EXPECT_EQ(page.GetDlgItem(1002)->SendMessage(EM_GETPASSWORDCHAR), '*');
    auto* picture = static_cast<CStatic*>(page.GetDlgItem(1016));
    // The picture named by the template was loaded: its bitmap is 4 by 2.
    EXPECT_EQ(CBitmap::FromHandle(picture->GetBitmap())->GetBitmapDimension(), CSize(4, 2));
    EXPECT_EQ(window::IconSize(static_cast<CStatic*>(page.GetDlgItem(1021))->GetIcon()), CSize(32, 32));
    EXPECT_FALSE(page.GetDlgItem(1019)->IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(1020)->IsWindowEnabled());
}

TEST_F(DialogTest, APageMadeAgainAndAgainLeavesNoPictureBehind)
{
    // One full life of a page: made, shown, painted and destroyed.
    auto made = [this] {
        Page again;
        EXPECT_TRUE(again.Create(200, &frame));
        again.ShowWindow(SW_SHOW);
        Pump();
        again.DestroyWindow();
        Pump();
    };
    // The first round comes before the count, so that objects made once and kept are already in
    // it. Five more rounds must then leave the number as it was.
    made();
    const size_t live = window::LiveGdiObjects();
    for (int i = 0; i < 5; ++i)
        made();
    EXPECT_EQ(window::LiveGdiObjects(), live);
}

TEST_F(DialogTest, TextsChecksSelectionsAndItemDataReadBack)
{
    page.SetDlgItemText(1001, "router1");
    page.CheckDlgButton(1004, BST_CHECKED);
    page.CheckRadioButton(1005, 1006, 1006);
    // A beginning is enough to find an entry, and -1 starts the search at the top.
    EXPECT_EQ(page.combo.SelectString(-1, "802"), 1);
    // From here the choices made in the controls are in the fields; the second button of the group
    // reads as 1.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.name, "router1");
    EXPECT_EQ(page.enable, 1);
    EXPECT_EQ(page.radio, 1);
    EXPECT_EQ(page.protocol, 1);

    // Now the other way: radio 0 checks 1005, and protocol 3 selects the fourth entry, "SNAP".
    page.name = "other";
    page.radio = 0;
    page.protocol = 3;
    ASSERT_TRUE(page.UpdateData(FALSE));
    CString text;
    page.GetDlgItemText(1001, text);
    EXPECT_EQ(text, "other");
    EXPECT_EQ(page.GetCheckedRadioButton(1005, 1006), 1005);
    page.combo.GetWindowText(text);
    EXPECT_EQ(text, "SNAP");

    auto* lb = static_cast<CListBox*>(page.GetDlgItem(1007));
    // The item data are the addresses of string literals, which outlive the list. The list sorts
    // as it grows, so the data must go to the index AddString returns and not to the loop's count.
    for (const char* s : {"Wales", "Austria", "Mexico"})
        lb->SetItemData(lb->AddString(s), reinterpret_cast<DWORD_PTR>(s));
    lb->GetText(0, text);
    EXPECT_EQ(text, "Austria");  // sorted
    // Sorted, the rows are Austria, Mexico and Wales, so row 2 still has the data given to
    // "Wales", which was added first.
    EXPECT_STREQ(reinterpret_cast<const char*>(lb->GetItemData(2)), "Wales");
    // The comparison ignores case.
    EXPECT_EQ(lb->FindStringExact(-1, "MEXICO"), 1);
    // A row that does not exist gives LB_ERR, not zero.
    EXPECT_EQ(lb->GetItemData(7), static_cast<DWORD_PTR>(LB_ERR));

    int a = page.list.InsertItem(0, "2"), b = page.list.InsertItem(1, "1");
    page.list.SetItemText(a, 1, "12:00");
    page.list.SetItemData(a, 20);
    page.list.SetItemData(b, 10);
    // The comparison gets the rows' item data, 20 and 10, so the row "1" moves to the top. The
    // other row takes its second column and its data along; a and b are positions from before the
    // sort.
    page.list.SortItems([](LPARAM x, LPARAM y, LPARAM) { return static_cast<int>(x - y); }, 0);
    EXPECT_EQ(page.list.GetItemText(0, 0), "1");
    EXPECT_EQ(page.list.GetItemText(1, 1), "12:00");
    EXPECT_EQ(page.list.GetItemData(1), 20u);

    HTREEITEM head = page.tree.InsertItem("Heading");
    HTREEITEM entry = page.tree.InsertItem("Entry", head);
    page.tree.SetItemData(entry, 77);
    // The state image index is kept in bits 12 to 15 of the state, hence the shift by 12 when it
    // is read back as 2.
    page.tree.SetItemState(entry, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(page.tree.GetParentItem(entry), head);
    EXPECT_EQ(page.tree.GetItemData(entry), 77u);
    EXPECT_EQ(page.tree.GetItemState(entry, TVIS_STATEIMAGEMASK) >> 12, 2u);
    // Selecting asks the page first: OnTreeChanging lets "Entry" pass and refuses "Heading", so
    // the selection stays where it was.
    EXPECT_TRUE(page.tree.SelectItem(entry));
    EXPECT_FALSE(page.tree.SelectItem(head));  // refused by the page
    EXPECT_EQ(page.tree.GetSelectedItem(), entry);

    page.checks.AddString("Link down");
    page.checks.SetCheck(0, 1);
    EXPECT_EQ(page.checks.GetCheck(0), 1);

    auto* progress = static_cast<CProgressCtrl*>(page.GetDlgItem(1013));
    progress->SetRange(0, 120);
    progress->SetStep(1);
    progress->StepIt();
    EXPECT_EQ(progress->GetPos(), 1);

    auto* spin = static_cast<CSpinButtonCtrl*>(page.GetDlgItem(1014));
    // The buddy has to be set before the position, since SetPos writes the number into the buddy's
    // text.
    spin->SetBuddy(page.GetDlgItem(1015));
    spin->SetRange(0, 23);
    spin->SetPos(7);
    page.GetDlgItemText(1015, text);
    EXPECT_EQ(text, "7");
    // False spins downwards, from 7 to 6.
    ASSERT_TRUE(user.Spin(1014, false));
    page.GetDlgItemText(1015, text);
    EXPECT_EQ(text, "6");
}

TEST_F(DialogTest, NotificationsArriveInTheUsersOrder)
{
    EXPECT_EQ(page.log, (std::vector<std::string>{"1001 change"}));  // the initial exchange set the text
    page.log.clear();
    // The focus arrives first, then one change for each of the two letters. The edit loses the
    // focus when the next control is clicked.
    ASSERT_TRUE(user.Type(1001, "ab"));
    ASSERT_TRUE(user.Click(1004));
    ASSERT_TRUE(user.Click(1006));
    ASSERT_TRUE(user.SelectText(1009, "snap"));
    // Rows added by the program send the page nothing; only the user's choice is logged.
    static_cast<CListBox*>(page.GetDlgItem(1007))->AddString("x");
    ASSERT_TRUE(user.Select(1007, 0));
    page.checks.AddString("Link down");
    // The point lies on the check box of the first row, so the click ticks it.
    ASSERT_TRUE(user.Click(1008, CPoint(2, 2)));
    page.list.InsertItem(0, "first");
    ASSERT_TRUE(user.Select(1010, 0));
    HTREEITEM entry = page.tree.InsertItem("Entry");
    ASSERT_TRUE(user.SelectTreeItem(1011, entry));
    EXPECT_FALSE(user.Click(1020));  // disabled: nothing happens
    EXPECT_EQ(page.log, (std::vector<std::string>{
                            "1001 setfocus", "1001 change", "1001 change", "1001 killfocus", "1004 clicked",
                            "1006 clicked", "1009 selchange", "1007 selchange", "1008 checked", "1010 selected 0",
                            "1011 changing", "1011 changed"}));
    EXPECT_TRUE(page.IsDlgButtonChecked(1006));
    EXPECT_FALSE(page.IsDlgButtonChecked(1005));
    EXPECT_EQ(page.checks.GetCheck(0), 1);
}

TEST_F(DialogTest, ARowOfACheckListTicksWithSpaceUnlessTheRowIsDisabled)
{
    page.checks.AddString("Link down");
    page.checks.AddString("Router unreachable");
    page.checks.Enable(1, FALSE);
    // The disabled row can still be selected, but Space leaves it unticked.
    for (int row : {0, 1}) {
        ASSERT_TRUE(user.Select(1008, row));
        ASSERT_TRUE(user.PressKey(VK_SPACE));
    }
    EXPECT_EQ(page.checks.GetCheck(0), 1);
    EXPECT_EQ(page.checks.GetCheck(1), 0);
}

TEST_F(DialogTest, TabOrderRunsThroughTheFrameAndThePage)
{
    ASSERT_TRUE(user.Focus(1001));
    user.PressKey(VK_TAB);
    // From 1002 the first Shift+Tab goes back to 1001 and the second leaves the page for the
    // frame's last button.
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1002)->m_hWnd);
    user.PressKey(VK_TAB, MK_SHIFT);
    user.PressKey(VK_TAB, MK_SHIFT);
    EXPECT_EQ(::GetFocus(), frame.GetDlgItem(1504)->m_hWnd);  // back into the frame's buttons
    // Tabbing into an edit selects its text.
    page.SetDlgItemText(1001, "abc");
    user.PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);
    // GetSel packs the start into the low word and the end into the high word: 0 to 3 is the whole
    // of "abc".
    EXPECT_EQ(static_cast<CEdit*>(page.GetDlgItem(1001))->GetSel(), MAKELONG(0, 3));
    // The last stop wraps to the first.
    CWnd* last = frame.GetNextDlgTabItem(frame.GetDlgItem(1502), TRUE);
    EXPECT_EQ(last, page.GetDlgItem(1018));  // hidden and disabled controls are no stops
    last->SetFocus();
    user.PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), frame.GetDlgItem(1502)->m_hWnd);
}

TEST_F(DialogTest, TabReachesARadioGroupAtItsCheckedButtonAndLeavesItForTheNextStop)
{
    page.CheckRadioButton(1005, 1006, 1006);
    ASSERT_TRUE(user.Focus(1004));
    const struct {
        UINT modifiers;
        // From 1004 Tab goes to the checked 1006, passing 1005, and then straight to the list.
        // Shift+Tab returns by the same stops, so the group counts as one.
        int to;
    } steps[] = {{0, 1006}, {0, 1007}, {MK_SHIFT, 1006}, {MK_SHIFT, 1004}};
    for (const auto& s : steps) {
        user.PressKey(VK_TAB, s.modifiers);
        EXPECT_EQ(::GetFocus(), page.GetDlgItem(s.to)->m_hWnd) << s.to;
    }
    // None checked: the group's own stop.
    page.CheckDlgButton(1006, BST_UNCHECKED);
    // The focus is on 1004 again at this point.
    user.PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1005)->m_hWnd);
}

TEST_F(DialogTest, AltAndAMarkedLetterClicksItsButtonOrMovesPastItsLabel)
{
    constexpr UINT kAlt = window::ScriptedUser::kAlt;
    ASSERT_TRUE(user.Focus(1002));
    // Drops what was logged while the test was set up, so that the comparison below holds the key
    // clicks alone.
    page.log.clear();
    // A check box or radio button of the page takes the focus and is clicked.
    user.PressKey('E', kAlt);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1004)->m_hWnd);
    EXPECT_TRUE(page.IsDlgButtonChecked(1004));
    user.PressKey('S', kAlt);
    EXPECT_TRUE(page.IsDlgButtonChecked(1006));
    EXPECT_EQ(page.log, (std::vector<std::string>{"1004 clicked", "1006 clicked"}));
    // A push button of the frame is clicked, as by the mouse.
    user.PressKey('X', kAlt);
    EXPECT_EQ(frame.log, (std::vector<std::string>{"1504"}));
    // "&Next >" and "&Name:" share a letter: each press moves on to the next, clicking nothing; the
    // label hands the focus to its edit, its text selected.
    page.SetDlgItemText(1001, "rtr");
    // The focus is on the frame's button 1504, so the search goes on from there and comes to the
    // page's label before it reaches "&Next >".
    user.PressKey('N', kAlt);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);
    EXPECT_EQ(static_cast<CEdit*>(page.GetDlgItem(1001))->GetSel(), MAKELONG(0, 3));
    user.PressKey('N', kAlt);
    EXPECT_EQ(::GetFocus(), frame.GetDlgItem(1503)->m_hWnd);
    // Still the one click from Alt+X: where two controls share the letter, the button takes the
    // focus without being pressed.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"1504"}));
    // A letter nobody marks, a disabled button's and the same letter without Alt do nothing.
    page.GetDlgItem(1018)->EnableWindow(FALSE);
    user.PressKey('Q', kAlt);
    user.PressKey('A', kAlt);
    user.PressKey('E');
    EXPECT_EQ(::GetFocus(), frame.GetDlgItem(1503)->m_hWnd);
    // The plain "E" did not toggle the check box, as Alt+E did above.
    EXPECT_TRUE(page.IsDlgButtonChecked(1004));
    // The label draws its mark underlined.
    page.GetDlgItem(1000)->Invalidate();
    // Invalidate only asks for a repaint; the drawing exists after the Pump.
    Pump();
    const window::DisplayList& drawn = window::LastPaint(page.GetDlgItem(1000)->m_hWnd);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().text, "Name:");
    // Position of the underlined letter in the text without its "&": the "N" is at 0.
    EXPECT_EQ(drawn.back().mnemonic, 0);
}

TEST_F(DialogTest, TheUserReplacesAndClearsAFieldsText)
{
    page.SetDlgItemText(1001, "Office");
    page.log.clear();
    // Typed over the selected text: "L" replaces "Office" in one change, and "a" and "b" add one
    // each. With the one from Clear that makes the four changes in the log.
    ASSERT_TRUE(user.Replace(1001, "Lab"));
    EXPECT_EQ(user.Text(1001), "Lab");
    ASSERT_TRUE(user.Clear(1001));
    EXPECT_EQ(user.Text(1001), "");
    // Each step is the user's: the page hears every change.
    EXPECT_EQ(page.log, (std::vector<std::string>{"1001 setfocus", "1001 change", "1001 change", "1001 change",
                                                   "1001 change"}));
    // A field the user cannot reach, or one without text to select, is left alone.
    EXPECT_FALSE(user.Replace(1019, "x"));  // hidden
    EXPECT_FALSE(user.Clear(1004));         // a check box
    page.GetDlgItem(1002)->EnableWindow(FALSE);
    EXPECT_FALSE(user.Replace(1002, "secret"));
    // A read-only field keeps its text.
    ASSERT_TRUE(user.Clear(1003));
    EXPECT_EQ(user.Text(1003), "fixed");
}

TEST_F(DialogTest, EnterAndEscapeInAPageReachTheFrame)
{
    ASSERT_TRUE(user.Focus(1001));
    // The page is a dialog too, but Enter and Escape go to the outer dialog. The frame only logs
    // OK and stays, so Escape finds it still there.
    user.PressKey(VK_RETURN);
    user.PressKey(VK_ESCAPE);
    EXPECT_EQ(frame.log, (std::vector<std::string>{"ok", "cancel"}));
}

TEST_F(DialogTest, TypingStopsAtTheLimitAndTooLongTextIsRefused)
{
    // The limit was set when the page first wrote its fields out, so the last two of the ten
    // digits are not taken.
    ASSERT_TRUE(user.Type(1001, "0123456789"));
    EXPECT_EQ(user.Text(1001), "01234567");  // DDV_MaxChars set the limit
    // The limit holds for typing, not for text set by the program, so these twelve characters get
    // in and the check in UpdateData has to catch them.
    page.SetDlgItemText(1001, "far too long");
    EXPECT_FALSE(page.UpdateData(TRUE));
    // The box must be there before its text is read by index.
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_EQ(backend->messageBoxes[0].text, "Please enter no more than 8 characters.");
    // The failed check returns the user to the field at fault.
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);
}

// The field is read from edit 1100 when the dialog ends with OK, so a caller can use it after the
// window is gone.
class Ask : public CDialog {
public:
    explicit Ask(CWnd* parent) : CDialog(300, parent) {}
    CString answer;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1100, answer); }
};

TEST_F(DialogTest, ModalDialogsTakeTheirScriptedAnswer)
{
    bool ownerDisabled = false;
    // The script runs inside DoModal, while the dialog is up, which is the time at which the owner
    // has to be disabled.
    backend->PushModalScript([&](CDialog& dlg) {
        window::ScriptedUser u(&dlg);
        ownerDisabled = !frame.IsWindowEnabled();
        u.Type(1100, "typed");
        u.Click(IDOK);
    });
    Ask ask(&frame);
    // Returns after the script has clicked OK. By then the owner is enabled again and the window
    // destroyed, but the object remains and can be run again.
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_EQ(ask.answer, "typed");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_FALSE(::IsWindow(ask.m_hWnd));

    backend->PushModalScript([](CDialog&) { window::ScriptedUser().PressKey(VK_ESCAPE); });
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
    EXPECT_EQ(backend->unscriptedModals, 0);
    EXPECT_EQ(ask.DoModal(), IDCANCEL);  // no script: the default answer
    EXPECT_EQ(backend->unscriptedModals, 1);

    // No template has this number: the dialog cannot be made, and the result is -1 rather than the
    // answer of some button.
    CDialog missing(9999, &frame);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogTest, ACentredDialogSitsOverItsOwnerAndStaysOnTheScreen)
{
    struct Case {
        CRect owner;  // empty: none
        CPoint centre;
    } cases[] = {{CRect(100, 50, 500, 350), CPoint(300, 200)},
                 {CRect(), CPoint(512, 384)},
                 {CRect(900, 700, 1100, 800), CPoint(-1, -1)}};  // off the corner: kept on the screen
    for (const Case& c : cases) {
        CWnd owner;
        if (!c.owner.IsRectEmpty()) {
            ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, c.owner.left, c.owner.top,
                                       c.owner.Width(), c.owner.Height(), nullptr, nullptr));
        }
        CDialog centred;
        ASSERT_TRUE(centred.Create(301, c.owner.IsRectEmpty() ? nullptr : &owner));
        CRect r;
        centred.GetWindowRect(&r);
        // A negative centre marks the owner near the corner, where the dialog is pushed back until
        // its lower right corner meets the screen's.
        if (c.centre.x >= 0) {
            // One pixel is allowed because halving an odd size rounds.
            EXPECT_LE(std::abs(r.CenterPoint().x - c.centre.x), 1) << c.centre.x;
            EXPECT_LE(std::abs(r.CenterPoint().y - c.centre.y), 1) << c.centre.y;
        } else {
            EXPECT_EQ(r.BottomRight(), CPoint(1024, 768));
        }
        // The dialog goes before the window that owns it. The case without an owner made no such
        // window, hence the check.
        centred.DestroyWindow();
        if (::IsWindow(owner.m_hWnd))
            owner.DestroyWindow();
    }
    // Without the style a modeless dialog stays where its template puts it; a modal one sits over
    // its owner unless it placed itself.
    CDialog plain;
    ASSERT_TRUE(plain.Create(300, &frame));
    CRect r;
    plain.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    plain.DestroyWindow();
    // The frame now has its middle at 200 + 600 / 2 = 500 and 100 + 400 / 2 = 300.
    frame.MoveWindow(200, 100, 600, 400);
    CRect modal;
    // The place is read while the dialog is up, since its window no longer exists when DoModal
    // returns.
    backend->PushModalScript([&modal](CDialog& d) { d.GetWindowRect(&modal); });
    CDialog(300, &frame).DoModal();
    EXPECT_LE(std::abs(modal.CenterPoint().x - 500), 1);
    EXPECT_LE(std::abs(modal.CenterPoint().y - 300), 1);
    // Moves itself while it is being set up, and the centring must then leave it at that place.
    class Placed : public CDialog {
    public:
        explicit Placed(CWnd* owner) : CDialog(300, owner) {}
        BOOL OnInitDialog() override
        {
            // SWP_NOSIZE makes the two zeros for width and height count for nothing.
            SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            return CDialog::OnInitDialog();
        }
    };
    backend->PushModalScript([&modal](CDialog& d) { d.GetWindowRect(&modal); });
    Placed(&frame).DoModal();
    EXPECT_EQ(modal.TopLeft(), CPoint(10, 20));
}

TEST_F(DialogTest, MessageBoxesAndFileDialogsTakeScriptedAnswers)
{
    // With no answer queued a box gives its first button.
    EXPECT_EQ(AfxMessageBox("Shutdown Monitor?", MB_YESNO), IDYES);  // the first button
    backend->PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(frame.MessageBox("Stop?", "Monitor", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(backend->messageBoxes.size(), 2u);
    EXPECT_EQ(backend->messageBoxes[1].caption, "Monitor");
    EXPECT_EQ(backend->messageBoxes[1].owner, frame.m_hWnd);
    EXPECT_EQ(backend->messageBoxes[1].type, MB_YESNO | MB_ICONQUESTION);

    const std::string existing = (std::filesystem::temp_directory_path() / "window_dialog_test.txt").string();
    // The stream is a temporary that closes at the end of the statement, so the file is on the
    // disk when the save dialog looks for it.
    std::ofstream(existing) << "x";
    CFileDialog save(FALSE, ".txt", "TechInfo", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "Text (*.txt)|*.txt||", &frame);
    // The chosen file exists, so OFN_OVERWRITEPROMPT asks before replacing it. The queued No
    // answers that question, not the file dialog itself.
    backend->PushFileAnswer(existing);
    backend->PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(save.DoModal(), IDCANCEL);  // the user would not replace the file
    // Cuts off ".txt", which the dialog's default extension puts back. The question about
    // replacing has no queued answer this time and gets its first button, Yes.
    backend->PushFileAnswer(existing.substr(0, existing.size() - 4));
    EXPECT_EQ(save.DoModal(), IDOK);  // the default extension is added; replacing is confirmed
    EXPECT_EQ(save.GetPathName(), existing.c_str());
    EXPECT_EQ(save.GetFileName(), "window_dialog_test.txt");
    // The request keeps the name the dialog was made with, not the path chosen before.
    EXPECT_EQ(backend->fileDialogs.back().initialName, "TechInfo");

    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST);
    backend->PushFileAnswer(existing + ".missing");
    // OFN_FILEMUSTEXIST turns down a path with no file behind it, which ends as a cancel here.
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.DoModal(), IDCANCEL);  // no answer: cancelled
    std::remove(existing.c_str());
}

}  // namespace
