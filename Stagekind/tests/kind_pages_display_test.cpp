// The Stagekind pages on Qt's display (offscreen): their pictures and their layout under the real
// font, with each package.
#include "Hubcore/Model.h"
#include "Hubcore/RtrInfo.h"
#include "Hubcore/TemplateFileParser.h"
#include "Testing/pages/PageHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

// Opens three wizard pages on the offscreen display, once for each of two package families, and
// checks that each fits its layout and can be pictured. A pass selects the plugin and package,
// prepares what the page reads, starts the wizard there and confirms the page is current before
// measuring it. The setup type page needs no preparation, the model query needs a database file
// and a router, and the template fields page needs a parsed template held by the model.
TRELLAN_PAGE_DISPLAY("kind_pages_display_test");

class KindPagesDisplayTest : public page_test::PageTest {
protected:
    KindPagesDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(KindPagesDisplayTest, TheModelQueryPageFitsAndIsPictured)
{
    for (const auto& [family, name] : {std::pair{page_test::Family::Wren, "query-model-wren"},
                                       std::pair{page_test::Family::Heron, "query-model-heron"}}) {
        SCOPED_TRACE(name);
        UsePlugin("Stagekind");
        UsePackage(family);
        // The file must be there before Start, because the page reads it on entry. It has one
        // model for each family, WN- for Wren and HN- for Heron, so the same text serves both
        // passes.
        std::ofstream("ModelDB.txt") << "WN-B,x,firewall,NAT,no,IPX,DHCP,no,no,none,1,1,ISDN BRI,Serial\n"
                                        "HN-C,x,firewall,NAT,PAT,no,DHCP,no,autospid,ISDN BRI,1,1,ISDN BRI,Serial\n";
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        info.dwTargetKind = RTR_TARGET_FILE;
        info.strFileName = "branch.qorv";
        info.dwConnectionType = CONNECTION_C_FILE;
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        ASSERT_EQ(Start("SetupType\\QueryModel"), S_OK);
        ASSERT_EQ(Current(), "SetupType\\QueryModel");
        const auto problems = CheckLayout(std::string(name) + "#3402");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stagekind", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        // The fixture is renewed by hand so that the second family does not run on the first one's
        // state. The last SetUp leaves a fixture for the framework's own TearDown to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(KindPagesDisplayTest, TheSetupTypePageFitsAndIsPictured)
{
    for (const auto& [family, name] : {std::pair{page_test::Family::Wren, "setup-type-wren"},
                                       std::pair{page_test::Family::Heron, "setup-type-heron"}}) {
        SCOPED_TRACE(name);
        UsePlugin("Stagekind");
        UsePackage(family);
        ASSERT_EQ(Start("SetupType\\TypeOfSetup"), S_OK);
        ASSERT_EQ(Current(), "SetupType\\TypeOfSetup");
        const auto problems = CheckLayout(std::string(name) + "#3400");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        EXPECT_FALSE(Screenshot("Stagekind", name).empty());
        TearDown();
        SetUp();
    }
}

TEST_F(KindPagesDisplayTest, TheTemplateFieldsPageFitsAndIsPictured)
{
    for (const auto& [family, name] : {std::pair{page_test::Family::Wren, "template-fields-wren"},
                                       std::pair{page_test::Family::Heron, "template-fields-heron"}}) {
        SCOPED_TRACE(name);
        UsePlugin("Stagekind");
        UsePackage(family);
        // One field of each type, String, IPAddress and IPXAddress, each in a group of its own.
        std::ofstream("branch.tpl") << "! Kolvex Trellan Template\n"
                                       "hostname <Host,\"Router name\",String,\"General\">\n"
                                       "ip route 0.0.0.0 0.0.0.0 <Gw,\"Gateway to the provider\",IPAddress,\"WAN\">\n"
                                       "ipx network <Net,\"IPX network\",IPXAddress,\"LAN\">\n";
        auto* parser = new CTemplateFileParser;
        parser->SetInputFileName("branch.tpl");
        ASSERT_EQ(parser->Parse(), S_OK);
        parser->SetFieldValue(0, "branch-7");
        parser->SetOutputFileName("Template.out");
        // The model must hold the parser before Start, as the page has no other source for its
        // fields here.
        Model().SetTFP(parser);
        ASSERT_EQ(Start("SetupTFile\\TFileD"), S_OK);
        ASSERT_EQ(Current(), "SetupTFile\\TFileD");
        const auto problems = CheckLayout(std::string(name) + "#4100");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        EXPECT_FALSE(Screenshot("Stagekind", name).empty());
        // The test owns the parser, so the model has to let go of it before the delete; otherwise
        // TearDown would run with a dangling pointer.
        Model().SetTFP(nullptr);
        delete parser;
        TearDown();
        SetUp();
    }
}

}  // namespace
