// The task list: insertion, deletion, completion marks, highlighting and the selections it
// refuses, heading images, and mouse clicks that reach it only when enabled.
#include "Widgetry/TaskListCtrl.h"
#include "WidgetryTest.h"

namespace {

// Builds a small tree in a live CTaskListCtrl and checks it from two sides: the records found by
// id, and the items, images and selection that the tree control itself reports. Find links the
// two, since a record holds the handle of its tree item. Fill supplies the heading and three
// entries that the tests start from. What the user may select depends on Complete having been
// called for the entry, so the order of calls matters in the selection and click tests.
class TaskListTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(parent, 3003, nullptr));
        parent.ShowWindow(SW_SHOW);
        ASSERT_TRUE(tasks.Create(WS_CHILD | WS_VISIBLE | TVS_SHOWSELALWAYS, CRect(0, 0, 200, 300), &parent, 1505));
    }
    void TearDown() override
    {
        // The tree goes before its parent, whose destruction would take the child window with it;
        // the base class cleans up after both.
        tasks.DestroyWindow();
        parent.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // Heading 1 with entries 2, 3 and 4.
    void Fill()
    {
        // Parent 0 means the top level. With no item to follow (fifth argument 0), the sixth
        // argument 1 appends, so the entries stand as Cable, Login, Test.
        ASSERT_EQ(tasks.Insert("Connect", 1, 1, 0, 0, 1, 0, 0), S_OK);
        ASSERT_EQ(tasks.Insert("Cable", 2, 0, 1, 0, 1, 0, 0), S_OK);
        ASSERT_EQ(tasks.Insert("Login", 3, 0, 1, 0, 1, 0, 0), S_OK);
        ASSERT_EQ(tasks.Insert("Test", 4, 0, 1, 0, 1, 0, 0), S_OK);
    }
    // Reads labels in display order from the tree, not from the records. Parent 0 stands for the
    // root; another id must exist, because the result of Find is used unchecked.
    std::vector<std::string> Children(LONG_PTR parentId)
    {
        std::vector<std::string> out;
        HTREEITEM p = parentId ? tasks.Find(parentId)->hItem : TVI_ROOT;
        for (HTREEITEM c = tasks.GetChildItem(p); c; c = tasks.GetNextSiblingItem(c))
            out.push_back(tasks.GetItemText(c).Str());
        return out;
    }
    // The state image number sits in bits 12 to 15 of the item state, so 0x2000 >> 12 gives 2. In
    // these tests 1 is the open mark and 2 the check mark.
    UINT StateImage(LONG_PTR id) { return tasks.GetItemState(tasks.Find(id)->hItem, TVIS_STATEIMAGEMASK) >> 12; }

    CDialog parent;
    CTaskListCtrl tasks;
};

TEST_F(TaskListTest, InsertKeepsOneItemPerIdAndPlacesItUnderItsParent)
{
    Fill();
    // A known id is refused as a new item, yet its label is replaced: the count stays 4 and the
    // text changes.
    EXPECT_EQ(tasks.Insert("Cable again", 2, 0, 1, 0, 1, 0, 0), E_INVALIDARG);
    EXPECT_EQ(tasks.GetCount(), 4u);
    CString label;
    EXPECT_EQ(tasks.GetLabel(2, label), S_OK);
    EXPECT_EQ(label, "Cable again");

    // The fifth argument names the item to follow, so id 5 lands right behind id 2. On the next
    // call it is 0 and the sixth argument is 0 too, which puts the item in front.
    EXPECT_EQ(tasks.Insert("After cable", 5, 0, 1, 2, 1, 0, 0), S_OK);
    EXPECT_EQ(tasks.Insert("First", 6, 0, 1, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(Children(1), (std::vector<std::string>{"First", "Cable again", "After cable", "Login", "Test"}));
    LONG_PTR parentId = -1;
    EXPECT_EQ(tasks.GetParentItem(5, parentId), S_OK);
    EXPECT_EQ(parentId, 1);
    EXPECT_EQ(tasks.GetParentItem(1, parentId), S_OK);
    EXPECT_EQ(parentId, 0);

    const struct {
        const char* label;
        LONG_PTR id, parent, after;
    } refused[] = {
        {nullptr, 9, 0, 0},  // no label
        {"x", 0, 0, 0},      // id 0
        {"x", 9, 42, 0},     // unknown parent
        {"x", 9, 0, 42},     // unknown item to follow
        {"x", 9, 0, 2},      // the item to follow has another parent
    };
    for (const auto& r : refused)
        EXPECT_EQ(tasks.Insert(r.label, r.id, 0, r.parent, r.after, 1, 0, 0), E_INVALIDARG) << r.id << r.parent;
    // No refused call may leave a record behind for id 9.
    EXPECT_EQ(tasks.GetLabel(9, label), E_INVALIDARG);
}

TEST_F(TaskListTest, DeleteTakesTheItemAndItsLaterSiblingsOrEverything)
{
    Fill();
    // Starts at item 3 under heading 1 and takes Login and Test; Cable stands before them and
    // stays.
    EXPECT_EQ(tasks.Delete(1, 3), S_OK);
    EXPECT_EQ(Children(1), (std::vector<std::string>{"Cable"}));
    EXPECT_EQ(tasks.Find(3), nullptr);
    EXPECT_EQ(tasks.Find(4), nullptr);
    EXPECT_EQ(tasks.Delete(0, 2), E_INVALIDARG);  // not directly under the top
    EXPECT_EQ(tasks.Delete(42, 0), E_INVALIDARG);
    // With 0 as the item, the heading goes together with its entries; 0 for both, further down,
    // empties the whole list.
    EXPECT_EQ(tasks.Delete(1, 0), S_OK);
    EXPECT_EQ(tasks.GetRecordCount(), 0u);

    Fill();
    EXPECT_EQ(tasks.Delete(0, 0), S_OK);
    // The tree's items and the list's records are counted separately, and both must reach 0.
    EXPECT_EQ(tasks.GetCount(), 0u);
    EXPECT_EQ(tasks.GetRecordCount(), 0u);
}

TEST_F(TaskListTest, CompletionMarksAndTheSelectionsTheListAllows)
{
    ASSERT_EQ(tasks.InitIcons(2501, 2502, 0, 0, 0, 0), S_OK);
    Fill();
    EXPECT_EQ(StateImage(2), 1u);

    // Completed with 0: no check mark, yet the user may select it.
    EXPECT_EQ(tasks.Complete(2, 0), S_OK);
    EXPECT_EQ(StateImage(2), 1u);
    EXPECT_TRUE(tasks.UserSelect(tasks.Find(2)->hItem));
    // Never reached: refused.
    EXPECT_FALSE(tasks.UserSelect(tasks.Find(4)->hItem));
    // A heading: refused, and the selection stays.
    EXPECT_EQ(tasks.Highlight(1), E_FAIL);
    EXPECT_EQ(tasks.GetSelectedItem(), tasks.Find(2)->hItem);
    // The program may highlight entry 3 although it has not been completed; the same state made
    // UserSelect refuse entry 4.
    EXPECT_EQ(tasks.Highlight(3), S_OK);
    CString label;
    LONG_PTR id = 0;
    EXPECT_EQ(tasks.GetSelected(label, id), S_OK);
    EXPECT_EQ(id, 3);

    // The heading has its mark exactly when every entry below it has: entry 2 is done without one.
    EXPECT_EQ(tasks.Complete(3, 1), S_OK);
    EXPECT_EQ(StateImage(1), 1u);
    EXPECT_EQ(tasks.Complete(4, 1), S_OK);
    EXPECT_EQ(StateImage(4), 2u);
    EXPECT_EQ(StateImage(1), 1u);
    // Entries 3 and 4 already have their marks, so this third one completes the set and the
    // heading changes from 1 to 2.
    EXPECT_EQ(tasks.Complete(2, 1), S_OK);
    EXPECT_EQ(StateImage(1), 2u);
    // An entry open again takes the heading's mark away.
    EXPECT_EQ(tasks.Complete(3, 0), S_OK);
    EXPECT_EQ(StateImage(1), 1u);
    EXPECT_EQ(tasks.Complete(42, 1), E_INVALIDARG);
    EXPECT_EQ(tasks.Highlight(0), E_INVALIDARG);
}

TEST_F(TaskListTest, IconSetsAndHeadingImages)
{
    EXPECT_EQ(tasks.InitIcons(0, 2502, 0, 0, 0, 0), E_INVALIDARG);
    // A set of images given in part is a bad argument, while a full pair naming a bitmap that
    // cannot be loaded, 4242, gives E_FAIL.
    EXPECT_EQ(tasks.InitIcons(2501, 2502, 2501, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(tasks.InitIcons(2501, 4242, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(tasks.InitIcons(2501, 2502, 2501, 2502, 2501, 2502), S_OK);
    Fill();
    int image = -1, selected = -1;
    tasks.GetItemImage(tasks.Find(1)->hItem, image, selected);
    // The last four ids become images 0 to 3: heading closed, heading open, entry, selected entry.
    EXPECT_EQ(image, 0);
    tasks.GetItemImage(tasks.Find(2)->hItem, image, selected);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(selected, 3);
    tasks.Expand(tasks.Find(1)->hItem, TVE_EXPAND);
    tasks.GetItemImage(tasks.Find(1)->hItem, image, selected);
    EXPECT_EQ(image, 1);
    EXPECT_EQ(tasks.Collapse(1), S_OK);
    tasks.GetItemImage(tasks.Find(1)->hItem, image, selected);
    EXPECT_EQ(image, 0);
}

TEST_F(TaskListTest, ClicksReachTheTreeOnlyWhenTheMouseIsEnabled)
{
    Fill();
    // Makes entry 3 selectable by the user, so the refused first click can be put down to the
    // disabled mouse alone.
    tasks.Complete(3, 1);
    // The tree gives no rectangle for an item under a closed heading, so the heading is opened
    // before GetItemRect.
    tasks.Expand(tasks.Find(1)->hItem, TVE_EXPAND);
    CRect r;
    ASSERT_TRUE(tasks.GetItemRect(tasks.Find(3)->hItem, &r, TRUE));
    window::ScriptedUser user(&parent);
    user.Click(&tasks, r.CenterPoint());
    EXPECT_EQ(tasks.GetSelectedItem(), nullptr);
    tasks.EnableMouse(1);
    user.Click(&tasks, r.CenterPoint());
    EXPECT_EQ(tasks.GetSelectedItem(), tasks.Find(3)->hItem);
}

}  // namespace
