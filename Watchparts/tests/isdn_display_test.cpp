// The ISDN usage page with calls and the monitor's cost control dialog on Qt's display
// (offscreen): pictured and checked for their layout under the real font.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Devstore/Channel.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/tests/ServerTestSupport.h"
#include "Window/Frame.h"
#include "Trellan/DisplayLoop.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/CostControlDlg.h"
#include "Watchparts/IsdnUsagePage.h"
#include "Widgetry/RefusalNote.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <filesystem>

namespace {

// Built with the program's globals, so the environment is registered before RUN_ALL_TESTS, as
// googletest requires. googletest owns and deletes the object; the variable only gives the call a
// place to run.
[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("isdn_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

class IsdnDisplayTest : public monitor_test::MonitorTest {
protected:
    // Picture needs a Qt widget behind the window, so these tests run on the display.
    bool UsesHeadless() const override { return false; }

    // Shows the window, lets the display work through its events, checks the layout and saves a
    // PNG. A failed ASSERT leaves only this helper; the calling test goes on.
    void Picture(CWnd& window, const std::string& layout, const std::string& name)
    {
        window.ShowWindow(SW_SHOW);
        qt_test::RunDisplayUntil();
        const auto problems = window::qt::CheckLayout(window, layout);
        EXPECT_TRUE(problems.empty()) << name << ": " << window::qt::Describe(problems);
        // Without a current Qt display the widget is null too, so the ASSERT reports it instead of
        // the line crashing.
        QWidget* widget = window::qt::Current() ? window::qt::Current()->WidgetOf(window.m_hWnd) : nullptr;
        ASSERT_NE(widget, nullptr);
        const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Watchparts");
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
        EXPECT_TRUE(widget->grab().toImage().save(file)) << name;
        EXPECT_GT(std::filesystem::file_size(file.toStdString()), 0u);
    }
};

TEST_F(IsdnDisplayTest, PageWithCallsAndCostControlFitAndArePictured)
{
    ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
    watchcore::UseResourceModule();
    ASSERT_TRUE(SUCCEEDED(hub_test::RunRegistration(hub_test::HubcorePath(), "DllRegisterServer")));
    {
        CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        CRouterData* data = nullptr;
        ASSERT_EQ(model.GetRouterData(&data), S_OK);
        data->SetRouterName("Branch");
        CInterface* added = nullptr;
        ASSERT_EQ(data->AddInterface(INTERFACE_BRI, &added), S_OK);
        auto* bri = dynamic_cast<CBRIInterface*>(added);
        ASSERT_NE(bri, nullptr);
        CBRILine* line = nullptr;
        CChannel* channels[2] = {};
        ASSERT_EQ(bri->GetBRILine(&line), S_OK);
        line->GetChannel1(&channels[0]);
        line->GetChannel2(&channels[1]);
        const time_t now = CTime::GetCurrentTime().GetTime();
        struct Call {
            int channel;
            time_t startAgo, length;  // length 0: in progress
        };
        // The first call began two hours ago on channels[0] and lasted 754 s, or 12 min 34 s. The
        // last has length 0, is given no end and so stays in progress.
        for (const Call& c : {Call{0, 7200, 754}, Call{1, 5400, 61}, Call{0, 3000, 1800}, Call{1, 900, 0}}) {
            CCallList* list = nullptr;
            CCallDetail* call = nullptr;
            channels[c.channel]->GetCallList(&list);
            ASSERT_EQ(list->AddCall(&call, 0), S_OK);
            call->SetStart(CTime(now - c.startAgo));
            if (c.length)
                call->SetEnd(CTime(now - c.startAgo + c.length));
        }
        // Ended by DestroyWindow further down and not by delete, as frame windows are in MFC.
        auto* host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "Branch", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        host->ShowWindow(SW_SHOW);
        CISDNUsageDlg* page = nullptr;
        ASSERT_EQ(CISDNUsageDlg::Create(&page, host), S_OK);
        ASSERT_EQ(page->SetInfo(0, bri, &model), S_OK);
        // Two calls from each channel, the one in progress included, make four rows.
        EXPECT_EQ(page->CallList().GetItemCount(), 4);
        Picture(*page, "isdn.rc.json#1076", "isdn-usage");
        // The page is a child of host and goes with it, so it is gone before the calls and the
        // model it was given are taken away.
        host->DestroyWindow();
        for (CChannel* channel : channels) {
            CCallList* list = nullptr;
            channel->GetCallList(&list);
            list->ClearList();
        }
    }
    {
        CCostControlDlg dialog(nullptr);
        ASSERT_TRUE(dialog.Create(CCostControlDlg::IDD));
        Picture(dialog, "isdn.rc.json#4400", "cost-control");
        // What a time field refuses, in words at the dialog's foot: they fit it too.
        window::ScriptedUser user(&dialog);
        user.Check(CCostControlDlg::kRestrictTime);
        // The field ids belong to the start control, so the scripted user is pointed at it before
        // clicking one.
        user.SetRoot(&dialog.StartControl());
        user.Click(dialog.StartControl().FieldId(0));
        user.TypeText("x");
        CWnd* note = dialog.GetDlgItem(static_cast<int>(widgetry::RefusalNote::kId));
        ASSERT_TRUE(note && note->IsWindowVisible());
        CString words;
        note->GetWindowText(words);
        // rfind from position 0 can match only at the start: the note must begin with these words,
        // and what follows them is left open.
        EXPECT_EQ(words.Str().rfind("This is not a time.", 0), 0u) << words.Str();
        // Checked against the same layout as before, now with the note showing.
        Picture(dialog, "isdn.rc.json#4400", "cost-control-refusal");
        dialog.DestroyWindow();
    }
}

}  // namespace
