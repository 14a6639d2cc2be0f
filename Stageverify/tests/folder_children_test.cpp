// A folder of the wizard whose child cannot be made (its plug-in's registration is damaged) is
// not made either: the first failed add is the folder's answer, so the host says so instead of
// walking a tree with a step missing.
#include "Platform/Registry.h"
#include "Testing/pages/PageHarness.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Folder {
    const char* name;
    std::vector<const char*> plugins;
    const char* missingChild;
};

void PrintTo(const Folder& folder, std::ostream* out) { *out << folder.name; }

class FolderChildrenTest : public page_test::PageTest, public ::testing::WithParamInterface<Folder> {};

TEST_P(FolderChildrenTest, AChildThatCannotBeMadeFailsTheFolder)
{
    const Folder& folder = GetParam();
    for (const char* plugin : folder.plugins)
        UsePlugin(plugin);
    UsePackage(page_test::Family::Wren);
    const std::string key = std::string(kTrellanStatesKey) + "\\" + folder.missingChild;
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS);
    const HRESULT hr = Start(folder.name);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(State(folder.name), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderChildrenTest,
    ::testing::Values(Folder{"SetupMisc\\SetupMiscSS", {"Stageextras"}, "SetupMisc\\WINSAddress"},
                      Folder{"SetupFirewall\\SetupFirewallS", {"Stageguard"}, "SetupFirewall\\InetSrvTypeD"},
                      Folder{"SetupTest\\SetupTestSS", {"Stageverify", "Stagereach"}, "SetupTest\\SaveToFile"}),
    [](const ::testing::TestParamInfo<Folder>& info) {
        std::string name = info.param.name;
        return name.substr(name.find('\\') + 1);
    });

}  // namespace
