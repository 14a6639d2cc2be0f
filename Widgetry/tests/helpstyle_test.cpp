// "Help Style" of "trellan.ini" and the help colours are read once per process, by the first page
// that initialises (this program's only test, so its page is the first).
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "WidgetryTest.h"

namespace {

class HelpStyleTest : public widgetry_test::WidgetryTest {};

TEST_F(HelpStyleTest, TheFirstPageReadsTheSettingsAndTheDisplayOnce)
{
    WriteFile("trellan.ini", "[Help Style]\nHover Help=0\nHover Delay=1000\nField Click=1\n");
    window::SetDeviceCapsOverride(NUMCOLORS, 20);
    CWizardFrame frame;
    CWizardTopic first(&frame);
    ASSERT_TRUE(CreatePage(first, 3000, &frame));
    EXPECT_EQ(CWizardTopic::m_nTimerLapse, 500);
    EXPECT_EQ(CWizardTopic::m_bHoverHelp, 0);
    EXPECT_EQ(CWizardTopic::m_nHoverDelay, 1000);
    EXPECT_EQ(CWizardTopic::m_bFieldClickHelp, 1);
    EXPECT_EQ(CWizardTopic::m_RTF_ErrorColor, RGB(255, 255, 0));
    EXPECT_EQ(CWizardTopic::m_RTF_NormalColor, RGB(255, 255, 255));
    EXPECT_EQ(first.ToolTip().GetDelay(), 500);

    WriteFile("trellan.ini", "[Help Style]\nHover Delay=5000\n");
    window::SetDeviceCapsOverride(NUMCOLORS, -1);
    CWizardTopic second(&frame);
    ASSERT_TRUE(CreatePage(second, 3000, &frame));
    EXPECT_EQ(CWizardTopic::m_nHoverDelay, 1000);
    EXPECT_EQ(CWizardTopic::m_bHoverHelp, 0);
    EXPECT_EQ(CWizardTopic::m_RTF_ErrorColor, RGB(255, 255, 0));
}

}  // namespace
