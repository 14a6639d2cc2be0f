// The layout check under Qt's real font: what it finds in a window laid out badly, and every dialog
// template of the resource files the build produces passing it.
#include "QtWindowTest.h"

#include "Window/WindowImpl.h"
#include "WindowQt/LayoutCheck.h"

#include <filesystem>
#include <set>
#include <tuple>

namespace {

using window::qt::LayoutProblem;
using LayoutTest = QtWindowTest;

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

// A class a template names that this program does not register: a plain window in its place.
void StandIn(const std::string& className)
{
    if (!className.empty() && !window::FindClass(className))
        window::RegisterWindowClass(window::WindowClass{className, nullptr, nullptr, 0});
}

TEST_F(LayoutTest, EveryDialogTemplateOfTheBuiltResourceFilesFits)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TRELLAN_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".rc.json") == 0)
            files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty()) << "no resource files in " << TRELLAN_BIN_DIR;
    int checked = 0;
    for (const auto& file : files) {
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, file.string())) << window::LastResourceError();
        auto script = window::ScriptOf(nullptr);
        ASSERT_NE(script, nullptr) << file << ": " << window::LastResourceError();
        for (const auto& [id, tmpl] : script->dialogs) {
            const std::string where = file.filename().string() + "#" + std::to_string(id);
            for (const window::ControlTemplate& c : tmpl.controls)
                StandIn(c.className);
            // A child template (a page) is shown in a window of its size.
            CWnd host;
            CDialog dialog;
            CWnd* parent = nullptr;
            if (tmpl.style & WS_CHILD) {
                ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
                parent = &host;
            }
            ASSERT_TRUE(dialog.CreateIndirect(tmpl, parent)) << where << ": " << window::LastResourceError();
            dialog.ShowWindow(SW_SHOW);
            Settle();
            const auto problems = window::qt::CheckLayout(dialog, where);
            EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
            dialog.DestroyWindow();
            if (::IsWindow(host.m_hWnd))
                host.DestroyWindow();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
