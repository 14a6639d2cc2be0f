// What a page showed, shown again: all of it, or nothing when a control cannot hold its value.
#include "Widgetry/PageFields.h"
#include "WidgetryTest.h"

#include "Window/Controls.h"
#include "Window/WinDefs.h"

namespace {

using widgetry::PageField;

// Builds one control of each sort a field can describe on page 3002, then writes fields with
// ShowPageFields and reads them back with ReadPageFields. The comparisons go through the flat text
// made by Text, so a difference in any part of a field shows up.
class PageFieldsTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(dialog, 3002, nullptr));
        const DWORD child = WS_CHILD | WS_VISIBLE;
        ASSERT_TRUE(twoStates.Create("Button", "Keep", child | BS_AUTOCHECKBOX, CRect(10, 10, 90, 24), &dialog, kTwo));
        ASSERT_TRUE(threeStates.Create("Button", "Mixed", child | BS_AUTO3STATE, CRect(10, 30, 90, 44), &dialog, kThree));
        ASSERT_TRUE(name.Create("Edit", "", child | ES_AUTOHSCROLL, CRect(10, 50, 90, 64), &dialog, kName));
        ASSERT_TRUE(pick.Create("ComboBox", "", child | CBS_DROPDOWNLIST, CRect(10, 70, 90, 140), &dialog, kPick));
        for (const char* entry : {"One", "Two", "Three"})
            pick.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        Pump();
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // The page's fields of this test's controls.
    std::vector<PageField> Shown()
    {
        std::vector<PageField> out;
        // The page may have controls of its own, so fields are picked by id. A control added to
        // this fixture needs an id between kTwo and kPick, or its field is dropped here.
        for (PageField& field : widgetry::ReadPageFields(&dialog))
            if (field.id >= kTwo && field.id <= kPick)
                out.push_back(std::move(field));
        return out;
    }
    // One line per field, as id:kind:value followed by its texts. The order of the fields counts
    // too.
    static std::string Text(const std::vector<PageField>& fields)
    {
        std::string out;
        for (const PageField& f : fields) {
            out += std::to_string(f.id) + ":" + std::to_string(f.kind) + ":" + std::to_string(f.value);
            for (const std::string& t : f.texts)
                out += ":" + t;
            out += "\n";
        }
        return out;
    }

    // Consecutive on purpose: Shown tests them as a range.
    static constexpr int kTwo = 2401, kThree = 2402, kName = 2403, kPick = 2404;
    CDialog dialog;
    CWnd twoStates, threeStates, name, pick;
};

TEST_F(PageFieldsTest, WhatAPageCanHoldComesBackWholeAndWhatItCannotLeavesThePageAsItWas)
{
    // Listed in the order the controls were created, which is the order they are read back in. The
    // 2 of the combo box is a zero-based index and selects "Three".
    const std::vector<PageField> good = {{kTwo, PageField::Check, {}, BST_CHECKED},
                                         {kThree, PageField::Check, {}, BST_INDETERMINATE},
                                         {kName, PageField::Text, {"Branch"}, 0},
                                         {kPick, PageField::Pick, {}, 2}};
    EXPECT_TRUE(widgetry::ShowPageFields(&dialog, good));
    EXPECT_EQ(Text(Shown()), Text(good));

    const std::vector<PageField> before = Shown();
    // The text is built with an explicit length of 7, because a plain literal would end at the
    // zero byte and become the valid text "Bra".
    const struct {
        const char* what;
        PageField field;
    } cases[] = {
        {"the third state on a box of two", {kTwo, PageField::Check, {}, BST_INDETERMINATE}},
        {"a box state no box has", {kThree, PageField::Check, {}, 3}},
        {"a text with a zero byte", {kName, PageField::Text, {std::string("Bra\0nch", 7)}, 0}},
    };
    // The cases share one page, so each also depends on the one before having changed nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With fields the page could hold, before and after the one it cannot.
        const std::vector<PageField> fields = {{kPick, PageField::Pick, {}, 0}, c.field,
                                               {kThree, PageField::Check, {}, BST_UNCHECKED}};
        EXPECT_FALSE(widgetry::ShowPageFields(&dialog, fields));
        EXPECT_EQ(Text(Shown()), Text(before));
    }
}

}  // namespace
