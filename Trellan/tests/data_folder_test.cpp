// Where the user's data lives, and the data an earlier version left beside the program moved there.
#include "Trellan/DataFolder.h"

#include "Hubcore/tests/IsolatedTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Choose gets all three candidates as arguments, so the test need not touch the environment. The
// rows go down the order of preference, each making the candidates above it unusable in some way.
TEST(DataFolder, TheNamedFolderElseTheXdgDataHomeElseTheHomesDataFolder)
{
    const std::string root = hub_test::TempFolder("trellan-datachoice");
    // These are path strings only. None of the three folders is created here, so Choose has to
    // answer for a folder that does not exist yet.
    const std::string named = root + "/named", xdg = root + "/xdg", home = root + "/home";
    // The pointers borrow from the strings above, which outlive the rows. They are pointers so
    // that a row can tell null (no value at all) from an empty text.
    struct Case {
        const char *named, *xdg, *home;
        std::string folder;
    };
    // Empty and null both count as not given, and a relative xdg is passed over like a missing
    // one: "relative/data" gives home + "/.local/share/trellan". Only the named folder is used as
    // it stands; the others get a folder of their own below them. With nothing to go by the answer
    // is empty. The failure message prints "-" for null, since a null char pointer must not be
    // streamed.
    for (const Case& c : {Case{named.c_str(), xdg.c_str(), home.c_str(), named},
                          Case{"", xdg.c_str(), home.c_str(), xdg + "/trellan"},
                          Case{nullptr, "relative/data", home.c_str(), home + "/.local/share/trellan"},
                          Case{nullptr, "", home.c_str(), home + "/.local/share/trellan"},
                          Case{nullptr, nullptr, nullptr, ""}})
        EXPECT_EQ(data_folder::Choose(c.named, c.xdg, c.home), c.folder) << (c.named ? c.named : "-") << " "
                                                                         << (c.xdg ? c.xdg : "-");
}

// One folder holding both data and other files is moved once, then again. The first pass checks
// the lists, the disk and the note against each other; the second must find no work.
TEST(DataFolder, TheEarlierDataMovesOnceAndNothingIsOverwrittenOrLeftBehindSilently)
{
    const std::string root = hub_test::TempFolder("trellan-datafolder");
    const std::string program = root + "/bin", data = root + "/data";
    fs::create_directories(program);
    fs::create_directories(data);
    // Each file's text carries its own name, so a later read shows which file ended up where. The
    // ending decides, in either case: "cfg" has no dot before it and "notes.cfg.txt" ends in .txt,
    // so both stay.
    for (const char* name : {"Branch.CFG", "Trellan.cfg", "TRELLAN.STM", "trellan.ini", "home.cfg",
                             // shipped, or not the data's
                             "ModelDB.txt", "DataHeron.tag", "trellan.plugins", "trellan", "cfg", "notes.cfg.txt"})
        hub_test::WriteFile(program + "/" + name, std::string("old ") + name);
    // A folder whose name ends like a data file: only files may be moved, so it has to stay.
    fs::create_directories(program + "/sub.cfg");
    // Takes the name before the move, which forces the program's home.cfg to arrive under another
    // one.
    hub_test::WriteFile(data + "/home.cfg", "newer");

    const data_folder::Moved result = data_folder::MoveEarlierData(program, data);
    using P = std::vector<data_folder::Placed>;
    // The vectors are compared in order, while a directory is listed in no set order, so the
    // result has to be sorted. The order is by byte, capitals first: "TRELLAN.STM" comes before
    // "Trellan.cfg" because 'R' sorts before 'r'.
    EXPECT_EQ(result.moved, (P{{"Branch.CFG", "Branch.CFG"},
                               {"TRELLAN.STM", "TRELLAN.STM"},
                               {"Trellan.cfg", "Trellan.cfg"},
                               {"home.cfg", "home (earlier).cfg"},
                               {"trellan.ini", "trellan.ini"}}));
    EXPECT_TRUE(result.copied.empty());
    EXPECT_TRUE(result.kept.empty());
    // The text "old " plus the former name proves that the right file arrived, and the missing
    // source proves a move rather than a copy.
    for (const data_folder::Placed& file : result.moved) {
        EXPECT_EQ(hub_test::ReadFile(data + "/" + file.to), "old " + file.from);
        EXPECT_FALSE(fs::exists(program + "/" + file.from)) << file.from;
    }
    EXPECT_EQ(hub_test::ReadFile(data + "/home.cfg"), "newer");
    for (const char* name : {"ModelDB.txt", "DataHeron.tag", "trellan.plugins", "trellan", "cfg", "notes.cfg.txt"})
        EXPECT_TRUE(fs::exists(program + "/" + name)) << name;
    EXPECT_TRUE(fs::is_directory(program + "/sub.cfg"));

    // A file is named twice, with "as", only when its name changed. The closing sentence about
    // files left as they were is there because home.cfg was taken; a move without such a clash has
    // no such sentence.
    EXPECT_EQ(data_folder::Note(result, program, data),
              "Your data now lives in " + data + ". Moved there from " + program +
                  ": \"Branch.CFG\", \"TRELLAN.STM\", \"Trellan.cfg\", \"home.cfg\" as \"home (earlier).cfg\", "
                  "\"trellan.ini\". The files the data folder had of those names are left as they were.");

    // Once: the next start finds nothing.
    const data_folder::Moved again = data_folder::MoveEarlierData(program, data);
    EXPECT_TRUE(again.moved.empty());
    EXPECT_TRUE(again.copied.empty());
    EXPECT_TRUE(again.kept.empty());
    // An empty result gives an empty note, so a start with nothing to tell stays silent.
    EXPECT_EQ(data_folder::Note(again, program, data), "");
    // The program's folder as the data folder: nothing moves.
    EXPECT_TRUE(data_folder::MoveEarlierData(data, data).moved.empty());
    fs::remove_all(root);
}

// What a folder holds: each file's text, each link's target.
std::map<std::string, std::string> Files(const std::string& folder)
{
    // A map keyed by name makes the comparison independent of the order in which the directory is
    // listed.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The link test comes first because the entry may dangle, and reading it as a file would
        // follow it. The record's text is replaced by a fixed word, so the table checks that it is
        // there and not what it says.
        if (entry.is_symlink())
            out[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (name == data_folder::kCopiedRecord)
            out[name] = "(record)";
        else
            out[name] = hub_test::ReadFile(entry.path().string());
    }
    return out;
}

// Works on its own copy of the text and replaces each occurrence of both keys. The search resumes
// behind the inserted path, so a path that held the key itself could not loop forever: with data
// "/t/data", "{D}/gone.cfg" becomes "/t/data/gone.cfg" and the search goes on at index 7.
std::string Placeholders(std::string text, const std::string& program, const std::string& data)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{P}", program}, {"{D}", data}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// Whatever the data folder already holds and whether the program's folder can be changed, three
// starts lose and overwrite nothing, tell once what went where, and leave the files where they said.
TEST(DataFolder, ATakenNameAFolderThatCannotBeChangedADanglingLinkOrACaseTwinLoseNothingAndAreToldOnce)
{
    using Folder = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        Folder program;                                   // files beside the program
        // A function rather than a list of files, because one row has to put links there.
        std::function<void(const std::string&)> prepare;  // the data folder before the first start
        // Sets both the folder's permissions and the argument given to MoveEarlierData.
        bool writable;
        // Complete contents in the form Files returns, so an unexpected extra file fails the row
        // too. Placeholders are filled in for dataAfter but not for programAfter.
        Folder programAfter, dataAfter;
        std::string note;         // {P} the program's folder, {D} the data folder
        // Last and with a default, so that rows without links can leave it out.
        Folder programLinks = {};  // links beside the program: name, target
    };
    // Turns a list of files into a prepare function. The inner lambda captures the list by value,
    // since it runs long after the parameter is gone.
    const auto files = [](Folder folder) {
        return [folder](const std::string& data) {
            for (const auto& [name, text] : folder)
                hub_test::WriteFile(data + "/" + name, text);
        };
    };
    // In the first row home.cfg and "home (earlier).cfg" are both taken, so the old file becomes
    // "home (earlier 2).cfg". The record is expected in just the two rows where data files or
    // links stay beside the program; where everything was moved away, a later start finds nothing
    // anyway.
    const Case cases[] = {
        {"a name the data folder has twice over",
         {{"home.cfg", "old"}, {"TRELLAN.STM", "stm"}},
         files({{"home.cfg", "newer"}, {"home (earlier).cfg", "older still"}}),
         true,
         {},
         {{"home.cfg", "newer"}, {"home (earlier).cfg", "older still"}, {"home (earlier 2).cfg", "old"},
          {"TRELLAN.STM", "stm"}},
         "Your data now lives in {D}. Moved there from {P}: \"TRELLAN.STM\", \"home.cfg\" as \"home (earlier 2).cfg\". "
         "The files the data folder had of those names are left as they were."},
        {"a program folder that cannot be changed",
         {{"Branch.CFG", "old"}, {"trellan.ini", "ini"}},
         files({{"trellan.ini", "newer"}}),
         false,
         {{"Branch.CFG", "old"}, {"trellan.ini", "ini"}},
         {{"Branch.CFG", "old"}, {"trellan.ini", "newer"}, {"trellan (earlier).ini", "ini"},
          {data_folder::kCopiedRecord, "(record)"}},
         "Your data now lives in {D}. Copied there from {P}, which cannot be changed, so the files there stay as they "
         "are: \"Branch.CFG\", \"trellan.ini\" as \"trellan (earlier).ini\". The files the data folder had of those "
         "names are left as they were."},
        {"dangling links, into the data folder and elsewhere",
         {{"home.cfg", "old"}, {"TRELLAN.STM", "stm"}},
         [](const std::string& data) {
             // The target does not exist, so a check that follows links would call home.cfg free,
             // and writing to it would create gone.cfg. The name has to count as taken by the link
             // itself.
             fs::create_symlink(data + "/gone.cfg", data + "/home.cfg");
             // This target lies outside the data folder, in a folder that does exist, so a write
             // through the link would succeed there.
             fs::create_symlink(data + "/../elsewhere/gone", data + "/TRELLAN.STM");
         },
         true,
         {},
         {{"home.cfg", "-> {D}/gone.cfg"}, {"TRELLAN.STM", "-> {D}/../elsewhere/gone"},
          {"home (earlier).cfg", "old"}, {"TRELLAN (earlier).STM", "stm"}},
         "Your data now lives in {D}. Moved there from {P}: \"TRELLAN.STM\" as \"TRELLAN (earlier).STM\", "
         "\"home.cfg\" as \"home (earlier).cfg\". The files the data folder had of those names are left as they were."},
        {"a name the data folder has in another case",
         {{"branch7.cfg", "old"}},
         files({{"Branch7.CFG", "newer"}}),
         true,
         {},
         {{"Branch7.CFG", "newer"}, {"branch7 (earlier).cfg", "old"}},
         "Your data now lives in {D}. Moved there from {P}: \"branch7.cfg\" as \"branch7 (earlier).cfg\". The files "
         "the data folder had of those names are left as they were."},
        // The program finds its files whatever their case: so are they moved.
        {"the program's own files in another case",
         {{"Trellan.INI", "ini"}, {"trellan.stm", "stm"}},
         files({}),
         true,
         {},
         {{"Trellan.INI", "ini"}, {"trellan.stm", "stm"}},
         "Your data now lives in {D}. Moved there from {P}: \"Trellan.INI\", \"trellan.stm\"."},
        // A link is not followed out of the program's folder, nor moved to point elsewhere from
        // the data folder: it stays, and the user is told once where it points.
        {"links beside the program, to a file there and to none",
         {{"Branch.CFG", "old"}, {"real.txt", "real"}},
         files({}),
         true,
         {{"real.txt", "real"}, {"Linked.cfg", "-> real.txt"}, {"trellan.ini", "-> /nowhere/trellan.ini"}},
         {{"Branch.CFG", "old"}, {data_folder::kCopiedRecord, "(record)"}},
         "Your data now lives in {D}. Moved there from {P}: \"Branch.CFG\". Left in {P}, because they are links, "
         "which are not followed: \"Linked.cfg\" (to \"real.txt\"), \"trellan.ini\" (to \"/nowhere/trellan.ini\"). "
         "Copy what they name into {D} if it is still wanted.",
         {{"Linked.cfg", "real.txt"}, {"trellan.ini", "/nowhere/trellan.ini"}}},
        // Names are shown with their control characters escaped, never sent raw to the terminal.
        {"names with control characters",
         {{"red\x1b[31m.cfg", "old"}, {"two\nlines\\.cfg", "old"}, {"c1\xc2\x9b" "2J.cfg", "old"}},
         files({}),
         true,
         {},
         {{"red\x1b[31m.cfg", "old"}, {"two\nlines\\.cfg", "old"}, {"c1\xc2\x9b" "2J.cfg", "old"}},
         "Your data now lives in {D}. Moved there from {P}: \"c1\\u009B2J.cfg\", \"red\\x1B[31m.cfg\", "
         "\"two\\x0Alines\\\\.cfg\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = hub_test::TempFolder("trellan-datatable");
        const std::string program = root + "/bin", data = root + "/data";
        fs::create_directories(program);
        fs::create_directories(data);
        // Has to exist for the row with dangling links: without it a write through the link would
        // fail and leave no trace to find.
        fs::create_directories(root + "/elsewhere");
        for (const auto& [name, text] : c.program)
            hub_test::WriteFile(program + "/" + name, text);
        // The target is stored as written, so "real.txt" is resolved against the program's folder
        // and Files shows it unchanged.
        for (const auto& [name, target] : c.programLinks)
            fs::create_symlink(target, program + "/" + name);
        c.prepare(data);
        // Refuses writes to all but root; the program asks access() and is told the same.
        if (!c.writable)
            fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
        // Filled in once, since the data folder must look the same after each of the three starts.
        Folder dataAfter;
        for (const auto& [name, text] : c.dataAfter)
            dataAfter[name] = Placeholders(text, program, data);
        // The first start does the work and the next two must change nothing. If the copied files
        // were taken again, the second start would find Branch.CFG in the data folder and add
        // "Branch (earlier).CFG" beside it.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            // Passing writable keeps the row for the unchangeable folder meaningful when the tests
            // run as root, whom the permission bits do not stop.
            const std::string note =
                data_folder::Note(data_folder::MoveEarlierData(program, data, c.writable), program, data);
            EXPECT_EQ(note, start == 1 ? Placeholders(c.note, program, data) : "");
            EXPECT_EQ(Files(program), c.programAfter);
            EXPECT_EQ(Files(data), dataAfter);
        }
        // Shows that nothing was written through the link that points here.
        EXPECT_TRUE(Files(root + "/elsewhere").empty());
        // Deleting a folder's entries needs write permission on it, so the rights are given back
        // before the clean-up.
        fs::permissions(program, fs::perms::owner_all);
        fs::remove_all(root);
    }
}

}  // namespace
