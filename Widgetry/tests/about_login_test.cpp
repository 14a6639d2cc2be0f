// The about box's package lines and legal notice, and the login page's secrets.
#include "Platform/ShippedFiles.h"
#include "Widgetry/AboutDlg.h"
#include "Widgetry/LoginTopic.h"
#include "Widgetry/WizardFrame.h"
#include "WidgetryTest.h"

namespace {

// Checks what the about box displays and what the login page still holds once its window is gone.
// The about tests arrange packages and version files first, then open the box modally; a script
// queued beforehand reads the tree and the notice while the window exists, and closes it. The
// login test needs no modal loop: it creates the page under a frame and uses its setters and
// getters directly.
class AboutTest : public widgetry_test::WidgetryTest {
protected:
    // The tree's lines: each package, then its children indented.
    std::vector<std::string> Lines(CTreeCtrl& tree)
    {
        std::vector<std::string> out;
        // Walks two levels only, so a grandchild would not be listed. The suffix makes the
        // expanded state part of every comparison.
        for (HTREEITEM p = tree.GetRootItem(); p; p = tree.GetNextSiblingItem(p)) {
            out.push_back(tree.GetItemText(p).Str() +
                          ((tree.GetItemState(p, TVIS_EXPANDED) & TVIS_EXPANDED) ? " (open)" : ""));
            for (HTREEITEM c = tree.GetChildItem(p); c; c = tree.GetNextSiblingItem(c))
                out.push_back("  " + tree.GetItemText(c).Str());
        }
        return out;
    }
    std::vector<std::string> Run(std::string* notice = nullptr)
    {
        std::vector<std::string> lines;
        // Must be queued before DoModal, which returns only once the script has called EndDialog.
        // Capturing locals by reference works because they outlive that call.
        backend->PushModalScript([&](CDialog& d) {
            auto& about = static_cast<CAboutDlg&>(d);
            lines = Lines(about.m_tree);
            if (notice) {
                CString text;
                d.GetDlgItem(3104)->GetWindowText(text);
                *notice = text.Str();
            }
            // A double click is answered as handled.
            NMHDR hdr{about.m_tree.m_hWnd, 3100, NM_DBLCLK};
            EXPECT_EQ(d.SendMessage(WM_NOTIFY, 3100, reinterpret_cast<LPARAM>(&hdr)), 1);
            d.EndDialog(IDOK);
        });
        CAboutDlg about(nullptr);
        EXPECT_EQ(about.DoModal(), IDOK);
        return lines;
    }
};

TEST_F(AboutTest, EveryPackageWithItsVersionModelsAndLanguageLastRegisteredFirst)
{
    RegisterPackages({0, 1});
    // Only one package gets a version file, so the other is expected to show 0.0.0.0.
    WriteFile("DataWren.tag", "[TAGINFO]\nVERSION=2.1.0.5\n");
    const std::string first = Package(0)->szName, second = Package(1)->szName;
    auto lines = [](const std::string& name) {
        const bool wren = name == "Wren Router";
        return std::vector<std::string>{
            name + " (open)", std::string("  Version: ") + (wren ? "2.1.0.5" : "0.0.0.0"),
            std::string("  Model: ") + (wren ? "WN-A,WN-B,WN-C,WN-D,WN-E,WN-F,WN-G,WN-U,WN-T" : "HN-A,HN-B,HN-C,HN-D,HN-E"),
            "  Language: English"};
    };
    // Index 1 was registered last, so its four lines precede those of index 0.
    std::vector<std::string> expected = lines(second);
    for (const std::string& l : lines(first))
        expected.push_back(l);
    std::string notice;
    EXPECT_EQ(Run(&notice), expected);
    // The legal notice of the first package.
    EXPECT_EQ(notice, "Copyright (C) 1999-2001 Kolvex Systems\nAll Rights Reserved.");
}

TEST_F(AboutTest, ThePackagesShowTheVersionOfTheBuild)
{
    RegisterPackages({0, 1});
    // The tag files the build leaves beside the program; the data folder (the current one) is
    // another and holds none.
    platform::SetShippedFolder(TRELLAN_BIN_DIR);
    // The destructor puts the folder setting back however the test body is left, so later tests do
    // not inherit it.
    struct Reset {
        ~Reset() { platform::SetShippedFolder(""); }
    } reset;
    int versions = 0;
    for (const std::string& line : Run(nullptr))
        if (line.find("Version: ") != std::string::npos) {
            EXPECT_EQ(line, std::string("  Version: ") + TRELLAN_VERSION);
            ++versions;
        }
    // Without this count the loop would pass when no version line appears at all.
    EXPECT_EQ(versions, 2);
    EXPECT_NE(std::string(TRELLAN_VERSION), "0.0.0.0");
}

TEST_F(AboutTest, WithoutPackagesTheTreeIsEmptyAndTheNoticeStays)
{
    std::string notice;
    EXPECT_TRUE(Run(&notice).empty());
    EXPECT_EQ(notice, "Copyright (C) Kolvex Systems");
}

class LoginTest : public widgetry_test::WidgetryTest {};

TEST_F(LoginTest, TheSecretsAreClearedWhenThePageIsDestroyed)
{
    CWizardFrame frame;
    CLoginTopic page(&frame);
    ASSERT_TRUE(CreatePage(page, 3001, &frame));
    page.SetRouterName("branch-1");
    page.SetRouterPassword("letmein");
    page.SetEnableSecret("s3cret");
    page.SetRouterPassword("letmein2");
    CString value;
    page.GetRouterPassword(value);
    EXPECT_EQ(value, "letmein2");
    page.DestroyWindow();
    // The variable still holds "letmein2" here, so an empty result shows that the getter overwrote
    // it.
    page.GetRouterPassword(value);
    EXPECT_EQ(value, "");
    page.GetEnableSecret(value);
    EXPECT_EQ(value, "");
    page.GetRouterName(value);
    EXPECT_EQ(value, "branch-1");
}

}  // namespace
