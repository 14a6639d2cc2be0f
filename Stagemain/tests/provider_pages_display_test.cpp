// The ISP selection and service provider pages on Qt's display (offscreen), in the frame, with a
// few providers listed: their pictures and their layout under the real font.
#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Stagemain/ProviderPages.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("provider_pages_display_test");

class ProviderPagesDisplayTest : public page_test::PageTest {
protected:
    ProviderPagesDisplayTest() : PageTest(page_test::Display::Offscreen) {}

    void Providers()
    {
        hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
        for (const char* file : {"Nordnet Business DSL.cfg", "Kabel Home.tpl", "Rheinland ISDN.cfg", "Nordnet Business DSL.tpl"})
            hub_test::WriteFile(Cwd(std::string("ServiceProvider/Germany/") + file), "[RouterData]\r\n");
        hub_test::WriteFile(Cwd("ServiceProvider/France/Lumiere.cfg"), "[RouterData]\r\n");
        hub_test::WriteFile(Cwd("ServiceProvider/United States/Prairie Cable.cfg"), "[RouterData]\r\n");
    }
    void Check(const char* name)
    {
        const auto problems = CheckLayout(name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stagemain", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

TEST_F(ProviderPagesDisplayTest, BothProviderPagesFitTheFrameAndArePictured)
{
    Providers();
    UsePlugin("Stagemain");
    UsePackage(page_test::Family::Wren);
    ASSERT_EQ(Start("ISPSelectionState"), S_OK);
    auto* isp = dynamic_cast<ISPSelectionDlg*>(Page());
    ASSERT_NE(isp, nullptr);
    EXPECT_EQ(isp->Services().GetCount(), 4);
    Check("isp-selection");

    // The service provider page in the same frame, with the unlisted choice made.
    ServiceProviderDlg provider(Frame());
    provider.SetTitle("Service Selection");
    provider.SetUnlisted(1);
    CWizardTopic* topic = &provider;
    ASSERT_EQ(Frame()->NewTopic(&topic), S_OK);
    provider.RefreshPage();
    Settle();
    EXPECT_EQ(Page(), &provider);
    Check("service-provider");
    CWizardTopic* back = isp;
    Frame()->NewTopic(&back);
    Settle();
}

}  // namespace
