// The after-reboot launcher: the real program in a temporary home with a recording opener, and
// its page rules through a recording launcher.
#include "Kickstart/Kickstart.h"
#include "Kickstart/LaunchSettings.h"
#include "Platform/Process.h"
#include "Platform/Profile.h"
#include "Platform/Shell.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Tests the launcher in a temporary home, in two ways. RunProgram starts the real program, whose
// opener is a script that writes its arguments into a pipe, and Opened reads them back. The other
// tests call kickstart::Run or the settings class in this process, with a recording launcher in
// place of real starts. Either way a test first writes a configuration with WriteSettings and
// afterwards looks at the count, the opened page and the Start-up entries.
class KickstartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, and tmpl then holds
        // the real path.
        std::string tmpl = (fs::temp_directory_path() / "kickstart-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_root = tmpl;
        m_folder = m_root + "/program";
        fs::create_directories(m_folder + "/Third Party Software");
        setenv("HOME", (m_root + "/user").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/user/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root + "/etc-xdg").c_str(), 1);
        // The opener writes what it was given into a pipe the test reads.
        m_fifo = m_root + "/opened";
        ASSERT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0);
        m_opener = m_root + "/opener";
        // Each argument is followed by "|", so the test can tell one argument from two and see
        // where it ends.
        std::ofstream(m_opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << m_fifo << "'\n";
        fs::permissions(m_opener, fs::perms::owner_all);
        setenv("TRELLAN_URL_OPENER", m_opener.c_str(), 1);
        // A non-blocking open for reading succeeds with no writer there; a blocking one would hang
        // here. It is opened before the program runs because the script's own open waits until the
        // pipe has a reader.
        m_reader = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(m_reader, 0);
        ::getcwd(m_oldCwd, sizeof m_oldCwd);
    }
    void TearDown() override
    {
        // Leaves the temporary folder, which RunProgram made current, before it is removed. The
        // buffer is still empty when SetUp stopped early.
        if (m_oldCwd[0])
            ::chdir(m_oldCwd);
        if (m_reader >= 0)
            ::close(m_reader);
        // With an error code remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    void WriteSettings(const std::string& name, const std::string& count, const std::string& setup,
                       const std::string& local, const std::string& end = "\r\n")
    {
        std::ofstream(m_folder + "/" + name) << "[Router]" << end << "Name=edge" << end << "[Ostra Systems]" << end
                                             << "RebootCount=" << count << end << "ISPSetupURL=" << setup << end
                                             << "ISPLocalURL=" << local << end;
    }
    int Count(const std::string& name = "Trellan.cfg")
    {
        // The default 99 is no progress the launcher writes, so a missing key or file cannot pass
        // for 0, 1 or -1.
        return static_cast<int>(GetPrivateProfileIntA("Ostra Systems", "RebootCount", 99,
                                                      (m_folder + "/" + name).c_str()));
    }
    // The launcher's Start-up entry: the user's own, or (common) the one of every user.
    std::string Entry(bool common = false)
    {
        // The two roots are those SetUp put into XDG_CONFIG_DIRS and XDG_CONFIG_HOME, so no real
        // autostart folder is touched.
        return m_root + (common ? "/etc-xdg" : "/user/config") + "/autostart/Trellan.desktop";
    }
    void PlaceEntry(bool common = false)
    {
        fs::create_directories(fs::path(Entry(common)).parent_path());
        std::ofstream(Entry(common)) << "[Desktop Entry]\nType=Application\nName=Trellan\nExec=/bin/true\n";
    }

    // Runs the program in the configuration's folder; answers its exit status.
    int RunProgram()
    {
        // The program takes no argument and works in its current folder, so that folder has to be
        // set before the start.
        EXPECT_EQ(::chdir(m_folder.c_str()), 0);
        platform::SystemLauncher launcher;
        platform::ProcessResult r = launcher.Run(std::string(TRELLAN_BIN_DIR) + "/kickstart", {}, 60000);
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_FALSE(r.timedOut);
        return r.exitCode;
    }
    // What the opener was given; waits for it (bounded) when one is expected.
    std::string Opened(bool expected)
    {
        pollfd p{m_reader, POLLIN, 0};
        // Waits up to 30 seconds for an expected page and not at all otherwise. A read of 0 bytes,
        // the end of a pipe with no writer, also answers an empty string.
        if (::poll(&p, 1, expected ? 30000 : 0) <= 0)
            return {};
        char buf[2048];
        ssize_t n = ::read(m_reader, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    std::string m_root, m_folder, m_fifo, m_opener;
    int m_reader = -1;
    char m_oldCwd[4096] = {};
};

TEST_F(KickstartTest, WalksSetupPageThenLocalPageThenStaysIdle)
{
    // The configuration names this page welcome.HTM; the opener must be given the name as it is on
    // disk.
    std::ofstream(m_folder + "/Third Party Software/Welcome.htm") << "<html></html>";
    WriteSettings("Trellan.cfg", "1", "https://isp.example/setup?id=7", "welcome.HTM");
    PlaceEntry();
    PlaceEntry(true);  // one of every user, which this user may not touch

    // Run answers -1, of which an exit status keeps the low 8 bits: 255.
    EXPECT_EQ(RunProgram(), 255);
    EXPECT_EQ(Opened(true), "https://isp.example/setup?id=7|");
    EXPECT_EQ(Count(), 0);
    // The entry has to outlast the first step, since it starts the launcher again after the next
    // logon.
    EXPECT_TRUE(fs::exists(Entry()));

    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Opened(true), m_folder + "/Third Party Software/Welcome.htm|");
    EXPECT_EQ(Count(), -1);
    EXPECT_FALSE(fs::exists(Entry()));  // the user's own entry is the setup's
    EXPECT_TRUE(fs::exists(Entry(true)));
    // The router's own sections are kept.
    char name[32];
    GetPrivateProfileStringA("Router", "Name", "", name, sizeof name, (m_folder + "/Trellan.cfg").c_str());
    EXPECT_STREQ(name, "edge");

    // With the count at -1 the run opens nothing and writes nothing.
    EXPECT_EQ(RunProgram(), 255);
    EXPECT_EQ(Opened(false), "");
    EXPECT_EQ(Count(), -1);
}

TEST_F(KickstartTest, WithoutConfigurationUsesTemplateElseDoesNothing)
{
    // Neither file is there yet, so the program ends with -1 and must not create one.
    EXPECT_EQ(RunProgram(), 255);
    EXPECT_FALSE(fs::exists(m_folder + "/Trellan.cfg"));

    WriteSettings("Trellan.tpl", "1", "http://isp.example/", "");
    EXPECT_EQ(RunProgram(), 255);
    EXPECT_EQ(Opened(true), "http://isp.example/|");
    EXPECT_EQ(Count("Trellan.tpl"), 0);
    EXPECT_FALSE(fs::exists(m_folder + "/Trellan.cfg"));
}

TEST_F(KickstartTest, EmptyPageForTheStepKeepsProgress)
{
    PlaceEntry();
    // The count of 0 asks for the local page, which is empty; the filled setup page is no
    // substitute. Run returns 0 before it deletes the entry or writes.
    WriteSettings("Trellan.cfg", "0", "http://isp.example/", "");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(fs::exists(Entry()));
    EXPECT_EQ(Opened(false), "");
}

// Pages the launcher must not hand to the opener; the progress still advances.
TEST_F(KickstartTest, RefusesEverythingButWebAddressesAndExistingLocalPages)
{
    std::ofstream(m_folder + "/Third Party Software/start.html") << "<html></html>";
    // Lies one level above the local pages, so "../secret.htm" names a file that exists and is
    // refused for its form, not for being missing.
    std::ofstream(m_folder + "/secret.htm") << "x";
    platform::RecordingLauncher recorder;
    platform::ScopedLauncher scoped(&recorder);

    // The refusals come from different places. Names with a leading dot, a slash or the wrong
    // ending fail IsLocalPage and have no web scheme. "missing.htm" passes that check and is
    // refused when the document is opened, and the address with a blank starts with http: and is
    // refused by OpenURL.
    struct Case {
        const char* url;
        const char* opened;  // nullptr: nothing opened
    } cases[] = {
        {"https://isp.example/a", "https://isp.example/a"},
        {"HTTP://isp.example/", "HTTP://isp.example/"},
        {"start.html", "/Third Party Software/start.html"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:a@b.example", nullptr},
        {"missing.htm", nullptr},
        {"../secret.htm", nullptr},
        {"..\\secret.htm", nullptr},
        {"/etc/secret.htm", nullptr},
        {"Third Party Software", nullptr},
        {"start.html.sh", nullptr},
        {"http://isp.example/a b", nullptr},
        {"https://isp.example/\x01", nullptr},
        {"-start.htm", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        recorder.Clear();
        // Sets the count back to 1 for each case, as the run before left it at 0.
        WriteSettings("Trellan.cfg", "1", c.url, "");
        EXPECT_EQ(kickstart::Run(m_folder), -1);
        EXPECT_EQ(Count(), 0);
        auto calls = recorder.Calls();
        if (c.opened == nullptr) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, m_opener);
        // A leading "/" marks a path below the program folder; a web address is expected exactly
        // as configured.
        std::string expected = c.opened[0] == '/' ? m_folder + c.opened : c.opened;
        EXPECT_EQ(calls[0].args, std::vector<std::string>{expected});
    }
}

TEST_F(KickstartTest, RemovesTheEntryOfTheUserOnOlderSystems)
{
    platform::RecordingLauncher recorder;
    platform::ScopedLauncher scoped(&recorder);
    platform::TestSystem system;
    // This system is not of the NT family, so DeleteStartupEntry must choose the user's folder and
    // leave the entry of all users alone.
    system.SetSystemType(ST_WIN98);
    platform::ScopedSystem scopedSystem(&system);
    ASSERT_EQ(platform::CreateShortcut(CSIDL_STARTUP, "Trellan", {"/opt/trellan/kickstart", "", "", ""}), S_OK);
    PlaceEntry(true);

    // The setup page is empty, which does not matter at count 0: that step looks at the local page
    // alone.
    WriteSettings("Trellan.cfg", "0", "", "https://isp.example/local");
    EXPECT_EQ(kickstart::Run(m_folder), 0);
    EXPECT_FALSE(platform::ShortcutExists(CSIDL_STARTUP, "Trellan"));
    EXPECT_TRUE(fs::exists(Entry(true)));
    EXPECT_EQ(Count(), -1);
}

// The configuration file keeps the line ends it came with; only the progress changes.
TEST_F(KickstartTest, TheFileKeepsItsOwnLineEnds)
{
    platform::RecordingLauncher recorder;
    platform::ScopedLauncher scoped(&recorder);
    for (const std::string end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end.size());
        WriteSettings("Trellan.cfg", "1", "https://isp.example/", "", end);
        EXPECT_EQ(kickstart::Run(m_folder), -1);
        // Binary mode keeps CR and LF as they are in the file, so the comparison below sees the
        // real line ends.
        std::ifstream in(m_folder + "/Trellan.cfg", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "[Router]" + end + "Name=edge" + end + "[Ostra Systems]" + end + "RebootCount=0" + end +
                            "ISPSetupURL=https://isp.example/" + end + "ISPLocalURL=" + end);
    }
}

TEST_F(KickstartTest, LongAndDamagedValuesAreReadBounded)
{
    platform::RecordingLauncher recorder;
    platform::ScopedLauncher scoped(&recorder);
    std::string longUrl = "https://isp.example/" + std::string(2000, 'a');
    // The number is read from the leading digits, so "1junk" gives 1.
    WriteSettings("Trellan.cfg", "1junk", longUrl, "");
    CLaunchSettings settings;
    settings.SetPath(m_folder + "/Trellan.cfg");
    settings.Read();
    EXPECT_EQ(settings.GetRebootCount(), 1);
    ASSERT_NE(settings.GetSetupUrl(), nullptr);
    // The address has 20 characters before the 2000 a; the first 511 are kept, which is those 20
    // and 491 a.
    EXPECT_EQ(std::string(settings.GetSetupUrl()), longUrl.substr(0, CLaunchSettings::kMaxUrl));
    EXPECT_EQ(settings.GetLocalUrl(), nullptr);
}

}  // namespace
