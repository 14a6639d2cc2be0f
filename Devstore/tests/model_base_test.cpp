/*
 * Checks what model objects inherit from their common base: identity numbers, the link to the
 * root, change messages and the storing of the identity. Base operators are called by qualified
 * name, so that the versions of the derived classes do not run instead. Probe makes the protected
 * sender callable, while LockProbe answers a message by trying the sender's locks from another
 * thread. The last test pins the numbers and texts of the messages themselves.
 */
#include "DevstoreTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/GUISetting.h"
#include "Devstore/ServiceSelection.h"
#include "Localsys/IniFile.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace devstore_test;

namespace {

// Exposes the protected sender.
class Probe : public CGUISetting {
public:
    using CGUISetting::CGUISetting;
    using CUniqueListMember::SendChangedMessage;
};

class ModelBaseTest : public ModelTest {};

TEST_F(ModelBaseTest, IdentityRulesOfTheBase)
{
    CGUISetting* setting = nullptr;
    ASSERT_EQ(m_root->AddGUISetting(&setting), S_OK);
    long id = -1;
    setting->GetUniqueID(&id);
    EXPECT_EQ(setting->SetUniqueID(-1), E_INVALIDARG);
    // Starts at a different value than id, so a getter that wrote nothing would not pass the
    // comparison.
    long after = -2;
    setting->GetUniqueID(&after);
    EXPECT_EQ(after, id);
    EXPECT_EQ(setting->GetUniqueID(nullptr), E_POINTER);

    long before = 0, counter = 0;
    m_root->GetUniqueIDCounter(&before);
    CGUISetting copy(*setting);
    m_root->GetUniqueIDCounter(&counter);
    // Constructing the copy uses up one number of the root's counter, although the copy ends up
    // with the identity of its source, as the later comparison with id shows.
    EXPECT_EQ(counter, before + 1);
    EXPECT_TRUE(copy.CUniqueListMember::operator==(*setting));
    EXPECT_EQ(m_root->SetUniqueIDCounter(-1), E_INVALIDARG);

    // A source without root or identity leaves both as they were.
    CServiceSelection rootless;
    rootless.CUniqueListMember::operator=(rootless);
    // The two classes differ and meet only in the base, hence the qualified call. The copy must
    // still point to m_root and hold its old identity afterwards.
    copy.CUniqueListMember::operator=(rootless);
    CRouterData* root = nullptr;
    copy.GetRouterDataPtr(&root);
    EXPECT_EQ(root, m_root.get());
    copy.GetUniqueID(&after);
    EXPECT_EQ(after, id);
    EXPECT_FALSE(copy.CUniqueListMember::operator==(rootless));
    CRouterData* none = nullptr;
    EXPECT_EQ(copy.SetRouterDataPtr(&none), E_POINTER);
}

TEST_F(ModelBaseTest, ChangeMessagesCarryTheObjectAndTheRootsGroup)
{
    ASSERT_EQ(m_root->SetGroupID(7), S_OK);
    Listener seven(7);
    Probe probe(Root());
    // Message 0 must not reach the bus: the listener hears one message from the two calls.
    probe.SendChangedMessage(0);
    probe.SendChangedMessage(MT_DATA_GUI_SETTING_VALUE_CHANGED);
    auto heard = seven.Messages();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].group, 7u);
    EXPECT_EQ(heard[0].message, MT_DATA_GUI_SETTING_VALUE_CHANGED);
    // The parameter carries the address as a CUniqueListMember pointer. A receiver has to cast it
    // back to that type first, because the address of a base part can differ from that of the
    // whole object.
    EXPECT_EQ(heard[0].param, reinterpret_cast<LPARAM>(static_cast<CUniqueListMember*>(&probe)));
}

TEST_F(ModelBaseTest, NoPackageMeansNoResources)
{
    // All three getters answer with null when no package is present, so callers have to test the
    // result.
    Probe probe(Root());
    EXPECT_EQ(probe.GetProductManager(), nullptr);
    EXPECT_EQ(probe.GetResourceManager(), nullptr);
    EXPECT_EQ(probe.GetResourceHandle(), nullptr);
}

TEST_F(ModelBaseTest, ConfigFileIdentityIsKeptWhenTheKeyIsMissing)
{
    CIniFile file((Cwd() + "/ids.cfg").c_str());
    Probe probe(Root());
    ASSERT_EQ(probe.SetUniqueID(41), S_OK);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(probe.CUniqueListMember::ReadConfigFile(file, "Nothing", kind), S_OK);
    long id = 0;
    probe.GetUniqueID(&id);
    EXPECT_EQ(id, 41);
    ASSERT_EQ(probe.CUniqueListMember::SaveConfigFile(file, "Item"), S_OK);
    // Moving the identity to 3 before the read shows that the 41 found afterwards came from the
    // file.
    ASSERT_EQ(probe.SetUniqueID(3), S_OK);
    ASSERT_EQ(probe.CUniqueListMember::ReadConfigFile(file, "Item", kind), S_OK);
    probe.GetUniqueID(&id);
    EXPECT_EQ(id, 41);
}

// On each message, asks another thread to run probe (which takes the sender's lock) and
// records whether it could finish while the sender was still inside its setter.
class LockProbe : public CMessageTarget {
public:
    // The bus is joined in the body, when m_probe is already set, because a message may arrive
    // from then on. The destructor leaves the bus before the members go away.
    LockProbe(DWORD group, std::function<void()> probe) : CMessageTarget(group, 1, 1), m_probe(std::move(probe))
    {
        JoinBus();
    }
    ~LockProbe() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD, LPARAM) override
    {
        // The detached thread shares ownership of the promise. If the wait below gives up, the
        // thread may still set the value later, when this call's locals are gone.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        // The probe needs a thread of its own: a lock that its owner may take again would let a
        // probe on the sender's thread through and hide the problem.
        std::thread([probe = m_probe, done] {
            probe();
            done->set_value();
        }).detach();
        if (finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready)  // a hang guard
            ++free;
        else
            ++blocked;
        return 0;
    }
    int free = 0;
    int blocked = 0;

private:
    std::function<void()> m_probe;
};

TEST_F(ModelBaseTest, MessagesAreSentAfterTheSenderLeftItsLock)
{
    CGUISetting* setting = nullptr;
    ASSERT_EQ(m_root->AddGUISetting(&setting), S_OK);
    CRouterData* root = m_root.get();
    // Takes the lock of the setting and that of the root on every message, so each of the two
    // setters below is tested against both. One message per setter gives free == 2.
    LockProbe probe(m_group, [setting, root] {
        char buffer[8];
        setting->GetValue(buffer, sizeof buffer);
        root->GetRouterModel(buffer, sizeof buffer);
    });
    ASSERT_EQ(setting->SetValue("one"), S_OK);
    ASSERT_EQ(m_root->SetRouterModel("CBX-A"), S_OK);
    EXPECT_EQ(probe.free, 2);
    EXPECT_EQ(probe.blocked, 0);
}

TEST(DataMessages, RegisteredNamesAreExactlyTheSystemsTexts)
{
    CRouterData root(CMessageTarget::NewGroup());
    EXPECT_EQ(CMessageTarget::GetMessageName(10082), "RouterData attribute [RouterName] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10024), "DHCPServerService attribute [PrimaryWINS] Changed");
    // A number without a name gives an empty text here, whereas GetDataMessageName returns null
    // for it.
    EXPECT_EQ(CMessageTarget::GetMessageName(10008), "");
    EXPECT_EQ(CMessageTarget::GetMessageName(10007), "CableInterface attribute [attribute [MACState] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10055), "Interface attribute [InterfaceStatus] Changed");
    // Two numbers share one text, so a name cannot be mapped back to a single message.
    EXPECT_EQ(CMessageTarget::GetMessageName(10056), CMessageTarget::GetMessageName(10055));
    EXPECT_EQ(CMessageTarget::GetMessageName(10028), "DHCPServerService attribute [Type] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10081), "Router Data Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10099), "RoutingService attribute [RoutingSupported] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10079), "NATService attribute [OutsideInterface] attribute Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10104), "layer2Node attribute [Type] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10112), "layer2Node attribute [Node Number] Changed");
    EXPECT_EQ(CMessageTarget::GetMessageName(10088), "");

    int named = 0;
    for (DWORD m = 10001; m <= 10190; ++m)
        if (GetDataMessageName(m) != nullptr)
            ++named;
    // Of the 190 numbers in the range 109 have a name and 81 have none. Adding or dropping a name
    // has to be matched here.
    EXPECT_EQ(named, 109);
    EXPECT_EQ(MT_DATA_FRAME_RELAY_NODE_DLCI_VALID_CHANGED, 10190u);
    EXPECT_EQ(MT_DATA_SECURITY_SERVER_SERVICE_PRIMARY_SERVER_ADDRESS_CHANGED, 10175u);
}

}  // namespace
