// Control behaviour that derived controls build on: a subclassed edit filtering characters and
// letting the edit do the rest, caret positions, reflected colours of a static, tooltips over
// hovered controls, keyboard moves in lists and radio groups, list-view notifications.
#include "WindowTest.h"

#include <vector>

namespace {

// Accepts hexadecimal digits only, at most 8 (the shape of the platform's derived edits).
class HexEdit : public CEdit {
public:
    // Counts the characters turned away; each of them also beeps once.
    int refused = 0;

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags)
    {
        const bool hex = std::isxdigit(static_cast<int>(ch)) != 0;
        int start = 0, end = 0;
        GetSel(start, end);
        // Codes below 0x20, such as backspace, pass so that the edit can act on them. A ninth
        // digit is refused only when nothing is selected, since a digit typed over a selection
        // replaces it and the text does not grow.
        if ((ch >= 0x20 && !hex) || (hex && GetWindowTextLength() >= 8 && start == end)) {
            ++refused;
            MessageBeep(0);
            return;
        }
        // The base class does the inserting, so returning before this call is what drops a
        // character.
        CEdit::OnChar(ch, repeat, flags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HexEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

// A hyperlink static: answers the reflected colour query with its own colour.
class Link : public CStatic {
public:
    COLORREF colour = RGB(0, 0, 255);

protected:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT)
    {
        // The colour and mode set on this device context are the ones the static then draws its
        // text with. The empty brush leaves the background as it is.
        dc->SetTextColor(colour);
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    // A plain static reports itself as transparent to the mouse, and the click would go to the
    // window behind it. Answering HTCLIENT brings it to OnLButtonDown.
    afx_msg LRESULT OnNcHitTest(CPoint) { return HTCLIENT; }
    afx_msg void OnLButtonDown(UINT, CPoint)
    {
        CString link;
        GetWindowText(link);
        // ShellExecute returns a number dressed as a handle: above 32 means the link was opened,
        // anything else is an error code.
        if (reinterpret_cast<intptr_t>(ShellExecute(nullptr, "open", link, nullptr, nullptr, SW_SHOWNORMAL)) > 32)
            colour = RGB(128, 0, 128);
        else
            MessageBeep(0);
        // CtlColor reads colour when the static paints, so a new colour shows only after a
        // repaint.
        Invalidate();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Link, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_NCHITTEST()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A page that owns itself and goes away with its window.
class SelfOwned : public CWnd {
public:
    // Lets the test see that the object was deleted without touching the object itself.
    static int live;
    SelfOwned() { ++live; }
    ~SelfOwned() override { --live; }

protected:
    // Nothing may use the members after this, and the object must have been made with new.
    afx_msg void OnDestroy() { delete this; }
    DECLARE_MESSAGE_MAP()
};
int SelfOwned::live = 0;

BEGIN_MESSAGE_MAP(SelfOwned, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class Page : public CDialog {
public:
    Page() : CDialog(200) {}
    HexEdit hex;
    Link link;
    CToolTipCtrl tips;
    std::vector<std::string> log;
    int hoverId = 0;

    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1001, hex); }
    BOOL OnInitDialog() override
    {
        // The base call runs DoDataExchange, which attaches hex to control 1001.
        CDialog::OnInitDialog();
        link.SubclassDlgItem(1000, this);  // the label
        tips.Create(this, TTS_ALWAYSTIP);
        tips.AddTool(GetDlgItem(1004), "Switch it on.");
        // The tip waits 500 ms over a control before it shows.
        tips.SetDelayTime(500);
        tips.Activate(TRUE);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The mouse messages go to the controls, not to the tooltip; passing them on here is how
        // it learns what the pointer is over.
        tips.RelayEvent(msg);
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT msg)
    {
        // wnd is the window under the pointer, so its id tells which control is hovered; 0 stands
        // for none.
        hoverId = wnd ? wnd->GetDlgCtrlID() : 0;
        return CDialog::OnSetCursor(wnd, hit, msg);
    }
    afx_msg void OnColumnClick(NMHDR* hdr, LRESULT*)
    {
        log.push_back("column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem));
    }
    afx_msg void OnDeleteItem(NMHDR* hdr, LRESULT*)
    {
        // The notification carries the item data, so the log names a row by its data and not by
        // its position: "delete 11" is the row holding 11.
        log.push_back("delete " + std::to_string(reinterpret_cast<NMLISTVIEW*>(hdr)->lParam));
    }
    afx_msg void OnRadio(UINT id) { log.push_back("radio " + std::to_string(id)); }
    afx_msg void OnExpanded(NMHDR* hdr, LRESULT*)
    {
        // An expand notification describes its item in itemNew, a delete notification in itemOld,
        // as OnTreeDelete reads it.
        auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
        log.push_back("expanded " + std::to_string(nm->action) + " " + std::to_string(nm->itemNew.lParam));
    }
    afx_msg void OnTreeDelete(NMHDR* hdr, LRESULT*)
    {
        log.push_back("tree delete " + std::to_string(reinterpret_cast<NMTREEVIEW*>(hdr)->itemOld.lParam));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CDialog)
    ON_WM_SETCURSOR()
    ON_NOTIFY(LVN_COLUMNCLICK, 1010, OnColumnClick)
    ON_NOTIFY(LVN_DELETEITEM, 1010, OnDeleteItem)
    ON_CONTROL_RANGE(BN_CLICKED, 1005, 1006, OnRadio)
    ON_NOTIFY(TVN_ITEMEXPANDED, 1011, OnExpanded)
    ON_NOTIFY(TVN_DELETEITEM, 1011, OnTreeDelete)
END_MESSAGE_MAP()

class ControlsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The page is a child template, so it needs a window to sit in.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 500, nullptr, nullptr));
        ASSERT_TRUE(page.Create(200, &host));
        page.ShowWindow(SW_SHOW);
        Pump();
        // The scripted user looks for controls by id within the page, not within the host.
        user.SetRoot(&page);
    }
    CWnd host;
    Page page;
    window::ScriptedUser user;
};

TEST_F(ControlsTest, ADerivedEditFiltersAndTheEditDoesTheRest)
{
    // "g" and "-" are refused, which leaves "12ab". Of "cdef99" the first four fill the eight
    // places and both nines are refused, so four beeps are counted in all.
    ASSERT_TRUE(user.Type(1001, "12g-ab"));
    EXPECT_EQ(user.Text(1001), "12ab");
    EXPECT_EQ(page.hex.refused, 2);
    ASSERT_TRUE(user.TypeText("cdef99"));
    EXPECT_EQ(user.Text(1001), "12abcdef");  // the ninth digit is refused
    EXPECT_EQ(backend->beeps.size(), 4u);
    // Backspace takes the "f" away and leaves seven digits, so there is room for the "0" typed at
    // the front.
    user.PressKey(VK_BACK);
    user.PressKey(VK_HOME);
    user.TypeText("0");
    EXPECT_EQ(user.Text(1001), "012abcde");
}

TEST_F(ControlsTest, CaretPositionsFollowTheFontAndAlignment)
{
    CEdit right;
    ASSERT_TRUE(right.Create(WS_VISIBLE | ES_RIGHT, CRect(0, 0, 21, 16), &page, 254));
    right.SetFont(nullptr);
    // No font: the system font, 7 pixels a character.
    right.SetWindowText("19");
    // The edit is 21 wide, with 1 pixel kept at the right and 14 for the two characters, so the
    // text starts at 6. Position 2, after the last character, is at 20.
    EXPECT_EQ(right.PosFromChar(0).x, 21 - 1 - 14);
    EXPECT_EQ(right.PosFromChar(2).x, 20);
    // 6 + 7 = 13 is where the second character begins.
    EXPECT_EQ(right.CharFromPos(CPoint(13, 5)), 1);
    right.SetSel(2, 2);
    int s = 0, e = 0;
    right.GetSel(s, e);
    EXPECT_EQ(s, 2);
    // An end of -1 selects to the end of the text and reads back as the length, 2.
    right.SetSel(0, -1);
    right.GetSel(s, e);
    EXPECT_EQ(e, 2);
    right.SetFocus();
    right.SetSel(1, 1);
    POINT caret;
    ASSERT_TRUE(::GetCaretPos(&caret));
    EXPECT_EQ(caret.x, 13);
    // Typing into a read-only edit changes nothing.
    right.SetReadOnly(TRUE);
    user.Type(254, "3");
    EXPECT_EQ(user.Text(254), "19");
}

// As the display's edits do: a double click selects the word under the pointer, Ctrl+A the whole text.
TEST_F(ControlsTest, ADoubleClickSelectsAWordAndCtrlASelectsAll)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 200, 16), &page, 255));
    edit.SetFont(nullptr);
    edit.SetWindowText("10 200 3");
    // Character 4 is the first zero of "200", a word that runs from 3 up to 6. Typing "7" replaces
    // it and leaves "10 7 3", six characters long, which is the range Ctrl+A then gives.
    ASSERT_TRUE(user.DoubleClick(255, edit.PosFromChar(4)));
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(3, 6));
    user.TypeText("7");
    EXPECT_EQ(user.Text(255), "10 7 3");
    user.PressKey('A', MK_CONTROL);
    edit.GetSel(s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 6));
    user.PressKey('A');  // without Ctrl: no selection; the letter comes as a character
    edit.GetSel(s, e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 6));
}

TEST_F(ControlsTest, AStaticAnswersItsParentsColourQuery)
{
    page.link.SetWindowText("mailto:support@example.com");
    page.link.Invalidate();
    Pump();
    // Reads the latest painting at each call, so a call after the click sees the new colour. With
    // no text drawn it returns a default operation.
    auto text = [&] {
        for (const auto& op : window::LastPaint(page.link.m_hWnd))
            if (op.kind == window::DrawKind::Text)
                return op;
        return window::DrawOp();
    };
    EXPECT_EQ(text().color, RGB(0, 0, 255));
    EXPECT_FALSE(text().opaque);
    ASSERT_TRUE(user.Click(1000));  // answers HTCLIENT, so the click reaches it
    // The headless backend records the link and reports success, which is why the static takes the
    // visited colour.
    EXPECT_EQ(backend->openedUrls, (std::vector<std::string>{"mailto:support@example.com"}));
    EXPECT_EQ(text().color, RGB(128, 0, 128));
}

TEST_F(ControlsTest, HoverTellsThePageAndShowsTheTip)
{
    ASSERT_TRUE(user.Hover(1004));
    EXPECT_EQ(page.hoverId, 1004);
    EXPECT_EQ(page.tips.ShownText(), "Switch it on.");
    ASSERT_TRUE(user.Hover(1001));
    EXPECT_EQ(page.hoverId, 1001);
    EXPECT_EQ(page.tips.ShownText(), "");
    // The tip's text can be changed while the pointer is elsewhere.
    page.tips.UpdateTipText("Enable the server.", page.GetDlgItem(1004));
    EXPECT_EQ(page.tips.GetToolText(page.GetDlgItem(1004)), "Enable the server.");
    // Switching the tips off hides them but keeps the registered tool, as the count shows.
    page.tips.Activate(FALSE);
    user.Hover(1004);
    EXPECT_EQ(page.tips.ShownText(), "");
    EXPECT_EQ(page.tips.GetToolCount(), 1);
}

TEST_F(ControlsTest, ArrowKeysMoveWithinARadioGroupAndAList)
{
    ASSERT_TRUE(user.Click(1005));
    // Down moves the focus to the next radio button and clicks it as well, so the page logs a
    // second click and the first button is unchecked.
    user.PressKey(VK_DOWN);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1006)->m_hWnd);
    EXPECT_TRUE(page.IsDlgButtonChecked(1006));
    EXPECT_FALSE(page.IsDlgButtonChecked(1005));
    EXPECT_EQ(page.log, (std::vector<std::string>{"radio 1005", "radio 1006"}));
    auto* lb = static_cast<CListBox*>(page.GetDlgItem(1007));
    lb->AddString("a");
    lb->AddString("b");
    ASSERT_TRUE(user.Focus(1007));
    // Nothing is selected at first: the first Down picks row 0 and the second row 1.
    user.PressKey(VK_DOWN);
    user.PressKey(VK_DOWN);
    EXPECT_EQ(lb->GetCurSel(), 1);
    auto* combo = static_cast<CComboBox*>(page.GetDlgItem(1009));
    ASSERT_TRUE(user.Focus(1009));
    user.TypeText("s");
    EXPECT_EQ(combo->GetCurSel(), 3);  // "SNAP"
}

TEST_F(ControlsTest, ListViewColumnsClicksAndDeletions)
{
    auto* lv = static_cast<CListCtrl*>(page.GetDlgItem(1010));
    lv->InsertColumn(0, "Channel");
    lv->InsertColumn(1, "Start", LVCFMT_RIGHT, 70);
    // Room for three characters and the closing zero.
    char heading[4];
    LVCOLUMN col{LVCF_TEXT | LVCF_FMT | LVCF_WIDTH, 0, 0, heading, sizeof heading, 0};
    ASSERT_TRUE(lv->GetColumn(1, &col));
    EXPECT_EQ(std::string(heading), "Sta");  // cut to the buffer
    EXPECT_EQ(col.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(col.cx, 70);
    EXPECT_FALSE(lv->GetColumn(2, &col));
    // The rows hold 10, 11 and 12. Deleting row 1 logs 11, the row that does not exist logs
    // nothing, and clearing the list logs 10 and 12.
    for (int i = 0; i < 3; ++i)
        lv->SetItemData(lv->InsertItem(i, std::to_string(i).c_str()), static_cast<DWORD_PTR>(10 + i));
    user.ClickColumn(1010, 1);
    EXPECT_TRUE(lv->DeleteItem(1));
    EXPECT_FALSE(lv->DeleteItem(5));
    lv->DeleteAllItems();
    EXPECT_EQ(page.log, (std::vector<std::string>{"column 1", "delete 11", "delete 10", "delete 12"}));
    CRect r;
    lv->InsertItem(0, "x");
    ASSERT_TRUE(lv->GetItemRect(0, &r, LVIR_BOUNDS));
    EXPECT_EQ(lv->HitTest(r.CenterPoint()), 0);
    EXPECT_EQ(lv->HitTest(CPoint(1, 1)), -1);  // the header
}

TEST_F(ControlsTest, TreeExpandingAndDeletingNotifyTheParent)
{
    auto* tree = static_cast<CTreeCtrl*>(page.GetDlgItem(1011));
    HTREEITEM head = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "Setup", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    HTREEITEM a = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "A", 0, 0, 0, 0, 2, head, TVI_LAST);
    HTREEITEM c = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "C", 0, 0, 0, 0, 4, head, TVI_LAST);
    // B is inserted after A although C is already there, so the order becomes A, B, C.
    HTREEITEM b = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "B", 0, 0, 0, 0, 3, head, a);
    EXPECT_EQ(tree->GetNextSiblingItem(a), b);
    EXPECT_EQ(tree->GetNextSiblingItem(b), c);
    EXPECT_TRUE(tree->Expand(head, TVE_EXPAND));
    EXPECT_FALSE(tree->Expand(a, TVE_EXPAND));  // no children
    EXPECT_TRUE(tree->Expand(head, TVE_TOGGLE));
    EXPECT_EQ(tree->GetItemState(head, TVIS_EXPANDED), 0u);
    EXPECT_TRUE(tree->DeleteItem(b));
    EXPECT_FALSE(tree->DeleteItem(b));  // a deleted handle
    EXPECT_EQ(tree->GetItemText(b), "");
    EXPECT_TRUE(tree->DeleteAllItems());
    EXPECT_EQ(tree->GetCount(), 0u);
    // The action is logged as it was asked for, so the toggle that collapses the item appears as 3
    // and not as a collapse. Clearing the tree deletes the last child first and the parent after
    // its children: 4, 2, 1.
    EXPECT_EQ(page.log, (std::vector<std::string>{"expanded 2 1", "expanded 3 1", "tree delete 3", "tree delete 4",
                                                  "tree delete 2", "tree delete 1"}));
}

TEST_F(ControlsTest, AWindowMayDestroyItselfInItsOwnHandler)
{
    CWnd* w = new CWnd;
    w->m_bAutoDelete = true;
    ASSERT_TRUE(w->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 5, 5), &page, 77));
    // The handle is copied first because w is deleted during the Pump below and must not be
    // touched after it.
    const HWND h = w->m_hWnd;
    w->SetTimer(1, 10);
    w->PostMessage(WM_CLOSE);
    Pump();
    EXPECT_FALSE(::IsWindow(h));  // the object deleted itself with its window
    // The timer went with its window. Running the clock on for ten of its periods shows that
    // nothing fires for the deleted object.
    EXPECT_FALSE(::KillTimer(h, 1));
    RunFor(100);

    auto* self = new SelfOwned;
    ASSERT_TRUE(self->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 5, 5), &page, 78));
    // The child's parent object is deleted while the child's window still exists, so destroying
    // the child must not depend on that object.
    CEdit* child = new CEdit;
    child->m_bAutoDelete = true;
    ASSERT_TRUE(child->Create(WS_VISIBLE, CRect(0, 0, 5, 5), self, 1));
    const HWND selfHwnd = self->m_hWnd, childHwnd = child->m_hWnd;
    EXPECT_TRUE(::DestroyWindow(selfHwnd));  // deleted inside WM_DESTROY; its child still goes
    EXPECT_EQ(SelfOwned::live, 0);
    EXPECT_FALSE(::IsWindow(childHwnd));
}

}  // namespace
