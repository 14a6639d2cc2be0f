// The monitor's tests: a temporary folder, registry store and mutex folder; the two packages, the
// monitor's plug-in and a family monitor state registered into the store; a host application
// with a headless loop; routers on the router simulator.
#pragma once

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Linkwire/Router.h"
#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Platform/Com.h"
#include "Platform/Resource.h"
#include "Platform/System.h"
#include "Testing/RouterSim.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorState.h"
#include "Widgetry/IPEditControl.h"
#include "Window/Backend.h"
#include "Window/Dialog.h"
#include "Window/MessageQueue.h"
#include "Window/ScriptedUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace monitor_test {

inline routersim::Profile RouterProfile(const std::string& name)
{
    routersim::Profile p;
    p.hostname = name;
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
    // the router prints its log messages on the monitor's session too, one after every reading
    p.logToMonitor = true;
    p.logAfter = {{"show ", "%LINEPROTO-5-UPDOWN: Line protocol on Interface BRI0:1, changed state to up"}};
    return p;
}

// The session's fixed pauses pass at once (a sleep moves this clock on); time-outs still run in
// real time.
class MovingClock {
public:
    MovingClock()
        : m_clock(std::make_shared<platform::ManualClock>()), m_use(m_clock), m_mover([this] {
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(25));
                  m_clock->Advance(25);
              }
          })
    {
    }
    // Moves the clock on at once (a refresh period passes without waiting for it). A wait for a
    // router's answer under way ends first: jumped over, it would time the session out.
    void Jump(uint64_t ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (linkwire::WaitsInProgress() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        m_clock->Advance(ms);
    }
    // Moves the clock on at once, also over waits for a router's answer: a router that answers
    // nothing times out now.
    void Rush(uint64_t ms) { m_clock->Advance(ms); }
    ~MovingClock()
    {
        m_stop = true;
        m_mover.join();
    }

private:
    std::shared_ptr<platform::ManualClock> m_clock;
    platform::ScopedClock m_use;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

// Wakes a waiting test whenever any bus message is sent.
class BusWaiter : public CMessageTarget {
public:
    BusWaiter() : CMessageTarget(0) { JoinBus(); }
    ~BusWaiter() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM param) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_seen.push_back(std::to_string(message) + ":" + std::to_string(param));
        ++m_count;
        m_cv.notify_all();
        return 0;
    }
    // Waits until a message comes after `seen` messages, at most the guard's time.
    size_t WaitAfter(size_t seen, std::chrono::milliseconds guard)
    {
        std::unique_lock<std::mutex> lk(m_lock);
        m_cv.wait_for(lk, guard, [&] { return m_count > seen; });
        return m_count;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_count;
    }

    // The messages seen, "number:param" each (for a failure's message).
    std::string Seen()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        std::string out;
        for (const std::string& m : m_seen)
            out += m + " ";
        return out;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    size_t m_count = 0;
    std::vector<std::string> m_seen;
};

class MonitorTest : public hub_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        m_sys.SetSystemType(ST_WIN2000);
        ::setenv("TRELLAN_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        if (UsesHeadless())
            m_headless = &window::UseHeadlessBackend();
        for (const std::string& name : Plugins()) {
            void* lib = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + name).c_str(), RTLD_NOW);
            ASSERT_NE(lib, nullptr) << dlerror();
            auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
            ASSERT_TRUE(reg);
            ASSERT_TRUE(SUCCEEDED(reg())) << name;
            m_libs.push_back(lib);
        }
        m_app = new CTrellanApplication(m_loop);
        m_app->AddRef();
    }

    void TearDown() override
    {
        if (m_app) {
            m_app->EndTree();
            // Messages the routers' workers sent before their models ended hold the host.
            Pump();
            m_app->Release();
        }
        m_app = nullptr;
        m_sims.clear();
        CHostPC::ReleaseInstance();
        for (void* lib : m_libs) {
            reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"))();
            dlclose(lib);
        }
        AfxSetResourceHandle(nullptr);
        ::unsetenv("TRELLAN_RUNTIME_DIR");
        IsolatedTest::TearDown();
    }

    // The plug-ins registered: the packages, the monitor and a family monitor "HeronMonitor".
    virtual std::vector<std::string> Plugins() const
    {
        return {"Wrenpack.so", "Heronpack.so", "Watchcore.so", "WatchcoreTestFamily.so"};
    }

    // Display tests run on Qt's display instead.
    virtual bool UsesHeadless() const { return true; }

    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        EXPECT_EQ(CHostPC::Instance(&host), S_OK);
        return host;
    }

    const _PACKAGE_INFO* Package(const char* name)
    {
        const _PACKAGE_INFO* package = nullptr;
        EXPECT_EQ(Host()->FindPackageEx(name, &package), S_OK) << name;
        return package;
    }

    // A simulated router that answers on a port of its own.
    uint16_t StartRouter(const std::string& name)
    {
        m_sims.push_back(std::make_unique<routersim::Simulator>(RouterProfile(name)));
        return m_sims.back()->StartTelnet();
    }

    // Records a router on the host PC (as the user would have added it).
    void Record(const char* name, uint16_t port, const char* address = "127.0.0.1")
    {
        _ROUTER_INFO info{};
        info.cbSize = sizeof info;
        std::strncpy(info.szName, name, sizeof info.szName - 1);
        std::strncpy(info.szAddress, address, sizeof info.szAddress - 1);
        info.dwConnect = 2;
        info.dwCOMPort = static_cast<DWORD>(-1);
        info.dwTelnetPort = port;
        info.dwUser = 1;
        info.pPackage = Package("Wren Router");
        ASSERT_EQ(Host()->SaveRouter(&info, 1), S_OK);
    }

    // Runs what the loop and the window layer have waiting.
    void Pump()
    {
        for (int i = 0; i < 100; ++i) {
            const int tasks = m_loop.RunPending();
            const int units = window::RunUntilIdle();
            if (tasks == 0 && units == 0)
                break;
        }
    }

    // Pumps until done() or the hang guard; waits for bus traffic in between.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + guard;
        for (;;) {
            const size_t seen = m_waiter.Count();
            Pump();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_waiter.WaitAfter(seen, std::chrono::milliseconds(100));
        }
    }

    HRESULT StartMonitor()
    {
        HRESULT hr = m_app->Start("Monitor");
        if (SUCCEEDED(hr))
            Pump();
        return hr;
    }

    CMonitorState* Root()
    {
        ITLState* root = nullptr;
        if (FAILED(m_app->Machine().GetRootState(&root)) || !root)
            return nullptr;
        IMonitorState* monitor = nullptr;
        if (FAILED(root->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&monitor))) || !monitor)
            return nullptr;
        monitor->Release();
        return dynamic_cast<CMonitorState*>(monitor);
    }
    CMainFrame* Frame() { return Root() ? Root()->MainFrame() : nullptr; }
    CRouterListPane& List()
    {
        CRouterListBar* bar = nullptr;
        Frame()->GetRouterListBar(&bar);
        return bar->Pane();
    }

    // The user's login in the security dialog: fills the three boxes and presses OK; the
    // progress dialog that opens then waits for the result.
    void PushLogin(const std::string& user, const std::string& password, const std::string& enable,
                   std::function<void(CDialog&)> afterOk = {})
    {
        m_headless->PushModalScript([this, user, password, enable, afterOk](CDialog& dialog) {
            window::ScriptedUser u(&dialog);
            SetText(dialog, 3277, user);
            SetText(dialog, 3278, password);
            SetText(dialog, 3279, enable);
            m_seenSecurityTitle = Title(dialog);
            u.Click(IDOK);
            if (afterOk && !dialog.ModalEnded())
                afterOk(dialog);
        });
    }
    // The progress dialog of one attempt: waits until the connection's result ends it.
    void PushProgress()
    {
        m_headless->PushModalScript([this](CDialog& dialog) {
            m_progressTexts.push_back(Text(dialog, 3276) + " | " + Text(dialog, 3303));
            EXPECT_TRUE(PumpUntil([&] { return dialog.ModalEnded(); })) << m_waiter.Seen();
        });
    }
    static void SetText(CDialog& dialog, int id, const std::string& text)
    {
        if (CWnd* box = dialog.GetDlgItem(id))
            box->SetWindowText(text.c_str());
    }
    static std::string Text(CWnd& dialog, int id)
    {
        CString text;
        if (CWnd* box = dialog.GetDlgItem(id))
            box->GetWindowText(text);
        return text.GetString();
    }
    static std::string Title(CWnd& wnd)
    {
        CString text;
        wnd.GetWindowText(text);
        return text.GetString();
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> out;
        for (const auto& box : m_headless->messageBoxes)
            out.push_back(box.text);
        return out;
    }

    MovingClock m_clock;
    platform::TestSystem m_sys;
    platform::ScopedSystem m_scope{&m_sys};
    window::HeadlessBackend* m_headless = nullptr;
    std::vector<void*> m_libs;
    std::vector<std::unique_ptr<routersim::Simulator>> m_sims;
    CHeadlessLoop m_loop;
    CTrellanApplication* m_app = nullptr;
    BusWaiter m_waiter;
    std::string m_seenSecurityTitle;
    std::vector<std::string> m_progressTexts;
};

}  // namespace monitor_test
