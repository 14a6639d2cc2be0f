// A tree of the core (a wizard's task list) shown by its Qt view: the row the core selects is the
// one highlighted and is scrolled whole into the view, however the tree was rebuilt around it.
#include "QtWindowTest.h"

#include "Window/TreeCtrl.h"
#include "WindowQt/Fonts.h"

#include <QScrollBar>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

class TreeViewTest : public QtWindowTest {
protected:
    void SetUp() override
    {
        QtWindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Tasks", WS_POPUP | WS_VISIBLE, 20, 20, 200, 160, nullptr, nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS, CRect(0, 0, 110, 120), &parent, 7));
    }

    // Headings of entries, as the wizard's root inserts them after emptying the tree; the handles of
    // the entries in order.
    std::vector<HTREEITEM> Build(const std::vector<std::pair<std::string, std::vector<std::string>>>& headings)
    {
        tree.DeleteAllItems();
        std::vector<HTREEITEM> entries;
        for (const auto& [heading, names] : headings) {
            HTREEITEM h = tree.InsertItem(heading.c_str());
            for (const std::string& n : names)
                entries.push_back(tree.InsertItem(n.c_str(), h));
            tree.Expand(h, TVE_EXPAND);
        }
        return entries;
    }

    QTreeWidget* View() { return static_cast<QTreeWidget*>(WidgetOf(tree.m_hWnd)); }

    // The view's highlighted rows, by their place: "heading/entry" indexes.
    std::vector<std::string> Highlighted()
    {
        std::vector<std::string> out;
        for (QTreeWidgetItem* i : View()->selectedItems()) {
            QTreeWidgetItem* up = i->parent();
            out.push_back(up ? std::to_string(View()->indexOfTopLevelItem(up)) + "/" + std::to_string(up->indexOfChild(i))
                             : std::to_string(View()->indexOfTopLevelItem(i)));
        }
        return out;
    }

    ::testing::AssertionResult CurrentRowWhole()
    {
        QTreeWidgetItem* current = View()->currentItem();
        if (!current)
            return ::testing::AssertionFailure() << "no current row";
        const QRect row = View()->visualItemRect(current);
        const QRect room = View()->viewport()->rect();
        if (row.isValid() && row.top() >= room.top() && row.bottom() <= room.bottom())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << current->text(0).toStdString() << " at " << row.top() << ".."
                                             << row.bottom() << " of a view " << room.height() << " high";
    }

    CWnd parent;
    CTreeCtrl tree;
};

// Two entries of one name: the one the core selects is the one the view highlights, after each
// rebuild of the whole tree and whichever was highlighted before.
TEST_F(TreeViewTest, TheViewHighlightsTheEntryTheCoreSelectsAmongEntriesOfOneName)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> tasks = {
        {"Find and Connect", {"Router Selection", "Setup Type", "Router Selection"}}, {"Security", {"Router Security"}}};
    const struct {
        size_t entry;
        const char* row;
    } steps[] = {{0, "0/0"}, {2, "0/2"}, {0, "0/0"}, {0, "0/0"}, {1, "0/1"}, {0, "0/0"}, {3, "1/0"}, {0, "0/0"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        const std::vector<HTREEITEM> entries = Build(tasks);
        Settle();  // the view shows the tree without a selection, as between a rebuild and its highlight
        ASSERT_TRUE(tree.SelectItem(entries[step.entry]));
        Settle();
        EXPECT_EQ(Highlighted(), std::vector<std::string>{step.row});
        ASSERT_NE(View()->currentItem(), nullptr);
        EXPECT_EQ(View()->currentItem()->isSelected(), true);
    }
}

// The core drops its selection and selects the same entry again: the view's current row stayed
// that row while its highlight went, and the highlight comes back.
TEST_F(TreeViewTest, TheHighlightComesBackWhenTheCoreSelectsTheCurrentRowAgain)
{
    const std::vector<HTREEITEM> entries = Build({{"Find and Connect", {"Router Selection", "Setup Type"}}});
    for (HTREEITEM entry : {entries[0], entries[1]}) {
        ASSERT_TRUE(tree.SelectItem(entry));
        Settle();
        ASSERT_TRUE(tree.SelectItem(nullptr));
        Settle();
        EXPECT_TRUE(Highlighted().empty());
        ASSERT_TRUE(tree.SelectItem(entry));
        Settle();
        EXPECT_EQ(Highlighted(), std::vector<std::string>{entry == entries[0] ? "0/0" : "0/1"});
        ASSERT_NE(View()->currentItem(), nullptr);
        EXPECT_TRUE(View()->currentItem()->isSelected());
    }
}

// A long road in a small list: the selected entry shows whole, scrolled into view, whether it is
// selected in a tree just built, in one that grew below it, or after its rows wrapped taller.
TEST_F(TreeViewTest, TheSelectedEntryIsScrolledWholeIntoTheView)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> tasks = {
        {"Find and Connect", {"Router Selection", "Setup Type", "Router Selection"}},
        {"Connection Type: ISP", {"Connection Selection", "Connection Type", "Serial Connection Type", "Remote Addressing"}},
        {"WAN Backup", {"Backup Selection", "Next Connection"}},
        {"Security", {"Router Security"}},
        {"Local Addressing", {"IP Addressing"}},
        {"Setup and Test", {"Save File Copy"}}};
    // Each walk: the entries selected in turn, the tree built anew before each.
    const struct {
        const char* what;
        std::vector<size_t> selected;
        bool grow;  // the road gets longer before the last selection
    } walks[] = {{"the last entry", {11}, false},
                 {"down the road one page at a time", {0, 3, 6, 7, 9, 10, 11}, false},
                 {"back up the road", {11, 6, 2, 0}, false},
                 {"the road grew below the entry", {6, 10}, true}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.what);
        auto road = tasks;
        for (size_t k = 0; k < walk.selected.size(); ++k) {
            if (walk.grow && k + 1 == walk.selected.size())
                road.push_back({"Extras", {"Cost Control", "Time Settings", "Server Addresses"}});
            const std::vector<HTREEITEM> entries = Build(road);
            ASSERT_TRUE(tree.SelectItem(entries[walk.selected[k]]));
            Settle();
            ASSERT_TRUE(View()->verticalScrollBar()->maximum() > 0) << "the list is longer than its view";
            EXPECT_TRUE(CurrentRowWhole()) << "entry " << walk.selected[k];
        }
    }
    // The entry stays selected while entries come above it (the core's node, and so the view's row,
    // is the same one).
    {
        const std::vector<HTREEITEM> entries = Build(tasks);
        ASSERT_TRUE(tree.SelectItem(entries[5]));
        Settle();
        ASSERT_TRUE(CurrentRowWhole());
        for (const char* name : {"Time Settings", "Cost Control", "Server Addresses", "Dial Backup"})
            tree.InsertItem(name, tree.GetParentItem(entries[0]), entries[0]);
        Settle();
        EXPECT_TRUE(CurrentRowWhole()) << "entries came above it";
    }
    // Rebuilt and selected while the list is hidden (a page without it in front), then shown.
    {
        tree.ShowWindow(SW_HIDE);
        Settle();
        const std::vector<HTREEITEM> entries = Build(tasks);
        ASSERT_TRUE(tree.SelectItem(entries[10]));
        Settle();
        tree.ShowWindow(SW_SHOW);
        Settle();
        EXPECT_TRUE(CurrentRowWhole()) << "shown again";
    }
    // The same with the fonts of a small screen (or a large scale factor).
    window::qt::FitFontsToScreen(300, 200);
    ASSERT_LT(window::qt::FontScale(), 1.0);
    const std::vector<HTREEITEM> entries = Build(tasks);
    ASSERT_TRUE(tree.SelectItem(entries[11]));
    Settle();
    const bool whole = CurrentRowWhole();
    window::qt::FitFontsToScreen(1 << 20, 1 << 20);
    EXPECT_TRUE(whole) << "at the smaller fonts";
}

// Rows of two lines above the entry and rows of one line after it (the wizard's list on an ISDN
// provider's road): at any height of the list, the entry the core selects shows whole, also when
// Qt's own count of the rows a page holds (taken at the list's end) says it already does.
TEST_F(TreeViewTest, AnEntryAtTheListsFootShowsWholeWhenTheRowsAfterItAreShorter)
{
    ASSERT_TRUE(parent.SetWindowPos(nullptr, 20, 20, 240, 320, SWP_NOZORDER));
    const std::vector<std::pair<std::string, std::vector<std::string>>> tasks = {
        {"Find and Connect", {}},
        {"Connection Type: ISP",
         {"Connection Selection", "Connection Type", "ISDN Settings", "Remote Phone Numbers", "PPP User name and Password",
          "Remote Addressing", "Next Connection"}},
        {"Security", {}},
        {"Local Addressing", {}},
        {"Setup and Test", {}}};
    std::vector<std::string> cut;
    for (int height = 60; height <= 240; height += 6) {
        for (size_t entry = 0; entry < 7; ++entry) {
            const CRect place(0, 0, 150, height);
            tree.MoveWindow(&place);
            const std::vector<HTREEITEM> entries = Build(tasks);
            ASSERT_TRUE(tree.SelectItem(entries[entry]));
            Settle();
            if (::testing::AssertionResult whole = CurrentRowWhole(); !whole)
                cut.push_back(std::to_string(height) + ": " + whole.message());
        }
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The list laid out again after its rows were filled and the entry selected (the frame placing
// it at its size): narrower, its rows wrap taller and push the entry down; lower, the foot comes
// up over it. The selected entry stays whole in the view.
TEST_F(TreeViewTest, TheSelectedEntryStaysWholeWhenTheListIsLaidOutAgain)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> tasks = {
        {"Find and Connect", {"Router Selection", "Setup Type", "Router Selection"}},
        {"Connection Type: ISP", {"Connection Selection", "Connection Type", "Serial Connection Type", "Remote Addressing"}},
        {"WAN Backup", {"Backup Selection", "Next Connection"}},
        {"Security", {"Router Security"}}};
    const struct {
        const char* what;
        size_t entry;
        CRect place;
    } cases[] = {{"narrower", 8, CRect(0, 0, 70, 120)}, {"lower", 9, CRect(0, 0, 110, 70)}, {"both", 6, CRect(0, 0, 80, 60)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CRect first(0, 0, 110, 120);
        tree.MoveWindow(&first);
        const std::vector<HTREEITEM> entries = Build(tasks);
        ASSERT_TRUE(tree.SelectItem(entries[c.entry]));
        Settle();
        ASSERT_TRUE(CurrentRowWhole());
        tree.MoveWindow(&c.place);
        Settle();
        EXPECT_TRUE(CurrentRowWhole());
    }
}

}  // namespace
