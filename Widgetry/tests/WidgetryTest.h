// Fixture of the Widgetry tests: a temporary current folder and registry store, a headless window
// session (or the window layer's backend as it is, for tests on the display) whose program module
// serves the test pages (tests/data/pages.rc.json), the common resource module as the current
// resource module (the frame's templates, strings and pictures), and, when a test asks, the two
// product packages registered.
#pragma once

#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Com.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"
#include "Platform/System.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace widgetry_test {

inline std::string PagesFile()
{
    return std::string(TRELLAN_SOURCE_DIR) + "/Widgetry/tests/data/pages.rc.json";
}

// Bus messages heard (group 0 hears all), with their parameters.
class BusLog : public CMessageTarget {
public:
    BusLog() : CMessageTarget(0) { JoinBus(); }
    ~BusLog() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM param) override
    {
        if (onMessage)
            onMessage(message, param);
        heard.emplace_back(message, param);
        return 0;
    }
    // The numbers heard, in order, leaving out the timer's unless asked.
    std::vector<DWORD> Numbers(bool timer = false) const
    {
        std::vector<DWORD> out;
        for (const auto& [m, p] : heard)
            if (timer || m != 500011)
                out.push_back(m);
        return out;
    }
    size_t Count(DWORD message) const
    {
        size_t n = 0;
        for (const auto& h : heard)
            n += h.first == message ? 1 : 0;
        return n;
    }
    std::vector<std::pair<DWORD, LPARAM>> heard;
    std::function<void(DWORD, LPARAM)> onMessage;
};

class WidgetryTest : public ::testing::Test {
protected:
    // headless false: no headless session (session and backend stay null).
    explicit WidgetryTest(bool headless = true) : m_headless(headless) {}

    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "widgetry-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        ASSERT_TRUE(platform::UseRegistryStore((m_folder + "/registry.db").c_str()));
        platform::UseKeyFile((m_folder + "/user.key").c_str());
        sys.SetSystemType(ST_WIN2000);
        if (m_headless) {
            session = std::make_unique<window::HeadlessSession>(PagesFile());
            ASSERT_TRUE(session->ResourcesLoaded()) << window::LastResourceError();
            backend = &session->backend;
        } else {
            ASSERT_TRUE(window::SetModuleResourceFile(nullptr, PagesFile())) << window::LastResourceError();
        }
        m_ui = LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.so").c_str());
        ASSERT_NE(m_ui, nullptr);
        AfxSetResourceHandle(m_ui);
    }

    void TearDown() override
    {
        session.reset();
        if (!m_headless) {
            for (HWND h : window::TopLevelWindows())
                ::DestroyWindow(h);
        }
        CHostPC::ReleaseInstance();
        for (void*& lib : m_packages) {
            if (!lib)
                continue;
            reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"))();
            dlclose(lib);
            lib = nullptr;
        }
        AfxSetResourceHandle(nullptr);
        if (m_ui)
            FreeLibrary(m_ui);
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_folder + "/unused.db").c_str());
        if (chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_oldCwd;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // Registers the packages in this order (0 Wren, 1 Heron) and makes the host object anew.
    void RegisterPackages(std::initializer_list<int> which)
    {
        static const char* names[] = {"Wrenpack", "Heronpack"};
        for (int i : which) {
            m_packages[i] = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + names[i] + ".so").c_str(), RTLD_NOW);
            ASSERT_NE(m_packages[i], nullptr) << dlerror();
            ASSERT_EQ(reinterpret_cast<PFN_DllRegisterServer>(dlsym(m_packages[i], "DllRegisterServer"))(), S_OK);
        }
        CHostPC::ReleaseInstance();
    }

    // Records a router as setup does.
    void RecordRouter(const char* name, const _PACKAGE_INFO* package)
    {
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        _ROUTER_INFO info{};
        info.cbSize = sizeof info;
        std::snprintf(info.szName, sizeof info.szName, "%s", name);
        std::snprintf(info.szAddress, sizeof info.szAddress, "10.0.0.1");
        info.pPackage = package;
        ASSERT_EQ(host->SaveRouter(&info, TRUE), S_OK);
    }

    const _PACKAGE_INFO* Package(int index)
    {
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        const _PACKAGE_INFO* p = nullptr;
        return host && SUCCEEDED(host->GetPackage(index, &p)) ? p : nullptr;
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }

    // Creates a page of the test templates.
    template <class Page>
    bool CreatePage(Page& page, UINT id, CWnd* parent)
    {
        platform::ScopedResourceHandle program(nullptr);
        return page.Create(id, parent) != FALSE;
    }

    int Pump() { return session->Pump(); }
    int RunFor(uint64_t ms) { return session->RunFor(ms); }

    platform::TestSystem sys;
    platform::ScopedSystem m_scope{&sys};
    std::unique_ptr<window::HeadlessSession> session;
    window::HeadlessBackend* backend = nullptr;
    std::string m_folder;

private:
    bool m_headless;
    std::string m_oldCwd;
    HMODULE m_ui = nullptr;
    void* m_packages[2] = {nullptr, nullptr};
};

}  // namespace widgetry_test
