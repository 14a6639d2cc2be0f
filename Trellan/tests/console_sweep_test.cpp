// Every dialog template of the resource files the build produces (the wizard's pages and pop-ups,
// the frame, the monitor's dialogs), shown as the window the user works in: each control the
// window shows is printed by "show" and is worked by the console command of its kind, and one
// that is disabled or read-only refuses it and says so.
#include "Trellan/Console.h"

#include "Trellan/HeadlessLoop.h"
#include "Window/Controls.h"
#include "Window/HeadlessSession.h"
#include "Window/ListCtrl.h"
#include "Window/Resources.h"
#include "Window/TreeCtrl.h"
#include "Window/Window.h"
#include "Window/WindowImpl.h"
#include "Window/tests/ShownTemplate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <strings.h>

namespace {

// Compares without regard to case, because window class names are case-insensitive: "BUTTON" and
// "Button" are the same class.
bool Is(const std::string& className, const char* name) { return ::strcasecmp(className.c_str(), name) == 0; }

// What a control of the template is to its user, and how the console works it.
struct USE {
    const char* shown;  // the word of its line in the view ("" when it takes no command)
    std::string command;
    // Stays null for a control that takes no command; the sweep calls it only after sending a
    // command that was meant to be accepted.
    std::function<bool(CWnd*)> took;  // whether the control took the command
    std::string answer = "";          // what the console's answer shows of it
};

// Sorts the control by its window class, then by its style bits. It also changes the window: lists
// and trees get an entry "Item" here, so it must run before the command that names that entry. The
// window must really be of the template's class, since the casts below are unchecked. The lambdas
// capture by value because they are called after this function has returned.
USE UseOf(const window::ControlTemplate& c, CWnd* w)
{
    const std::string id = std::to_string(c.id);
    auto checked = [](bool on) { return [on](CWnd* b) { return (b->SendMessage(BM_GETCHECK) == BST_CHECKED) == on; }; };
    if (Is(c.className, "Button")) {
        // The button type is a number in the low bits, not a set of flags, so it is masked and
        // compared whole. BS_AUTOCHECKBOX is 3, for instance, which a test for the bit of
        // BS_CHECKBOX (2) would also match.
        switch (c.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return {"", "", nullptr};
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return {"check", "check " + id, checked(true)};
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return {"radio", "check " + id, checked(true)};
        default:
            // A click may close the dialog and leaves no state to read back, so the console having
            // accepted the line is the whole proof.
            return {"button", "click " + id, [](CWnd*) { return true; }};
        }
    }
    if (Is(c.className, "Edit")) {
        const bool secret = (c.style & ES_PASSWORD) != 0;
        // Digits suit number-only fields as well as free text.
        return {secret ? "password" : "edit", "set " + id + " 12", [](CWnd* e) {
                    CString text;
                    e->GetWindowText(text);
                    return text == "12";
                }};
    }
    // Lists get an entry, as their page's code fills them.
    if (Is(c.className, "ComboBox") || Is(c.className, "ListBox") || Is(c.className, "CheckListBox")) {
        const bool combo = Is(c.className, "ComboBox");
        // Combo boxes and list boxes have different message numbers for the same action. The index
        // returned is kept, since a sorted list may not put the entry at the end.
        const LRESULT index = w->SendMessage(combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Item"));
        // A check list is worked by ticking a row rather than selecting it, and the console's
        // answer must show the ticked row.
        if (Is(c.className, "CheckListBox"))
            return {"list", "check " + id + " Item",
                    [index](CWnd* l) { return static_cast<CCheckListBox*>(l)->GetCheck(static_cast<int>(index)) == 1; },
                    "[x] Item\n"};
        return {combo ? "combo" : "list", "select " + id + " Item",
                [combo, index](CWnd* l) { return l->SendMessage(combo ? CB_GETCURSEL : LB_GETCURSEL) == index; }};
    }
    if (Is(c.className, "SysListView32")) {
        static_cast<CListCtrl*>(w)->InsertItem(0, "Item");
        return {"list", "select " + id + " Item",
                [](CWnd* l) { return static_cast<CListCtrl*>(l)->GetItemState(0, LVIS_SELECTED) != 0; }};
    }
    if (Is(c.className, "SysTreeView32")) {
        static_cast<CTreeCtrl*>(w)->InsertItem("Item");
        // Only one entry was inserted above, so having a selection at all is taken as success.
        return {"tree", "select " + id + " Item",
                [](CWnd* t) { return static_cast<CTreeCtrl*>(t)->GetSelectedItem() != nullptr; }};
    }
    if (Is(c.className, "msctls_progress32"))
        return {"gauge", "", nullptr};
    return {"", "", nullptr};  // texts, pictures and the read-only rich text take no command
}

// Runs the console commands directly against windows in this process and captures their output in
// a temporary file, which Type reads back.
class ConsoleSweepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_out = std::tmpfile();
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // its pointers for null.
        ASSERT_NE(m_out, nullptr);
        m_app = new CTrellanApplication(m_loop);
        m_app->AddRef();
        m_console = std::make_unique<CConsoleCommands>(*m_app, m_out);
    }
    void TearDown() override
    {
        // The console was built on the application and the output file, so it goes before both.
        m_console.reset();
        if (m_app)
            m_app->Release();
        if (m_out)
            std::fclose(m_out);
    }

    // The console's answer to the line.
    std::string Type(const std::string& line, bool* taken = nullptr)
    {
        std::fflush(m_out);
        // Marks where this answer begins. If the file holds 100 bytes and the command prints 40,
        // reading from offset 100 returns just those 40. This relies on the position being at the
        // end of the file on entry.
        const long from = std::ftell(m_out);
        const bool ok = m_console->Handle(line);
        if (taken)
            *taken = ok;
        std::fflush(m_out);
        std::string text;
        std::fseek(m_out, from, SEEK_SET);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, m_out)) > 0;)
            text.append(buf, n);
        // Returns to the end, so the next answer is appended; C also requires a repositioning
        // between reading a stream and writing to it.
        std::fseek(m_out, 0, SEEK_END);
        return text;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    window::HeadlessSession m_session;
    CWinApp m_winApp{"Sweep"};
    CHeadlessLoop m_loop;
    CTrellanApplication* m_app = nullptr;
    std::FILE* m_out = nullptr;
    std::unique_ptr<CConsoleCommands> m_console;
};

TEST_F(ConsoleSweepTest, EveryControlOfEveryTemplateIsShownAndTakesTheCommandOfItsKind)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TRELLAN_BIN_DIR))
        if (entry.path().filename().string().ends_with(".rc.json"))
            files.push_back(entry.path());
    // Without this, a folder with no resource files would run no checks in the loops.
    ASSERT_FALSE(files.empty()) << "no resource files in " << TRELLAN_BIN_DIR;
    int worked = 0;
    for (const auto& file : files) {
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, file.string())) << window::LastResourceError();
        auto script = window::ScriptOf(nullptr);
        ASSERT_NE(script, nullptr) << file << ": " << window::LastResourceError();
        for (const auto& [templateId, tmpl] : script->dialogs) {
            for (const window::ControlTemplate& c : tmpl.controls) {
                // Labels commonly share the id -1, which is 0xFFFF in 16 bits, so such an id
                // cannot name one control to the console.
                if (c.id <= 0 || c.id == 0xFFFF || !(c.style & WS_VISIBLE))
                    continue;
                const std::string where = file.filename().string() + "#" + std::to_string(templateId) + " control " +
                                          std::to_string(c.id);
                // A fresh window for each control (a click may end it); a page in a window of its size.
                windowtest::ShownTemplate shown;
                const std::string error = shown.Show(tmpl);
                ASSERT_EQ(error, "") << where;
                CDialog& dialog = shown.dialog;
                m_winApp.m_pMainWnd = shown.Top();
                m_session.Pump();
                CWnd* w = window::FindControl(&dialog, c.id);
                ASSERT_NE(w, nullptr) << where;
                const USE use = UseOf(c, w);
                if (*use.shown) {
                    const std::string view = Type("show");
                    // The leading blanks keep a short id from matching the tail of a longer one: "
                    // 5 edit" is not found in "  1105 edit".
                    EXPECT_NE(view.find("  " + std::to_string(c.id) + " " + use.shown), std::string::npos)
                        << where << " is not shown as a " << use.shown << ":\n" << view;
                }
                if (!use.command.empty()) {
                    bool taken = false;
                    const std::string answer = Type(use.command, &taken);
                    // The command is sent to disabled controls too, since the refusal is what is
                    // checked. Disabled is tested before read-only, so an edit that is both must
                    // answer that it is disabled.
                    if (c.style & WS_DISABLED) {
                        EXPECT_FALSE(taken) << where;
                        EXPECT_NE(answer.find("is disabled"), std::string::npos) << where << ": " << answer;
                    } else if (Is(c.className, "Edit") && (c.style & ES_READONLY)) {
                        // The class is tested along with the style because the low style bits mean
                        // something different for each class; 0x0800 is ES_READONLY only on an
                        // edit.
                        EXPECT_FALSE(taken) << where;
                        EXPECT_NE(answer.find("is read-only"), std::string::npos) << where << ": " << answer;
                    } else {
                        EXPECT_TRUE(taken) << where << ": " << use.command << ": " << answer;
                        EXPECT_NE(answer.find(use.answer), std::string::npos) << where << ": " << answer;
                        // The command may have ended the dialog or replaced the control, leaving w
                        // dangling. The pointer is therefore only compared until the dialog is
                        // known to exist and to hold that same control.
                        if (::IsWindow(dialog.m_hWnd) && window::FindControl(&dialog, c.id) == w) {
                            EXPECT_TRUE(use.took(w)) << where << ": " << use.command << ": " << answer;
                        }
                        ++worked;
                    }
                }
                // Cleared before the window closes, so the application does not keep a pointer to
                // a window that is gone.
                m_winApp.m_pMainWnd = nullptr;
                shown.Close();
                m_session.Pump();
            }
        }
    }
    // Counts the controls expected to accept their command, so a sweep that skipped nearly
    // everything would fail instead of passing unnoticed.
    EXPECT_GT(worked, 100);
}

}  // namespace
