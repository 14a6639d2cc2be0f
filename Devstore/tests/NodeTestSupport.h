// Support for the interface and node tests: an isolated current folder, registry store, key file
// and system object; a root with its own message group; a recorder of the group's messages; and a
// string module for the interface names.
#pragma once

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace node_test {

namespace fs = std::filesystem;

// Every message of one group, in order.
class MessageLog : public CMessageTarget {
public:
    explicit MessageLog(DWORD group) : CMessageTarget(group) { JoinBus(); }
    ~MessageLog() override { LeaveBus(); }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (group == m_group)
            m_items.push_back({message, param});
        return 0;
    }
    void Watch(DWORD group) { m_group = group; }
    int Count(DWORD message, const void* from = nullptr)
    {
        std::lock_guard<std::mutex> g(m_lock);
        int n = 0;
        for (const auto& [m, p] : m_items)
            if (m == message && (from == nullptr || p == reinterpret_cast<LPARAM>(from)))
                ++n;
        return n;
    }
    std::vector<DWORD> Messages()
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<DWORD> out;
        for (const auto& item : m_items)
            out.push_back(item.first);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_items.clear();
    }

private:
    std::mutex m_lock;
    DWORD m_group = 0;
    std::vector<std::pair<DWORD, LPARAM>> m_items;
};

// A temporary current folder, registry store, key file and system; a root in a group of its own.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "devstore-node-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        ASSERT_TRUE(platform::UseRegistryStore((m_dir + "/registry.db").c_str()));
        platform::UseKeyFile((m_dir + "/user.key").c_str());
        m_system.SetSystemType(ST_WIN2000);
        m_scope = std::make_unique<platform::ScopedSystem>(&m_system);
        m_group = CMessageTarget::NewGroup();
        m_log = std::make_unique<MessageLog>(m_group);
        m_log->Watch(m_group);
        m_root = std::make_unique<CRouterData>(m_group);
        m_pRoot = m_root.get();
    }
    void TearDown() override
    {
        m_root.reset();
        m_log.reset();
        CHostPC::ReleaseInstance();
        m_scope.reset();
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_dir + "/unused.db").c_str());
        if (chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_oldCwd;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    CInterface* AddInterface(INTERFACE_TYPE type, int number = -1)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(m_root->AddInterface(type, &itf), S_OK);
        if (itf != nullptr && number >= 0) {
            EXPECT_EQ(itf->SetInterfaceNumber(number), S_OK);
        }
        return itf;
    }
    template <class T = CLayer2Node>
    T* AddNode(CInterface* itf, LAYER_2_TYPE type)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        return dynamic_cast<T*>(node);
    }
    template <class T = CLayer3Node>
    T* AddNode3(CLayer2Node* node, LAYER_3_TYPE type)
    {
        CLayer3Node* made = nullptr;
        EXPECT_EQ(node->AddLayer3Node(type, &made), S_OK);
        return dynamic_cast<T*>(made);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // The whole text of a file in the test folder.
    std::string FileText(const std::string& name) const
    {
        std::ifstream in(Path(name));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static long ID(CUniqueListMember* member)
    {
        long id = -1;
        member->GetUniqueID(&id);
        return id;
    }

    std::string m_dir;
    std::string m_oldCwd;
    platform::TestSystem m_system;
    std::unique_ptr<platform::ScopedSystem> m_scope;
    DWORD m_group = 0;
    std::unique_ptr<MessageLog> m_log;
    std::unique_ptr<CRouterData> m_root;
    CRouterData* m_pRoot = nullptr;
};

// A resource module holding the interface name strings: a copy of a plain shared library with a
// ".strings" file beside it. Made current for the test's life.
class NameStrings {
public:
    explicit NameStrings(const std::string& dir, const std::string& strings)
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&sodium_init), &info) == 0 || info.dli_fname == nullptr)
            throw std::runtime_error("no library to copy");
        std::string copy = dir + "/names.so";
        fs::copy_file(info.dli_fname, copy, fs::copy_options::overwrite_existing);
        std::ofstream(copy + ".strings") << strings;
        m_module = LoadLibrary(copy.c_str());
        if (m_module == nullptr)
            throw std::runtime_error("cannot load the string module");
        AfxSetResourceHandle(m_module);
    }
    ~NameStrings()
    {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_module);
    }
    NameStrings(const NameStrings&) = delete;
    NameStrings& operator=(const NameStrings&) = delete;

private:
    HMODULE m_module = nullptr;
};

}  // namespace node_test
