// The wizard and the monitor as a person starts them: the plug-ins registered, then the program in
// its real window on a virtual X display, walked with the keyboard and the mouse through XTEST; a
// picture of each page on the way (build-test/screenshots/Desktop/). Where the windows open, their
// sizes and what they tell the window manager are checked as the X server sees them.
#include "XSession.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using desktop_test::WindowId;

// Waits for the program and the display are generous: the whole suite runs beside this test.
constexpr auto kWait = 60s;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class WizardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop_test::FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb): no display to run the window on";
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/trellan-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_root = folder;
        std::filesystem::create_directories(m_root + "/run");
        std::filesystem::permissions(m_root + "/run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(m_root + "/home");
        // The program's data folder: the files beside the program, without a wizard state left
        // there by an earlier run.
        std::filesystem::create_directories(m_root + "/data");
        for (const auto& entry : std::filesystem::directory_iterator(TRELLAN_BIN_DIR))
            if (entry.is_regular_file() && entry.path().filename() != "TRELLAN.STM")
                std::filesystem::create_symlink(entry.path(), m_root + "/data/" + entry.path().filename().string());
        m_pictures = std::string(TRELLAN_BIN_DIR) + "/../screenshots/Desktop";
        std::filesystem::create_directories(m_pictures);

        std::string error;
        ASSERT_TRUE(m_display.Start(m_screenWidth, m_screenHeight, error)) << error;
        ASSERT_TRUE(m_x.Open(m_display.Name(), error)) << error;
        // Every plug-in of the program's list, as `./dev run` registers them.
        const std::string log = m_root + "/register.txt";
        const pid_t reg = Spawn({"--register"}, log);
        ASSERT_GT(reg, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(reg, &status, 0), reg);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read(log);
    }

    void TearDown() override
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_output >= 0)
            ::close(m_output);
        if (m_program > 0) {
            ::kill(m_program, SIGTERM);
            int status = 0;
            ::waitpid(m_program, &status, 0);
        }
        if (!m_root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_root, ec);
        }
    }

    // The program with args, on the virtual display and the temporary store, keys and folders (and
    // the variables of extra); its output goes to log, or with input to a pipe (m_output) and its
    // input from one (m_input).
    pid_t Spawn(const std::vector<std::string>& args, const std::string& log, bool input = false,
                const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> vars;
        static const char* const kOwn[] = {"DISPLAY=", "QT_QPA_PLATFORM=", "TRELLAN_", "HOME=", "XDG_"};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            bool own = false;
            for (const char* prefix : kOwn)
                own = own || v.rfind(prefix, 0) == 0;
            if (!own)
                vars.push_back(v);
        }
        vars.push_back("DISPLAY=" + m_display.Name());
        vars.push_back("HOME=" + m_root + "/home");
        vars.push_back("XDG_RUNTIME_DIR=" + m_root + "/run");
        vars.push_back("TRELLAN_RUNTIME_DIR=" + m_root + "/run");
        vars.push_back("TRELLAN_REGISTRY=" + m_root + "/registry.db");
        vars.push_back("TRELLAN_KEYFILE=" + m_root + "/user.key");
        vars.push_back("TRELLAN_DATA_DIR=" + m_root + "/data");
        for (const std::string& v : extra)
            vars.push_back(v);
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = std::string(TRELLAN_BIN_DIR) + "/trellan";
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (input && (::pipe(in) != 0 || ::pipe(out) != 0))
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            const int file = input ? out[1] : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(input ? in[0] : null, STDIN_FILENO);
            ::dup2(file, STDOUT_FILENO);
            ::dup2(file, STDERR_FILENO);
            if (input) {
                ::close(in[0]);
                ::close(in[1]);
                ::close(out[0]);
                ::close(out[1]);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (input) {
            ::close(in[0]);
            ::close(out[1]);
            m_input = in[1];
            m_output = out[0];
        }
        return child;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The program's output until it holds text after what was read before (or kWait passes).
    ::testing::AssertionResult Output(const std::string& text, std::chrono::milliseconds wait = kWait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const size_t at = m_printed.find(text, m_read);
            if (at != std::string::npos) {
                m_read = at + text.size();
                return ::testing::AssertionSuccess();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::read(m_output, buf, sizeof buf);
            if (n <= 0)
                break;
            m_printed.append(buf, static_cast<size_t>(n));
        }
        return ::testing::AssertionFailure() << "no\n" << text << "\nin the program's output:\n" << m_printed.substr(m_read);
    }
    // A line to the program's console.
    void Command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Asks the console for the page (then the state) until the page shows text: the program takes
    // its input from the display and the console in its own order.
    ::testing::AssertionResult PageShows(const std::string& text, const std::string& state)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        std::string page;
        do {
            Command("show");
            Command("where");
            // The state's line may come first, right after the line end read last.
            if (m_read > 0)
                --m_read;
            const size_t from = m_read;
            if (::testing::AssertionResult r = Output("\n" + state + "\n"); !r)
                return r;
            page = m_printed.substr(from, m_read - from);
            if (page.find(text) != std::string::npos)
                return ::testing::AssertionSuccess();
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "no\n" << text << "\non the page:\n" << page;
    }

    // Asks the console where the wizard stands until it stands on state (a move the console asked
    // for is done once the program has taken it).
    ::testing::AssertionResult AtState(const std::string& state)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        do {
            Command("where");
            if (Output("\n" + state + "\n", 2s))
                return ::testing::AssertionSuccess();
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << "the wizard is not on " << state << "\n" << m_printed;
    }

    // Waits until the wizard shows the page of that title.
    ::testing::AssertionResult OnPage(const std::string& page)
    {
        std::string last;
        if (m_x.WaitForTitle(m_window, [&](const std::string& t) { return EndsWith(t, " - " + page); }, kWait, &last))
            return ::testing::AssertionSuccess();
        // What the window showed instead, to look at.
        m_x.SavePicture(m_window, m_pictures + "/not-" + page + ".png", 5s);
        return ::testing::AssertionFailure() << "the window shows \"" << last << "\", not the page " << page
                                             << "\n" << m_printed;
    }

    void Picture(const std::string& name)
    {
        const std::string path = m_pictures + "/" + name + ".png";
        EXPECT_TRUE(m_x.SavePicture(m_window, path, kWait)) << path;
    }

    // Exit, its question (pictured as picture, when named) answered Yes: the program ends with
    // status 0; what it printed on the way out is read (it has ended: the pipe ends too).
    void ExitAnsweredYes(const std::string& picture = "")
    {
        ASSERT_TRUE(m_x.Key("alt+x"));
        const std::string frameTitle = m_x.Title(m_window);
        const std::string product = frameTitle.substr(0, frameTitle.find(" - "));
        const WindowId question = m_x.WaitForWindow([&](const std::string& t) { return t == product; }, kWait);
        ASSERT_NE(question, 0u);
        if (!picture.empty())
            Picture(picture);
        m_x.Focus(question);
        ASSERT_TRUE(m_x.Key("alt+y"));
        ASSERT_TRUE(m_x.WaitForWindowGone(m_window, kWait));
        int status = -1;
        ASSERT_EQ(::waitpid(m_program, &status, 0), m_program);
        m_program = -1;
        char buf[4096];
        for (ssize_t n; (n = ::read(m_output, buf, sizeof buf)) > 0;)
            m_printed.append(buf, static_cast<size_t>(n));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << m_printed.substr(m_read);
    }

    // A key (or a click at x, y) that moves the wizard to the page; waits for the window's title
    // to name it (a picture then waits for the page drawn).
    void Press(const std::string& key, const std::string& page, int x = -1, int y = -1)
    {
        if (x >= 0)
            m_x.Click(m_window, x, y);
        else
            ASSERT_TRUE(m_x.Key(key)) << key;
        ASSERT_TRUE(OnPage(page));
    }

    // Waits until the program has taken every key and click sent so far, also those it refuses
    // without a word more: F1, taken after them (the server hands the program its input in order),
    // opens the page's help in a window of its own, which Escape closes; the wizard then has the
    // keyboard again.
    void InputTaken()
    {
        ASSERT_TRUE(m_x.Key("F1"));
        const WindowId help = m_x.WaitForWindow([](const std::string& t) { return EndsWith(t, " - Help"); }, kWait);
        ASSERT_NE(help, 0u) << "no help window";
        m_x.Focus(help);
        ASSERT_TRUE(m_x.Key("Escape"));
        ASSERT_TRUE(m_x.WaitForWindowGone(help, kWait));
        FocusSeen();
    }

    // The window lies on the screen, centred (to a few pixels) when asked.
    void ExpectOnScreen(WindowId window, bool centred)
    {
        int x = 0, y = 0, width = 0, height = 0, screenWidth = 0, screenHeight = 0;
        ASSERT_TRUE(m_x.Position(window, x, y));
        ASSERT_TRUE(m_x.Size(window, width, height));
        m_x.ScreenSize(screenWidth, screenHeight);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + width, screenWidth) << width << " x " << height << " at " << x << ", " << y;
        EXPECT_LE(y + height, screenHeight) << width << " x " << height << " at " << x << ", " << y;
        if (centred) {
            EXPECT_NEAR(x + width / 2, screenWidth / 2, 40) << width << " x " << height << " at " << x << ", " << y;
            EXPECT_NEAR(y + height / 2, screenHeight / 2, 40) << width << " x " << height << " at " << x << ", " << y;
        }
    }

    // Gives the window the keyboard: once the server has it there, whatever is clicked or typed
    // next reaches the program after the focus did (the server hands a client its events in order).
    void FocusSeen()
    {
        m_x.Focus(m_window);
        ASSERT_TRUE(m_x.HasFocus(m_window)) << "the window did not take the keyboard";
    }

    // Waits until the window, settled, differs from before by more than a caret; the box of the
    // change and the window's pixels now.
    void ChangeDrawn(const std::string& before, int& left, int& top, int& right, int& bottom, std::string& now)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        do {
            ASSERT_TRUE(m_x.WaitForSettled(m_window, kWait));
            now = m_x.Pixels(m_window);
        } while (!(m_x.ChangedBox(m_window, before, now, left, top, right, bottom) && right - left >= 3) &&
                 std::chrono::steady_clock::now() < deadline);
        ASSERT_GE(right - left, 3) << "no change drawn";
    }

    // Whether two pictures of the window differ by no more than a caret (it blinks).
    bool SameButCaret(const std::string& a, const std::string& b)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        return !m_x.ChangedBox(m_window, a, b, left, top, right, bottom) || right - left < 3;
    }

    // The box of what one change of a field draws: show(false) sets the field as before, show(true)
    // as after, each until the program has taken it. The window also changes by itself meanwhile (the
    // help of the control under the pointer comes after a while): the box counts once the field, set
    // back, draws what it drew before (but for the caret), so nothing else changed on the way.
    void ChangeOf(const std::function<void(bool)>& show, int& left, int& top, int& right, int& bottom)
    {
        ASSERT_NO_FATAL_FAILURE(show(false));
        ASSERT_TRUE(m_x.WaitForSettled(m_window, kWait));
        std::string before = m_x.Pixels(m_window);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            std::string after, again;
            ASSERT_NO_FATAL_FAILURE(show(true));
            ASSERT_NO_FATAL_FAILURE(ChangeDrawn(before, left, top, right, bottom, after));
            int backLeft = 0, backTop = 0, backRight = 0, backBottom = 0;
            ASSERT_NO_FATAL_FAILURE(show(false));
            ASSERT_NO_FATAL_FAILURE(ChangeDrawn(after, backLeft, backTop, backRight, backBottom, again));
            if (SameButCaret(before, again))
                return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window keeps changing by itself";
            before = std::move(again);
        }
    }

    // Clicks into the window, which has the keyboard. The program takes the click, and the caret it
    // puts, before the keys typed after it (the server hands them over in order, and the program
    // keeps it), and its fields hold what the console set (the console answers once the program
    // took a command, and the window's widgets follow before the next event is read): what is typed
    // next goes where the click put the caret, which the field's value then shows. No wait for
    // pixels: a caret that blinks makes the window change, and change back, whether or not the
    // click was taken. The press is held past the toolkit's double-click interval (400 ms) after
    // any click before it, which may have been at this spot.
    void ClickSeen(int x, int y)
    {
        constexpr unsigned long kPastDoubleClickMs = 600;
        ASSERT_TRUE(m_x.HasFocus(m_window)) << "the window does not have the keyboard";
        m_x.Click(m_window, x, y, kPastDoubleClickMs);
    }

    // The program as `./dev run` starts it: the wizard, its window on the display with the keyboard.
    void StartOnWelcome()
    {
        m_program = Spawn({}, "", true);
        ASSERT_GT(m_program, 0);
        ASSERT_TRUE(Output("with the display"));
        m_window = m_x.WaitForWindow([](const std::string& t) { return EndsWith(t, " - Welcome"); }, kWait);
        ASSERT_NE(m_window, 0u) << m_printed;
        FocusSeen();
    }

    void Type(const std::string& text)
    {
        for (char c : text)
            ASSERT_TRUE(m_x.Key(c == '.' ? std::string("period") : c == ':' ? std::string("shift+semicolon") : std::string(1, c)))
                << c;
    }

    // The Xvfb screen (a test may change it in its constructor).
    int m_screenWidth = 1024;
    int m_screenHeight = 768;
    std::string m_root;
    std::string m_pictures;
    desktop_test::VirtualDisplay m_display;
    desktop_test::XClient m_x;
    pid_t m_program = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_printed;
    size_t m_read = 0;
    WindowId m_window = 0;
};

TEST_F(WizardWindowTest, TheFirstPagesWalkedWithKeysAndClicksInTheRealWindow)
{
    // The program as `./dev run` starts it: the wizard, its window on the display.
    ASSERT_NO_FATAL_FAILURE(StartOnWelcome());
    Picture("01-welcome");

    // Alt+N is the Next button's mnemonic.
    Press("alt+n", "Router or File Selection");
    Picture("02-router-selection");

    // Back and forth with the mouse: the buttons sit in the bottom right corner, Back left of Next.
    int width = 0, height = 0;
    ASSERT_TRUE(m_x.Size(m_window, width, height));
    Press("", "Welcome", width - 260, height - 20);
    Press("", "Router or File Selection", width - 171, height - 20);

    // The first entry (a configuration file for the family) is chosen: on to the setup type.
    Press("alt+n", "Type of Setup");
    Picture("03-setup-type");

    // The model of the router the file is for; then a jump to the router's security.
    Press("alt+n", "Router Model and Options");
    Picture("04-router-model");
    Command("jump SetupMisc\\RouterSecurity");
    ASSERT_TRUE(OnPage("Router Security"));
    Picture("05-router-security");

    // The frame: in the middle of the screen, its size fixed and told to the window manager.
    ExpectOnScreen(m_window, true);
    int width0 = 0, height0 = 0, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(m_x.Size(m_window, width0, height0));
    ASSERT_TRUE(m_x.SizeHints(m_window, minWidth, minHeight, maxWidth, maxHeight));
    EXPECT_EQ(std::make_pair(minWidth, minHeight), std::make_pair(width0, height0));
    EXPECT_EQ(std::make_pair(maxWidth, maxHeight), std::make_pair(width0, height0));

    // F1 shows the page's help in a window of the program's own; Escape closes it.
    ASSERT_TRUE(m_x.Key("F1"));
    const WindowId help = m_x.WaitForWindow([](const std::string& t) { return t == "Router Security - Help"; }, kWait);
    ASSERT_NE(help, 0u) << "no help window";
    EXPECT_TRUE(m_x.SavePicture(help, m_pictures + "/04-router-security-help.png", kWait));
    m_x.Focus(help);
    ASSERT_TRUE(m_x.Key("Escape"));
    ASSERT_TRUE(m_x.WaitForWindowGone(help, kWait));
    FocusSeen();

    // The focus starts in the router's name. Keys typed ahead after a Tab follow the focus into the
    // read-only password; Shift+Tab brings it back to the name, selected whole, and typing replaces it.
    ASSERT_TRUE(m_x.Key("Tab"));
    Type("Ro8secret");
    ASSERT_TRUE(m_x.Key("Tab"));
    Type("Rw8secret");
    ASSERT_TRUE(m_x.Key("shift+Tab"));
    ASSERT_TRUE(m_x.Key("shift+Tab"));
    Type("main");
    ASSERT_TRUE(PageShows("\"Router Name\": \"main\"\n", "SetupMisc\\RouterSecurity"));
    Picture("06-router-security-typed");

    // Exit asks first (a message box over the frame); Yes ends the program and keeps the wizard's
    // state for the next start.
    ASSERT_NO_FATAL_FAILURE(ExitAnsweredYes("07-exit-question"));
    EXPECT_TRUE(std::filesystem::exists(m_root + "/data/TRELLAN.STM"));
}

// Back to the router selection page, with the mouse, from the pages after it on the file road, and
// the wizard started again on that page: the task list highlights that page's own "Router Selection"
// (not the model page's of the same name), and the router list has the keyboard at once.
TEST_F(WizardWindowTest, BackOnTheRouterSelectionItsOwnTaskIsHighlightedAndItsListTakesTheArrowKeys)
{
    ASSERT_NO_FATAL_FAILURE(StartOnWelcome());
    Press("alt+n", "Router or File Selection");
    Press("alt+n", "Type of Setup");
    Press("alt+n", "Router Model and Options");
    int width = 0, height = 0;
    ASSERT_TRUE(m_x.Size(m_window, width, height));
    Press("", "Type of Setup", width - 260, height - 20);
    Press("", "Router or File Selection", width - 260, height - 20);
    const std::string tasks = "Tasks:\n"
                              "    Find and Connect\n"
                              "  >   [x] Router Selection\n"
                              "      [x] Setup Type\n"
                              "      [ ] Router Selection\n";
    ASSERT_TRUE(PageShows(tasks, "SelectRouterState"));
    ASSERT_TRUE(m_x.Key("Down"));
    ASSERT_TRUE(PageShows("        Create File for Heron Router\n      * Add a New Heron Router\n", "SelectRouterState"));
    Picture("12-router-selection-back");

    // Left there and started again: the same.
    ASSERT_NO_FATAL_FAILURE(ExitAnsweredYes());
    ::close(m_input);
    ::close(m_output);
    m_input = m_output = -1;
    m_printed.clear();
    m_read = 0;
    m_program = Spawn({}, "", true);
    ASSERT_GT(m_program, 0);
    m_window = m_x.WaitForWindow([](const std::string& t) { return EndsWith(t, " - Router or File Selection"); }, kWait);
    ASSERT_NE(m_window, 0u) << m_printed;
    FocusSeen();
    ASSERT_TRUE(PageShows(tasks, "SelectRouterState"));
    ASSERT_TRUE(m_x.Key("Up"));
    ASSERT_TRUE(PageShows("      * Create File for Heron Router\n        Add a New Heron Router\n", "SelectRouterState"));
    Picture("13-router-selection-resumed");
}

// Typing into an address field after a click, in the real window: the user's clicks and keys through
// XTEST on the LAN address page. An address typed after a click into any of its boxes ends as typed;
// one that is no address is refused in the help pane.
TEST_F(WizardWindowTest, AnAddressTypedAfterAClickInTheRealWindowEndsAsTypedOrIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartOnWelcome());
    // To a frame relay link's own address, the pages on the way answered at the console.
    const struct {
        const char* state;
        const char* command;
        const char* shows;  // what the console prints once the page took the command
    } pages[] = {
        {"SplashState", nullptr, nullptr},
        {"SelectRouterState", "select 10001 Create File for Heron Router", nullptr},
        {"SetupType\\TypeOfSetup", nullptr, nullptr},
        {"SetupType\\QueryModel", "select 1045 HN-B", nullptr},
        {"SetupWAN\\WANDestinationDState", "click 1002", nullptr},
        {"SetupLayer3\\RCNTypeState", nullptr, nullptr},
        {"SetupLayer12\\SelectEncapsulationDState", "click 1010", nullptr},
        {"SetupLayer12\\FrameRelayDState", "set 1028 102", "1028 edit \"DLCI Number\": \"102\""},
    };
    for (const auto& page : pages) {
        ASSERT_TRUE(AtState(page.state));
        if (page.command) {
            Command(page.command);
        }
        if (page.shows) {
            ASSERT_TRUE(Output(page.shows));
        }
        Command("next");
    }
    ASSERT_TRUE(AtState("SetupLayer3\\IPD"));

    // Where each box's digits are (the boxes are right aligned): each box in turn given a second
    // digit, the pixels that change are its first digit; then its second digit changed, those of its
    // second.
    constexpr int kAddress = 1011;
    const char* fills[] = {"1.1.1.1",     "11.1.1.1",    "11.11.1.1",   "11.11.11.1", "11.11.11.11",
                           "10.11.11.11", "10.10.11.11", "10.10.10.11", "10.10.10.10"};
    int firstLeft[4] = {}, firstRight[4] = {}, secondLeft[4] = {}, secondRight[4] = {}, boxY = 0;
    for (int k = 1; k < 9; ++k) {
        SCOPED_TRACE(fills[k]);
        auto show = [&](bool after) {
            const std::string fill = fills[after ? k : k - 1];
            Command("set " + std::to_string(kAddress) + " " + fill);
            ASSERT_TRUE(Output("1011 edit \"IP Address\": \"" + fill + "\""));
        };
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_NO_FATAL_FAILURE(ChangeOf(show, left, top, right, bottom));
        if (k <= 4) {
            firstLeft[k - 1] = left;
            firstRight[k - 1] = right;
        } else {
            secondLeft[k - 5] = left;
            secondRight[k - 5] = right;
        }
        boxY = (top + bottom) / 2;
    }
    // Clicks into a box, left of its digits, between them and right of them.
    int boxX[4], boxLeft[4], boxBetween[4], boxRight[4];
    for (int n = 0; n < 4; ++n) {
        ASSERT_LT(firstRight[n], secondLeft[n]) << n;
        boxX[n] = (firstLeft[n] + firstRight[n]) / 2;
        boxLeft[n] = firstLeft[n] - 2;
        boxBetween[n] = (firstRight[n] + secondLeft[n] + 1) / 2;
        boxRight[n] = secondRight[n] + 1;
    }
    ASSERT_LT(boxRight[0], boxLeft[1]);
    ASSERT_LT(boxRight[2], boxLeft[3]);

    // The issue's own row: a partial address, a click into its third box, a whole address typed.
    Command(std::string("set ") + std::to_string(kAddress) + " 192.168.1.");
    ASSERT_TRUE(Output("1011 edit \"IP Address\": \"192.168.1.\""));
    FocusSeen();
    ClickSeen(boxX[2], boxY);
    Type("192.168.5.1");
    ASSERT_TRUE(PageShows("\"192.168.5.1\"", "SetupLayer3\\IPD"));
    Picture("09-address-typed-after-a-click");

    // Digits without dots after a double click into the last box: laid from the first box.
    ClickSeen(boxX[3], boxY);
    m_x.Click(m_window, boxX[3], boxY);
    Type("192168005002");
    ASSERT_TRUE(PageShows("\"192.168.005.002\"", "SetupLayer3\\IPD"));

    // A whole address of a one-digit first number over one of a one- or two-digit first number, or
    // twelve digits without dots, typed after a click left of, between or right of the first box's
    // digits, or after Home there: that address, wherever the caret was; or refused (456), the
    // field as it was before and the words shown.
    const struct {
        const char* fill;
        const char* way;
        const char* typed;
        const char* shown;
        const char* refusal;  // null: taken
    } cells[] = {
        {"10.1.1.1", "left", "1.2.3.4", "1.2.3.4", nullptr},
        {"10.1.1.1", "between", "1.2.3.4", "1.2.3.4", nullptr},
        {"10.1.1.1", "right", "1.2.3.4", "1.2.3.4", nullptr},
        {"10.1.1.1", "Home", "1.2.3.4", "1.2.3.4", nullptr},
        {"10.1.1.1", "between", "9.9.9.9", "9.9.9.9", nullptr},
        {"1.1.1.1", "left", "9.9.9.9", "9.9.9.9", nullptr},
        {"1.1.1.1", "right", "1.2.3.4", "1.2.3.4", nullptr},
        {"1.1.1.1", "Home", "1.2.3.4", "1.2.3.4", nullptr},
        {"10.1.1.1", "left", "9.9.9.9", "9.9.9.9", nullptr},
        {"1.1.1.1", "right", "192168005001", "192.168.005.001", nullptr},
        {"10.1.1.1", "right", "192168005001", "192.168.005.001", nullptr},
        {"10.1.1.1", "between", "192168005001", "192.168.005.001", nullptr},
        {"10.1.1.1", "right", "1.2.3.456", "10.1.1.1", "The number is out of range."},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(std::string(cell.fill) + ", " + cell.way + ", " + cell.typed);
        Command(std::string("set ") + std::to_string(kAddress) + " " + cell.fill);
        ASSERT_TRUE(Output(std::string("1011 edit \"IP Address\": \"") + cell.fill + "\""));
        const std::string way = cell.way;
        ClickSeen(way == "left" ? boxLeft[0] : way == "between" ? boxBetween[0] : boxRight[0], boxY);
        if (way == "Home") {
            ASSERT_TRUE(m_x.Key("Home"));
        }
        Type(cell.typed);
        if (cell.refusal) {
            ASSERT_TRUE(PageShows(cell.refusal, "SetupLayer3\\IPD"));
        }
        ASSERT_TRUE(PageShows(std::string("\"") + cell.shown + "\"", "SetupLayer3\\IPD"));
    }
    Picture("16-address-refused-in-the-first-box");

    // A fifth number after a click into the second box: refused in the help pane.
    ClickSeen(boxX[1], boxY);
    Type("1.2.3.4.5");
    ASSERT_TRUE(PageShows("This is not an address.", "SetupLayer3\\IPD"));
    Picture("10-address-refused");
    ASSERT_NO_FATAL_FAILURE(InputTaken());  // the 5 too, before the console sets the field again

    // A refused first key after a click right of the last box's digits: nothing after it is taken
    // and the words stay.
    Command(std::string("set ") + std::to_string(kAddress) + " 192.168.1.25");
    ASSERT_TRUE(Output("1011 edit \"IP Address\": \"192.168.1.25\""));
    ClickSeen(boxX[0], boxY);  // the caret away from the last box first
    ClickSeen(boxRight[3], boxY);
    Type("x0");
    ASSERT_TRUE(PageShows("This is not an address.", "SetupLayer3\\IPD"));
    ASSERT_NO_FATAL_FAILURE(InputTaken());  // the 0 too
    ASSERT_TRUE(PageShows("\"192.168.1.25\"", "SetupLayer3\\IPD"));

    // One digit with no room after "25": refused in words, the address kept whole.
    ClickSeen(boxRight[3], boxY);
    Type("7");
    ASSERT_TRUE(PageShows("The number is out of range.", "SetupLayer3\\IPD"));
    ASSERT_NO_FATAL_FAILURE(InputTaken());
    ASSERT_TRUE(PageShows("\"192.168.1.25\"", "SetupLayer3\\IPD"));
    Picture("19-digit-with-no-room-refused");
}

// Typing into a time field in the real window: the earliest time of the cost control page (a Wren
// router with an ISDN port, in a file setup, the page jumped to from the WAN interface; the PC's
// 12-hour clock). A refused first key stops the
// rest of what is typed and its words stay; hours emptied and refused on Next stay empty, and Next
// refuses again, until the user types them.
TEST_F(WizardWindowTest, ATimeTypedInTheRealWindowEndsAsTypedOrIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartOnWelcome());
    const struct {
        const char* state;
        const char* command;
    } pages[] = {{"SplashState", nullptr},
                 {"SelectRouterState", "select 10001 Create File for Wren Router"},
                 {"SetupType\\TypeOfSetup", nullptr},
                 {"SetupType\\QueryModel", "select 1045 WN-A"}};  // its ISDN BRI card
    for (const auto& page : pages) {
        ASSERT_TRUE(AtState(page.state));
        if (page.command)
            Command(page.command);
        Command("next");
    }
    ASSERT_TRUE(AtState("SetupWAN\\SelectWANIFDState"));
    Command("jump SetupLayer3\\CostControl");
    ASSERT_TRUE(OnPage("Cost Control Settings"));
    constexpr const char* kCost = "SetupLayer3\\CostControl";
    // The earliest time set at the console, its parts' lines sent at once: each line is taken once
    // the one before it is done (not inside it while it types).
    auto SetTime = [&](const std::string& hours, const std::string& minutes) {
        const std::pair<int, std::string> parts[] = {{1100, hours}, {1101, minutes}, {1102, "AM"}};
        for (const auto& [id, text] : parts)
            Command("set " + std::to_string(id) + " " + text);
        for (const auto& [id, text] : parts)
            ASSERT_TRUE(Output(std::to_string(id) + " edit: \"" + text + "\"\n"));
    };
    Command("check 3305");
    ASSERT_TRUE(Output("3305 check \"Restrict Time of day when Data calls can be made\": [x]"));
    FocusSeen();

    // Where the hours' digits end: their second digit changed, the pixels that change.
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_NO_FATAL_FAILURE(ChangeOf([&](bool eight) { SetTime(eight ? "08" : "07", "05"); }, left, top, right, bottom));
    const int hoursRight = right + 1, hoursY = (top + bottom) / 2;

    // In 07:05 AM a letter refused first, then a digit: the digit is not taken, the words stay; 13:45
    // is refused in the words of the 12-hour form. The field stays 07:05 AM. Alt+E gives the hours
    // the keyboard, their digits selected; a click puts the caret after them; End at the field's
    // end, after AM.
    const struct {
        const char* way;
        const char* typed;
        const char* words;
    } cells[] = {{"alt+e", "x5", "This is not a time."},
                 {"click", "x5", "This is not a time."},
                 {"End", "x5", "This is not a time."},
                 {"alt+e", "13:45", "with AM or PM, hours are from 1 to 12"}};
    for (const auto& cell : cells) {
        const std::string way = cell.way;
        SCOPED_TRACE(way + ", " + cell.typed);
        ASSERT_NO_FATAL_FAILURE(SetTime("07", "05"));
        ASSERT_TRUE(PageShows("Help: ", kCost)) << "the words of a refusal before";
        if (way == "click") {
            ClickSeen(hoursRight, hoursY);
        } else {
            ASSERT_TRUE(m_x.Key("alt+e"));
        }
        if (way == "End") {
            ASSERT_TRUE(m_x.Key("End"));
        }
        Type(cell.typed);
        ASSERT_TRUE(PageShows(cell.words, kCost));
        ASSERT_NO_FATAL_FAILURE(InputTaken());  // the keys refused after the first one too
        ASSERT_TRUE(PageShows("1100 edit: \"07\"\n  1101 edit: \"05\"\n  1102 edit: \"AM\"\n", kCost));
    }
    Picture("17-time-refused");

    // 01:30 AM, the hours emptied: Next refuses it in words, twice, and the hours stay empty; the
    // hours typed then, Next takes the time typed.
    ASSERT_NO_FATAL_FAILURE(SetTime("01", "30"));
    ASSERT_TRUE(m_x.Key("alt+e"));
    ASSERT_TRUE(m_x.Key("Delete"));
    ASSERT_TRUE(PageShows("1100 edit: \"\"\n  1101 edit: \"30\"\n", kCost));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_x.Key("alt+n"));
        ASSERT_NO_FATAL_FAILURE(InputTaken());  // this Next, not the one before
        ASSERT_TRUE(PageShows("The earliest time is not complete.", kCost));
        ASSERT_TRUE(PageShows("1100 edit: \"\"\n  1101 edit: \"30\"\n  1102 edit: \"AM\"\n", kCost));
    }
    Picture("18-time-not-complete");
    Type("7");
    Press("alt+n", "LAN IP Address and Mask");
    Press("alt+b", "Cost Control Settings");
    ASSERT_TRUE(PageShows("1100 edit: \"07\"\n  1101 edit: \"30\"\n  1102 edit: \"AM\"\n", kCost));
}

// A road with NAT (an ISDN provider) in the real window at its normal size, the pages answered at
// the console: forward to the file page and back to the first, a picture of each page drawn, to
// look at the task list's current row (its rows are checked whole on the display offscreen).
TEST_F(WizardWindowTest, TheRoadWithNatWalkedForwardAndBackInTheRealWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartOnWelcome());
    const struct {
        const char* state;
        std::vector<std::string> commands;
    } pages[] = {
        {"SplashState", {}},
        {"SelectRouterState", {"select 10001 Create File for Heron Router"}},
        {"SetupType\\TypeOfSetup", {}},
        {"SetupType\\QueryModel", {"select 1045 HN-C", "check 1051", "check 1054"}},
        {"HeronSetup\\HeronSelectWANIFDState", {}},
        {"SetupWAN\\WANDestinationDState", {}},
        {"SetupLayer12\\ISDNSettingsDState", {"select 1002 AT&T 5ESS"}},
        {"SetupLayer12\\ISDNPhoneDState", {"set 1020 5551234"}},
        {"SetupLayer12\\PPPDState", {"set 1024 branch", "set 1025 Ppp-secret-1", "set 1041 central"}},
        {"SetupLayer3\\NATPoolD", {}},
        {"SetupLayer3\\IPD", {}},
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {}},
        {"SetupMisc\\RouterSecurity", {"set 1011 Branch", "set 1012 Read-only-7", "set 1085 Enable-7x"}},
        {"SetupLayer3\\IPD", {"set 1011 192.168.1.1", "set 1012 255.255.255.0"}},
        {"SetupTest\\SaveToFile", {}},
    };
    constexpr int kPages = static_cast<int>(std::size(pages));
    // The page of state drawn after a move (the window's title changed from title), and its picture.
    std::string title = m_x.Title(m_window);
    auto drawn = [&](const std::string& state, const std::string& picture, bool moved) {
        ASSERT_TRUE(AtState(state));
        if (moved) {
            ASSERT_TRUE(m_x.WaitForTitle(m_window, [&](const std::string& t) { return t != title; }, kWait))
                << "the window still shows " << title;
        }
        title = m_x.Title(m_window);
        Picture(picture);
    };
    for (int n = 0; n < kPages; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "20-nat-road-forward-%02d", n + 1);
        ASSERT_NO_FATAL_FAILURE(drawn(pages[n].state, name, n > 0));
        for (const std::string& command : pages[n].commands)
            Command(command);
        if (n + 1 < kPages)
            Command("next");
    }
    for (int n = kPages - 2; n >= 0; --n) {
        ASSERT_TRUE(m_x.Key("alt+b"));
        char name[64];
        std::snprintf(name, sizeof name, "21-nat-road-back-%02d", n + 1);
        ASSERT_NO_FATAL_FAILURE(drawn(pages[n].state, name, true));
    }
}

// At twice the scale on a screen 1280 pixels wide the whole frame still fits it.
class LargeScaleWindowTest : public WizardWindowTest {
protected:
    LargeScaleWindowTest()
    {
        m_screenWidth = 1280;
        m_screenHeight = 1024;
    }
};

TEST_F(LargeScaleWindowTest, TheWizardFitsTheScreenAtTwiceTheScale)
{
    m_program = Spawn({}, "", true, {"QT_SCALE_FACTOR=2"});
    ASSERT_GT(m_program, 0);
    ASSERT_TRUE(Output("with the display"));
    m_window = m_x.WaitForWindow([](const std::string& t) { return EndsWith(t, " - Welcome"); }, kWait);
    ASSERT_NE(m_window, 0u) << m_printed;
    Picture("07-welcome-scale-2");
    ExpectOnScreen(m_window, true);

    // A long road in the task list, and the LAN page's picture of the router's ports, at this
    // scale: to look at (the current task in sight, the picture whole).
    const struct {
        const char* state;
        const char* command;
    } pages[] = {{"SplashState", nullptr},
                 {"SelectRouterState", "select 10001 Create File for Heron Router"},
                 {"SetupType\\TypeOfSetup", nullptr},
                 {"SetupType\\QueryModel", "select 1046 Serial"},
                 {"HeronSetup\\HeronSelectWANIFDState", nullptr},
                 {"SetupWAN\\WANDestinationDState", nullptr},
                 {"SetupLayer12\\SelectEncapsulationDState", nullptr}};
    for (const auto& page : pages) {
        ASSERT_TRUE(AtState(page.state));
        if (page.command)
            Command(page.command);
        Command("next");
    }
    ASSERT_TRUE(AtState("SetupLayer3\\IPD"));
    ASSERT_TRUE(OnPage("WAN IP Address and Mask"));
    Picture("14-wan-address-scale-2");
    Command("jump SetupLayer3\\ConfigLANIfsS");
    ASSERT_TRUE(OnPage("LAN IP Address and Mask"));
    Picture("15-lan-address-scale-2");
}

// The monitor's main window: in the middle of the screen, resizable down to the size its pages
// need, and told so.
TEST_F(WizardWindowTest, TheMonitorOpensInTheMiddleOfTheScreen)
{
    m_program = Spawn({"-s", "monitor"}, "", true);
    ASSERT_GT(m_program, 0);
    m_window = m_x.WaitForWindow([](const std::string& t) { return t.find("Kolvex Trellan Monitor") != std::string::npos; }, kWait);
    ASSERT_NE(m_window, 0u) << m_printed;
    Picture("08-monitor");
    ExpectOnScreen(m_window, true);
    int width = 0, height = 0, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(m_x.Size(m_window, width, height));
    ASSERT_TRUE(m_x.SizeHints(m_window, minWidth, minHeight, maxWidth, maxHeight));
    EXPECT_GT(minWidth, 0);
    EXPECT_LE(minWidth, width);
    EXPECT_LE(minHeight, height);
    EXPECT_TRUE(maxWidth == 0 || maxWidth > width) << "the main window is resizable";
}

// The console beside the display: it works on the dialog in front (the critical errors over the
// mail settings), and "answer yes" answers the wizard's exit question, which ends the program.
TEST_F(WizardWindowTest, TheConsoleWorksTheDialogInFrontAndAnswersTheExitQuestionWithTheDisplay)
{
    m_program = Spawn({"-s", "monitor"}, "", true);
    ASSERT_GT(m_program, 0);
    ASSERT_TRUE(Output("with the display"));
    const WindowId adding = m_x.WaitForWindow([](const std::string& t) { return t == "Add New Router"; }, kWait);
    ASSERT_NE(adding, 0u) << m_printed;
    Command("click 2");
    ASSERT_TRUE(m_x.WaitForWindowGone(adding, kWait));
    m_window = m_x.WaitForWindow([](const std::string& t) { return t.find("Kolvex Trellan Monitor") != std::string::npos; }, kWait);
    ASSERT_NE(m_window, 0u) << m_printed;
    Command("menu E-Mail Settings");
    ASSERT_NE(m_x.WaitForWindow([](const std::string& t) { return t == "E-Mail Notification"; }, kWait), 0u)
        << (Output("never"), m_printed);
    Command("click 2200");
    const WindowId errors = m_x.WaitForWindow([](const std::string& t) { return t == "Critical Errors"; }, kWait);
    ASSERT_NE(errors, 0u);
    Command("show");
    ASSERT_TRUE(Output("== Critical Errors ==  (dialog)\n"));
    Command("check 2200 WAN link up.");
    ASSERT_TRUE(Output("[x]  WAN link up. \n"));
    EXPECT_TRUE(m_x.SavePicture(errors, m_pictures + "/11-critical-errors-over-mail.png", kWait));
    Command("answer cancel");
    ASSERT_TRUE(m_x.WaitForWindowGone(errors, kWait));
    Command("show");
    ASSERT_TRUE(Output("== E-Mail Notification ==  (dialog)\n"));
    const WindowId mail = m_x.WaitForWindow([](const std::string& t) { return t == "E-Mail Notification"; }, kWait);
    Command("answer cancel");
    ASSERT_TRUE(m_x.WaitForWindowGone(mail, kWait));
    Command("exit");
    ASSERT_TRUE(Output("exit: the program ends\n"));
    int status = -1;
    ASSERT_EQ(::waitpid(m_program, &status, 0), m_program);
    m_program = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The wizard: its exit question answered at the console.
    ::close(m_input);
    ::close(m_output);
    m_input = m_output = -1;
    m_printed.clear();
    m_read = 0;
    m_program = Spawn({}, "", true);
    ASSERT_GT(m_program, 0);
    m_window = m_x.WaitForWindow([](const std::string& t) { return EndsWith(t, " - Welcome"); }, kWait);
    ASSERT_NE(m_window, 0u) << m_printed;
    Command("exit");
    const std::string frameTitle = m_x.Title(m_window);
    const std::string product = frameTitle.substr(0, frameTitle.find(" - "));
    const WindowId question = m_x.WaitForWindow([&](const std::string& t) { return t == product; }, kWait);
    ASSERT_NE(question, 0u);
    Command("answer yes");
    ASSERT_TRUE(m_x.WaitForWindowGone(m_window, kWait)) << m_printed;
    ASSERT_EQ(::waitpid(m_program, &status, 0), m_program);
    m_program = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
