// Saving a copy of the configuration: the page in the real host and frame with the real model,
// the copies on disk.
#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Stageverify/SaveCopy.h"
#include "Stageverify/SaveToFileDlg.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
// Drives the save page through the wizard's Next button and judges the outcome by the current
// page, the connection's setup-complete value and the files on disk. Open fills the router data
// and starts the page, AskCopy sets the copy controls, and Next sets off the save. A configuration
// copy is checked straight after Next, while a command copy ends later, so its tests first wait
// with SettleUntil. Tests that run several cases rebuild the fixture between them and read the
// working folder again.
constexpr const char* kPage = "SetupTest\\SaveToFile";
constexpr const char* kEnd = "PageHarness\\End";

// Binary mode keeps carriage returns, so contents compare byte for byte. A file that cannot be
// opened reads as empty text, which makes a search for expected words fail.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mask drops the file type and keeps the permission bits, so a private regular file gives
// 0600. A failed stat gives 0, which matches none of the modes the tests expect.
unsigned Mode(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class SaveToFileTest : public page_test::PageTest {
protected:
    // The router data is set before Start because the page shows a default file name built from
    // the router's name.
    void Open()
    {
        UsePlugin("Stageverify");
        UsePackage(page_test::Family::Heron);
        RouterData().SetRouterName("Branch-7");
        RouterData().SetPassword("Login-Pw-1");
        RouterData().SetEnablePassword("Enable-Pw-1");
        ASSERT_EQ(Start(kPage), S_OK);
        ASSERT_EQ(Current(), kPage);
        ASSERT_NE(Page(), nullptr);
    }
    CSaveToFileDlg* Dlg() { return dynamic_cast<CSaveToFileDlg*>(Page()); }
    // The copy asked for: check box, name, format.
    void AskCopy(const std::string& name, int format)
    {
        // The click toggles the box, so this expects a page where no copy has been asked for yet.
        // It comes first because the name and format controls are disabled until the box is
        // checked.
        User().Click(CSaveToFileDlg::kMakeCopy);
        Page()->GetDlgItem(CSaveToFileDlg::kFileName)->SetWindowText(name.c_str());
        User().Click(format ? CSaveToFileDlg::kCommandFormat : CSaveToFileDlg::kConfigFormat);
    }
    void Next() { User().Click(CWizardNavBar::kNext); }
    // Gives 0 when there is no connection as well as when the setup is not complete, so only a 1
    // proves that the value was really read.
    int Complete()
    {
        CCurrentConnection* cc = nullptr;
        int value = 0;
        if (SUCCEEDED(RouterData().GetCurrentConnection(&cc)) && cc)
            cc->GetSetupAndTestComplete(&value);
        return value;
    }
    bool Marked() { return Page()->GetDlgItem(CSaveToFileDlg::kNameIndicator)->IsWindowVisible() != FALSE; }
    // Runs what is pending until done holds, with a hang guard.
    bool SettleUntil(const std::function<bool()>& done)
    {
        // This method hides the base class's one of the same name, so the call with two arguments
        // has to be qualified.
        return PageTest::SettleUntil(done, std::chrono::seconds(60));
    }
    // Files of the folder other than those named.
    static std::vector<std::string> Others(const fs::path& folder, std::initializer_list<const char*> known)
    {
        // Looks at the folder's direct entries only. A subfolder is listed by its name but not
        // entered.
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end())
                others.push_back(name);
        }
        return others;
    }
};

TEST(SaveCopyName, TheFormatsExtensionIsAddedUnlessItIsThere)
{
    // The extension must match in case and be the chosen format's own: "copy.CFG" becomes
    // "copy.CFG.cfg", and "copy.qorv" saved as a configuration becomes "copy.qorv.cfg". A dot in a
    // folder name, as in "dir.v2\copy", does not count as an extension.
    const struct {
        const char* typed;
        const char* extension;
        const char* name;
    } cases[] = {
        {"copy", "cfg", "copy.cfg"},
        {"copy.cfg", "cfg", "copy.cfg"},
        {"copy.CFG", "cfg", "copy.CFG.cfg"},
        {"copy.qorv", "cfg", "copy.qorv.cfg"},
        {"dir.v2\\copy", "qorv", "dir.v2\\copy.qorv"},
        {"dir.v2/copy.qorv", "qorv", "dir.v2/copy.qorv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stageverify::CopyFileName(c.typed, c.extension), c.name) << c.typed;
}

TEST_F(SaveToFileTest, TheCopyControlsFollowTheCheckBoxAndNoCopyCompletesTheSetup)
{
    Open();
    for (int id : {CSaveToFileDlg::kFileName, CSaveToFileDlg::kBrowse, CSaveToFileDlg::kConfigFormat,
                   CSaveToFileDlg::kCommandFormat})
        EXPECT_FALSE(Page()->GetDlgItem(id)->IsWindowEnabled()) << id;
    User().Click(CSaveToFileDlg::kMakeCopy);
    EXPECT_TRUE(Page()->GetDlgItem(CSaveToFileDlg::kFileName)->IsWindowEnabled());
    // A second click clears the box again, which also leaves the page without a copy to make for
    // the Next below.
    User().Click(CSaveToFileDlg::kMakeCopy);
    EXPECT_FALSE(Page()->GetDlgItem(CSaveToFileDlg::kFileName)->IsWindowEnabled());

    CString shown;
    Page()->GetDlgItem(CSaveToFileDlg::kDefaultName)->GetWindowText(shown);
    EXPECT_NE(shown.Str().find("Branch-7"), std::string::npos) << shown.Str();
    // The file the settings go to, as the PC writes its paths.
    EXPECT_EQ(shown.Str(), fs::current_path().string() + "/Branch-7.CFG");
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Complete(), 1);
}

TEST_F(SaveToFileTest, AConfigurationCopyGoesUnderItsFinalNameOwnerOnlyAndAnUnrelatedFileStays)
{
    Open();
    fs::path folder = fs::current_path() / "copies";
    fs::create_directory(folder);
    // The temporary stream closes at the end of the statement, so the notes are on disk before the
    // page acts.
    std::ofstream(folder / "branch") << "notes of the user\n";

    // The typed name equals that of the notes file. The save has to work on "branch.cfg" alone, so
    // checking or writing the bare "branch" would show up here.
    AskCopy((folder / "branch").string(), 0);
    Next();
    ASSERT_EQ(Current(), kEnd);
    EXPECT_EQ(Read(folder / "branch"), "notes of the user\n");
    const std::string copy = Read(folder / "branch.cfg");
    EXPECT_NE(copy.find("Branch-7"), std::string::npos) << copy;
    EXPECT_EQ(Mode(folder / "branch.cfg"), 0600u);
    EXPECT_EQ(Complete(), 1);

    // An earlier copy of the final name is replaced whole; nothing is left beside it.
    TearDown();
    SetUp();
    Open();
    // The path is taken again because the fixture was rebuilt, and the folder is made anew for
    // this half.
    folder = fs::current_path() / "copies";
    fs::create_directory(folder);
    std::ofstream(folder / "older.cfg") << "an earlier copy\n";
    AskCopy((folder / "older.cfg").string(), 0);
    Next();
    ASSERT_EQ(Current(), kEnd);
    EXPECT_NE(Read(folder / "older.cfg").find("Branch-7"), std::string::npos);
    // The earlier file was created with the default mode, usually wider than 0600, so this shows
    // that the old permissions are not carried over.
    EXPECT_EQ(Mode(folder / "older.cfg"), 0600u);
    // A temporary file left behind by the replacement would be listed here.
    EXPECT_TRUE(Others(folder, {"older.cfg"}).empty());
}

// A copy may set up another router: the record of the lines written on this one stays out of it.
TEST_F(SaveToFileTest, AConfigurationCopyLeavesTheRecordOfWrittenLinesOut)
{
    Open();
    CGUISetting* setting = nullptr;
    ASSERT_EQ(RouterData().AddGUISetting("Written line 1", &setting), S_OK);
    ASSERT_EQ(setting->SetValue("|ip route 192.168.50.0 255.255.255.0 10.30.0.254"), S_OK);
    const fs::path copy = fs::current_path() / "branch.cfg";
    AskCopy(copy.string(), 0);
    Next();
    ASSERT_EQ(Current(), kEnd);
    const std::string text = Read(copy);
    // An empty or missing copy would also lack the written line, so the router's name is looked
    // for first to show that the copy has content.
    EXPECT_NE(text.find("Branch-7"), std::string::npos) << text;
    EXPECT_EQ(text.find("Written line"), std::string::npos) << text;
    EXPECT_EQ(text.find("192.168.50.0"), std::string::npos) << text;
    // the router's own file keeps it
    ASSERT_EQ(RouterData().SaveConfigFile(nullptr), S_OK);
    EXPECT_NE(Read(fs::current_path() / "Branch-7.CFG").find("192.168.50.0"), std::string::npos);
}

TEST_F(SaveToFileTest, ANameThatCannotTakeACopyMarksTheFieldAndStays)
{
    const struct {
        std::string name;  // under the test's folder unless empty or a pattern
        int format;
    } cases[] = {
        {"", 0},
        {"*.cfg", 0},
        {"*.qorv", 1},
        {"taken.cfg", 0},   // a folder
        {"a/b/copy", 0},    // two missing folders
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        const fs::path folder = fs::current_path();
        // "taken.cfg" already carries its extension, so the name stays as typed and meets this
        // folder where the file should go.
        fs::create_directories(folder / "taken.cfg");
        // Empty names and patterns are passed as typed. Joined to the folder, the empty name would
        // become a path and no longer test an empty field.
        const bool plain = c.name.empty() || c.name[0] == '*';
        AskCopy(plain ? c.name : (folder / c.name).string(), c.format);
        Next();
        EXPECT_EQ(Current(), kPage);
        EXPECT_TRUE(Marked());
        EXPECT_EQ(Complete(), 0);
        TearDown();
        SetUp();
    }
    // One missing folder is made, for its owner alone.
    Open();
    const fs::path folder = fs::current_path();
    // Only "new" is missing here, whereas "a/b/copy" above lacks two levels and is refused.
    AskCopy((folder / "new" / "copy").string(), 0);
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Mode(folder / "new"), 0700u);
    EXPECT_TRUE(fs::exists(folder / "new" / "copy.cfg"));
}

TEST_F(SaveToFileTest, ACommandCopyWaitsForTheModelAndThenMovesOn)
{
    Open();
    const fs::path folder = fs::current_path();
    std::ofstream(folder / "branch") << "notes of the user\n";
    AskCopy((folder / "branch").string(), 1);
    Next();
    // The wait ends on any page change, and the next check then tells whether it was the right
    // page.
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPage; })) << Current();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Read(folder / "branch"), "notes of the user\n");
    const std::string commands = Read(folder / "branch.qorv");
    EXPECT_NE(commands.find("hostname Branch-7"), std::string::npos) << commands;
    EXPECT_EQ(Mode(folder / "branch.qorv"), 0600u);
    EXPECT_EQ(Complete(), 1);
}

}  // namespace

namespace {

TEST_F(SaveToFileTest, ACommandCopyThatFailsIsNotTakenForWritten)
{
    Open();
    // For a command copy a single missing folder is enough to fail, and it is not created, unlike
    // for a configuration copy. The last check of the test holds this.
    AskCopy((fs::current_path() / "missing" / "branch").string(), 1);
    Next();
    ASSERT_TRUE(SettleUntil([&] { return Marked(); }));
    EXPECT_EQ(Current(), kPage);
    // The next Next tries again instead of passing an unwritten copy.
    Next();
    ASSERT_TRUE(SettleUntil([&] { return Marked(); }));
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Complete(), 0);
    EXPECT_FALSE(fs::exists(fs::current_path() / "missing"));
}

}  // namespace

namespace {

// A configuration that cannot be made into commands (a time of day out of range) is no copy: the
// earlier file of that name stays whole, and the page says the commands could not be made rather
// than blaming the folder.
TEST_F(SaveToFileTest, ACommandCopyThatCannotBeMadeKeepsTheEarlierFile)
{
    Open();
    CService* range = nullptr;
    RouterData().AddSupportedService(SERVICE_TIMERANGEACCLIST);
    ASSERT_EQ(RouterData().AddService(SERVICE_TIMERANGEACCLIST, &range), S_OK);
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(RouterData().GetKVTSettings(&settings), S_OK);
    // Hour 25 does not exist, while the end time is valid, so the start time alone spoils the
    // commands.
    settings->SetStartTime("25:00");
    settings->SetEndTime("18:30");
    const fs::path folder = fs::current_path() / "copies";
    fs::create_directory(folder);
    const std::string earlier = "! Kolvex Qorv router configuration file\r\nhostname Branch-7\r\nend\r\n";
    // Written in binary so that the line ends stay as given and the later comparison covers the
    // whole file.
    std::ofstream(folder / "branch.qorv", std::ios::binary) << earlier;

    AskCopy((folder / "branch").string(), 1);
    Next();
    ASSERT_TRUE(SettleUntil([&] { return Marked(); }));
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Read(folder / "branch.qorv"), earlier);
    // No half-written file may remain beside the earlier one.
    EXPECT_TRUE(Others(folder, {"branch.qorv"}).empty());
    // The field is marked for a bad folder too, so only the help number and its text tell this
    // cause apart.
    EXPECT_EQ(Page()->ShownRtfID(), 9027);
    EXPECT_NE(HelpText().find("could not be made"), std::string::npos) << HelpText();
    EXPECT_EQ(Complete(), 0);
}

}  // namespace
