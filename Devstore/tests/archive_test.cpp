// The root's model archive and the root copy used as an undo snapshot.
#include "FullModelSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using full_model::FullModelTest;

class ArchiveTest : public FullModelTest {
protected:
    void SetUp() override
    {
        FullModelTest::SetUp();
        BuildModel(*m_root);
    }
    static std::vector<BYTE> Save(CRouterData& root)
    {
        CArchiver out;
        EXPECT_EQ(out.CreateForMemoryOut(1), S_OK);
        out << static_cast<CArchiveObject&>(root);
        return out.GetBytes();
    }
    static void Restore(CRouterData& root, const std::vector<BYTE>& bytes)
    {
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        in >> static_cast<CArchiveObject&>(root);
    }
    static bool Contains(const std::vector<BYTE>& bytes, const std::string& text)
    {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }
    static long Counter(CRouterData& root)
    {
        long c = -1;
        root.GetUniqueIDCounter(&c);
        return c;
    }
    // Every identity under the root's interfaces, with a check that each object belongs to root.
    static std::vector<long> InterfaceTreeIDs(CRouterData& root, bool* allOwned)
    {
        std::vector<long> ids;
        *allOwned = true;
        auto note = [&](CUniqueListMember* m) {
            CRouterData* owner = nullptr;
            m->GetRouterDataPtr(&owner);
            *allOwned = *allOwned && owner == &root;
            ids.push_back(ID(m));
        };
        int count = 0;
        root.GetNumberOfInterfaces(&count);
        for (int i = 0; i < count; ++i) {
            CInterface* itf = nullptr;
            root.GetInterface(i, &itf);
            note(itf);
            int nodes = 0;
            itf->GetNumberOfLayer2Nodes(&nodes);
            for (int n = 0; n < nodes; ++n) {
                CLayer2Node* node = nullptr;
                itf->GetLayer2Node(n, &node);
                note(node);
                int leaves = 0;
                node->GetNumberOfLayer3Nodes(&leaves);
                for (int k = 0; k < leaves; ++k) {
                    CLayer3Node* leaf = nullptr;
                    node->GetLayer3Node(k, &leaf);
                    note(leaf);
                }
            }
        }
        return ids;
    }
};

TEST_F(ArchiveTest, RoundTripsTheModelWithProtectedPasswords)
{
    std::vector<BYTE> bytes = Save(*m_root);
    for (const char* secret : {"Login-Pw-1", "Enable-Pw-2", "Isp-Secret-7", "Backup-Pw-9"})
        EXPECT_FALSE(Contains(bytes, secret)) << secret;

    CRouterData fresh(CMessageTarget::NewGroup());
    Restore(fresh, bytes);
    EXPECT_EQ(fresh == *m_root, 1);
    char text[64] = {};
    fresh.GetEnablePassword(text, sizeof text);
    EXPECT_STREQ(text, "Enable-Pw-2");
    // The counter comes back as it was, though lines, messages and GUI settings are made after it
    // is read: a restored model archives the same again.
    EXPECT_EQ(Counter(fresh), Counter(*m_root));
}

TEST_F(ArchiveTest, RestoredCounterStaysAboveRestoredIdentities)
{
    // An archive whose counter is behind its objects (written by a damaged or older model).
    m_root->SetUniqueIDCounter(1);
    std::vector<BYTE> bytes = Save(*m_root);
    CRouterData fresh(CMessageTarget::NewGroup());
    Restore(fresh, bytes);
    bool owned = false;
    std::vector<long> ids = InterfaceTreeIDs(fresh, &owned);
    long counter = Counter(fresh);
    for (long id : ids)
        EXPECT_LT(id, counter);
    CInterface* added = nullptr;
    fresh.AddInterface(INTERFACE_LOOPBACK, &added);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ID(added)), 0);
}

TEST_F(ArchiveTest, TruncatedArchiveFailsWithoutCrashing)
{
    std::vector<BYTE> bytes = Save(*m_root);
    for (size_t keep : {size_t(12), bytes.size() / 4, bytes.size() / 2, bytes.size() - 3}) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        CRouterData fresh(CMessageTarget::NewGroup());
        bool failed = false;
        try {
            CArchiver in;
            if (FAILED(in.OpenForMemoryIn(cut)))
                failed = true;
            else
                in >> static_cast<CArchiveObject&>(fresh);
        } catch (const CArchiveException&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << keep;
    }
}

// What a configuration file could not carry is refused in an archive as the file's reader refuses
// it, and the model being restored stays as it was.
TEST_F(ArchiveTest, RestoreRefusesWhatTheFileReaderRefusesAndKeepsTheModel)
{
    auto itf = [](CRouterData& root, INTERFACE_TYPE type, int n) {
        CInterface* found = nullptr;
        root.GetInterface(&found, type, n, -1);
        return found;
    };
    auto firstNode = [](CInterface* parent) {
        CLayer2Node* node = nullptr;
        parent->GetLayer2Node(0, &node);
        return node;
    };
    const struct {
        const char* name;
        std::function<void(CRouterData&)> damage;
    } cases[] = {
        {"PPP node naming the Ethernet as its parent",
         [&](CRouterData& r) {
             CInterface* lan = itf(r, INTERFACE_ETHERNET, 0);
             ASSERT_EQ(firstNode(itf(r, INTERFACE_SERIAL, 0))->SetParent(&lan), S_OK);
         }},
        {"node without parent", [&](CRouterData& r) { firstNode(itf(r, INTERFACE_SERIAL, 0))->DetachParent(); }},
        {"PPP node of no known destination",
         [&](CRouterData& r) {
             ASSERT_EQ(firstNode(itf(r, INTERFACE_SERIAL, 0))->SetDestinationType(static_cast<DEST_TYPE>(9)), S_OK);
         }},
        {"LAN of a number without a LAN section",
         [&](CRouterData& r) { itf(r, INTERFACE_ETHERNET, 1)->SetInterfaceNumber(2); }},
        {"LANs out of their places",
         [&](CRouterData& r) {
             CInterface* first = itf(r, INTERFACE_ETHERNET, 0);
             CInterface* second = itf(r, INTERFACE_ETHERNET, 1);
             first->SetInterfaceNumber(1);
             second->SetInterfaceNumber(0);
         }},
    };
    CRouterData before(*m_root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRouterData damaged(before);
        damaged.SetRouterModel("QX-9999");
        c.damage(damaged);
        const std::vector<BYTE> bytes = Save(damaged);
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
        EXPECT_THROW(in >> static_cast<CArchiveObject&>(*m_root), CArchiveException);
        EXPECT_EQ(*m_root == before, 1);
        EXPECT_EQ(NotOn(*m_root), std::vector<std::string>{});
    }
    // Still whole: it saves and reads back.
    ASSERT_EQ(m_root->SaveConfigFile(nullptr), S_OK);
    ASSERT_EQ(m_root->ReadConfigFile(nullptr), S_OK);
}

// A root record with a value left after its own restores whole into the scratch model and is
// refused only then, when its end is not where the values stop: nothing of it is taken over.
TEST_F(ArchiveTest, ARootRecordWithAValueLeftOverIsRefusedWhole)
{
    CRouterData before(*m_root);
    CRouterData other(before);
    ASSERT_EQ(other.SetRouterName("Other-2"), S_OK);
    std::vector<BYTE> bytes = Save(other);
    CArchiver empty, value;
    ASSERT_EQ(empty.CreateForMemoryOut(1), S_OK);
    ASSERT_EQ(value.CreateForMemoryOut(1), S_OK);
    value << 7;
    // the root's end is the archive's last byte
    bytes.insert(bytes.end() - 1, value.GetBytes().begin() + static_cast<long>(empty.GetBytes().size()),
                 value.GetBytes().end());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    EXPECT_THROW(in >> static_cast<CArchiveObject&>(*m_root), CArchiveException);
    EXPECT_EQ(*m_root == before, 1);
    char name[64] = {};
    m_root->GetRouterName(name, sizeof name);
    EXPECT_STRNE(name, "Other-2");
}

// The configuration file's reader takes nothing the archive would then refuse: a model read
// from a file can always be kept and restored.
TEST_F(ArchiveTest, WhatTheFileReaderTakesTheArchiveRestores)
{
    {
        CIniFile out(Path("whole.cfg").c_str());
        ASSERT_EQ(m_root->SaveConfigFile(&out), S_OK);
    }
    std::string text;
    {
        std::ifstream in(Path("whole.cfg"), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The Ethernet node's destination: no reader of a kind of its own looks at it.
    const size_t section = text.find("[LAYER_2_ETHERNET");
    ASSERT_NE(section, std::string::npos);
    const std::string key = "Destination Type=";
    const size_t at = text.find(key, section);
    ASSERT_LT(at, text.find("\n[", section + 1));
    const size_t value_at = at + key.size();
    for (const char* value : {"0", "6", "99", "-1", "1", "3", "5"}) {
        SCOPED_TRACE(value);
        std::string damaged = text;
        damaged.replace(value_at, damaged.find_first_of("\r\n", value_at) - value_at, value);
        std::ofstream(Path("damaged.cfg"), std::ios::binary) << damaged;
        CRouterData read(CMessageTarget::NewGroup());
        CIniFile ini(Path("damaged.cfg").c_str());
        const bool known = std::atoi(value) >= DEST_NONE && std::atoi(value) <= DEST_BACKUP_RCN;
        if (read.ReadConfigFile(&ini) != S_OK) {
            EXPECT_FALSE(known) << "a known destination is refused";
            continue;
        }
        EXPECT_TRUE(known) << "an unknown destination is taken";
        CRouterData restored(CMessageTarget::NewGroup());
        EXPECT_NO_THROW(Restore(restored, Save(read)));
    }
}

// ---- root copy ----

TEST_F(ArchiveTest, CopyIsACompleteValueCopyOnItsOwnRoot)
{
    CRouterData copy(*m_root);
    EXPECT_EQ(copy == *m_root, 1);
    bool sourceOwned = false, copyOwned = false;
    std::vector<long> sourceIDs = InterfaceTreeIDs(*m_root, &sourceOwned);
    std::vector<long> copyIDs = InterfaceTreeIDs(copy, &copyOwned);
    EXPECT_EQ(copyIDs, sourceIDs);
    EXPECT_TRUE(copyOwned);
    unsigned long group = 1;
    copy.GetGroupID(&group);
    EXPECT_EQ(group, 0u);

    // Addresses and DLCIs come along.
    int count = 0;
    EXPECT_EQ(copy.IPExists(&count, "172.16.0.2"), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(copy.DLCIExists(&count, 100), S_OK);
    EXPECT_EQ(count, 1);
    // Items belong to the copy: removing the source leaves them usable.
    m_root.reset();
    EXPECT_EQ(copy.SaveConfigFile(nullptr), S_OK);
}

TEST_F(ArchiveTest, CopyCarriesAndComparesTheRootsFlags)
{
    m_root->SetSkipAllTests(1);
    m_root->SetStartMonitorOnExit(1);
    CRouterData copy(*m_root);
    int skip = 0, monitor = 0;
    copy.GetSkipAllTests(&skip);
    copy.GetStartMonitorOnExit(&monitor);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(monitor, 1);
    EXPECT_EQ(copy == *m_root, 1);
    const std::function<void(CRouterData&)> changes[] = {
        [](CRouterData& r) { r.SetSkipAllTests(0); },
        [](CRouterData& r) { r.SetStartMonitorOnExit(0); },
    };
    for (const auto& change : changes) {
        CRouterData other(*m_root);
        change(other);
        EXPECT_EQ(other == *m_root, 0);
    }
}

// A model the session already has takes a loaded model's values: the interface the session
// reaches the router through stays named, now the copy's own.
TEST_F(ArchiveTest, AnAssignedModelKeepsTheInterfaceTheSessionGoesThrough)
{
    CInterface* second = nullptr;
    ASSERT_EQ(m_root->GetInterface(&second, INTERFACE_ETHERNET, 1, -1), S_OK);
    CCurrentConnection* cc = nullptr;
    ASSERT_EQ(m_root->GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(cc->SetConnectedInterface(second), S_OK);
    long id = -1;
    second->GetUniqueID(&id);

    CRouterData session(CMessageTarget::NewGroup());
    session = *m_root;
    CCurrentConnection* assigned = nullptr;
    ASSERT_EQ(session.GetCurrentConnection(&assigned), S_OK);
    CInterface* through = nullptr;
    ASSERT_EQ(assigned->GetConnectedInterface(&through), S_OK);
    ASSERT_NE(through, nullptr);
    EXPECT_NE(through, second);
    long throughID = -1;
    through->GetUniqueID(&throughID);
    EXPECT_EQ(throughID, id);
    CInterface* own = nullptr;
    EXPECT_EQ(session.GetInterface(&own, INTERFACE_ETHERNET, 1, -1), S_OK);
    EXPECT_EQ(through, own);
}

TEST_F(ArchiveTest, CopyWithoutAKeyStillPutsEveryObjectOnTheCopy)
{
    AddRecords(*m_root);
    // No key can be made: records with secrets cannot be carried and are assigned instead.
    std::ofstream(Path("plain")) << "x";
    platform::UseKeyFile(Path("plain/user.key").c_str());
    CRouterData copy(*m_root);
    platform::UseKeyFile(nullptr);
    EXPECT_EQ(NotOn(copy), std::vector<std::string>{});
    // The copy outlives its source, and its objects still announce changes.
    m_root.reset();
    CInterface* bri = nullptr;
    ASSERT_EQ(copy.GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    CBRILine* line = nullptr;
    dynamic_cast<CBRIInterface*>(bri)->GetBRILine(&line);
    CChannel* channel = nullptr;
    line->GetChannel2(&channel);
    EXPECT_EQ(channel->SetLoggedInUserName("after"), S_OK);
    CLayer2Node* node = nullptr;
    bri->GetLayer2Node(0, &node);
    EXPECT_EQ(node->SetDestinationName("after"), S_OK);
}

// Texts that would break a router command are refused in archives as in files.
TEST_F(ArchiveTest, RestoreRefusesTextsThatWouldBreakACommand)
{
    const std::pair<std::string, std::string> cases[] = {
        {"172.16.0.2", "172.16.0|2"},  {"172.16.0.2", "172.16.0\r2"}, {"172.16.0.2", "172.16.0\n2"},
        {"172.16.0.2", "172.16.0\x7f" "2"}, {"10.9.9.9", "10.9.9|9"},      {"Call us", "Call\nus"},
    };
    std::vector<BYTE> bytes = Save(*m_root);
    for (const auto& [text, bad] : cases) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(text.size(), bad.size());
        std::vector<BYTE> damaged = bytes;
        int replaced = 0;
        for (auto at = damaged.begin();
             (at = std::search(at, damaged.end(), text.begin(), text.end())) != damaged.end(); ++replaced)
            at = std::copy(bad.begin(), bad.end(), at);
        ASSERT_GT(replaced, 0);
        CRouterData fresh(CMessageTarget::NewGroup());
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(damaged), S_OK);
        EXPECT_THROW(in >> static_cast<CArchiveObject&>(fresh), CArchiveException);
    }
}

TEST_F(ArchiveTest, CopyServesAsAnUndoSnapshot)
{
    CRouterData snapshot(*m_root);
    m_root->SetRouterModel("Changed");
    CInterface* extra = nullptr;
    m_root->AddInterface(INTERFACE_LOOPBACK, &extra);
    CKVTSettings* flags = nullptr;
    m_root->GetKVTSettings(&flags);
    flags->SetHideAddressRange(1);
    EXPECT_EQ(*m_root == snapshot, 0);

    *m_root = snapshot;
    EXPECT_EQ(*m_root == snapshot, 1);
    char model[64] = {};
    m_root->GetRouterModel(model, sizeof model);
    EXPECT_STREQ(model, "QX-1604");
    bool owned = false;
    InterfaceTreeIDs(*m_root, &owned);
    EXPECT_TRUE(owned);
}

TEST_F(ArchiveTest, ComparisonIgnoresOrderButNotValues)
{
    CRouterData copy(*m_root);
    // Same services in another order: equal.
    CService* first = nullptr;
    copy.GetService(0, &first);
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    first->GetType(&type);
    long id = ID(first);
    copy.ReleaseService(0);
    CService* again = nullptr;
    ASSERT_EQ(copy.AddService(type, &again), S_OK);
    again->SetUniqueID(id);
    EXPECT_EQ(copy == *m_root, 1);
    // A group of its own takes no part; a wizard flag does.
    copy.SetGroupID(12345);
    EXPECT_EQ(copy == *m_root, 1);
    CKVTSettings* flags = nullptr;
    copy.GetKVTSettings(&flags);
    flags->SetHideNetworkAddress(1);
    EXPECT_EQ(copy == *m_root, 0);
}

}  // namespace
