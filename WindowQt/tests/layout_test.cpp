// The layout check under Qt's real font: what it finds in a window laid out badly, and every dialog
// template of the resource files the build produces passing it.
#include "QtWindowTest.h"

#include "Window/RichEditCtrl.h"
#include "Window/TreeCtrl.h"
#include "Window/WindowImpl.h"
#include "Window/tests/ShownTemplate.h"
#include "WindowQt/Fonts.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/Look.h"

#include <QPalette>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include <strings.h>

namespace {

using window::qt::LayoutProblem;

class LayoutTest : public QtWindowTest {
protected:
    // The template shown as the program shows it (a page in a window of its size) and checked;
    // navigation: the letters of the wizard's bar, for a page.
    void ShownAndChecked(const window::DialogTemplate& tmpl, const std::string& where, const std::string& navigation,
                         std::vector<LayoutProblem>& problems)
    {
        windowtest::ShownTemplate shown;
        const std::string error = shown.Show(tmpl);
        ASSERT_EQ(error, "") << where;
        Settle();
        problems = window::qt::CheckLayout(shown.dialog, where, navigation);
    }
};
// The wizard frame's navigation bar (Back, Next, Exit, Help).
constexpr UINT kNavigationBar = 2501;

std::set<std::tuple<int, int, int>> Found(const std::vector<LayoutProblem>& problems)
{
    std::set<std::tuple<int, int, int>> out;
    for (const LayoutProblem& p : problems)
        out.insert({p.kind, std::min(p.control, p.other ? p.other : p.control), std::max(p.control, p.other)});
    return out;
}

TEST_F(LayoutTest, TheCheckFindsClippedTextOverlapsControlsOutsideAndEmptyOrCutPictures)
{
    ASSERT_TRUE(window::SetModuleResourceFile(nullptr, TestData("layout.rc.json"))) << window::LastResourceError();
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(400, nullptr));
    dialog.ShowWindow(SW_SHOW);
    Settle();
    const auto problems = window::qt::CheckLayout(dialog, "layout.rc.json#400");
    // Each names the template and the controls; the hidden edit, the group box's own check box,
    // the combo box's list below it and a picture that fits are no problems.
    EXPECT_EQ(Found(problems), (std::set<std::tuple<int, int, int>>{{LayoutProblem::TextClipped, 2001, 2001},
                                                                    {LayoutProblem::TextClipped, 2002, 2002},
                                                                    {LayoutProblem::TextClipped, 2003, 2003},
                                                                    {LayoutProblem::Overlap, 2004, 2005},
                                                                    {LayoutProblem::Overlap, 2006, 2008},
                                                                    {LayoutProblem::Outside, 2009, 2009},
                                                                    {LayoutProblem::Picture, 2014, 2014},
                                                                    {LayoutProblem::Picture, 2015, 2015}}))
        << window::qt::Describe(problems);
    for (const LayoutProblem& p : problems)
        EXPECT_EQ(window::qt::Describe(p).rfind("layout.rc.json#400: control ", 0), 0u) << window::qt::Describe(p);
}

TEST_F(LayoutTest, TheCheckFindsSharedMnemonicsEntriesCutOffPanesTooShortAndTextHardToRead)
{
    ASSERT_TRUE(window::SetModuleResourceFile(nullptr, TestData("layout.rc.json"))) << window::LastResourceError();
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(401, nullptr));
    // A task list's entries: a long name wraps onto its row's lines; a word wider than the list
    // cannot.
    auto* tree = static_cast<CTreeCtrl*>(dialog.GetDlgItem(2108));
    ASSERT_NE(tree, nullptr);
    tree->InsertItem("PPP User name and Password");
    tree->InsertItem("Setup");
    // The help pane: more text than it shows.
    auto* pane = static_cast<CRichEditCtrl*>(dialog.GetDlgItem(2109));
    ASSERT_NE(pane, nullptr);
    pane->SetWindowText("The first address is not valid.\r\nEnter a host address that is not after the last address "
                        "of the range, on the network of the router's LAN.");
    dialog.ShowWindow(SW_SHOW);
    Settle();
    // Alt+R twice; Alt+N is the frame's Next; "&&" marks nothing. The program's look keeps the
    // disabled check box and group box readable, the list's long name whole.
    auto problems = window::qt::CheckLayout(dialog, "layout.rc.json#401", "BNXH");
    EXPECT_EQ(Found(problems), (std::set<std::tuple<int, int, int>>{{LayoutProblem::MnemonicClash, 2101, 2103},
                                                                    {LayoutProblem::MnemonicClash, 2105, 2105},
                                                                    {LayoutProblem::TextClipped, 2109, 2109}}))
        << window::qt::Describe(problems);
    // A word too wide for the list, and the desktop's dark palette on the check boxes: found.
    tree->InsertItem("Unbreakablenamethatistoolongforthelist");
    QPalette dark = window::qt::ClassicPalette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        dark.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? QColor(0xbe, 0xbe, 0xbe) : QColor(0xef, 0xf0, 0xf1));
    for (int id : {2105, 2106})
        WidgetOf(dialog.GetDlgItem(id)->m_hWnd)->setPalette(dark);
    Settle();
    problems = window::qt::CheckLayout(dialog, "layout.rc.json#401");
    EXPECT_EQ(Found(problems), (std::set<std::tuple<int, int, int>>{{LayoutProblem::MnemonicClash, 2101, 2103},
                                                                    {LayoutProblem::TextClipped, 2108, 2108},
                                                                    {LayoutProblem::TextClipped, 2109, 2109},
                                                                    {LayoutProblem::LowContrast, 2105, 2105},
                                                                    {LayoutProblem::LowContrast, 2106, 2106}}))
        << window::qt::Describe(problems);
    EXPECT_EQ(window::qt::Mnemonic("A&&B &go"), 'G');
    EXPECT_EQ(window::qt::Mnemonic("A && B"), 0);
    EXPECT_EQ(window::qt::Mnemonic("&&"), 0);
}

// The resource files the build produced.
std::vector<std::filesystem::path> BuiltResourceFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TRELLAN_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".rc.json") == 0)
            files.push_back(entry.path());
    }
    return files;
}

TEST_F(LayoutTest, EveryDialogTemplateOfTheBuiltResourceFilesFits)
{
    const std::vector<std::filesystem::path> files = BuiltResourceFiles();
    ASSERT_FALSE(files.empty()) << "no resource files in " << TRELLAN_BIN_DIR;
    int checked = 0;
    for (const auto& file : files) {
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, file.string())) << window::LastResourceError();
        auto script = window::ScriptOf(nullptr);
        ASSERT_NE(script, nullptr) << file << ": " << window::LastResourceError();
        // A file with the wizard frame's navigation bar: its pages (child templates) keep clear of
        // the letters of the bar's buttons.
        std::string navigation;
        if (auto bar = script->dialogs.find(kNavigationBar); bar != script->dialogs.end())
            for (const window::ControlTemplate& c : bar->second.controls)
                if (const char letter = window::qt::Mnemonic(c.text); letter && (c.style & WS_VISIBLE))
                    navigation += letter;
        for (const auto& [id, tmpl] : script->dialogs) {
            const std::string where = file.filename().string() + "#" + std::to_string(id);
            const bool page = (tmpl.style & WS_CHILD) && id != kNavigationBar;
            std::vector<LayoutProblem> problems;
            ASSERT_NO_FATAL_FAILURE(ShownAndChecked(tmpl, where, page ? navigation : "", problems));
            EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// No caption or control text of a template starts or ends with a blank (it shows as a gap in a
// label and in the words a screen reader speaks).
TEST_F(LayoutTest, NoTextOfTheBuiltResourceFilesStartsOrEndsWithABlank)
{
    const std::vector<std::filesystem::path> files = BuiltResourceFiles();
    ASSERT_FALSE(files.empty()) << "no resource files in " << TRELLAN_BIN_DIR;
    const auto padded = [](const std::string& t) { return !t.empty() && (t.front() == ' ' || t.back() == ' '); };
    std::vector<std::string> found;
    for (const auto& file : files) {
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, file.string())) << window::LastResourceError();
        auto script = window::ScriptOf(nullptr);
        ASSERT_NE(script, nullptr) << file << ": " << window::LastResourceError();
        for (const auto& [id, tmpl] : script->dialogs) {
            const std::string where = file.filename().string() + "#" + std::to_string(id);
            if (padded(tmpl.caption))
                found.push_back(where + " caption \"" + tmpl.caption + "\"");
            for (const window::ControlTemplate& c : tmpl.controls)
                if (padded(c.text))
                    found.push_back(where + " control " + std::to_string(c.id) + " \"" + c.text + "\"");
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

// A bitmap or icon static, as the layout check finds its pictures.
bool IsPicture(const window::ControlTemplate& c)
{
    const DWORD type = c.style & SS_TYPEMASK;
    return strcasecmp(c.className.c_str(), "Static") == 0 && (type == SS_BITMAP || type == SS_ICON);
}

// Each font size a smaller screen (or a larger scale factor) brings: every picture of every
// template still shows whole in its control, though the dialog units shrink by whole pixels.
TEST_F(LayoutTest, EveryTemplatesPicturesFitAtEveryFontSize)
{
    const std::vector<std::filesystem::path> files = BuiltResourceFiles();
    ASSERT_FALSE(files.empty()) << "no resource files in " << TRELLAN_BIN_DIR;
    struct FullSize {
        ~FullSize() { window::qt::FitFontsToScreen(1 << 20, 1 << 20); }
    } restore;
    std::set<double> scales;
    for (int width = 720; width >= 200; width -= 4) {
        window::qt::FitFontsToScreen(width, 1 << 20);
        if (window::qt::FontScale() < 1.0)
            scales.insert(window::qt::FontScale());
    }
    ASSERT_GE(scales.size(), 2u);
    size_t withPictures = 0;
    for (const double scale : scales) {
        // The width that brings this font size.
        for (int width = 720; width >= 200 && window::qt::FontScale() != scale; width -= 4)
            window::qt::FitFontsToScreen(width, 1 << 20);
        for (const auto& file : files) {
            ASSERT_TRUE(window::SetModuleResourceFile(nullptr, file.string())) << window::LastResourceError();
            auto script = window::ScriptOf(nullptr);
            ASSERT_NE(script, nullptr) << file << ": " << window::LastResourceError();
            for (const auto& [id, tmpl] : script->dialogs) {
                // Only a template with a picture can show one cut.
                if (std::none_of(tmpl.controls.begin(), tmpl.controls.end(), IsPicture))
                    continue;
                ++withPictures;
                const std::string where = file.filename().string() + "#" + std::to_string(id) + " at " +
                                          std::to_string(scale);
                std::vector<LayoutProblem> problems, cut;
                ASSERT_NO_FATAL_FAILURE(ShownAndChecked(tmpl, where, "", problems));
                for (const LayoutProblem& p : problems)
                    if (p.kind == LayoutProblem::Picture)
                        cut.push_back(p);
                EXPECT_TRUE(cut.empty()) << window::qt::Describe(cut);
            }
        }
    }
    EXPECT_GT(withPictures, 0u);
}

}  // namespace
