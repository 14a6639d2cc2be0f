/*
 * Exercises folder lookup, shortcut files, document and URL opening, and argument splitting
 * against a throwaway directory tree. The fixture redirects HOME and the XDG variables into that
 * tree, so expected paths can be written relative to its root and the results checked with plain
 * file system calls. Shortcuts are written as .desktop files, read back through the resolver, and
 * in one case compared as raw text to pin the quoting. Opening tests swap in a recording launcher,
 * so the requested program and arguments are inspected instead of run.
 */
#include "Platform/Process.h"
#include "Platform/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using platform::ShortcutInfo;

namespace {

// Points every shell folder at a fresh temporary tree and restores the environment after.
class ShellFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/shell_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        // Old values are copied before the first setenv, because a pointer from getenv may become
        // invalid once the environment changes.
        for (const char* v : kVars) {
            const char* old = std::getenv(v);
            m_saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", (m_root + "/user").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (m_root + "/desk").c_str(), 1);
        // The relative entry has to be skipped. The first absolute one, sysdata, then serves the
        // common folders, and /usr/share is not reached.
        setenv("XDG_DATA_DIRS", ("relative:" + m_root + "/sysdata:/usr/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root + "/sysconfig").c_str(), 1);
        // Values inherited from the calling shell would change the results: the common desktop is
        // expected to equal the user's one while its variable is unset.
        unsetenv("TRELLAN_COMMON_DESKTOP_DIR");
        unsetenv("TRELLAN_URL_OPENER");
    }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(m_root);
    }
    // A file that cannot be opened yields an empty string, so a missing file shows up as empty
    // text in a failure message.
    std::string Read(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // A variable that a test changes must be listed here, or its new value leaks into later tests
    // of the same process.
    static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR",
                                            "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "TRELLAN_COMMON_DESKTOP_DIR",
                                            "TRELLAN_URL_OPENER"};
    std::string m_root;
    // nullopt marks a variable that was not set, which TearDown must unset again. An empty string
    // would be a different state.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ShellFolders, FoldersMapToTheXdgOnes)
{
    const std::pair<int, std::string> cases[] = {
        {CSIDL_DESKTOP, "/desk"},
        {CSIDL_DESKTOPDIRECTORY, "/desk"},
        {CSIDL_STARTMENU, "/data/applications"},
        {CSIDL_PROGRAMS, "/data/applications/programs"},
        {CSIDL_STARTUP, "/config/autostart"},
        {CSIDL_COMMON_STARTMENU, "/sysdata/applications"},  // first absolute entry of the list
        {CSIDL_COMMON_PROGRAMS, "/sysdata/applications/programs"},
        {CSIDL_COMMON_STARTUP, "/sysconfig/autostart"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, "/desk"},
        {CSIDL_APPDATA, "/data"},
    };
    for (const auto& [csidl, rel] : cases) {
        EXPECT_EQ(platform::SpecialFolderPath(csidl), m_root + rel) << csidl;
        char path[MAX_PATH];
        EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, csidl, TRUE)) << csidl;
        EXPECT_EQ(path, m_root + rel);
        // The fixture created just the root directory, so the folder must have been made by the
        // calls above.
        EXPECT_TRUE(fs::is_directory(path));
    }
    // The buffer starts non-empty, so the later check proves that a failed lookup clears it and
    // does not leave old text behind.
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7777, FALSE));
    EXPECT_STREQ(path, "");

    // Without XDG variables the defaults lie under HOME.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    // The second lookup gives a new answer after unsetenv, so folder paths must be computed from
    // the environment at call time and not cached.
    EXPECT_EQ(platform::SpecialFolderPath(CSIDL_STARTUP), m_root + "/user/.config/autostart");
    EXPECT_EQ(platform::SpecialFolderPath(CSIDL_DESKTOP), m_root + "/user/Desktop");
}

TEST_F(ShellFolders, ShortcutsRoundTrip)
{
    // The cases cover a full entry, one with blanks in the path and empty optional fields, and one
    // with characters special to a shell or to the Exec key.
    const ShortcutInfo cases[] = {
        {"/opt/trellan/trellan", "-s monitor", "/opt/trellan", "Trellan Monitor"},
        {"/opt/my apps/kick start", "", "", ""},
        {"/opt/t", "\"/srv/u/My Files/x.lnk\" 100% $HOME `id` a\\b ;rm", "/w d", "Desc with \\ and $"},
    };
    int n = 0;
    for (const ShortcutInfo& in : cases) {
        std::string name = "Entry" + std::to_string(n++);
        ASSERT_EQ(platform::CreateShortcut(CSIDL_STARTUP, name, in), S_OK) << name;
        std::string file = m_root + "/config/autostart/" + name + ".desktop";
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_TRUE(platform::ShortcutExists(CSIDL_STARTUP, name));

        ShortcutInfo out;
        ASSERT_EQ(platform::ResolveShortcut(file, &out), S_OK) << Read(file);
        EXPECT_EQ(out.target, in.target);
        EXPECT_EQ(out.arguments, in.arguments);
        // Empty fields come back filled in: the second case returns "/opt/my apps", the parent of
        // its target, as working directory and its own name "Entry1" as description.
        EXPECT_EQ(out.workingDir, in.workingDir.empty() ? fs::path(in.target).parent_path().string() : in.workingDir);
        EXPECT_EQ(out.description, in.description.empty() ? name : in.description);
    }
    // A desktop would run the target with exactly these arguments: specials stay quoted.
    std::string text = Read(m_root + "/config/autostart/Entry2.desktop");
    // Two layers of escaping meet here. Quoting turns $HOME into "\$HOME", then the escaping of
    // string values doubles the backslash in the file; a\b thus ends up with four backslashes. A
    // percent sign is doubled because a single one starts a field code.
    EXPECT_NE(text.find("Exec=/opt/t \"/srv/u/My Files/x.lnk\" 100%% \"\\\\$HOME\" \"\\\\`id\\\\`\" "
                        "\"a\\\\\\\\b\" \";rm\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

    // Replacing keeps one file with the new content.
    ASSERT_EQ(platform::CreateShortcut(CSIDL_STARTUP, "Entry0", {"/bin/other", "", "", ""}), S_OK);
    ShortcutInfo again;
    ASSERT_EQ(platform::ResolveShortcut(platform::ShortcutFile(CSIDL_STARTUP, "Entry0"), &again), S_OK);
    EXPECT_EQ(again.target, "/bin/other");
    // Three entries were created in the loop. A count of three also shows that the replacement
    // left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root + "/config/autostart"), fs::directory_iterator()), 3);
}

TEST_F(ShellFolders, ExistsAndDeleteTellFilesFromFoldersAndIgnoreCase)
{
    ASSERT_EQ(platform::CreateShortcut(CSIDL_DESKTOP, "Trellan", {"/opt/t", "", "", ""}), S_OK);
    EXPECT_TRUE(platform::ShortcutExists(CSIDL_DESKTOP, "trellan"));
    EXPECT_FALSE(platform::ShortcutExists(CSIDL_DESKTOP, "Other"));

    // A directory with a shortcut's file name must not count as a shortcut, and deleting must fail
    // without touching it.
    fs::create_directories(m_root + "/desk/Folder.desktop");
    EXPECT_FALSE(platform::ShortcutExists(CSIDL_DESKTOP, "Folder"));
    EXPECT_EQ(platform::DeleteShortcut(CSIDL_DESKTOP, "Folder"), E_FAIL);
    EXPECT_TRUE(fs::is_directory(m_root + "/desk/Folder.desktop"));

    EXPECT_EQ(platform::DeleteShortcut(CSIDL_DESKTOP, "TRELLAN"), S_OK);
    EXPECT_FALSE(platform::ShortcutExists(CSIDL_DESKTOP, "Trellan"));
    // S_FALSE reports that there was nothing to delete. It still passes a SUCCEEDED test, unlike
    // the E_FAIL given for the directory.
    EXPECT_EQ(platform::DeleteShortcut(CSIDL_DESKTOP, "Trellan"), S_FALSE);
}

TEST_F(ShellFolders, RefusesBadNamesTargetsAndFiles)
{
    const ShortcutInfo ok{"/opt/t", "", "", ""};
    // A name becomes a file name inside the folder, so path separators of both styles, dot names,
    // line breaks and the empty name are refused.
    for (std::string name : {"", ".", "..", "../escape", "a/b", "a\\b", "line\nbreak"}) {
        EXPECT_EQ(platform::CreateShortcut(CSIDL_STARTUP, name, ok), E_INVALIDARG) << name;
        EXPECT_FALSE(platform::ShortcutExists(CSIDL_STARTUP, name));
    }
    EXPECT_EQ(platform::CreateShortcut(0x7777, "x", ok), E_INVALIDARG);
    EXPECT_EQ(platform::CreateShortcut(CSIDL_STARTUP, "x", {"relative/prog", "", "", ""}), E_INVALIDARG);
    // Written as it stands, the line break would start a second Exec line in the file, so the call
    // is refused and no file appears.
    EXPECT_EQ(platform::CreateShortcut(CSIDL_STARTUP, "x", {"/opt/t", "a\nExec=/bin/evil", "", ""}), E_INVALIDARG);
    EXPECT_FALSE(fs::exists(m_root + "/config/autostart/x.desktop"));

    ShortcutInfo out;
    EXPECT_EQ(platform::ResolveShortcut(m_root + "/none.desktop", &out), E_FAIL);
    // Each text breaks one requirement: a group header, the Application type, an Exec key, a
    // closed quote, and keys placed in the right group.
    const std::string bad[] = {
        "garbage without groups\n",
        "[Desktop Entry]\nType=Link\nURL=http://x\n",
        "[Desktop Entry]\nType=Application\n",
        "[Desktop Entry]\nType=Application\nExec=\"/opt/open quote\n",
        "[Other]\nType=Application\nExec=/opt/t\n",
    };
    for (const std::string& content : bad) {
        std::string file = m_root + "/bad.desktop";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is resolved.
        std::ofstream(file) << content;
        EXPECT_EQ(platform::ResolveShortcut(file, &out), HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) << content;
    }
    // Field codes of other programs' entries are dropped.
    std::ofstream(m_root + "/other.desktop") << "[Desktop Entry]\nType=Application\nExec=/usr/bin/ed %U --x\n";
    ASSERT_EQ(platform::ResolveShortcut(m_root + "/other.desktop", &out), S_OK);
    EXPECT_EQ(out.target, "/usr/bin/ed");
    EXPECT_EQ(out.arguments, "--x");
}

TEST_F(ShellFolders, OpensOnlyHttpAndHttpsThroughTheOpener)
{
    platform::RecordingLauncher rec;
    // Declared after rec, so the scope ends before the recorder it points to is destroyed.
    platform::ScopedLauncher scope(&rec);
    setenv("TRELLAN_URL_OPENER", "/opt/opener", 1);

    // The scheme is matched without regard to case, but the URL is handed on unchanged, as the
    // recorded arguments show.
    for (std::string url : {"http://isp.example/setup", "HTTPS://isp.example/a?b=c&d=$e"})
        EXPECT_EQ(platform::OpenURL(url), S_OK) << url;
    for (std::string url : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://x/", "http:",
                                   "http://", "http:///etc/passwd", "-http://x", " http://x", "http://x y",
                                   "http://x\n", "mailto:a@b", "/tmp/page.htm"})
        EXPECT_EQ(platform::OpenURL(url), E_INVALIDARG) << url;

    auto calls = rec.Calls();
    // Two records for the two accepted URLs prove that the refused ones started nothing. The
    // assert also guards the indexing below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, "/opt/opener");
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"http://isp.example/setup"});
    EXPECT_FALSE(calls[0].waited);
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"HTTPS://isp.example/a?b=c&d=$e"});

    // Local documents: absolute, existing, regular files only.
    std::ofstream(m_root + "/Page.htm") << "<html/>";
    EXPECT_EQ(platform::OpenDocument(m_root + "/Page.htm"), S_OK);
    EXPECT_EQ(platform::OpenDocument("Page.htm"), E_INVALIDARG);
    EXPECT_EQ(platform::OpenDocument(m_root + "/missing.htm"), E_INVALIDARG);
    EXPECT_EQ(platform::OpenDocument(m_root), E_INVALIDARG);
    // One more record than before: the three refused documents did not reach the launcher.
    EXPECT_EQ(rec.Calls().size(), 3u);

    rec.SetStartResult(false);
    EXPECT_EQ(platform::OpenURL("http://x"), E_FAIL);
}

TEST(ArgumentTextTest, SplitsAndJoins)
{
    // Quotes group blanks and vanish, even in the middle of a word, and a backslash before an
    // ordinary letter stays. An empty pair of quotes still counts as one empty argument.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"  -s   monitor ", {"-s", "monitor"}},
        {"\"C:\\a b\\c\" -x", {"C:\\a b\\c", "-x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
    };
    for (const auto& [text, args] : cases) {
        EXPECT_EQ(platform::SplitArguments(text), args) << text;
        // The argument list must survive joining and splitting, not the text: extra blanks or the
        // position of quotes may differ.
        EXPECT_EQ(platform::SplitArguments(platform::JoinArguments(args)), args) << text;
    }
}

}  // namespace
