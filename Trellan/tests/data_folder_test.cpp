// Where the user's data lives, and the data an earlier version left beside the program moved there.
#include "Trellan/DataFolder.h"

#include "Hubcore/tests/IsolatedTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

TEST(DataFolder, TheNamedFolderElseTheXdgDataHomeElseTheHomesDataFolder)
{
    const std::string root = hub_test::TempFolder("trellan-datachoice");
    const std::string named = root + "/named", xdg = root + "/xdg", home = root + "/home";
    struct Case {
        const char *named, *xdg, *home;
        std::string folder;
    };
    for (const Case& c : {Case{named.c_str(), xdg.c_str(), home.c_str(), named},
                          Case{"", xdg.c_str(), home.c_str(), xdg + "/trellan"},
                          Case{nullptr, "relative/data", home.c_str(), home + "/.local/share/trellan"},
                          Case{nullptr, "", home.c_str(), home + "/.local/share/trellan"},
                          Case{nullptr, nullptr, nullptr, ""}})
        EXPECT_EQ(data_folder::Choose(c.named, c.xdg, c.home), c.folder) << (c.named ? c.named : "-") << " "
                                                                         << (c.xdg ? c.xdg : "-");
}

TEST(DataFolder, TheEarlierDataMovesOnceAndNothingIsOverwrittenOrLeftBehindSilently)
{
    const std::string root = hub_test::TempFolder("trellan-datafolder");
    const std::string program = root + "/bin", data = root + "/data";
    fs::create_directories(program);
    fs::create_directories(data);
    for (const char* name : {"Branch.CFG", "Trellan.cfg", "TRELLAN.STM", "trellan.ini", "home.cfg",
                             // shipped, or not the data's
                             "ModelDB.txt", "DataHeron.tag", "trellan.plugins", "trellan", "cfg", "notes.cfg.txt"})
        hub_test::WriteFile(program + "/" + name, std::string("old ") + name);
    fs::create_directories(program + "/sub.cfg");
    hub_test::WriteFile(data + "/home.cfg", "newer");

    const data_folder::Moved result = data_folder::MoveEarlierData(program, data);
    EXPECT_EQ(result.moved, (V{"Branch.CFG", "TRELLAN.STM", "Trellan.cfg", "trellan.ini"}));
    EXPECT_EQ(result.kept, (V{"home.cfg"}));
    for (const std::string& name : result.moved) {
        EXPECT_EQ(hub_test::ReadFile(data + "/" + name), "old " + name);
        EXPECT_FALSE(fs::exists(program + "/" + name)) << name;
    }
    EXPECT_EQ(hub_test::ReadFile(data + "/home.cfg"), "newer");
    EXPECT_EQ(hub_test::ReadFile(program + "/home.cfg"), "old home.cfg");
    for (const char* name : {"ModelDB.txt", "DataHeron.tag", "trellan.plugins", "trellan", "cfg", "notes.cfg.txt"})
        EXPECT_TRUE(fs::exists(program + "/" + name)) << name;
    EXPECT_TRUE(fs::is_directory(program + "/sub.cfg"));

    EXPECT_EQ(data_folder::Note(result, program, data),
              "Your data now lives in " + data + ". Moved there from " + program +
                  ": \"Branch.CFG\", \"TRELLAN.STM\", \"Trellan.cfg\", \"trellan.ini\". Left in " + program +
                  ", because the data folder has a file of that name or it could not be moved: \"home.cfg\".");

    // Once: the next start finds only what it could not move.
    fs::remove(program + "/home.cfg");
    const data_folder::Moved again = data_folder::MoveEarlierData(program, data);
    EXPECT_TRUE(again.moved.empty());
    EXPECT_TRUE(again.kept.empty());
    EXPECT_EQ(data_folder::Note(again, program, data), "");
    // The program's folder as the data folder: nothing moves.
    EXPECT_TRUE(data_folder::MoveEarlierData(data, data).moved.empty());
    fs::remove_all(root);
}

}  // namespace
