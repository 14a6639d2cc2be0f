// Tests with the toy state plug-in: a temporary current folder and registry store
// (IsolatedTestSupport.h), the plug-in registered into it, a host application with a headless
// loop, and the events the toy states report.
#pragma once

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Localsys/HostPC.h"
#include "Platform/Registry.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Wizcore/StateText.h"
#include "Wizcore/tests/toy/ToyStates.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace toy_test {

struct EVENT {
    std::string kind;
    std::string state;
    DWORD value;
};

using hub_test::TempFolder;

inline std::u16string W(const std::string& text) { return platform::Utf8ToUtf16(text); }

inline std::string NameOf(ITLState* state)
{
    std::string name = StateNameText(state);
    return name.empty() ? "(none)" : name;
}

// A text value of the registry store; "<no key>" or "<no value>" when missing.
inline std::string ReadString(HKEY root, const std::string& key, const char* name)
{
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<no key>";
    char buf[1024] = {};
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

class ToyTest : public hub_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string path = std::string(TRELLAN_BIN_DIR) + "/WizcoreToyStates.so";
        m_plugin = dlopen(path.c_str(), RTLD_NOW);
        ASSERT_NE(m_plugin, nullptr) << dlerror();
        m_script = reinterpret_cast<PFN_ToyScript>(dlsym(m_plugin, "ToyScript"));
        auto observe = reinterpret_cast<PFN_ToyObserve>(dlsym(m_plugin, "ToyObserve"));
        ASSERT_TRUE(m_script && observe);
        observe(&ToyTest::Observe, this);
        ASSERT_TRUE(SUCCEEDED(Entry<PFN_DllRegisterServer>("DllRegisterServer")()));
        m_app = new CTrellanApplication(m_loop);
        m_app->AddRef();
    }

    void TearDown() override
    {
        if (m_app)
            m_app->Release();
        m_app = nullptr;
        CHostPC::ReleaseInstance();
        if (m_plugin) {
            m_script(nullptr, nullptr);
            Entry<PFN_DllUnregisterServer>("DllUnregisterServer")();
            reinterpret_cast<PFN_ToyObserve>(dlsym(m_plugin, "ToyObserve"))(nullptr, nullptr);
            dlclose(m_plugin);
        }
        IsolatedTest::TearDown();
    }

    template <class F>
    F Entry(const char* name)
    {
        F f = reinterpret_cast<F>(dlsym(m_plugin, name));
        if (!f)
            throw std::runtime_error(std::string("missing ") + name);
        return f;
    }

    void Script(const char* name, TOY_SCRIPT script = {}) { m_script(name, &script); }

    CStateMachine& Machine() { return m_app->Machine(); }

    // A state of the tree by name (the test fails when there is none).
    ITLState* State(const std::string& name)
    {
        ITLState* state = nullptr;
        std::u16string wide = W(name);
        EXPECT_EQ(Machine().FindState(wide.c_str(), &state), S_OK) << name;
        return state;
    }

    std::string Current()
    {
        ITLState* state = nullptr;
        Machine().GetCurrentState(&state);
        return state ? NameOf(state) : "(none)";
    }

    // The states that reported events of this kind, in order (all kinds: "kind state"); value:
    // only events with that value (the message number of "message").
    std::vector<std::string> Events(const std::string& kind = "", long value = -1)
    {
        std::vector<std::string> out;
        for (const EVENT& e : m_events) {
            if (value >= 0 && e.value != static_cast<DWORD>(value))
                continue;
            if (kind.empty())
                out.push_back(e.kind + " " + e.state);
            else if (e.kind == kind)
                out.push_back(e.state);
        }
        return out;
    }
    std::vector<EVENT> m_events;

    CHeadlessLoop m_loop;
    CTrellanApplication* m_app = nullptr;

private:
    static void Observe(const char* kind, const char* state, DWORD value, void* self)
    {
        static_cast<ToyTest*>(self)->m_events.push_back({kind, state, value});
    }

    void* m_plugin = nullptr;
    PFN_ToyScript m_script = nullptr;
};

}  // namespace toy_test
