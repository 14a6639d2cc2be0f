// The router list with the two real packages registered: entries per view, their order, routers
// of packages no longer registered, the kept selection, the help of the entry under the pointer.
#include "Widgetry/FrameMessages.h"
#include "Widgetry/PackageResources.h"
#include "Widgetry/RouterListCtrl.h"
#include "WidgetryTest.h"

namespace {

// The list's parent: records what the list tells it.
class ListPage : public CDialog {
public:
    // One pair per message, in order of arrival: the low word of the parameter, then the high
    // word.
    std::vector<std::pair<UINT, UINT>> announced;

protected:
    afx_msg LRESULT OnMouseOverIcon(WPARAM, LPARAM lParam)
    {
        announced.emplace_back(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListPage, CDialog)
    ON_MESSAGE(WM_MOUSE_OVER_ICON, OnMouseOverIcon)
END_MESSAGE_MAP()

class RouterListTest : public widgetry_test::WidgetryTest {
protected:
    void SetUp() override
    {
        WidgetryTest::SetUp();
        ASSERT_TRUE(CreatePage(page, 3003, nullptr));
        page.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The lists are locals of the test bodies and are gone by the time their parent page is
        // destroyed.
        page.DestroyWindow();
        WidgetryTest::TearDown();
    }
    // Mode 1 gives the report view and mode 2 the icon view; the tests pass 3 as an invalid one.
    HRESULT Init(CRouterListCtrl& list, UINT mode)
    {
        CRect r(0, 0, 300, 200);
        return list.Init(0, &r, &page, mode);
    }
    static std::vector<std::string> Texts(CRouterListCtrl& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(list.GetItemText(i, 0).Str());
        return out;
    }

    ListPage page;
};

TEST_F(RouterListTest, PackageEntriesShowOnlyInTheIconView)
{
    RegisterPackages({0, 1});
    CRouterListCtrl icons, report;
    ASSERT_EQ(Init(icons, 2), S_OK);
    ASSERT_EQ(Init(report, 1), S_OK);
    const std::string first = Package(0)->szName, second = Package(1)->szName;
    // The package registered last comes first, with two entries per package and "Create File"
    // ahead of "Add a New".
    EXPECT_EQ(Texts(icons), (std::vector<std::string>{"Create File for " + second, "Add a New " + second,
                                                      "Create File for " + first, "Add a New " + first}));
    EXPECT_EQ(report.GetItemCount(), 0);
    EXPECT_EQ(icons.GetDlgCtrlID(), 10001);
    EXPECT_EQ(report.GetColumnCount(), 2);
    int type = 0;
    // Nothing has been clicked: Init itself selects the first entry, here the "Create File" entry
    // of a package.
    EXPECT_EQ(icons.GetSelType(&type), S_OK);
    EXPECT_EQ(type, 2);
    CPackageInfo* package = nullptr;
    EXPECT_EQ(icons.GetSelPackage(&package), S_OK);
    EXPECT_TRUE(package->m_bCreateFile);
    CRouterInfo* router = nullptr;
    // The error tells the cases apart: E_UNEXPECTED when the selected entry is a package and not a
    // router, E_FAIL when the report view has no entry to select.
    EXPECT_EQ(icons.GetSelRouter(&router), E_UNEXPECTED);
    EXPECT_EQ(report.GetSelPackage(nullptr), E_UNEXPECTED);
    EXPECT_EQ(report.GetSelRouter(&router), E_FAIL);
    EXPECT_EQ(icons.Init(0, nullptr, &page, 2), E_UNEXPECTED);
    CRouterListCtrl bad;
    EXPECT_EQ(Init(bad, 3), E_INVALIDARG);
}

TEST_F(RouterListTest, RoutersComeFirstNewestFirstAndThoseOfUnregisteredPackagesAreLeftOut)
{
    RegisterPackages({0, 1});
    RecordRouter("alpha", Package(0));
    RecordRouter("beta", Package(1));
    // A router of a package no longer registered.
    HKEY k = nullptr;
    // Written straight to the registry with just the key, so nothing ties "gamma" to a registered
    // package.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Routers\\gamma", 0,
                             nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    CRouterListCtrl list;
    ASSERT_EQ(Init(list, 2), S_OK);
    // Two routers and two entries for each of the two packages; "gamma" would make it seven.
    ASSERT_EQ(list.GetItemCount(), 6);
    std::vector<std::string> routers = {Texts(list)[0], Texts(list)[1]};
    // Sorted because this check is about which routers are shown; the order is checked below
    // against Routers().
    std::sort(routers.begin(), routers.end());
    EXPECT_EQ(routers, (std::vector<std::string>{"alpha", "beta"}));
    // A router item carries a pointer to its CRouterInfo as item data, which links the row back to
    // the entry in Routers().
    const CRouterInfo* shown = reinterpret_cast<const CRouterInfo*>(list.GetItemData(0));
    EXPECT_EQ(shown, list.Routers().back());  // the last recorded first
    EXPECT_EQ(list.GetItemText(0, 1), shown->m_pPackage->m_pInfo->szName);
    EXPECT_EQ(shown->m_pState, nullptr);

    CRouterInfo* selected = nullptr;
    EXPECT_EQ(list.GetSelRouter(&selected), S_OK);
    EXPECT_EQ(selected, shown);
    CRouterInfo* found = nullptr;
    // A null name finds the same router as the selection, the first one shown.
    EXPECT_EQ(list.FindRouter(nullptr, &found), S_OK);
    EXPECT_EQ(found, shown);
    EXPECT_EQ(list.FindRouter(nullptr, nullptr), E_POINTER);
}

TEST_F(RouterListTest, ARefreshKeepsTheSelectedRouterAndDropsItemsOfRoutersGone)
{
    RegisterPackages({0});
    RecordRouter("alpha", Package(0));
    RecordRouter("beta", Package(0));
    CRouterListCtrl list;
    // The report view has no package entries, so the item counts below are router counts.
    ASSERT_EQ(Init(list, 1), S_OK);
    ASSERT_EQ(list.GetItemCount(), 2);
    // The row is looked up by text, so the test does not depend on which router is listed first.
    const int alpha = Texts(list)[0] == "alpha" ? 0 : 1;
    list.SetItemState(alpha, LVIS_SELECTED, LVIS_SELECTED);
    RecordRouter("gamma", Package(0));
    EXPECT_EQ(list.Refresh(), S_OK);
    ASSERT_EQ(list.GetItemCount(), 3);
    CRouterInfo* selected = nullptr;
    // Asked for again after the refresh and compared by name, since the new router may have moved
    // "alpha" to another row.
    ASSERT_EQ(list.GetSelRouter(&selected), S_OK);
    EXPECT_STREQ(selected->m_info.szName, "alpha");

    // Every recorded router gone: no router item is left, the selection falls to nothing.
    platform::DeleteKeyRecursive(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Routers");
    EXPECT_EQ(list.Refresh(), S_OK);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(list.Routers().empty());
    EXPECT_EQ(list.GetSelRouter(&selected), E_FAIL);
}

TEST_F(RouterListTest, ThePageHearsTheHelpOfTheEntryUnderThePointerOncePerChange)
{
    RegisterPackages({0});
    RecordRouter("alpha", Package(0));
    CRouterListCtrl list;
    ASSERT_EQ(Init(list, 2), S_OK);
    // Two sets of four ids, each in the order router, "Add a New", "Create File" and empty area. A
    // message carries the id from the first set in its low word and its partner from the second in
    // the high word.
    list.SetToolTextIds(1, 2, 3, 4, 11, 12, 13, 14);
    window::ScriptedUser user(&page);
    auto centre = [&](int index) {
        CRect r;
        list.GetItemRect(index, &r, LVIR_ICON);
        return r.CenterPoint();
    };
    ASSERT_EQ(Texts(list)[0], "alpha");
    user.Hover(&list, centre(0));
    // Still on the same icon, so it adds no message to the four expected below.
    user.Hover(&list, centre(0) + CSize(1, 1));
    user.Hover(&list, centre(1));  // "Create File for"
    user.Hover(&list, centre(2));  // "Add a New"
    // Inside the 300 by 200 list but on no entry, which is announced as well, with the fourth ids.
    user.Hover(&list, CPoint(290, 190));
    EXPECT_EQ(page.announced,
              (std::vector<std::pair<UINT, UINT>>{{1, 11}, {3, 13}, {2, 12}, {4, 14}}));
}

TEST_F(RouterListTest, WithoutAPackageThereAreNoDefaultIconsAndNoList)
{
    CRouterListCtrl list;
    // No package is registered in this test, so Init finds no icons to use and fails before a
    // window exists.
    EXPECT_EQ(Init(list, 2), E_FAIL);
    EXPECT_FALSE(::IsWindow(list.m_hWnd));
}

TEST_F(RouterListTest, SetupIconAddsTheIconOfTheSizeAskedOrNothing)
{
    RegisterPackages({0});
    const HINSTANCE module = widgetry::FirstPackageModule();
    ASSERT_NE(module, nullptr);
    CImageList list;
    ASSERT_TRUE(list.Create(32, 32, ILC_MASK | ILC_COLOR32, 2, 1));
    // The return value is the image's index in the list, so the two icons found get 0 and 1.
    EXPECT_EQ(CRouterListCtrl::SetupIcon(module, 2503, 32, &list), 0);
    EXPECT_EQ(CRouterListCtrl::SetupIcon(module, 2501, 32, &list), 1);
    EXPECT_EQ(CRouterListCtrl::SetupIcon(module, 4711, 32, &list), -1);
    EXPECT_EQ(CRouterListCtrl::SetupIcon(module, 2503, 32, nullptr), -1);
    // The unknown icon and the call without a list returned -1 and added no image.
    EXPECT_EQ(list.GetImageCount(), 2);
}

}  // namespace
