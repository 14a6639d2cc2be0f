// The usage and technical-support pages against a watched router of the simulator: gauges, graphs
// and the tray icon follow the router's traffic; the support text is asked for, shown without
// secrets, saved owner-only and printed; the contact lines follow the router's settings.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorBaseState.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/TechSupportPage.h"
#include "Watchparts/UsagePage.h"
#include "Watchparts/Watchparts.h"
#include "Window/App.h"
#include "Window/Resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The pages' resource module: what the family monitor names, made current; never null.
TEST(WatchpartsResources, TheFamilysModuleServesThePages)
{
    HINSTANCE common = watchcore::LoadResourceModule();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(CWatchparts::ResourceHandle(), common);
    EXPECT_FALSE(CWatchparts::SetResourceHandle(nullptr));
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(CWatchparts::SetResourceHandle(common));
    EXPECT_EQ(AfxGetResourceHandle(), common);
    EXPECT_EQ(CWatchparts::ResourceHandle(), common);
    EXPECT_EQ(CWatchparts::LoadText(1732), CString("TechInfo"));
    AfxSetResourceHandle(nullptr);
}

class WatchedRouterTest : public monitor_test::MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
    }
    void TearDown() override
    {
        for (CWnd* page : m_pages)
            if (::IsWindow(page->m_hWnd))
                page->DestroyWindow();
        m_pages.clear();
        MonitorTest::TearDown();
    }

    // A router with one LAN and one WAN interface, watched and connected. Its clock stands: the
    // same question gets the same answer.
    void WatchRouter()
    {
        routersim::Profile p = monitor_test::RouterProfile("Branch");
        p.uptimeStepMinutes = 0;
        p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                        {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}};
        m_sims.push_back(std::make_unique<routersim::Simulator>(p));
        Record("Branch", m_sims.back()->StartTelnet());
        PushLogin("opsuser", "Pw0rd-xq", "En4ble-zk");
        PushProgress();
        ASSERT_EQ(StartMonitor(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected() && Model(); })) << m_waiter.Seen();
    }
    routersim::Simulator& Sim() { return *m_sims[0]; }
    // Refresh clicked while the router works on its answer (the click's own messages could
    // otherwise take the whole answer in); then the answer comes and the page takes it.
    void ClickRefreshAndAnswer(CTechSupportPage* page)
    {
        Sim().HoldAtCommand("show tech");
        window::ScriptedUser user(page);
        EXPECT_TRUE(user.Click(CTechSupportPage::kRefresh));
        EXPECT_TRUE(page->RefreshPending());
        ASSERT_TRUE(PumpUntil([&] { return Sim().Holding(); })) << m_waiter.Seen();
        Sim().ReleaseHeld();
        ASSERT_TRUE(PumpUntil([&] { return !page->RefreshPending(); })) << m_waiter.Seen();
    }

    CModel* Model()
    {
        if (!Root() || Root()->Entries().empty())
            return nullptr;
        IMonitorChildState* child = nullptr;
        Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
        if (child)
            child->Release();
        auto* state = dynamic_cast<_CMonitorBaseState*>(child);
        return state ? state->GetModel() : nullptr;
    }
    CRouterData* Data()
    {
        CRouterData* data = nullptr;
        EXPECT_EQ(Model()->GetRouterData(&data), S_OK);
        return data;
    }
    CInterface* Lan()
    {
        CInterface* item = nullptr;
        EXPECT_EQ(Data()->GetLANInterface(0, &item), S_OK);
        return item;
    }
    CInterface* Wan()
    {
        CInterface* item = nullptr;
        EXPECT_EQ(Data()->GetWANInterface(0, &item), S_OK);
        return item;
    }
    // The model refreshes the interface from the router every second of the test clock, which
    // moves on by itself; jumping it while a listing is on the line would time the session out.
    void KeepCurrent(CInterface* item)
    {
        DWORD handle = 0;
        ASSERT_EQ(Model()->KeepInterfaceCurrent(&handle, item, 0, 1000), E_PENDING);
    }

    CUsagePage* NewUsagePage()
    {
        CUsagePage* page = nullptr;
        EXPECT_EQ(CUsagePage::Create(1000, &page, Frame()), S_OK);
        if (page) {
            page->ShowWindow(SW_SHOW);
            m_pages.push_back(page);
        }
        return page;
    }
    CTechSupportPage* NewSupportPage()
    {
        CTechSupportPage* page = nullptr;
        EXPECT_EQ(CTechSupportPage::Create(&page, Frame()), S_OK);
        if (page) {
            page->ShowWindow(SW_SHOW);
            m_pages.push_back(page);
        }
        return page;
    }
    static std::vector<NOTIFYICONDATA> IconsOf(CWnd& page)
    {
        std::vector<NOTIFYICONDATA> out;
        for (const NOTIFYICONDATA& icon : window::TrayIcons())
            if (icon.hWnd == page.m_hWnd)
                out.push_back(icon);
        return out;
    }
    static HICON TrayPicture(int level)
    {
        return static_cast<HICON>(::LoadImage(watchcore::ResourceModule(),
                                              MAKEINTRESOURCE(CUsagePage::kTrayIcons[level]), IMAGE_ICON, 16, 16,
                                              LR_SHARED));
    }
    size_t Lines(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : Sim().ReceivedLines())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string Cwd(const std::string& name) const { return m_root + "/cwd/" + name; }

    std::vector<CWnd*> m_pages;
};

// The router's traffic moves the gauges, the graphs and the tray picture at each refresh.
TEST_F(WatchedRouterTest, GaugesGraphsAndTrayFollowTheRoutersTraffic)
{
    WatchRouter();
    CUsagePage* page = NewUsagePage();
    ASSERT_NE(page, nullptr);
    CInterface* const watched[4] = {Lan(), nullptr, Wan(), nullptr};
    ASSERT_EQ(page->Watch(Model(), watched), S_OK);
    ASSERT_EQ(page->TrackCount(TRUE), 1u);
    ASSERT_EQ(page->TrackCount(FALSE), 1u);
    ASSERT_EQ(IconsOf(*page).size(), 1u);
    EXPECT_STREQ(IconsOf(*page)[0].szTip, "Branch");
    EXPECT_EQ(IconsOf(*page)[0].hIcon, TrayPicture(0));
    KeepCurrent(Lan());
    KeepCurrent(Wan());

    struct Step {
        long lanIn, lanOut, wanIn, wanOut;  // bits per second
        int lan, wan, level;
    };
    const Step steps[] = {
        // 10 000 kbit/s Ethernet at half its bandwidth; the WAN's first traffic is its 100 %.
        {2560000, 2560000, 16000, 16000, 50, 100, 3},
        // The Ethernet full; the WAN at half its busiest moment.
        {5120000, 5120000, 8000, 8000, 100, 50, 3},
        {5120000, 5120000, 16000, 16000, 100, 100, 5},
        // Traffic stops.
        {0, 0, 0, 0, 0, 0, 0},
        // Twice the Ethernet's bandwidth is shown as 100 %.
        {10240000, 10240000, 1600, 1600, 100, 10, 2},
    };
    int lastWrite = page->LanHistory().GetWriteIndex();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.lan) + " / " + std::to_string(s.wan));
        ASSERT_TRUE(Sim().SetInterfaceRates("Ethernet0", s.lanIn, s.lanOut));
        ASSERT_TRUE(Sim().SetInterfaceRates("Serial0", s.wanIn, s.wanOut));
        const int updates = page->UpdateCount();
        ASSERT_TRUE(PumpUntil([&] {
            return page->UpdateCount() > updates && page->LanGauge().GetValue(0) == s.lan &&
                   page->WanGauge().GetValue(0) == s.wan;
        })) << page->LanGauge().GetValue(0) << " " << page->WanGauge().GetValue(0) << "; router got "
            << Lines("show interface") << " listings; " << m_waiter.Seen();
        EXPECT_EQ(page->CurrentLevel(), s.level);
        ASSERT_EQ(IconsOf(*page).size(), 1u);
        EXPECT_EQ(IconsOf(*page)[0].hIcon, TrayPicture(s.level));
        // The graphs moved on.
        EXPECT_NE(page->LanHistory().GetWriteIndex(), lastWrite);
        lastWrite = page->LanHistory().GetWriteIndex();
        EXPECT_EQ(page->LanHistory().GetWriteIndex(), page->WanHistory().GetWriteIndex());
    }

    // A second SetInfo keeps the one icon and shows level 0 again.
    ASSERT_EQ(page->SetInfo(Model()), S_OK);
    ASSERT_EQ(IconsOf(*page).size(), 1u);
    EXPECT_EQ(IconsOf(*page)[0].hIcon, TrayPicture(0));
    EXPECT_EQ(page->CurrentLevel(), 0);

    // The icon goes with the page.
    page->DestroyWindow();
    m_pages.clear();
    EXPECT_TRUE(window::TrayIcons().empty());
}

// Updates without a model or tracks change nothing; a side takes ten interfaces; a LAN interface
// that is down or administratively down shows 0; a failed read shows nothing.
TEST_F(WatchedRouterTest, TracksAndInterfaceStates)
{
    WatchRouter();
    CUsagePage* page = NewUsagePage();
    ASSERT_NE(page, nullptr);
    CInterface* lan = Lan();
    ASSERT_EQ(lan->SetBandWidth(10000), S_OK);
    ASSERT_EQ(lan->SetInterfaceStatus(INTERFACE_STATUS_UP), S_OK);
    ASSERT_EQ(lan->SetBytesPerSecIn(640000), S_OK);
    ASSERT_EQ(lan->SetBytesPerSecOut(640000), S_OK);

    EXPECT_EQ(page->AddInterface(nullptr, 0, TRUE, 0), E_POINTER);
    ASSERT_EQ(page->AddInterface(lan, 0, TRUE, RGB(255, 255, 255)), S_OK);
    page->UpdateUsage();  // no model yet
    EXPECT_EQ(page->UpdateCount(), 0);
    EXPECT_EQ(page->SetInfo(nullptr), E_POINTER);
    ASSERT_EQ(page->SetInfo(Model()), S_OK);
    page->UpdateUsage();
    EXPECT_EQ(page->UpdateCount(), 1);
    EXPECT_EQ(page->LanGauge().GetValue(0), 100);

    for (int i = 1; i < CUsagePage::kMaxTracks; ++i)
        ASSERT_EQ(page->AddInterface(lan, 0, TRUE, RGB(255, 128, 0)), S_OK) << i;
    EXPECT_EQ(page->AddInterface(lan, 0, TRUE, RGB(255, 128, 0)), E_OUTOFMEMORY);
    EXPECT_EQ(page->AddInterface(Wan(), 0, FALSE, RGB(255, 255, 255)), S_OK);
    EXPECT_EQ(page->TrackCount(TRUE), 10u);
    EXPECT_EQ(page->TrackCount(FALSE), 1u);
    EXPECT_EQ(page->LanHistory().GetTrackCount(), 10u);

    for (INTERFACE_STATUS status : {INTERFACE_STATUS_ADMIN_DOWN, INTERFACE_STATUS_DOWN}) {
        ASSERT_EQ(lan->SetInterfaceStatus(status), S_OK);
        page->UpdateUsage();
        EXPECT_EQ(page->LanGauge().GetValue(0), 0) << status;
    }

    // Bus messages reach the page on its own thread, one update per burst.
    ASSERT_EQ(lan->SetInterfaceStatus(INTERFACE_STATUS_UP), S_OK);
    ASSERT_EQ(lan->SetBytesPerSecIn(320000), S_OK);
    ASSERT_EQ(lan->SetBytesPerSecOut(320000), S_OK);
    const int before = page->UpdateCount();
    Pump();
    EXPECT_EQ(page->UpdateCount(), before + 1);
    EXPECT_EQ(page->LanGauge().GetValue(0), 50);
}

// The view's watch: a slot that is administratively down or missing gets no track.
TEST_F(WatchedRouterTest, WatchTracksTheWatchedSlotsOnly)
{
    WatchRouter();
    CUsagePage* page = NewUsagePage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Lan()->SetInterfaceStatus(INTERFACE_STATUS_DOWN), S_OK);
    ASSERT_EQ(Wan()->SetInterfaceStatus(INTERFACE_STATUS_ADMIN_DOWN), S_OK);
    CInterface* const watched[4] = {nullptr, Lan(), Wan(), nullptr};
    ASSERT_EQ(page->Watch(Model(), watched), S_OK);
    EXPECT_EQ(page->TrackCount(TRUE), 1u);
    EXPECT_EQ(page->TrackCount(FALSE), 0u);
    EXPECT_EQ(page->LanHistory().GetTrackCount(), 1u);
    EXPECT_EQ(page->WanHistory().GetTrackCount(), 0u);
}

// A double click on the tray icon brings the minimised main window back; a desktop without a
// notification area is told once.
TEST_F(WatchedRouterTest, TrayIconRestoresTheMainWindowAndAMissingTrayIsToldOnce)
{
    WatchRouter();
    m_headless->trayAvailable = false;
    CUsagePage* page = NewUsagePage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->SetInfo(Model()), S_OK);
    const CString told = watchcore::LoadText(4300);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), told);
    Frame()->SetMessageText("Ready");
    CUsagePage* second = NewUsagePage();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->SetInfo(Model()), S_OK);
    EXPECT_EQ(Frame()->StatusBar().GetPaneText(0), CString("Ready"));

    ASSERT_EQ(AfxGetMainWnd(), Frame());
    Frame()->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(Frame()->IsIconic());
    EXPECT_TRUE(window::TrayIconEvent(page->m_hWnd, CUsagePage::kTrayId, WM_LBUTTONDOWN));
    EXPECT_TRUE(Frame()->IsIconic());
    EXPECT_TRUE(window::TrayIconEvent(page->m_hWnd, CUsagePage::kTrayId, WM_LBUTTONDBLCLK));
    EXPECT_FALSE(Frame()->IsIconic());
    EXPECT_TRUE(Frame()->IsWindowVisible());
}

// Refresh asks the router once; the text arrives without secrets and can be saved and printed.
TEST_F(WatchedRouterTest, SupportTextIsAskedForShownSavedAndPrintedWithoutSecrets)
{
    WatchRouter();
    CTechSupportPage* page = NewSupportPage();
    ASSERT_NE(page, nullptr);
    Sim().HoldAtCommand("show tech");  // the router works on its answer until the click is done
    ASSERT_EQ(page->SetInfo(Model()), S_OK);
    EXPECT_TRUE(page->RefreshPending());
    CString shown;
    page->GetDlgItemText(CTechSupportPage::kText, shown);
    EXPECT_EQ(shown, CString("\r\nRetrieving Technical Assistance Information..."));
    for (UINT id : {CTechSupportPage::kText, CTechSupportPage::kSave, CTechSupportPage::kPrint})
        EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;
    window::ScriptedUser user(page);
    const int requests = Model()->GetOutstandingRequests();
    EXPECT_TRUE(user.Click(CTechSupportPage::kRefresh));  // still waiting: nothing more is asked
    EXPECT_LE(Model()->GetOutstandingRequests(), requests);
    ASSERT_TRUE(PumpUntil([&] { return Sim().Holding(); }));
    Sim().ReleaseHeld();
    ASSERT_TRUE(PumpUntil([&] { return !page->RefreshPending(); })) << m_waiter.Seen();
    const size_t asked = Lines("show tech");
    EXPECT_GE(asked, 1u);

    page->GetDlgItemText(CTechSupportPage::kText, shown);
    const std::string text = shown.GetString();
    EXPECT_NE(text.find("show running-config"), std::string::npos);
    EXPECT_NE(text.find("enable secret 5 <removed>"), std::string::npos) << text;
    const std::string config = Sim().RunningConfig();
    const size_t at = config.find("enable secret 5 ");
    ASSERT_NE(at, std::string::npos);
    const std::string hash = config.substr(at + 16, config.find('\n', at) - at - 16);
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(text.find(hash), std::string::npos);
    for (UINT id : {CTechSupportPage::kText, CTechSupportPage::kSave, CTechSupportPage::kPrint})
        EXPECT_TRUE(page->GetDlgItem(static_cast<int>(id))->IsWindowEnabled()) << id;

    // The same text again ends the request as well (once the first one has ended).
    ASSERT_TRUE(PumpUntil([&] { return Model()->GetOutstandingRequests() == 0; }));
    ASSERT_NO_FATAL_FAILURE(ClickRefreshAndAnswer(page));
    EXPECT_GT(Lines("show tech"), asked);
    page->GetDlgItemText(CTechSupportPage::kText, shown);
    EXPECT_EQ(shown.GetString(), text);

    // Save: owner-only, the shown text, the current folder kept.
    const std::string folder = Cwd("saved");
    fs::create_directories(folder);
    const std::string here = fs::current_path().string();
    m_headless->PushFileAnswer(folder + "/TechInfo.txt");
    EXPECT_TRUE(user.Click(CTechSupportPage::kSave));
    ASSERT_EQ(m_headless->fileDialogs.size(), 1u);
    std::stringstream saved;
    saved << std::ifstream(folder + "/TechInfo.txt").rdbuf();
    EXPECT_EQ(saved.str(), text);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/TechInfo.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::current_path().string(), here);
    // A file that cannot be written is told.
    m_headless->PushFileAnswer(folder + "/missing/TechInfo.txt");
    EXPECT_TRUE(user.Click(CTechSupportPage::kSave));
    ASSERT_FALSE(m_headless->messageBoxes.empty());
    EXPECT_EQ(m_headless->messageBoxes.back().text, std::string(watchcore::LoadText(4301).GetString()));

    // Print: the recording print command gets an owner-only copy, removed afterwards.
    const std::string printer = Cwd("print.sh");
    std::ofstream(printer) << "#!/bin/sh\ncp \"$1\" '" << Cwd("printed.txt") << "'\nstat -c %a \"$1\" > '"
                           << Cwd("printed-mode.txt") << "'\necho \"$1\" > '" << Cwd("printed-path.txt") << "'\n";
    fs::permissions(printer, fs::perms::owner_all);
    ::setenv("TRELLAN_PRINT_COMMAND", printer.c_str(), 1);
    const size_t boxes = m_headless->messageBoxes.size();
    EXPECT_TRUE(user.Click(CTechSupportPage::kPrint));
    ::unsetenv("TRELLAN_PRINT_COMMAND");
    EXPECT_EQ(m_headless->messageBoxes.size(), boxes);
    std::stringstream printed;
    printed << std::ifstream(Cwd("printed.txt")).rdbuf();
    EXPECT_EQ(printed.str(), text);
    std::string mode, printPath;
    std::getline(std::ifstream(Cwd("printed-mode.txt")), mode);
    EXPECT_EQ(mode, "600");
    std::getline(std::ifstream(Cwd("printed-path.txt")), printPath);
    ASSERT_FALSE(printPath.empty());
    EXPECT_FALSE(fs::exists(printPath));
}

// A request that ends without the text (cancelled while the router works on its answer) ends the
// wait and is told; Refresh then asks again.
TEST_F(WatchedRouterTest, SupportTextThatCannotBeReadIsToldAndAskedForAgain)
{
    WatchRouter();
    CTechSupportPage* page = NewSupportPage();
    ASSERT_NE(page, nullptr);
    Sim().HoldAtCommand("show tech");
    ASSERT_EQ(page->SetInfo(Model()), S_OK);
    ASSERT_TRUE(page->RefreshPending());
    ASSERT_TRUE(PumpUntil([&] { return Sim().Holding(); }));
    Model()->CancelRequest(page->RequestHandle(), FALSE);
    Sim().ReleaseHeld();
    ASSERT_TRUE(PumpUntil([&] { return !page->RefreshPending(); })) << m_waiter.Seen();
    CString shown;
    page->GetDlgItemText(CTechSupportPage::kText, shown);
    EXPECT_EQ(shown, watchcore::LoadText(4305));
    EXPECT_FALSE(page->GetDlgItem(CTechSupportPage::kSave)->IsWindowEnabled());
    ASSERT_NE(Model(), nullptr) << m_waiter.Seen();

    ASSERT_TRUE(PumpUntil([&] { return Model()->GetOutstandingRequests() == 0; }));
    ASSERT_NO_FATAL_FAILURE(ClickRefreshAndAnswer(page));
    page->GetDlgItemText(CTechSupportPage::kText, shown);
    EXPECT_NE(std::string(shown.GetString()).find("show running-config"), std::string::npos) << shown.GetString();
    EXPECT_TRUE(page->GetDlgItem(CTechSupportPage::kSave)->IsWindowEnabled());
}

// The contact lines: the router's strings replace the template's; lines without a phone go and
// the later ones move up; an empty e-mail or web address hides its line.
TEST_F(WatchedRouterTest, ContactLinesFollowTheRoutersSettings)
{
    WatchRouter();
    struct Case {
        const char* what;
        std::vector<std::pair<HRESULT (CKVTSettings::*)(const char*), const char*>> set;
        std::vector<UINT> hidden;
        // control, the control whose initial place it takes
        std::vector<std::pair<UINT, UINT>> movedTo;
        const char* mailTarget;
    };
    const Case cases[] = {
        {"no strings: the template stays", {}, {}, {{1231, 1231}, {1224, 1224}}, "mailto:support@kolvex.example"},
        {"only line 2 and an e-mail",
         {{&CKVTSettings::SetPhoneDescription2, "Branch support:"},
          {&CKVTSettings::SetPhone2, "+1 555 0100"},
          {&CKVTSettings::SetEmail, "help@branch.example"}},
         {1231, 1224, 1236, 1239, 1237, 1240, 1229, 1226},
         {{1233, 1231}, {1238, 1224}, {1228, 1228}, {1225, 1225}},
         "mailto:help@branch.example"},
        {"a phone without a region, a web address only",
         {{&CKVTSettings::SetPhone1, "+1 555 0101"}, {&CKVTSettings::SetHomePageURL, "https://branch.example"}},
         {1231, 1233, 1238, 1236, 1239, 1237, 1240, 1228, 1225},
         {{1229, 1228}, {1226, 1225}},
         nullptr},
        {"a title only", {{&CKVTSettings::SetTechSupportInfoDetailsTitle, "Branch Help Desk"}},
         {1227, 1231, 1224, 1233, 1238, 1236, 1239, 1237, 1240, 1228, 1225, 1229, 1226}, {}, nullptr},
    };
    // The template's places.
    std::map<UINT, CRect> initial;
    {
        CTechSupportPage* probe = NewSupportPage();
        ASSERT_NE(probe, nullptr);
        for (UINT id : {1224, 1225, 1228, 1231}) {
            CRect r;
            probe->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
            probe->ScreenToClient(&r);
            initial[id] = r;
        }
    }
    auto place = [](CWnd& page, UINT id) {
        CRect r;
        page.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
        page.ScreenToClient(&r);
        return r;
    };
    CKVTSettings* kvt = nullptr;
    ASSERT_EQ(Data()->GetKVTSettings(&kvt), S_OK);
    auto pristine = std::make_unique<CKVTSettings>(*kvt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [setter, value] : c.set)
            ASSERT_EQ((kvt->*setter)(value), S_OK);
        CTechSupportPage* page = NewSupportPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->SetInfo(Model()), S_OK);
        for (UINT id : c.hidden)
            EXPECT_FALSE(page->GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;
        for (UINT id : {1223, 1227, 1228, 1229, 1231, 1224, 1233, 1238, 1236, 1239, 1237, 1240, 1225, 1226})
            if (std::find(c.hidden.begin(), c.hidden.end(), id) == c.hidden.end()) {
                EXPECT_TRUE(page->GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;
            }
        for (const auto& [id, of] : c.movedTo) {
            EXPECT_EQ(place(*page, id).top, initial[of].top) << id;
            EXPECT_EQ(place(*page, id).left, initial[of].left) << id;
        }
        if (c.mailTarget) {
            // However often the page exchanges its data, the target is the address once.
            for (int i = 0; i < 3; ++i) {
                page->UpdateData(TRUE);
                page->UpdateData(FALSE);
            }
            EXPECT_EQ(page->MailLink().GetLink(), CString(c.mailTarget));
        }
        for (const auto& [setter, value] : c.set)
            if (std::string(value) == "+1 555 0101") {
                EXPECT_EQ(place(*page, 1224).left, initial[1231].left);
            }
        page->DestroyWindow();
        m_pages.pop_back();
        // The next case starts from the router's own strings.
        *kvt = *pristine;
    }
}

}  // namespace
