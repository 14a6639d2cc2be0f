// The line and link pages and the detection pop-up on Qt's display (offscreen): their pictures
// and their layout under the real font, with each package.
#include "Devstore/FrameRelayNode.h"
#include "Devstore/PPPNode.h"
#include "Stagelink/AutoDetectingDlg.h"
#include "Stagelink/AutoDetectingPState.h"
#include "Stagelink/FrameRelayDlg.h"
#include "Stagelink/ISDNSettingsDlg.h"
#include "Stagelink/PPPDlg.h"
#include "LinkPageTest.h"
#include "Widgetry/WizardFrame.h"

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("stagelink_pages_display_test");

// Runs the shared page fixture on the offscreen display, so that layout is measured and pictured
// there with the real font.
class LinkDisplayTest : public link_test::LinkPageTest {
protected:
    LinkDisplayTest() : LinkPageTest(page_test::Display::Offscreen) {}

    // Checks and pictures the page as it opened, then, when a field is given, a second time with
    // that field marked and the refusal's help text shown. The second picture gets "-refused"
    // added to its name. A field of 0 skips the second pass.
    void Picture(const std::string& name, int field, UINT refusal)
    {
        const auto problems = CheckLayout(name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stagelink", name);
        // This one is fatal because file_size throws on a path that does not exist.
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        if (field) {
            // The mark and the help text are set directly, without typing an answer or pressing
            // Next. No check of the page runs, so the caller has to pass a field and a refusal
            // that belong together.
            Page()->SetErrorIndicator(field, 1);
            Page()->DisplayHelpText(refusal, 1, 0);
            const auto marked = CheckLayout(name + " marked");
            EXPECT_TRUE(marked.empty()) << window::qt::Describe(marked);
            EXPECT_FALSE(Screenshot("Stagelink", name + "-refused").empty());
        }
    }
};

TEST_F(LinkDisplayTest, ThePagesFitTheFrameAndArePictured)
{
    const struct {
        page_test::Family family;
        const char* suffix;
    } families[] = {{page_test::Family::Wren, "wren"}, {page_test::Family::Heron, "heron"}};
    for (const auto& f : families) {
        SCOPED_TRACE(f.suffix);
        // The suffix keeps the two packages' pictures apart, as in "ppp-wren" and "ppp-heron";
        // without it the second round would write over the first.
        const std::string suffix = std::string("-") + f.suffix;

        Prepare("United States", INTERFACE_BRI, LAYER_2_PPP, f.family);
        RouterData().AddSupportedService(SERVICE_AUTO_SPID);
        Channel(1)->SetLDN("5551234");
        CSwitch* sw = nullptr;
        Line()->GetSwitch(&sw);
        sw->SetSwitchType(SWITCH_DMS100);
        Channel(1)->SetSPID("01555123400");
        Channel(2)->SetSPID("01555123500");
        ASSERT_EQ(Open("SetupLayer12\\ISDNSettingsDState"), S_OK);
        // Open can return S_OK for a page that is passed over, so the page itself is checked
        // before Picture uses it.
        ASSERT_NE(Page(), nullptr);
        Picture("isdn-settings" + suffix, CISDNSettingsDlg::kSpid1, 8011);
        TearDown();
        SetUp();

        Prepare("United States", INTERFACE_BRI, LAYER_2_PPP, f.family);
        RouterData().AddSupportedService(SERVICE_AUTO_SPID);
        Channel(1)->SetLDN("555-1234");
        Channel(2)->SetLDN("555-1235");
        ASSERT_EQ(Open("SetupLayer12\\LDNDState"), S_OK);
        ASSERT_NE(Page(), nullptr);
        // 1035 is the first local number field and 8107 the refusal for two equal numbers. The two
        // numbers stored here differ, so the page would not give it by itself; it is shown for its
        // layout only.
        Picture("local-numbers" + suffix, 1035, 8107);
        TearDown();
        SetUp();

        Prepare("United States", INTERFACE_BRI, LAYER_2_PPP, f.family);
        dynamic_cast<CPPPNode*>(node)->SetPhoneNumber1("1 (800) 555-0100");
        ASSERT_EQ(Open("SetupLayer12\\ISDNPhoneDState"), S_OK);
        ASSERT_NE(Page(), nullptr);
        // 1020 is the first remote number field, and 8045 the refusal it gets when it holds no
        // digits.
        Picture("remote-numbers" + suffix, 1020, 8045);
        TearDown();
        SetUp();

        Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC, f.family);
        ASSERT_EQ(Open("SetupLayer12\\SelectEncapsulationDState"), S_OK);
        ASSERT_NE(Page(), nullptr);
        // No field is passed, so this page is pictured only as it opens.
        Picture("connection-type" + suffix, 0, 0);
        TearDown();
        SetUp();

        Prepare("United States", INTERFACE_SERIAL, LAYER_2_PPP, f.family);
        dynamic_cast<CPPPNode*>(node)->SetUserName("branch-7");
        dynamic_cast<CPPPNode*>(node)->SetCHAPSecret("s3cret");
        ASSERT_EQ(Open("SetupLayer12\\PPPDState"), S_OK);
        ASSERT_NE(Page(), nullptr);
        // 8069 is the refusal a serial line really gives in this state: user name and password
        // present, central name empty.
        Picture("ppp" + suffix, CPPPDlg::kCentral, 8069);
        TearDown();
        SetUp();

        Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY, f.family);
        dynamic_cast<CFrameRelayNode*>(node)->SetDLCI(100);
        ASSERT_EQ(Open("SetupLayer12\\FrameRelayDState"), S_OK);
        ASSERT_NE(Page(), nullptr);
        Picture("dlci" + suffix, CFrameRelayDlg::kDlci, 8075);
        TearDown();
        SetUp();
    }
}

TEST_F(LinkDisplayTest, TheDetectionPopupIsPictured)
{
    Prepare("United States");
    ASSERT_EQ(Open("SetupLayer12\\ISDNSettingsDState"), S_OK);
    // The pop-up's dialog over the frame, as the detection state shows it after a minute.
    CAutoDetectingDlg dialog(Frame());
    ASSERT_TRUE(dialog.Create(CAutoDetectingDlg::IDD, Frame()));
    ASSERT_EQ(dialog.Start(CAutoDetectingPState::kBudget, 1), S_OK);
    // Start has to come before the steps. Sixty steps bring the dialog to its state after a minute
    // without waiting for it.
    for (int i = 0; i < 60; ++i)
        dialog.Step();
    Frame()->PopUpWindow(&dialog);
    // Lets the pop-up be laid out and painted before it is grabbed.
    Settle();
    QWidget* widget = window::qt::Current()->WidgetOf(dialog.m_hWnd);
    ASSERT_NE(widget, nullptr);
    const std::string folder = std::string(TRELLAN_BIN_DIR) + "/../screenshots/Stagelink";
    // QImage::save does not create folders and would fail on a missing one. An existing folder is
    // no error here.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromStdString(folder + "/auto-detecting.png")));
    dialog.DestroyWindow();
}

}  // namespace
