// A page with every control kind shown with Qt: its widgets sit where the core puts the controls,
// the user's clicks and keys on them reach the core as its messages, and the core's changes
// reach the widgets.
#include "QtWindowTest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeWidget>

#include "WindowQt/Fonts.h"
#include "WindowQt/Widgets.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

class Page : public CDialog {
public:
    Page() : CDialog(200) {}
    std::vector<std::string> log;

protected:
    void Note(int id, const char* what) { log.push_back(std::to_string(id) + " " + what); }
    afx_msg void OnNameChange() { Note(1001, "change"); }
    afx_msg void OnEnable() { Note(1004, "clicked"); }
    afx_msg void OnApply() { Note(1018, "clicked"); }
    afx_msg void OnList() { Note(1007, "selchange"); }
    afx_msg void OnCheck() { Note(1008, "checked"); }
    afx_msg void OnCombo() { Note(1009, "selchange"); }
    afx_msg void OnItemChanged(NMHDR* hdr, LRESULT*)
    {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        if (nm->uNewState & LVIS_SELECTED)
            Note(1010, ("selected " + std::to_string(nm->iItem)).c_str());
    }
    afx_msg void OnTreeChanged(NMHDR*, LRESULT*) { Note(1011, "changed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, CDialog)
    ON_EN_CHANGE(1001, OnNameChange)
    ON_BN_CLICKED(1004, OnEnable)
    ON_BN_CLICKED(1018, OnApply)
    ON_LBN_SELCHANGE(1007, OnList)
    ON_CONTROL(CLBN_CHKCHANGE, 1008, OnCheck)
    ON_CBN_SELCHANGE(1009, OnCombo)
    ON_NOTIFY(LVN_ITEMCHANGED, 1010, OnItemChanged)
    ON_NOTIFY(TVN_SELCHANGED, 1011, OnTreeChanged)
END_MESSAGE_MAP()

template <class T>
bool Is(QWidget* w)
{
    return dynamic_cast<T*>(w) != nullptr;
}

struct RtfSource {
    std::string text;
    size_t at = 0;
};

DWORD CALLBACK_Deliver(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    auto* src = reinterpret_cast<RtfSource*>(cookie);
    const size_t n = std::min(static_cast<size_t>(cb), src->text.size() - src->at);
    std::memcpy(buf, src->text.data() + src->at, n);
    src->at += n;
    *pcb = static_cast<LONG>(n);
    return 0;
}

class PageTest : public QtWindowTest {
protected:
    void SetUp() override
    {
        QtWindowTest::SetUp();
        ASSERT_TRUE(frame.Create(100)) << window::LastResourceError();
        ASSERT_TRUE(page.Create(200, &frame)) << window::LastResourceError();
        list.Attach(page.GetDlgItem(1010)->m_hWnd);
        tree.Attach(page.GetDlgItem(1011)->m_hWnd);
        Fill();
        page.ShowWindow(SW_SHOW);
        frame.ShowWindow(SW_SHOW);
        Settle();
        page.log.clear();
    }
    void TearDown() override
    {
        list.Detach();
        tree.Detach();
        QtWindowTest::TearDown();
    }
    void Fill()
    {
        for (const char* s : {"Wren", "Heron", "Finch"})
            page.SendDlgItemMessage(1007, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char* s : {"Telnet", "Serial"})
            page.SendDlgItemMessage(1008, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        page.SendDlgItemMessage(1009, CB_SETCURSEL, 1, 0);
        list.InsertColumn(0, "Router", LVCFMT_LEFT, 70);
        list.InsertColumn(1, "Address", LVCFMT_LEFT, 90);
        list.InsertItem(0, "Wren 100");
        list.SetItemText(0, 1, "10.0.0.1");
        list.InsertItem(1, "Heron 20");
        list.SetItemText(1, 1, "10.0.0.2");
        HTREEITEM root = tree.InsertItem("Routers");
        tree.InsertItem("Wren 100", root);
        tree.InsertItem("Heron 20", root);
        tree.Expand(root, TVE_EXPAND);
        RtfSource src{"{\\rtf1 {\\b Bold} and plain\\par second line}"};
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&src), 0, &CALLBACK_Deliver};
        page.SendDlgItemMessage(1012, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
        page.SendDlgItemMessage(1013, PBM_SETRANGE32, 0, 100);
        page.SendDlgItemMessage(1013, PBM_SETPOS, 50, 0);
        page.SendDlgItemMessage(1014, UDM_SETBUDDY, reinterpret_cast<WPARAM>(page.GetDlgItem(1015)->m_hWnd), 0);
        page.SendDlgItemMessage(1014, UDM_SETRANGE32, 0, 10);
        page.SendDlgItemMessage(1014, UDM_SETPOS32, 0, 3);
        page.CheckDlgButton(1005, BST_CHECKED);
        page.SetDlgItemText(1001, "Office");
    }
    // A control's rectangle in the page's client coordinates, as the core has it.
    QRect CoreRect(int id)
    {
        CRect r;
        page.GetDlgItem(id)->GetWindowRect(&r);
        page.ScreenToClient(&r);
        return QRect(r.left, r.top, r.Width(), r.Height());
    }
    QWidget* Item(int id) { return ItemWidget(&page, id); }
    void Click(int id)
    {
        QWidget* w = Item(id);
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        Settle();
    }
    // A click on a view's item, where the user's click lands: in the view's viewport.
    void ClickItem(QAbstractItemView* view, QRect item, QPoint offset = QPoint(-1, -1))
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, offset.x() < 0 ? item.center() : item.topLeft() + offset);
        Settle();
    }

    CDialog frame{100};
    Page page;
    CListCtrl list;
    CTreeCtrl tree;
};

TEST_F(PageTest, EveryControlIsAQtWidgetWhereTheCoreHasIt)
{
    QWidget* pageWidget = backend->ClientWidgetOf(page.m_hWnd);
    ASSERT_NE(pageWidget, nullptr);
    EXPECT_TRUE(pageWidget->isVisible());
    struct Case {
        int id;
        bool (*is)(QWidget*);
    } cases[] = {{1000, Is<window::qt::Canvas>},  {1001, Is<QLineEdit>},    {1002, Is<QLineEdit>},
                 {1004, Is<QCheckBox>},           {1005, Is<QRadioButton>},  {1007, Is<QListWidget>},
                 {1008, Is<QListWidget>},         {1009, Is<QComboBox>},     {1010, Is<QTreeWidget>},
                 {1011, Is<QTreeWidget>},         {1012, Is<QTextEdit>},     {1013, Is<QProgressBar>},
                 {1014, Is<window::qt::SpinArrows>}, {1016, Is<window::qt::Canvas>}, {1017, Is<QGroupBox>},
                 {1018, Is<QPushButton>}};
    for (const Case& c : cases) {
        QWidget* w = Item(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(c.is(w)) << c.id;
        const QRect core = CoreRect(c.id);
        const QRect qt(w->mapTo(pageWidget, QPoint(0, 0)), w->size());
        EXPECT_EQ(qt.topLeft(), core.topLeft()) << c.id;
        EXPECT_EQ(qt.width(), core.width()) << c.id;
        if (c.id != 1009) {  // a closed combo box is as high as Qt makes it
            EXPECT_EQ(qt.height(), core.height()) << c.id;
        }
        EXPECT_TRUE(w->isVisible()) << c.id;
    }
    EXPECT_FALSE(Item(1019)->isVisible());  // created hidden
    EXPECT_FALSE(Item(1020)->isEnabled());  // created disabled
    // The core's texts, states and items.
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1001))->text(), QStringLiteral("Office"));
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1002))->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(static_cast<QLineEdit*>(Item(1003))->isReadOnly());
    EXPECT_TRUE(static_cast<QRadioButton*>(Item(1005))->isChecked());
    EXPECT_EQ(static_cast<QListWidget*>(Item(1007))->item(0)->text(), QStringLiteral("Finch"));  // sorted
    EXPECT_EQ(static_cast<QListWidget*>(Item(1008))->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(static_cast<QComboBox*>(Item(1009))->currentText(), QStringLiteral("802.3"));
    auto* report = static_cast<QTreeWidget*>(Item(1010));
    EXPECT_EQ(report->headerItem()->text(1), QStringLiteral("Address"));
    EXPECT_EQ(report->topLevelItem(1)->text(1), QStringLiteral("10.0.0.2"));
    auto* routers = static_cast<QTreeWidget*>(Item(1011));
    ASSERT_EQ(routers->topLevelItemCount(), 1);
    EXPECT_TRUE(routers->topLevelItem(0)->isExpanded());
    EXPECT_EQ(routers->topLevelItem(0)->child(1)->text(0), QStringLiteral("Heron 20"));
    EXPECT_EQ(static_cast<QTextEdit*>(Item(1012))->toPlainText(), QStringLiteral("Bold and plain\nsecond line"));
    EXPECT_EQ(static_cast<QProgressBar*>(Item(1013))->value(), 50);
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1015))->text(), QStringLiteral("3"));

    // The picture: the page drawn by Qt shows the core's drawing and the controls in place.
    const QImage shot = frame.m_hWnd ? WidgetOf(frame.m_hWnd)->grab().toImage() : QImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString(ScreenshotPath("page.png"))));
    const QPoint pageAt = pageWidget->mapTo(WidgetOf(frame.m_hWnd), QPoint(0, 0));
    auto pixel = [&](QPoint p) { return QColor(shot.pixel(pageAt + p)); };
    // The dialog's background (its erase), away from every control.
    EXPECT_EQ(pixel(QPoint(2, CoreRect(1013).top() - 2)), window::qt::ToQColor(GetSysColor(COLOR_BTNFACE)));
    // The bitmap static shows the bitmap's own pixels.
    const auto bitmap = window::BitmapImage(reinterpret_cast<HBITMAP>(page.SendDlgItemMessage(1016, STM_GETIMAGE, IMAGE_BITMAP, 0)));
    ASSERT_TRUE(bitmap);
    for (QPoint p : {QPoint(1, 1), QPoint(bitmap->width - 2, bitmap->height - 2)})
        EXPECT_EQ(pixel(CoreRect(1016).topLeft() + p).rgb(), QColor::fromRgba(bitmap->At(p.x(), p.y())).rgb()) << p.x();
    // The edit's inside is the text background; the half-full bar differs between its halves.
    EXPECT_EQ(pixel(CoreRect(1002).center()), pageWidget->palette().color(QPalette::Base));
    const QRect bar = CoreRect(1013);
    EXPECT_NE(pixel(QPoint(bar.left() + bar.width() / 4, bar.center().y())),
              pixel(QPoint(bar.left() + bar.width() * 3 / 4, bar.center().y())));
}

TEST_F(PageTest, ClicksAndTypingReachTheCoreAsItsMessages)
{
    Click(1004);
    EXPECT_EQ(page.IsDlgButtonChecked(1004), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(static_cast<QCheckBox*>(Item(1004))->isChecked());
    Click(1006);
    EXPECT_EQ(page.IsDlgButtonChecked(1005), static_cast<UINT>(BST_UNCHECKED));  // the core keeps the group
    EXPECT_FALSE(static_cast<QRadioButton*>(Item(1005))->isChecked());
    Click(1018);

    // The name: a click gives the edit the focus, typed keys are the core's characters.
    Click(1001);
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);
    EXPECT_EQ(Item(1001)->window()->focusWidget(), Item(1001));
    EXPECT_EQ(page.SendDlgItemMessage(1001, EM_GETSEL), MAKELONG(6, 6));  // the caret where Qt put it: after "Office"
    QTest::mouseDClick(Item(1001), Qt::LeftButton, {}, QPoint(8, Item(1001)->height() / 2));
    Settle();
    EXPECT_EQ(page.SendDlgItemMessage(1001, EM_GETSEL), MAKELONG(0, 6));  // the word
    page.SendDlgItemMessage(1001, EM_SETSEL, 0, -1);
    QTest::keyClicks(Item(1001), QStringLiteral("Lab 2"));
    QTest::keyClick(Item(1001), Qt::Key_Backspace);
    Settle();
    CString name;
    page.GetDlgItemText(1001, name);
    EXPECT_EQ(name, "Lab ");
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1001))->text(), QStringLiteral("Lab "));
    // The number edit refuses a letter: the core decides what the widget shows.
    Click(1015);
    page.SendDlgItemMessage(1015, EM_SETSEL, 0, -1);
    QTest::keyClicks(Item(1015), QStringLiteral("4x2"));
    Settle();
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1015))->text(), QStringLiteral("42"));
    // Tab moves the core's focus, and the widget's with it.
    Click(1001);
    QTest::keyClick(Item(1001), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1002)->m_hWnd);
    EXPECT_EQ(Item(1002)->window()->focusWidget(), Item(1002));

    // Picks in the lists.
    auto* names = static_cast<QListWidget*>(Item(1007));
    ClickItem(names, names->visualItemRect(names->item(2)));
    EXPECT_EQ(page.SendDlgItemMessage(1007, LB_GETCURSEL), 2);
    EXPECT_EQ(names->currentRow(), 2);
    auto* checks = static_cast<QListWidget*>(Item(1008));
    ClickItem(checks, checks->visualItemRect(checks->item(1)), QPoint(4, 4));
    EXPECT_EQ(checks->item(1)->checkState(), Qt::Checked);
    auto* combo = static_cast<QComboBox*>(Item(1009));
    Q_EMIT combo->activated(3);  // the user's pick in the drop-down list
    Settle();
    EXPECT_EQ(page.SendDlgItemMessage(1009, CB_GETCURSEL), 3);
    auto* report = static_cast<QTreeWidget*>(Item(1010));
    ClickItem(report, report->visualItemRect(report->topLevelItem(1)));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    auto* routers = static_cast<QTreeWidget*>(Item(1011));
    QTreeWidgetItem* heron = routers->topLevelItem(0)->child(1);
    ClickItem(routers, routers->visualItemRect(heron));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Heron 20");
    EXPECT_EQ(routers->currentItem(), heron);
    // The spin's arrow steps the core's position, which writes the buddy.
    auto* spin = static_cast<window::qt::SpinArrows*>(Item(1014));
    QTest::mouseClick(spin->up, Qt::LeftButton);
    Settle();
    EXPECT_EQ(page.SendDlgItemMessage(1014, UDM_GETPOS32), 4);

    const std::vector<std::string> expected = {"1004 clicked", "1018 clicked", "1001 change",  "1001 change", "1001 change",
                                               "1001 change",  "1001 change",  "1001 change",  "1007 selchange", "1008 checked",
                                               "1009 selchange", "1010 selected 1", "1011 changed"};
    EXPECT_EQ(page.log, expected);

    // A disabled top-level window takes no clicks (as while a modal dialog runs over it).
    frame.EnableWindow(FALSE);
    Click(1004);
    EXPECT_EQ(page.IsDlgButtonChecked(1004), static_cast<UINT>(BST_CHECKED));
    frame.EnableWindow(TRUE);
    Click(1004);
    EXPECT_EQ(page.IsDlgButtonChecked(1004), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(PageTest, KeysTypedAheadOfATabFollowTheFocusItMoves)
{
    // Qt delivers every key to the widget it had focused; the core has not moved its focus yet.
    Click(1001);
    page.SendDlgItemMessage(1001, EM_SETSEL, 0, -1);
    QTest::keyClicks(Item(1001), QStringLiteral("ab"));
    QTest::keyClick(Item(1001), Qt::Key_Tab);
    QTest::keyClicks(Item(1001), QStringLiteral("cd"));
    QTest::keyClick(Item(1001), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClicks(Item(1001), QStringLiteral("e"));
    Settle();
    CString name, secret;
    page.GetDlgItemText(1001, name);
    page.GetDlgItemText(1002, secret);
    EXPECT_EQ(name, "e");  // back in the name, whose text the Tab selected
    EXPECT_EQ(secret, "cd");
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);

    // Tabbing in selects the whole text; an edit the focus leaves hides its selection.
    QTest::keyClick(Item(1001), Qt::Key_Tab);
    Settle();
    EXPECT_TRUE(static_cast<QLineEdit*>(Item(1002))->hasSelectedText());
    QTest::keyClick(Item(1002), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClicks(Item(1002), QStringLiteral("f"));
    Settle();
    page.GetDlgItemText(1001, name);
    EXPECT_EQ(name, "f");
    EXPECT_EQ(page.SendDlgItemMessage(1002, EM_GETSEL), MAKELONG(0, 2));  // still the core's
    EXPECT_FALSE(static_cast<QLineEdit*>(Item(1002))->hasSelectedText());
    page.SendDlgItemMessage(1002, EM_SETSEL, 0, 1);
    Settle();
    EXPECT_FALSE(static_cast<QLineEdit*>(Item(1002))->hasSelectedText());
}

// Keys typed right after a click, before the program has run again (a busy machine, a quick
// user), go where the click put the caret, and the caret moves on with them: the caret the click
// set is taken before them, never after.
TEST_F(PageTest, KeysTypedRightAfterAClickGoWhereItPutTheCaret)
{
    Click(1002);
    QTest::mouseClick(Item(1001), Qt::LeftButton, {}, QPoint(2, Item(1001)->height() / 2));
    QTest::keyClicks(Item(1001), QStringLiteral("XY"));
    Settle();
    QTest::keyClicks(Item(1001), QStringLiteral("Z"));
    Settle();
    CString name;
    page.GetDlgItemText(1001, name);
    EXPECT_EQ(name.Str(), "XYZOffice");
    EXPECT_EQ(page.SendDlgItemMessage(1001, EM_GETSEL), MAKELONG(3, 3));
}

TEST_F(PageTest, APasteGoesWholeToTheFocusedEditWhichTypesItInByItsOwnRules)
{
    // The number edit still refuses the letter.
    QGuiApplication::clipboard()->setText(QStringLiteral("4x2"));
    Click(1015);
    page.SendDlgItemMessage(1015, EM_SETSEL, 0, -1);
    QTest::keyClick(Item(1015), Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1015))->text(), QStringLiteral("42"));
    // Pasted ahead of a Tab, it follows the focus the Tab moves, all of it.
    QGuiApplication::clipboard()->setText(QStringLiteral("Lab 2"));
    Click(1001);
    QTest::keyClick(Item(1001), Qt::Key_Tab);
    QTest::keyClick(Item(1001), Qt::Key_V, Qt::ControlModifier);
    Settle();
    CString name, secret;
    page.GetDlgItemText(1001, name);
    page.GetDlgItemText(1002, secret);
    EXPECT_EQ(name, "Office");
    EXPECT_EQ(secret, "Lab 2");
}

TEST_F(PageTest, OnlyTheFocusedListShowsItsSelectedRowHighlighted)
{
    page.SendDlgItemMessage(1007, LB_SETCURSEL, 1, 0);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    auto* names = static_cast<QListWidget*>(Item(1007));
    auto* report = static_cast<QTreeWidget*>(Item(1010));
    // The selected row's own colour: the one most of its middle line shows.
    auto rowColour = [](QAbstractItemView* view, QRect row) {
        const QImage shot = view->viewport()->grab().toImage();
        std::map<QRgb, int> seen;
        for (int x = row.left(); x <= row.right(); ++x)
            ++seen[shot.pixel(x, row.center().y())];
        return QColor(std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    };
    // The style may shade the highlight of the view with its focus a little.
    auto near = [](QColor a, COLORREF b) {
        const QColor c = window::qt::ToQColor(b);
        return std::abs(a.red() - c.red()) <= 4 && std::abs(a.green() - c.green()) <= 4 && std::abs(a.blue() - c.blue()) <= 4;
    };
    for (const int focused : {1007, 1010}) {
        SCOPED_TRACE(focused);
        page.GetDlgItem(focused)->SetFocus();
        Settle();
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
        EXPECT_TRUE(near(rowColour(names, names->visualItemRect(names->item(1))), focused == 1007 ? highlight : face));
        EXPECT_TRUE(near(rowColour(report, report->visualItemRect(report->topLevelItem(0))), focused == 1010 ? highlight : face));
    }
}

TEST_F(PageTest, LabelsInAGroupBoxSitOnItsFaceAndAreGreyedWithIt)
{
    // A label inside the group box, below its title.
    const QRect group = CoreRect(1017);
    CStatic label;
    ASSERT_TRUE(label.Create("Mm", WS_CHILD | WS_VISIBLE | SS_LEFT,
                             CRect(group.left() + 8, group.bottom() - 22, group.right() - 8, group.bottom() - 8), &page, 1030));
    label.SetFont(page.GetFont());
    Settle();
    QWidget* pageWidget = backend->ClientWidgetOf(page.m_hWnd);
    ASSERT_NE(pageWidget, nullptr);
    const QRect at = CoreRect(1030);
    auto darkest = [&] {
        const QImage shot = pageWidget->grab().toImage();
        int least = 255;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                least = std::min(least, qGray(shot.pixel(x, y)));
        return least;
    };
    {
        // The label's own background past its text and the group's inside around it are one colour.
        const QImage shot = pageWidget->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(at.right() - 2, at.center().y())), QColor(shot.pixel(at.right() + 3, at.center().y())));
        EXPECT_EQ(QColor(shot.pixel(at.right() - 2, at.center().y())), window::qt::ToQColor(GetSysColor(COLOR_BTNFACE)));
    }
    EXPECT_LT(darkest(), 0x40);  // black text
    page.GetDlgItem(1017)->EnableWindow(FALSE);
    Settle();
    EXPECT_GE(darkest(), qGray(window::qt::ToQColor(GetSysColor(COLOR_GRAYTEXT)).rgb()));
    page.GetDlgItem(1017)->EnableWindow(TRUE);
    Settle();
    EXPECT_LT(darkest(), 0x40);
}

TEST_F(PageTest, AltAndAMarkedLetterActsOnTheCoresControlsAndTabbingShowsTheFocus)
{
    Click(1015);
    // The check box's own Qt shortcut would only flip the widget: the core clicks it.
    QTest::keyClick(Item(1015), Qt::Key_E, Qt::AltModifier);
    Settle();
    EXPECT_EQ(page.IsDlgButtonChecked(1004), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(static_cast<QCheckBox*>(Item(1004))->isChecked());
    QTest::keyClick(Item(1004), Qt::Key_A, Qt::AltModifier);
    Settle();
    EXPECT_EQ(page.log, (std::vector<std::string>{"1004 clicked", "1018 clicked"}));
    // "&Name:" (a label the core draws) hands the focus to its edit, the frame's "&Next >" sharing
    // its letter taking the focus first.
    QTest::keyClick(Item(1018), Qt::Key_N, Qt::AltModifier);
    Settle();
    EXPECT_EQ(::GetFocus(), frame.GetDlgItem(1503)->m_hWnd);
    QTest::keyClick(WidgetOf(frame.GetDlgItem(1503)->m_hWnd), Qt::Key_N, Qt::AltModifier);
    Settle();
    EXPECT_EQ(::GetFocus(), page.GetDlgItem(1001)->m_hWnd);
    EXPECT_EQ(Item(1001)->window()->focusWidget(), Item(1001));
    EXPECT_EQ(static_cast<QLineEdit*>(Item(1001))->selectedText(), QStringLiteral("Office"));

    // Tabbing onto a button shows its focus frame; a click does not.
    auto keyboardFocus = [this](int id) {
        QStyleOption o;
        o.initFrom(Item(id));
        return Item(id)->window()->focusWidget() == Item(id) && (o.state & QStyle::State_KeyboardFocusChange);
    };
    Click(1015);
    QTest::keyClick(Item(1015), Qt::Key_Tab);
    Settle();
    ASSERT_EQ(::GetFocus(), page.GetDlgItem(1018)->m_hWnd);
    EXPECT_TRUE(keyboardFocus(1018));
    Click(1004);
    EXPECT_FALSE(keyboardFocus(1004));
}

TEST_F(PageTest, AnEditWithoutABorderHasNoFrame)
{
    // As the parts of a field drawn by its parent: the octets of an address, a time's hours.
    CEdit bare;
    const QRect name = CoreRect(1001);
    ASSERT_TRUE(bare.Create(WS_CHILD | WS_VISIBLE | ES_RIGHT, CRect(name.right() + 8, name.top(), name.right() + 40, name.bottom()),
                            &page, 1031));
    Settle();
    EXPECT_FALSE(static_cast<QLineEdit*>(Item(1031))->hasFrame());
    EXPECT_TRUE(static_cast<QLineEdit*>(Item(1001))->hasFrame());
}

TEST_F(PageTest, AReadOnlyEditIsGreyed)
{
    auto base = [this](int id) { return Item(id)->palette().color(QPalette::Base); };
    EXPECT_EQ(base(1003), Item(1003)->palette().color(QPalette::Window));
    EXPECT_NE(base(1003), base(1001));
    page.SendDlgItemMessage(1003, EM_SETREADONLY, FALSE, 0);
    Settle();
    EXPECT_EQ(base(1003), base(1001));
}

TEST_F(PageTest, TheCoresChangesReachTheWidgets)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    const std::vector<Case> cases = {
        {"text", [&] { page.SetDlgItemText(1001, "Branch"); },
         [&] { return static_cast<QLineEdit*>(Item(1001))->text() == QStringLiteral("Branch"); }},
        {"check", [&] { page.CheckDlgButton(1004, BST_CHECKED); },
         [&] { return static_cast<QCheckBox*>(Item(1004))->isChecked(); }},
        {"items", [&] { page.SendDlgItemMessage(1007, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Kite")); },
         [&] { return static_cast<QListWidget*>(Item(1007))->count() == 4; }},
        {"disable", [&] { page.GetDlgItem(1018)->EnableWindow(FALSE); }, [&] { return !Item(1018)->isEnabled(); }},
        {"hide", [&] { page.GetDlgItem(1003)->ShowWindow(SW_HIDE); }, [&] { return !Item(1003)->isVisible(); }},
        {"move", [&] { page.GetDlgItem(1018)->MoveWindow(10, 20, 60, 22); },
         [&] { return Item(1018)->geometry() == QRect(10, 20, 60, 22); }},
        {"tree", [&] { tree.InsertItem("Finch 7", tree.GetRootItem()); },
         [&] { return static_cast<QTreeWidget*>(Item(1011))->topLevelItem(0)->childCount() == 3; }},
        {"row", [&] { list.SetItemText(0, 1, "192.168.1.1"); },
         [&] { return static_cast<QTreeWidget*>(Item(1010))->topLevelItem(0)->text(1) == QStringLiteral("192.168.1.1"); }},
        {"progress", [&] { page.SendDlgItemMessage(1013, PBM_SETPOS, 80, 0); },
         [&] { return static_cast<QProgressBar*>(Item(1013))->value() == 80; }},
        {"focus", [&] { page.GetDlgItem(1002)->SetFocus(); },
         [&] { return Item(1002)->window()->focusWidget() == Item(1002); }},
        {"destroy", [&] { page.GetDlgItem(1020)->DestroyWindow(); }, [&] { return Item(1020) == nullptr; }},
    };
    for (const Case& c : cases) {
        c.change();
        Settle();
        EXPECT_TRUE(c.shown()) << c.what;
    }
}

TEST_F(PageTest, ToolTipsShowTheCoresTips)
{
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&page));
    ASSERT_TRUE(tips.AddTool(page.GetDlgItem(1018), "Apply the settings"));
    Settle();
    auto hover = [](QWidget* w) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 60000));  // a hang guard
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QCoreApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(Item(1018)), QStringLiteral("Apply the settings"));
    EXPECT_EQ(hover(Item(1004)), QString());  // no tool: no tip
    tips.Activate(FALSE);
    EXPECT_EQ(hover(Item(1018)), QString());
}

}  // namespace
