// The router window's menu merging: the child's menu merged into the main menu item by item.
#include "Watchcore/MonitorChildFrame.h"
#include "Window/Backend.h"
#include "Window/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One menu item as text: "Text=id", "-" for a separator, "Text{...}" for a pop-up.
std::string Describe(HMENU menu)
{
    // Items are read by position, as separators have no id to find them by. Each pop-up is
    // described by a further call: a File pop-up with Open 10, a separator and Exit 11 gives
    // "&File{&Open=10,-,E&xit=11}".
    std::string out;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (!out.empty())
            out += ",";
        if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        char text[64] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // The pop-up is asked for first, because a pop-up has no command id of its own to print.
        if (HMENU sub = ::GetSubMenu(menu, i))
            out += std::string(text) + "{" + Describe(sub) + "}";
        else
            out += std::string(text) + "=" + std::to_string(::GetMenuItemID(menu, i));
    }
    return out;
}

// A null text decides first, so a separator's id and children are ignored.
struct Item {
    const char* text;  // nullptr: separator
    UINT id;           // 0 with children: a pop-up
    std::vector<Item> children;
};

// Builds the children before the pop-up that takes them is appended. From then on the parent owns
// the child menu, and destroying the top menu frees the whole tree. An item with id 0 and no
// children becomes an empty pop-up.
HMENU Build(const std::vector<Item>& items, bool popup)
{
    HMENU menu = popup ? ::CreatePopupMenu() : ::CreateMenu();
    for (const Item& item : items) {
        if (!item.text)
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else if (!item.children.empty() || item.id == 0)
            ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Build(item.children, true)), item.text);
        else
            ::AppendMenu(menu, MF_STRING, item.id, item.text);
    }
    return menu;
}

// The expected text is the destination after the merge, in the form Describe gives.
struct MergeCase {
    const char* what;
    std::vector<Item> dest, source;
    std::string expected;
};

class MenuMergeTest : public ::testing::TestWithParam<MergeCase> {
protected:
    void SetUp() override { window::UseHeadlessBackend(); }
};

TEST_P(MenuMergeTest, MergesItemByItem)
{
    const MergeCase& c = GetParam();
    // The two menus start with no handle in common and are destroyed separately at the end, so a
    // merge that put the source's own pop-up into the destination would have it destroyed twice.
    HMENU dest = Build(c.dest, false);
    HMENU source = Build(c.source, false);
    CMonitorChildFrame::CopyMenu(dest, source);
    EXPECT_EQ(Describe(dest), c.expected) << c.what;
    ::DestroyMenu(dest);
    ::DestroyMenu(source);
}

// In the second case "&FILE" finds "&File", whose spelling stays; Open 10 is known, so Print 13
// lands right after it and before Exit. The tests are named Case0 to Case3 because a test name
// cannot hold the blanks of the description, which is printed on failure instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuMergeTest,
    ::testing::Values(
        MergeCase{"into an empty menu",
                  {},
                  {{"&File", 0, {{"&Open", 10, {}}, {nullptr, 0, {}}, {"E&xit", 11, {}}}}},
                  "&File{&Open=10,-,E&xit=11}"},
        MergeCase{"a pop-up matched without regard to case merges, its known ids stay single",
                  {{"&File", 0, {{"&Open", 10, {}}, {"E&xit", 11, {}}}}, {"&Help", 0, {{"&About", 12, {}}}}},
                  {{"&FILE", 0, {{"&Open", 10, {}}, {"&Print", 13, {}}}}},
                  "&File{&Open=10,&Print=13,E&xit=11},&Help{&About=12}"},
        MergeCase{"an unmatched pop-up goes after the last matched item",
                  {{"&File", 0, {{"&Open", 10, {}}}}, {"&Help", 0, {{"&About", 12, {}}}}},
                  {{"&File", 0, {{"&Open", 10, {}}}}, {"&Router", 0, {{"&Stop", 3764, {}}}}},
                  "&File{&Open=10},&Router{&Stop=3764},&Help{&About=12}"},
        MergeCase{"nothing matched yet: at the end; no leading or doubled separator",
                  {{"&File", 0, {{"&Open", 10, {}}}}},
                  {{"&View", 0, {{nullptr, 0, {}}, {"&List", 20, {}}, {nullptr, 0, {}}, {nullptr, 0, {}}, {"&Bar", 21, {}}}}},
                  "&File{&Open=10},&View{&List=20,-,&Bar=21}"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
