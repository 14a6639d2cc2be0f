// The wizard's first states in the real host: a temporary current folder, registry store and
// lock-file folder; the packages named, the Stagemain plug-in and the stand-in setup root
// registered into the store; a host application on a headless loop and window session.
#pragma once

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Localsys/Country.h"
#include "Localsys/HostPC.h"
#include "Platform/Com.h"
#include "Platform/Resource.h"
#include "Platform/System.h"
#include "Stagemain/SelectRouterState.h"
#include "Stagemain/tests/root/TestSetupRoot.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/HeadlessSession.h"
#include "Window/ScriptedUser.h"
#include "Wizcore/StateText.h"

#include "Stagemain/tests/StateTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace stagemain_test {

enum PackageSet { kWren = 1, kHeron = 2, kBoth = 3 };

class StagemainTest : public hub_test::IsolatedTest {
protected:
    void SetUp() override
    {
        sys.SetSystemType(ST_WIN2000);
        IsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string run = m_root + "/run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        setenv("TRELLAN_RUNTIME_DIR", run.c_str(), 1);
        m_root_plugin = Load("StagemainTestRoot");
        m_stagemain = Load("Stagemain");
        ASSERT_TRUE(m_root_plugin && m_stagemain);
        log = reinterpret_cast<PFN_TestRootLog>(dlsym(m_root_plugin, "TestRootLog"))();
        *log = TEST_ROOT_LOG{};
        m_keep = reinterpret_cast<PFN_TestRootKeepArchive>(dlsym(m_root_plugin, "TestRootKeepArchive"));
        m_keep(0);
        FreshChoices();
    }

    // The wizard's shared choices as a new process has them: they live as long as the process, as
    // do the router chosen and the setup roots' names (the chosen router's package belonged to an
    // earlier host object).
    static void FreshChoices()
    {
        CHostPC::strCFG_FileName.Empty();
        CHostPC::strCountryName.Empty();
        CHostPC::bWrenUnListed = 0;
        CHostPC::bWren_HeronUnListed = 0;
        CHostPC::bRenewDHCPLease = 0;
        CCountry::m_strCountryName.Empty();
        SelectedRouterInfo = RTR_INFO{};
        SplashSetupRootName.Empty();
        SelectionSetupRootName.Empty();
        AfxSetResourceHandle(nullptr);
    }

    void TearDown() override
    {
        EndHost();
        CHostPC::ReleaseInstance();
        AfxSetResourceHandle(nullptr);
        for (void* lib : m_libs) {
            reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"))();
            dlclose(lib);
        }
        unsetenv("TRELLAN_RUNTIME_DIR");
        IsolatedTest::TearDown();
    }

    // Registers the packages; before the host object is first made.
    void Packages(int which)
    {
        if (which & kWren)
            Load("Wrenpack");
        if (which & kHeron)
            Load("Heronpack");
    }

    // Records a router of the package (by name) with the host object.
    void RecordRouter(const char* name, const char* address, const char* package)
    {
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        const _PACKAGE_INFO* p = nullptr;
        ASSERT_EQ(host->FindPackageEx(package, &p), S_OK);
        _ROUTER_INFO r{};
        r.cbSize = sizeof r;
        std::strncpy(r.szName, name, sizeof r.szName - 1);
        std::strncpy(r.szAddress, address, sizeof r.szAddress - 1);
        r.dwConnect = 2;
        r.dwTelnetPort = 23;
        r.dwUser = 1;
        r.pPackage = p;
        ASSERT_EQ(host->SaveRouter(&r, 1), S_OK);
    }

    HRESULT StartHost()
    {
        m_app = new CTrellanApplication(m_loop);
        m_app->AddRef();
        HRESULT hr = m_app->Start("SetupMainState");
        session.Pump();
        return hr;
    }

    void EndHost()
    {
        if (!m_app)
            return;
        m_app->EndTree();
        m_app->Release();
        m_app = nullptr;
        session.Pump();
    }

    // A new start of the host, as after the program ended: the host object is made again.
    HRESULT RestartHost()
    {
        EndHost();
        CHostPC::ReleaseInstance();
        AfxSetResourceHandle(nullptr);
        *log = TEST_ROOT_LOG{};
        return StartHost();
    }

    void KeepArchive(bool keep) { m_keep(keep ? 1 : 0); }

    CStateMachine& Machine() { return m_app->Machine(); }
    CWizardFrame* Frame()
    {
        void* window = nullptr;
        return m_app && SUCCEEDED(m_app->get_MainWindow(&window)) ? static_cast<CWizardFrame*>(window) : nullptr;
    }
    CWizardTopic* Page() { return Frame() ? Frame()->GetTopic() : nullptr; }
    std::string Title()
    {
        CString title;
        if (Page())
            Page()->GetTitle(title);
        return title.Str();
    }

    std::string Current()
    {
        ITLState* state = nullptr;
        Machine().GetCurrentState(&state);
        return state ? StateNameText(state) : "(none)";
    }
    ITLState* State(const char* name)
    {
        ITLState* state = nullptr;
        std::u16string wide = platform::Utf8ToUtf16(name);
        Machine().FindState(wide.c_str(), &state);
        return state;
    }
    // The names of the tree, depth first, indented by level.
    std::string Tree()
    {
        ITLState* root = nullptr;
        if (FAILED(Machine().GetRootState(&root)))
            return "";
        std::string out;
        TreeText(root, out);
        return out;
    }
    int Count(const char* name)
    {
        std::string tree = Tree();
        int n = 0;
        const std::string needle = std::string(name) + "\n";
        for (size_t at = tree.find(needle); at != std::string::npos; at = tree.find(needle, at + 1))
            if (at == 0 || tree[at - 1] == ' ' || tree[at - 1] == '\n')
                ++n;
        return n;
    }

    // Picks the router list's entry with that label as a user does; false when there is none.
    bool Choose(const std::string& label)
    {
        auto* page = dynamic_cast<SelectRouterDlg*>(Page());
        if (!page)
            return false;
        CListCtrl& list = page->List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0).Str() == label)
                return window::ScriptedUser(page).Select(CRouterListCtrl::kControlId, i);
        return false;
    }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        auto* page = dynamic_cast<SelectRouterDlg*>(Page());
        if (page)
            for (int i = 0; i < page->List().GetItemCount(); ++i)
                out.push_back(page->List().GetItemText(i, 0).Str());
        return out;
    }

    bool Next() { return window::ScriptedUser(Frame()).Click(CWizardNavBar::kNext); }
    // The stand-in setup root shows no page of its own: Back through the host.
    bool Back() { return Machine().MoveBack() == S_OK; }

    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
    window::HeadlessSession session;
    CHeadlessLoop m_loop;
    CTrellanApplication* m_app = nullptr;
    TEST_ROOT_LOG* log = nullptr;

private:
    void* Load(const char* name)
    {
        void* lib = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + name + ".so").c_str(), RTLD_NOW);
        EXPECT_NE(lib, nullptr) << dlerror();
        if (!lib)
            return nullptr;
        EXPECT_TRUE(SUCCEEDED(reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"))())) << name;
        m_libs.push_back(lib);
        return lib;
    }

    std::vector<void*> m_libs;
    void* m_root_plugin = nullptr;
    void* m_stagemain = nullptr;
    PFN_TestRootKeepArchive m_keep = nullptr;
};

}  // namespace stagemain_test
