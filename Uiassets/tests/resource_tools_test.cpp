// The build's resource tools on small fixtures: what a deliverable's resources become in a package,
// and which mistakes stop the build.
#include "Widgetry/RtfBufferManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Drives the resource tools and a CMake configuration as real child processes over small files
// written to a temporary directory. A test writes its inputs, runs a tool through the fixture,
// then judges the exit status, the error output and the files left behind. Where a test has a
// valid input, it runs that too, so a refusal in the table of mistakes can be laid to the one
// thing the case changes. The cases of a table share one directory and often one output path, so
// what an earlier run left there matters to a later check.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The status is the child's exit code, or -1 when it could not be started or was ended by a
// signal. The errors hold standard error only. Since -1 also differs from 0, a case that expects a
// refusal must check the message too, or a tool that did not start would pass for one that refused
// its input.
struct RUN {
    int status;
    std::string errors;
};

class ResourceToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X's in place, so it needs a writable string,
        // and m_dir is taken only after it succeeds.
        std::string tmpl = (fs::temp_directory_path() / "trellan-tools-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        // Lets a name carry folders, as "res/page.strings" does in the configuration test.
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode keeps the \r\n of the RTF fixtures as written. The stream is a temporary, so
        // it is flushed and closed at the end of this statement, before a tool can open the file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Read(const std::string& name)
    {
        // A file that does not exist reads as empty text, not as an error; the caller's check of
        // the size or the content has to notice it.
        std::ifstream in(m_dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a program by absolute path; its error output is kept.
    RUN Run(const std::string& program, std::vector<std::string> args)
    {
        // The program's path becomes argv[0], which is also what is spawned. The pointers gathered
        // below point into the strings of args, so args must not change between that loop and the
        // spawn.
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        const std::string errors = m_dir + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC empties the file on each run, so a message from an earlier case of the same
        // table cannot satisfy a later one.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int status = -1;
        // posix_spawn returns 0 on success and does not search PATH, hence the absolute path.
        // Waiting for the child ensures that its output files and stderr.txt are complete before
        // they are read.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("stderr.txt")};
    }
    static std::string Tool(const char* name) { return std::string(TRELLAN_BIN_DIR) + "/../tools/" + name; }

    std::string m_dir;
};

// Holds the two pictures that kPage refers to, and the "mark" drawing, whose id 2520 an indicator
// receives in the join.
constexpr const char* kManifest = "bitmap 2520 16x16 mark\nbitmap 2500 32x32 logo\n";

// Each family overrides a different control: heron the label's text, wren the picture's image. A
// join for one family thus also shows that the other's override is ignored and the default stays.
constexpr const char* kPage = R"({"dialogs": [{"id": 3701, "size": [200, 100], "controls": [
  {"id": 3702, "kind": "label", "text": "Router name", "rect": [8, 8, 60, 8],
   "family": {"heron": {"text": "Heron name"}}},
  {"id": 3703, "kind": "picture", "image": 2500, "rect": [8, 20, 20, 20],
   "family": {"wren": {"image": 2520}}},
  {"id": 3704, "kind": "indicator", "rect": [80, 8, 8, 8]}
]}]})";

TEST_F(ResourceToolsTest, AFamilyTakesItsOverridesAndIndicatorsBecomeTheSharedHiddenMark)
{
    const std::string manifest = Write("pictures.txt", kManifest), page = Write("page.rc.json", kPage);
    // For wren the controls come out as "Router name" and picture 2520, for heron as "Heron name"
    // and picture 2500. The "family" key itself must be gone from the result, and the indicator
    // turns into the same hidden picture for both.
    for (const char* family : {"wren", "heron"}) {
        const std::string out = std::string(family) + ".rc.json";
        RUN r = Run(Tool("trellan_rcjoin"), {m_dir + "/" + out, "x.res", "--family", family, "--pictures", manifest,
                                             "--own", page});
        ASSERT_EQ(r.status, 0) << r.errors;
        const json controls = json::parse(Read(out))["dialogs"][0]["controls"];
        const bool heron = std::string(family) == "heron";
        EXPECT_EQ(controls[0]["text"], heron ? "Heron name" : "Router name") << family;
        EXPECT_EQ(controls[1]["image"], heron ? 2500 : 2520) << family;
        EXPECT_FALSE(controls[0].contains("family") || controls[1].contains("family")) << family;
        EXPECT_EQ(controls[2]["kind"], "picture");
        EXPECT_EQ(controls[2]["image"], 2520);
        EXPECT_EQ(controls[2]["style"], json::array({"hidden"}));
    }
}

TEST_F(ResourceToolsTest, MistakesInADeliverablesWindowResourcesStopTheJoin)
{
    const std::string manifest = Write("pictures.txt", kManifest), page = Write("page.rc.json", kPage);
    // Passed without --own, this stands for the frame's dialogs; the second case collides with its
    // id 2504.
    const std::string base = Write("base.rc.json", R"({"dialogs": [{"id": 2504, "size": [10, 10]}]})");
    struct CASE {
        const char* name;
        std::string file;
        bool withManifest;
        const char* says;
    } cases[] = {
        {"a dialog id another deliverable gives", Write("b.rc.json", R"({"dialogs": [{"id": 3701, "size": [9, 9]}]})"),
         true, "dialogs 3701 is also given by"},
        {"a dialog id of the frame", Write("c.rc.json", R"({"dialogs": [{"id": 2504, "size": [9, 9]}]})"), true,
         "dialogs 2504 is also given by"},
        {"a picture the module lacks",
         Write("d.rc.json", R"({"dialogs": [{"id": 9, "size": [9, 9], "controls": [
           {"id": 5, "kind": "picture", "image": 4711, "rect": [0, 0, 4, 4]}]}]})"),
         true, "dialog 9, control 5: bitmap 4711 is not in the module"},
        {"an override of a field other than text and image",
         Write("e.rc.json", R"({"dialogs": [{"id": 8, "size": [9, 9], "controls": [
           {"id": 5, "kind": "label", "rect": [0, 0, 4, 4], "family": {"heron": {"rect": [1, 1, 1, 1]}}}]}]})"),
         true, "overrides only text and image"},
        {"an unknown family",
         Write("f.rc.json", R"({"dialogs": [{"id": 7, "size": [9, 9], "controls": [
           {"id": 5, "kind": "label", "rect": [0, 0, 4, 4], "family": {"finch": {"text": "x"}}}]}]})"),
         true, "unknown family \"finch\""},
        {"an indicator without the mark",
         Write("g.rc.json", R"({"dialogs": [{"id": 6, "size": [9, 9], "controls": [
           {"id": 5, "kind": "indicator", "rect": [0, 0, 4, 4]}]}]})"),
         false, "no manifest paints the \"mark\""},
        {"a picture that names none (an empty frame until some page fills it)",
         Write("h.rc.json", R"({"dialogs": [{"id": 5, "size": [9, 9], "controls": [
           {"id": 4, "kind": "picture", "rect": [0, 0, 4, 4]}]}]})"),
         true, "dialog 5, control 4: a picture that names no picture"},
    };
    for (const CASE& c : cases) {
        // Without pictures, the page alone would fail already.
        std::vector<std::string> args = {m_dir + "/out.rc.json", "x.res", base};
        // The case without the mark leaves out both the manifest and kPage, because kPage needs
        // picture 2500 and has an indicator of its own. Only the base and the case's file are left
        // to cause the error.
        if (c.withManifest)
            args.insert(args.end(), {"--pictures", manifest, "--own", page});
        args.insert(args.end(), {"--own", c.file});
        RUN r = Run(Tool("trellan_rcjoin"), args);
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
    }
    // All the cases name this one output path, so a single check at the end shows that no refused
    // join left a result.
    EXPECT_FALSE(fs::exists(m_dir + "/out.rc.json"));
}

TEST_F(ResourceToolsTest, APictureOfADeliverableNeverReplacesAnotherDeliverablesOrThePackages)
{
    const std::string frame = Write("frame.txt", "bitmap 2500 32x32 logo\nbitmap 2520 16x16 mark\n");
    // Bitmap 2500 is in the frame's list too, with another size, and the join still succeeds:
    // lists given by --pictures may repeat an id, those given by --own-pictures may not.
    const std::string package = Write("package.txt", "bitmap 2500 40x40 logo\nbitmap 160 14x13 tick\n");
    // Icon 160 stands beside the package's bitmap 160 without a clash, since ids are compared
    // within one kind of picture.
    const std::string own = Write("own.txt", "bitmap 3801 40x60 apply mode=0 step=1\nicon 160 32x32 router\n");
    const std::string out = m_dir + "/out.rc.json";
    RUN ok = Run(Tool("trellan_rcjoin"),
                 {out, "x.res", "--pictures", frame, "--pictures", package, "--own-pictures", own});
    ASSERT_EQ(ok.status, 0) << ok.errors;
    const json joined = json::parse(Read("out.rc.json"));
    // The path is built from the second argument, the kind and the id.
    EXPECT_EQ(joined["bitmaps"]["3801"], "x.res/bitmap/3801.bmp");
    EXPECT_TRUE(joined["icons"].contains("160"));
    EXPECT_FALSE(joined["icons"].contains("2500")) << "a bitmap is no icon";

    struct CASE {
        const char* name;
        std::string file;
        const char* says;
    } cases[] = {
        {"an id of the package", Write("a.txt", "bitmap 160 10x10 tick\n"), "bitmap 160 is also given by"},
        {"an id of another deliverable", Write("b.txt", "bitmap 3801 40x60 apply mode=1 step=1\n"),
         "bitmap 3801 is also given by"},
    };
    for (const CASE& c : cases) {
        // The valid own list comes along in both cases. The second repeats its bitmap 3801 with
        // another mode, which shows that the id alone makes the clash.
        RUN r = Run(Tool("trellan_rcjoin"), {m_dir + "/bad.rc.json", "x.res", "--pictures", frame, "--pictures",
                                             package, "--own-pictures", own, "--own-pictures", c.file});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
    }
}

// The pictures' painter: what it refuses, and the apply page's progress told step by step.
TEST_F(ResourceToolsTest, ThePainterDrawsEachStepApartAndRefusesWhatItCannotDraw)
{
    std::string steps;
    // Covers the whole range of mode 0: step 19 is drawn here, and step 20 is refused in the table
    // below.
    for (int step = 1; step <= 19; ++step)
        steps += "bitmap " + std::to_string(step) + " 133x191 apply mode=0 step=" + std::to_string(step) + "\n";
    RUN ok = Run(Tool("trellan_paint"), {Write("steps.txt", steps), m_dir + "/out"});
    ASSERT_EQ(ok.status, 0) << ok.errors;
    std::set<std::string> pictures;
    for (int step = 1; step <= 19; ++step) {
        const std::string bmp = Read("out/bitmap/" + std::to_string(step) + ".bmp");
        // The 54 bytes are the two BMP headers, 14 and 40. A row takes 133 * 3 = 399 bytes,
        // rounded up to a multiple of four, so the file has 54 + 76400 = 76454 bytes.
        ASSERT_EQ(bmp.size(), 54u + 400u * 191u) << step;  // 24-bit rows of 133 pixels, padded to 400 bytes
        // Equal files collapse into one entry of the set, so 19 entries at the end mean that no
        // two steps have the same bytes.
        pictures.insert(bmp);
    }
    EXPECT_EQ(pictures.size(), 19u) << "two steps look alike";

    struct CASE {
        const char* name;
        const char* line;
        const char* says;
    } cases[] = {
        {"an unknown drawing", "bitmap 1 16x16 sketch\n", "unknown drawing sketch"},
        {"an unknown option", "bitmap 1 16x16 router shade=1\n", "unknown option shade=1"},
        {"a step the mode has not", "bitmap 1 133x191 apply mode=0 step=20\n", "step out of the mode's range"},
        {"nothing but the background", "bitmap 1 10x10 tick bg=00A000\n", "the picture is empty"},
        {"a size out of range", "bitmap 1 4x4 tick\n", "size out of range"},
    };
    for (const CASE& c : cases) {
        RUN r = Run(Tool("trellan_paint"), {Write("bad.txt", c.line), m_dir + "/bad"});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
    }
}

TEST_F(ResourceToolsTest, StringsOfDeliverablesNeverReplaceEachOthersOrThePackages)
{
    const std::string base = Write("base.strings", "# frame\n8008 Welcome\n8019 Trellan\n");
    // A plain file may replace a string of the one before it: 8019 changes from "Trellan" to
    // "Trellan for Wren". The same kind of repeat in a file given by --own is an error, as the
    // case with 8008 shows.
    const std::string family = Write("wren.strings", "8019 Trellan for Wren\n");
    // The blank line and the # line must be skipped, not refused as lines that are no string.
    const std::string own = Write("page.strings", "3701 Router Security\n\n# note\n3702 Use a VTY login\n");
    RUN ok = Run(Tool("trellan_strjoin"), {m_dir + "/out.strings", base, family, "--own", own});
    ASSERT_EQ(ok.status, 0) << ok.errors;
    const std::string joined = Read("out.strings");
    EXPECT_NE(joined.find("8019 Trellan for Wren\n"), std::string::npos);
    EXPECT_NE(joined.find("3702 Use a VTY login\n"), std::string::npos);

    struct CASE {
        const char* name;
        std::string file;
        const char* says;
    } cases[] = {
        {"an id of another deliverable", Write("b.strings", "3702 Again\n"), "string 3702 is also given at"},
        {"an id of the package", Write("c.strings", "8008 Hello\n"), "string 8008 is also given at"},
        {"a line that is no string", Write("d.strings", "3705 fine\nRouter Security\n"), "d.strings:2: not"},
    };
    for (const CASE& c : cases) {
        RUN r = Run(Tool("trellan_strjoin"), {m_dir + "/bad.strings", base, "--own", own, "--own", c.file});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
    }
}

TEST_F(ResourceToolsTest, HelpSectionsOfEveryDeliverableJoinIntoOneHelpTextThePagesRead)
{
    const std::string opening = Write("opening.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n"
                                                     "HEADER{\\b Help: }/HEADER\r\n");
    // The rest of the RTFID line is the section's title and is not part of the text that GetText
    // returns.
    const std::string a = Write("a.help.rtf", "RTFID_3701 Security\\par\r\nThe router's passwords.\\par\r\n");
    // The same section form with a blank line ahead and an empty title whose \par stands on a line
    // of its own; the text must still start at "The second."
    const std::string b = Write("b.help.rtf", "\r\nRTFID_12\r\n\\par\r\nThe second.\\par\r\n");
    RUN ok = Run(Tool("trellan_helpjoin"), {m_dir + "/help.rtf", opening, a, b});
    ASSERT_EQ(ok.status, 0) << ok.errors;
    // Reads the joined file with the class from Widgetry, so the test covers the agreement between
    // the tool's output and its reader, not just the tool.
    CRtfBufferManager help;
    ASSERT_TRUE(help.Load((m_dir + "/help.rtf").c_str()));
    char* text = nullptr;
    ASSERT_EQ(help.GetText(3701, &text), S_OK);
    EXPECT_EQ(std::string(text), "The router's passwords.\\par\r\n");
    ASSERT_EQ(help.GetText(12, &text), S_OK);
    EXPECT_EQ(std::string(text), "The second.\\par\r\n");

    struct CASE {
        const char* name;
        std::string file;
        const char* says;
    } cases[] = {
        {"a section of another deliverable", Write("c.help.rtf", "RTFID_12 Again\\par\r\nx\\par\r\n"),
         "section 12 is also given at"},
        {"text before the first section", Write("d.help.rtf", "HEADER/HEADER\r\nRTFID_20 x\\par\r\n"),
         "text before the first section"},
        {"no section", Write("e.help.rtf", "\r\n"), "no section"},
        {"a section number out of range", Write("f.help.rtf", "RTFID_70000 x\\par\r\n"), "not a section number"},
    };
    for (const CASE& c : cases) {
        RUN r = Run(Tool("trellan_helpjoin"), {m_dir + "/bad.rtf", opening, a, b, c.file});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
    }
    EXPECT_FALSE(fs::exists(m_dir + "/bad.rtf"));
}

// The declaration of a deliverable's resources, configured on its own: a forgotten or a missing
// resource stops the configuration.
TEST_F(ResourceToolsTest, AResourceThatIsNotDeclaredOrDoesNotExistStopsTheConfiguration)
{
    Write("res/page.rc.json", "{}");
    // Stays on disk in all three cases; leaving it out of the declared list is what makes it the
    // forgotten file.
    Write("res/page.strings", "3701 x\n");
    struct CASE {
        const char* name;
        const char* declared;
        // Null marks the case that must configure without error.
        const char* says;
    } cases[] = {
        {"all declared", "res/page.rc.json res/page.strings", nullptr},
        {"a forgotten file", "res/page.rc.json", "res/page.strings is a resource that is not declared"},
        {"a missing file", "res/page.rc.json res/page.strings res/gone.help.rtf",
         "the declared resource res/gone.help.rtf does not exist"},
    };
    for (const CASE& c : cases) {
        // The declared names go in unquoted, so CMake splits them at the spaces into separate
        // arguments. The project enables no language, which spares the search for a compiler.
        Write("CMakeLists.txt", std::string("cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\n"
                                            "include(" TRELLAN_SOURCE_DIR "/cmake/Trellan.cmake)\n"
                                            "trellan_declare_resources(Page FILES ") +
                                    c.declared + ")\n");
        // Removes the cache of the case before, so each configuration starts afresh.
        fs::remove_all(m_dir + "/build");
        RUN r = Run(CMAKE_COMMAND, {"-S", m_dir, "-B", m_dir + "/build"});
        if (!c.says) {
            EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
        } else {
            EXPECT_NE(r.status, 0) << c.name;
            EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.name << ": " << r.errors;
        }
    }
}

}  // namespace
