/*
 * Exercises the root of the router model: the numbered objects it creates, its lists of
 * interfaces, lines, services, messages and settings, and the rules for its text fields. Objects
 * are added through the root and then looked up by index, kind, key or unique ID, with the exact
 * result code checked, because "nothing found" is S_OK in some calls and an error in others. A
 * listener on the root's message group records what each setter announces. The archive tests at
 * the end save one root to memory and restore it into another with its own group, comparing
 * contents and identities.
 */
#include "DevstoreTestSupport.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Line.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/Service.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Localsys/HostPC.h"

#include <cstring>
#include <thread>

using namespace devstore_test;

namespace {

long IdOf(CUniqueListMember* member)
{
    // The start value matches no expected ID, so a getter that fails to write cannot pass by
    // chance.
    long id = -100;
    EXPECT_EQ(member->GetUniqueID(&id), S_OK);
    return id;
}

class RouterDataTest : public ModelTest {};

TEST_F(RouterDataTest, NewRootNumbersItsSevenSettingsObjectsInOrder)
{
    CCurrentConnection* cc = nullptr;
    CKVTSettings* kvt = nullptr;
    CRouterMBoard* board = nullptr;
    CRouterNeighborhood* hood = nullptr;
    COstraSystemService* ostra = nullptr;
    CServiceSelection* selection = nullptr;
    CSkippedDialogs* skipped = nullptr;
    ASSERT_EQ(m_root->GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(m_root->GetKVTSettings(&kvt), S_OK);
    ASSERT_EQ(m_root->GetRouterMBoard(&board), S_OK);
    ASSERT_EQ(m_root->GetRouterNeighborhood(&hood), S_OK);
    ASSERT_EQ(m_root->GetOstraSystemService(&ostra), S_OK);
    ASSERT_EQ(m_root->GetServiceSelection(&selection), S_OK);
    ASSERT_EQ(m_root->GetSkippedDialogs(&skipped), S_OK);
    // The array is in numbering order: the current connection has ID 0 and the skipped dialogs
    // have ID 6. The archive test below relies on that last number too.
    CUniqueListMember* members[] = {cc, kvt, board, hood, ostra, selection, skipped};
    for (long i = 0; i < 7; ++i)
        EXPECT_EQ(IdOf(members[i]), i);

    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_ETHERNET, &itf), S_OK);
    // The root's own objects used 0 to 6, so the first interface gets 7 and the counter then holds
    // 8, the next ID to hand out.
    EXPECT_EQ(IdOf(itf), 7);
    long counter = 0;
    ASSERT_EQ(m_root->GetUniqueIDCounter(&counter), S_OK);
    EXPECT_EQ(counter, 8);

    char name[32];
    ASSERT_EQ(m_root->GetRouterName(name, sizeof name), S_OK);
    // A new root already has a name; the default file name tests further down depend on it.
    EXPECT_STREQ(name, "Router");
}

TEST_F(RouterDataTest, ListGettersPastTheEndAnswerOkWithNothing)
{
    CInterface* a = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_ETHERNET, &a), S_OK);
    ASSERT_EQ(m_root->AddInterface(INTERFACE_SERIAL, &a), S_OK);

    // A getter past the end succeeds and writes null, so a caller must look at the pointer and not
    // just the result. Releasing past the end is an error instead.
    CInterface* itf = reinterpret_cast<CInterface*>(0x1);
    EXPECT_EQ(m_root->GetInterface(5, &itf), S_OK);
    EXPECT_EQ(itf, nullptr);
    EXPECT_EQ(m_root->ReleaseInterface(5), E_UNEXPECTED);
    EXPECT_EQ(m_root->ReleaseInterface(-1), E_UNEXPECTED);

    CLine* line = reinterpret_cast<CLine*>(0x1);
    EXPECT_EQ(m_root->GetLine(0, &line), S_OK);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(m_root->ReleaseLine(0), E_UNEXPECTED);
    EXPECT_EQ(m_root->ReleaseService(0), E_UNEXPECTED);
    EXPECT_EQ(m_root->ReleaseRouterMessage(0), E_UNEXPECTED);
    EXPECT_EQ(m_root->ReleaseGUISetting(0), E_UNEXPECTED);

    int count = -1;
    ASSERT_EQ(m_root->GetNumberOfInterfaces(&count), S_OK);
    // The refused releases removed nothing, so both interfaces are still there.
    EXPECT_EQ(count, 2);
}

TEST_F(RouterDataTest, SidesFollowTheInterfaceKind)
{
    CInterface* ethernet = nullptr;
    CInterface* bri = nullptr;
    CInterface* loopback = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_ETHERNET, &ethernet), S_OK);
    // The loopback is added between the other two to show that it belongs to neither side and does
    // not shift their indexes.
    ASSERT_EQ(m_root->AddInterface(INTERFACE_LOOPBACK, &loopback), S_OK);
    ASSERT_EQ(m_root->AddInterface(INTERFACE_BRI, &bri), S_OK);

    int lan = -1, wan = -1;
    ASSERT_EQ(m_root->get_NumberOfLANInterfaces(&lan), S_OK);
    ASSERT_EQ(m_root->get_NumberOfWANInterfaces(&wan), S_OK);
    EXPECT_EQ(lan, 1);
    EXPECT_EQ(wan, 1);

    CInterface* got = nullptr;
    ASSERT_EQ(m_root->GetWANInterface(0, &got), S_OK);
    // The BRI interface is third in the full list but has index 0 here, because the index counts
    // WAN interfaces alone.
    EXPECT_EQ(got, bri);
    ASSERT_EQ(m_root->GetWANInterface(1, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    ASSERT_EQ(m_root->GetLANInterface(0, &got), S_OK);
    EXPECT_EQ(got, ethernet);

    int index = -1;
    // Asking for an interface's index on the wrong side is an invalid argument, not an index of
    // -1.
    EXPECT_EQ(m_root->GetWANSideInterfaceIndex(ethernet, &index), E_INVALIDARG);
    EXPECT_EQ(m_root->GetWANSideInterfaceIndex(bri, &index), S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m_root->GetLANSideInterfaceIndex(loopback, &index), E_INVALIDARG);
    EXPECT_EQ(m_root->IsLANInterface(ethernet), S_OK);
    // "No" is S_FALSE, which the SUCCEEDED macro accepts as success, so callers have to compare
    // with S_OK.
    EXPECT_EQ(m_root->IsWANInterface(ethernet), S_FALSE);
    EXPECT_EQ(m_root->IsWANInterface(loopback), S_FALSE);
    EXPECT_EQ(m_root->IsLANInterface(nullptr), E_POINTER);

    // A WAN interface counts as configured once it carries a layer-2 node.
    int configured = -1;
    ASSERT_EQ(m_root->GetNumberOfWANsBeingConfigured(&configured), S_OK);
    EXPECT_EQ(configured, 0);
    CLayer2Node* node = nullptr;
    // The node is what changes the count from 0 to 1; adding the interface alone did not.
    ASSERT_EQ(bri->AddLayer2Node(LAYER_2_PPP, &node), S_OK);
    ASSERT_EQ(m_root->GetNumberOfWANsBeingConfigured(&configured), S_OK);
    EXPECT_EQ(configured, 1);
    ASSERT_EQ(m_root->GetWANBeingConfigured(0, &got), S_OK);
    EXPECT_EQ(got, bri);
}

TEST_F(RouterDataTest, ServicesAreCreatedOnlyForSupportedKinds)
{
    CService* service = reinterpret_cast<CService*>(0x1);
    // The kind is refused because it has not been added to the supported list yet; the same call
    // succeeds further down once it has.
    EXPECT_EQ(m_root->AddService(SERVICE_FIREWALL, &service), E_INVALIDARG);
    EXPECT_EQ(service, nullptr);
    EXPECT_EQ(m_root->AddService(static_cast<SERVICE_TYPE>(25), &service), E_INVALIDARG);
    int count = -1;
    ASSERT_EQ(m_root->GetNumberOfServices(&count, SERVICE_UNKNOWN), S_OK);
    // The refused calls left nothing behind in the list.
    EXPECT_EQ(count, 0);

    ASSERT_EQ(m_root->AddSupportedService(SERVICE_FIREWALL), S_OK);
    // Adding a kind twice succeeds but stores it once, hence the count of 1.
    ASSERT_EQ(m_root->AddSupportedService(SERVICE_FIREWALL), S_OK);
    ASSERT_EQ(m_root->GetNumberOfSupportedServices(&count), S_OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(m_root->AddService(SERVICE_FIREWALL, &service), S_OK);
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(m_root->GetNumberOfServices(&count, SERVICE_FIREWALL), S_OK);
    EXPECT_EQ(count, 1);
    CService* found = nullptr;
    ASSERT_EQ(m_root->GetService(&found, SERVICE_FIREWALL, 0), S_OK);
    EXPECT_EQ(found, service);
    // Here an index past the end is an error that also clears the pointer, while
    // GetServiceSupported below answers S_OK with null.
    EXPECT_EQ(m_root->GetService(&found, SERVICE_FIREWALL, 1), E_FAIL);
    EXPECT_EQ(found, nullptr);

    SERVICE_TYPE* stored = nullptr;
    ASSERT_EQ(m_root->GetServiceSupported(0, &stored), S_OK);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, SERVICE_FIREWALL);
    ASSERT_EQ(m_root->GetServiceSupported(1, &stored), S_OK);
    EXPECT_EQ(stored, nullptr);
    int supported = -1;
    // The cast selects the overload that takes a service kind; a plain 0 would be read as an index
    // into the list.
    EXPECT_EQ(m_root->GetServiceSupported(static_cast<SERVICE_TYPE>(0), &supported), E_INVALIDARG);

    // Removing a kind that is not in the list is not an error, but clearing a list that is already
    // empty is.
    EXPECT_EQ(m_root->RemoveSupportedService(SERVICE_NAT), S_OK);
    EXPECT_EQ(m_root->ClearListOfSupportedServices(), S_OK);
    EXPECT_EQ(m_root->ClearListOfSupportedServices(), E_FAIL);
}

TEST_F(RouterDataTest, ItemsAreFoundAndReleasedByIdentityAndKey)
{
    CLine* console = nullptr;
    CLine* vty = nullptr;
    ASSERT_EQ(m_root->AddLine(LINE_CONSOLE, &console), S_OK);
    ASSERT_EQ(m_root->AddLine(LINE_VTY, &vty), S_OK);
    CLine* found = nullptr;
    ASSERT_EQ(m_root->GetLineByID(IdOf(vty), &found), S_OK);
    EXPECT_EQ(found, vty);
    // A failed lookup by ID gives E_UNEXPECTED, while a failed lookup by line kind gives E_FAIL.
    EXPECT_EQ(m_root->GetLineByID(999, &found), E_UNEXPECTED);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(m_root->GetLine(&found, LINE_VTY), S_OK);
    EXPECT_EQ(found, vty);
    EXPECT_EQ(m_root->GetLine(&found, LINE_AUX), E_FAIL);

    // Release by pointer finds the item by the typed comparison, not by address.
    CLine copy(*vty);
    CLine* copyPtr = &copy;
    // The copy equals the VTY line, so that line leaves the list. The vty pointer is not used
    // again after this call.
    ASSERT_EQ(m_root->ReleaseLine(&copyPtr), S_OK);
    int count = -1;
    ASSERT_EQ(m_root->GetNumberOfLines(&count), S_OK);
    EXPECT_EQ(count, 1);
    // The console line that remains does not equal the copy. The call also shows that releasing
    // did not null copyPtr, since a null pointer would give E_POINTER as below.
    EXPECT_EQ(m_root->ReleaseLine(&copyPtr), E_UNEXPECTED);
    CLine* none = nullptr;
    EXPECT_EQ(m_root->ReleaseLine(&none), E_POINTER);

    CGUISetting* a = nullptr;
    CGUISetting* again = nullptr;
    ASSERT_EQ(m_root->AddGUISetting("ISP Range Type Key", &a), S_OK);
    // Adding an existing key hands back the object already stored instead of making a second one.
    ASSERT_EQ(m_root->AddGUISetting("ISP Range Type Key", &again), S_OK);
    EXPECT_EQ(a, again);
    ASSERT_EQ(m_root->GetNumberOfGUISettings(&count), S_OK);
    EXPECT_EQ(count, 1);
    CGUISetting* byKey = nullptr;
    // Keys are case-sensitive, and an unknown key is S_OK with a null pointer.
    ASSERT_EQ(m_root->GetGUISetting("isp range type key", &byKey), S_OK);
    EXPECT_EQ(byKey, nullptr);
    ASSERT_EQ(m_root->GetGUISettingByID(IdOf(a), &byKey), S_OK);
    EXPECT_EQ(byKey, a);
    EXPECT_EQ(m_root->ReleaseGUISetting("ISP Range Type Key"), S_OK);
    // The first release removed the setting, so the key is now unknown, which is an error for a
    // release.
    EXPECT_EQ(m_root->ReleaseGUISetting("ISP Range Type Key"), E_UNEXPECTED);
}

TEST_F(RouterDataTest, NodeLookupsWithoutAndWithInterfaces)
{
    CLayer2Node* node = reinterpret_cast<CLayer2Node*>(0x1);
    // With no interfaces at all, an unknown ID gives S_OK and null. Once an interface exists, an
    // unknown ID gives E_UNEXPECTED, so callers must handle both forms.
    EXPECT_EQ(m_root->GetLayer2NodeByID(42, &node), S_OK);
    EXPECT_EQ(node, nullptr);

    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_SERIAL, &itf), S_OK);
    CLayer2Node* added = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_HDLC, &added), S_OK);
    EXPECT_EQ(m_root->GetLayer2NodeByID(9999, &node), E_UNEXPECTED);
    EXPECT_EQ(node, nullptr);
    ASSERT_EQ(m_root->GetLayer2NodeByID(IdOf(added), &node), S_OK);
    EXPECT_EQ(node, added);
}

TEST_F(RouterDataTest, TextSettersSendTheirMessageOnlyOnChange)
{
    // Pairs each setter, as a member function pointer, with a valid value and the message it
    // should send, so one loop can cover them.
    struct Case {
        HRESULT (CRouterData::*set)(const char*);
        const char* value;
        DWORD message;
    };
    const Case cases[] = {
        {&CRouterData::SetRouterName, "Branch-7", MT_DATA_ROUTER_ROUTER_NAME_CHANGED},
        {&CRouterData::SetRouterModel, "CBX-A", MT_DATA_ROUTER_ROUTER_MODEL_CHANGED},
        {&CRouterData::SetQorvVersion, "12.0(5)T", MT_DATA_ROUTER_QORV_VERSION_CHANGED},
        {&CRouterData::SetPassword, "secret1", MT_DATA_ROUTER_PASSWORD_CHANGED},
        {&CRouterData::SetEnablePassword, "secret2", MT_DATA_ROUTER_ENABLE_PASSWORD_CHANGED},
        {&CRouterData::SetUserName, "admin", MT_DATA_ROUTER_USER_NAME_CHANGED},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the count covers just this setter's two calls.
        m_listener->Clear();
        EXPECT_EQ(((*m_root).*c.set)(c.value), S_OK) << c.value;
        EXPECT_EQ(((*m_root).*c.set)(c.value), S_OK) << c.value;
        auto heard = m_listener->Messages();
        // This must be an ASSERT, because the lines below read heard[0].
        ASSERT_EQ(heard.size(), 1u) << c.value;
        EXPECT_EQ(heard[0].message, c.message);
        EXPECT_EQ(heard[0].group, m_group);
        // The message carries the root's address, which lets a listener tell several roots apart.
        EXPECT_EQ(heard[0].param, reinterpret_cast<LPARAM>(m_root.get()));
        EXPECT_EQ(((*m_root).*c.set)(nullptr), E_POINTER);
    }
    // The total checked at the end covers everything from here on, including the refused texts.
    m_listener->Clear();
    EXPECT_EQ(m_root->SetRouterModel(""), E_INVALIDARG);
    // Model and version texts end up as lines of a file: no line breaks, no "|".
    for (const char* bad : {"11.3\r(2)", "11.3\n", "CBX|A"}) {
        EXPECT_EQ(m_root->SetQorvVersion(bad), E_INVALIDARG) << bad;
        EXPECT_EQ(m_root->SetRouterModel(bad), E_INVALIDARG) << bad;
    }
    EXPECT_EQ(m_root->SetSkipAllTests(1), S_OK);
    EXPECT_EQ(m_root->SetSkipAllTests(1), S_OK);
    EXPECT_EQ(m_root->SetStartMonitorOnExit(1), S_OK);
    EXPECT_EQ(m_root->SetIsSetup(1), S_OK);
    EXPECT_EQ(m_root->SetGroupID(m_group), S_OK);
    // Two messages remain: one for skipping tests and one for starting the monitor, each set twice
    // but announced once. The refused texts, SetIsSetup and setting the group to its present value
    // stay silent.
    EXPECT_EQ(m_listener->Total(), 2);
    EXPECT_EQ(m_listener->Count(MT_DATA_ROUTER_SKIP_ALL_TESTS_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_ROUTER_START_MONITOR_ON_EXIT_CHANGED), 1);
}

TEST_F(RouterDataTest, RouterNamesAreSafeAsFileNamesAndCommands)
{
    // The empty name is accepted, and a leading digit is too while the admin setting is at its
    // default. Spaces, quotes, dots, slashes, "|" and line breaks are refused.
    const struct {
        const char* name;
        HRESULT expected;
    } cases[] = {
        {"Branch-7", S_OK},     {"", S_OK},           {"a*b", E_INVALIDARG},
        {"my router", E_INVALIDARG}, {"a\"b", E_INVALIDARG}, {"a|b", E_INVALIDARG},
        {"..\\x", E_INVALIDARG}, {"a/b", E_INVALIDARG}, {"r.cfg", E_INVALIDARG},
        {"r\nenable", E_INVALIDARG}, {"9lives", S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_root->SetRouterName(c.name), c.expected) << c.name;
    // the longest host name a router takes, which its session follows in the prompt
    EXPECT_EQ(m_root->SetRouterName(std::string(63, 'r').c_str()), S_OK);
    // One character over the limit of 63 is refused outright, not shortened.
    EXPECT_EQ(m_root->SetRouterName(std::string(64, 'r').c_str()), E_INVALIDARG);

    // The validators are static and see the new setting on the next call, so no new root is
    // needed.
    WriteAdmin("AllowLeadingNumeric=0\n");
    // The validators answer E_FAIL, whereas the setters report a refused text as E_INVALIDARG.
    EXPECT_EQ(CRouterData::ValidateRouterName("9lives"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateRouterName("lives9"), S_OK);
    EXPECT_EQ(CRouterData::ValidateRouterName("x*"), E_FAIL);
}

TEST_F(RouterDataTest, UserNamesAndPasswordsCarryNoCommandBreakers)
{
    // 65 characters is one too many; the next line shows that 64 still passes.
    EXPECT_EQ(CRouterData::ValidateUserName(std::string(65, 'a').c_str()), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateUserName(std::string(64, 'a').c_str()), S_OK);
    EXPECT_EQ(CRouterData::ValidateUserName("ad min"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateUserName("ad|min"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateUserName("admin\r"), E_FAIL);

    // The character rules apply to shorter passwords, such as the one with a tab below.
    EXPECT_EQ(CRouterData::ValidatePassword(std::string(26, 'x').c_str()), S_OK);
    EXPECT_EQ(CRouterData::ValidatePassword("pass\tword"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidatePassword("pa|ss"), E_FAIL);
    // Longer passwords skip the character rules but still may not break a command.
    EXPECT_EQ(CRouterData::ValidatePassword((std::string(30, 'x') + "|").c_str()), E_FAIL);
    EXPECT_EQ(CRouterData::ValidatePassword((std::string(30, 'x') + "\n").c_str()), E_FAIL);
    // The last two bytes are one accented letter in UTF-8; characters outside ASCII are refused.
    EXPECT_EQ(CRouterData::ValidatePassword("caf\xc3\xa9"), E_FAIL);
    // An empty password is valid, which is also the value a new root starts with.
    EXPECT_EQ(CRouterData::ValidatePassword(""), S_OK);

    WriteAdmin("AllowLeadingNumeric=0\n");
    // This passes because it does not begin with a digit; digits further on do no harm.
    EXPECT_EQ(CRouterData::ValidatePassword("  a123"), S_OK);
    EXPECT_EQ(CRouterData::ValidatePassword("1abc"), E_FAIL);
    EXPECT_EQ(CRouterData::ValidateUserName("1abc"), E_FAIL);
    // The setter applies the same rule as the validator but turns its failure into E_INVALIDARG.
    EXPECT_EQ(m_root->SetEnablePassword("1abc"), E_INVALIDARG);
}

TEST_F(RouterDataTest, DefaultPasswordsComeFromSettings)
{
    char buffer[64];
    ASSERT_EQ(m_root->GetPassword(buffer, sizeof buffer), S_OK);
    // No defaults are configured yet, so both passwords are empty.
    EXPECT_STREQ(buffer, "");
    ASSERT_EQ(m_root->GetEnablePassword(buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "");

    std::string sealed = platform::ProtectSecret("Enabled01");
    ASSERT_FALSE(sealed.empty());
    // One default is written as plain text and the other in its protected form; the root must
    // return both as readable text.
    WriteAdmin("DefaultLoginPassword=letmein8\nDefaultEnablePassword=" + sealed + "\n");
    // A new root is built after the settings are written, so that its starting passwords come from
    // them.
    CRouterData root(m_group);
    ASSERT_EQ(root.GetPassword(buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "letmein8");
    ASSERT_EQ(root.GetEnablePassword(buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "Enabled01");

    // A configured default has to meet the password rules too. This one contains "|", so the new
    // root keeps an empty password and is still created.
    WriteAdmin("DefaultLoginPassword=bad|one\n");
    CRouterData refused(m_group);
    ASSERT_EQ(refused.GetPassword(buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "");
}

TEST_F(RouterDataTest, TextGettersCutToTheBufferButTheVersionDoesNot)
{
    ASSERT_EQ(m_root->SetRouterModel("ABCDEFGH"), S_OK);
    // Filled with non-zero characters so that the check also proves the getter writes the
    // terminator. Four bytes hold "ABC" and the final zero, and the other five letters are
    // dropped.
    char small[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(m_root->GetRouterModel(small, sizeof small), S_OK);
    EXPECT_STREQ(small, "ABC");

    ASSERT_EQ(m_root->SetQorvVersion("12.1"), S_OK);
    // "12.1" needs five bytes with its terminator, so a four-byte buffer is refused instead of
    // receiving a shortened version.
    char exact[4];
    EXPECT_EQ(m_root->GetQorvVersion(exact, sizeof exact), E_INVALIDARG);
    // The lock was left: another thread can take it.
    HRESULT other = E_FAIL;
    // A second thread is needed because a lock that its owner may enter again would hide the
    // problem. If the failed getter still held the lock, the setter would block and join would not
    // return.
    std::thread t([&] { other = m_root->SetRouterModel("Other"); });
    t.join();
    EXPECT_EQ(other, S_OK);
    char fits[5];
    ASSERT_EQ(m_root->GetQorvVersion(fits, sizeof fits), S_OK);
    EXPECT_STREQ(fits, "12.1");

    BSTR name = nullptr;
    ASSERT_EQ(m_root->get_RouterName(&name), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(name), "Router");
    // The string returned by get_RouterName belongs to the caller, who must free it.
    SysFreeString(name);
}

TEST_F(RouterDataTest, AdditionalCommandsRefuseAnEmptyText)
{
    CString commands;
    // Before anything is set, reading fails; it does not return an empty text.
    EXPECT_EQ(m_root->GetAdditionalCommandsToRouter(commands), E_FAIL);
    ASSERT_EQ(m_root->SetAdditionalCommandsToRouter("ip http server"), S_OK);
    // The refused empty text does not erase the earlier commands, as the next read shows.
    EXPECT_EQ(m_root->SetAdditionalCommandsToRouter(""), E_FAIL);
    ASSERT_EQ(m_root->GetAdditionalCommandsToRouter(commands), S_OK);
    EXPECT_STREQ(commands, "ip http server");
}

TEST_F(RouterDataTest, CableModemIsTheWholeModelListOfThePackage)
{
    int cable = -1;
    // Without a package there is nothing to compare, and that is an error, not a "no".
    EXPECT_EQ(m_root->IsCableModem(&cable), E_UNEXPECTED);
    // The whole list has to match, ignoring case. A list of two models gives 0 although it
    // contains CBX-A, and so does the shorter "CBX".
    const struct {
        const char* models;
        int expected;
    } cases[] = {{"cbx-a cm", 1}, {"CBX-A", 1}, {"CBX-A,CBX-B", 0}, {"CBX", 0}};
    for (const auto& c : cases) {
        _PACKAGE_INFO package{};
        std::strcpy(package.szName, "Wren Router");
        std::strcpy(package.szSupportedTypes, c.models);
        ASSERT_EQ(m_root->SetRoutersPackage(&package), S_OK);
        ASSERT_EQ(m_root->IsCableModem(&cable), S_OK);
        EXPECT_EQ(cable, c.expected) << c.models;
    }
    EXPECT_EQ(m_root->SetRoutersPackage(nullptr), E_INVALIDARG);
}

TEST_F(RouterDataTest, AdminSettingsAndDiscovery)
{
    int demo = -1, allow = -1;
    ASSERT_EQ(CRouterData::CheckDemoMode(&demo), S_OK);
    ASSERT_EQ(CRouterData::CheckAllowLeadingNumeric(&allow), S_OK);
    // With no admin settings written, demo mode is off and leading digits are allowed.
    EXPECT_EQ(demo, 0);
    EXPECT_EQ(allow, 1);
    EXPECT_EQ(CRouterData::CheckAllowLeadingNumeric(nullptr), E_INVALIDARG);
    WriteAdmin("DemoMode=1\nAllowLeadingNumeric=0\n");
    // The same static calls pick up the newly written values, so nothing is kept from the first
    // reads.
    ASSERT_EQ(CRouterData::CheckDemoMode(&demo), S_OK);
    ASSERT_EQ(CRouterData::CheckAllowLeadingNumeric(&allow), S_OK);
    EXPECT_EQ(demo, 1);
    EXPECT_EQ(allow, 0);

    int discovering = -1;
    ASSERT_EQ(m_root->DiscoveringNewRouter(&discovering), S_OK);
    // A new root counts as discovering a router until a desired connection type is chosen;
    // choosing the console ends that.
    EXPECT_EQ(discovering, 1);
    CCurrentConnection* cc = nullptr;
    ASSERT_EQ(m_root->GetCurrentConnection(&cc), S_OK);
    ASSERT_EQ(cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE), S_OK);
    ASSERT_EQ(m_root->DiscoveringNewRouter(&discovering), S_OK);
    EXPECT_EQ(discovering, 0);
}

TEST_F(RouterDataTest, DefaultLinesUseLocalLoginOnTelnet)
{
    ASSERT_EQ(m_root->AddLines(), S_OK);
    CLine* console = nullptr;
    CLine* vty = nullptr;
    ASSERT_EQ(m_root->GetLine(&console, LINE_CONSOLE), S_OK);
    ASSERT_EQ(m_root->GetLine(&vty, LINE_VTY), S_OK);
    // The variables are reused for the second line. Login, end number and timeout differ between
    // the two lines, so a getter that writes nothing would show up there.
    int login = 0, start = 0, end = 0, timeout = 0;
    console->GetLoginType(&login);
    console->GetStartNumber(&start);
    console->GetEndNumber(&end);
    console->GetExecTimeout(&timeout);
    // The console line has no login kind chosen, shown as -1, while the telnet lines below get
    // kind 3.
    EXPECT_EQ(login, -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(timeout, 120);
    vty->GetLoginType(&login);
    vty->GetStartNumber(&start);
    vty->GetEndNumber(&end);
    vty->GetExecTimeout(&timeout);
    EXPECT_EQ(login, 3);
    EXPECT_EQ(start, 0);
    // Start 0 and end 4 describe five telnet lines held in one object.
    EXPECT_EQ(end, 4);
    EXPECT_EQ(timeout, 0);
}

TEST_F(RouterDataTest, DefaultFileNameIsTheRouterNameInTheCurrentFolder)
{
    char name[256];
    ASSERT_EQ(m_root->GetDefCfgFileName(name, sizeof name), S_OK);
    EXPECT_EQ(std::string(name), Cwd() + "/Router.CFG");
    // Eleven characters and the terminator fit here. The file extension is kept and the front is
    // cut: seven characters of the path plus the four of ".CFG" make eleven.
    char small[12];
    ASSERT_EQ(m_root->GetDefCfgFileName(small, sizeof small), S_OK);
    EXPECT_EQ(std::strlen(small), 11u);
    EXPECT_EQ(std::string(small).substr(7), ".CFG");
    EXPECT_EQ(m_root->GetDefCfgFileName(nullptr, 5), E_POINTER);
}

TEST_F(RouterDataTest, RouterMessageCreationIsAnnouncedWithTheRoot)
{
    CRouterMessage* message = nullptr;
    ASSERT_EQ(m_root->AddRouterMessage(&message), S_OK);
    auto heard = m_listener->Messages();
    // An ASSERT again, since the first entry is read next.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, MT_DATA_ROUTER_MESSAGE_CREATED);
    // The parameter is the root, not the new message object, so a listener has to ask the root for
    // the message.
    EXPECT_EQ(heard[0].param, reinterpret_cast<LPARAM>(m_root.get()));
    EXPECT_EQ(heard[0].group, m_group);
}

TEST_F(RouterDataTest, SkippedDialogWrappersReachTheObject)
{
    // The file is named after the default router name and has to exist before the root below is
    // built and reads its dialog settings.
    WriteFile(Cwd() + "/Router.CFG", "[Skipped Dialogs]\nLANPage=1\nWANPage=0\n");
    CRouterData root(m_group);
    CArray<CString, CString> names;
    names.Add("LANPage");
    names.Add("WANPage");
    // The names tell the root which dialogs can be skipped; the state of LANPage then comes from
    // the file.
    ASSERT_EQ(root.SetSkippableDialogStrings(&names), S_OK);
    int skipped = -1;
    // The getter takes a writable char pointer, so a string literal cannot be passed directly.
    char lan[] = "LANPage";
    ASSERT_EQ(root.GetSkippedDialogSetting(lan, &skipped), S_OK);
    EXPECT_EQ(skipped, 1);
    // Overrides the 0 stored in the file, which the next read confirms.
    ASSERT_EQ(root.SetStateSkipped("WANPage", 1), S_OK);
    char wan[] = "WANPage";
    ASSERT_EQ(root.GetSkippedDialogSetting(wan, &skipped), S_OK);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(root.SetSkippableDialogStrings(nullptr), E_POINTER);
    // The list getter answers S_OK but clears the pointer, even though names were set above, so
    // callers must allow for null.
    CArray<CString, CString>* list = reinterpret_cast<CArray<CString, CString>*>(0x1);
    ASSERT_EQ(root.GetSkippableDialogStrings(&list), S_OK);
    EXPECT_EQ(list, nullptr);
}

// ---- model archive ----

class RouterDataArchiveTest : public ModelTest {
protected:
    // Writes the root to a memory archive and returns the bytes. The cast to the base class
    // selects the archive operator for whole objects.
    std::vector<BYTE> Save(CRouterData& root)
    {
        CArchiver ar;
        EXPECT_EQ(ar.CreateForMemoryOut(1), S_OK);
        ar << static_cast<CArchiveObject&>(root);
        return ar.GetBytes();
    }
    // Damaged input is reported by an exception from the operator, so callers wrap this in
    // ASSERT_NO_THROW. The ASSERT inside leaves this helper alone, not the calling test.
    void Restore(CRouterData& root, const std::vector<BYTE>& bytes)
    {
        CArchiver ar;
        ASSERT_EQ(ar.OpenForMemoryIn(bytes), S_OK);
        ar >> static_cast<CArchiveObject&>(root);
    }
};

TEST_F(RouterDataArchiveTest, NewRootRoundTripsWithItsIdentities)
{
    ASSERT_EQ(m_root->SetRouterName("Branch-7"), S_OK);
    ASSERT_EQ(m_root->SetPassword("LoginPw1"), S_OK);
    ASSERT_EQ(m_root->SetEnablePassword("EnablePw2"), S_OK);
    ASSERT_EQ(m_root->SetUserName("admin"), S_OK);
    ASSERT_EQ(m_root->AddSupportedService(SERVICE_NAT), S_OK);
    ASSERT_EQ(m_root->AddSupportedService(SERVICE_DNS), S_OK);
    std::vector<BYTE> bytes = Save(*m_root);
    std::string raw(bytes.begin(), bytes.end());
    // The passwords must not be readable in the saved bytes, yet they come back unchanged after
    // restoring.
    EXPECT_EQ(raw.find("LoginPw1"), std::string::npos);
    EXPECT_EQ(raw.find("EnablePw2"), std::string::npos);

    // The second root has its own message group, so its messages do not reach listeners of the
    // first.
    CRouterData other(CMessageTarget::NewGroup());
    ASSERT_NO_THROW(Restore(other, bytes));
    char buffer[64];
    other.GetRouterName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Branch-7");
    other.GetPassword(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "LoginPw1");
    other.GetEnablePassword(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "EnablePw2");
    other.GetUserNameA(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "admin");
    int count = 0;
    other.GetNumberOfSupportedServices(&count);
    EXPECT_EQ(count, 2);
    long saved = 0, restored = 0;
    m_root->GetUniqueIDCounter(&saved);
    other.GetUniqueIDCounter(&restored);
    // The counter is restored as well; otherwise objects added later could receive IDs that
    // restored ones already hold.
    EXPECT_EQ(saved, restored);
    CSkippedDialogs* skipped = nullptr;
    other.GetSkippedDialogs(&skipped);
    // The last of the settings objects keeps ID 6, so restoring does not number them afresh.
    EXPECT_EQ(IdOf(skipped), 6);
}

TEST_F(RouterDataArchiveTest, ListsComeBackWithTheirIdentities)
{
    CInterface* itf = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_SERIAL, &itf), S_OK);
    CLayer2Node* node = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_HDLC, &node), S_OK);
    ASSERT_EQ(m_root->AddLines(), S_OK);
    CGUISetting* setting = nullptr;
    ASSERT_EQ(m_root->AddGUISetting("Key A", &setting), S_OK);
    ASSERT_EQ(setting->SetValue("Value A"), S_OK);
    CRouterMessage* m1 = nullptr;
    CRouterMessage* m2 = nullptr;
    ASSERT_EQ(m_root->AddRouterMessage(&m1), S_OK);
    ASSERT_EQ(m_root->AddRouterMessage(&m2), S_OK);
    // Only the second message gets a type, so finding 77 at index 1 later proves that the order
    // was kept.
    ASSERT_EQ(m2->SetMessageType(77), S_OK);
    // The IDs are noted before saving, to find the same objects in the other root afterwards.
    long nodeID = IdOf(node);
    long settingID = IdOf(setting);
    std::vector<BYTE> bytes = Save(*m_root);

    DWORD group = CMessageTarget::NewGroup();
    CRouterData other(group);
    // The listener joins the new group before restoring, because the messages counted below are
    // sent during the restore.
    Listener listener(group);
    ASSERT_NO_THROW(Restore(other, bytes));
    // One creation message per stored router message and no other root message.
    EXPECT_EQ(listener.Count(MT_DATA_ROUTER_MESSAGE_CREATED), 2);
    for (const auto& h : listener.Messages()) {
        // Objects inside the root may send their own messages; the check is limited to those that
        // carry the root's address.
        if (h.param == reinterpret_cast<LPARAM>(&other)) {
            EXPECT_EQ(h.message, MT_DATA_ROUTER_MESSAGE_CREATED);
        }
    }

    CLayer2Node* found = nullptr;
    // The node is found through its old ID although it is a new object in a different root.
    ASSERT_EQ(other.GetLayer2NodeByID(nodeID, &found), S_OK);
    ASSERT_NE(found, nullptr);
    CGUISetting* restored = nullptr;
    ASSERT_EQ(other.GetGUISetting("Key A", &restored), S_OK);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(IdOf(restored), settingID);
    char value[16] = {};
    // The size passed is one less than the zeroed array, so the last byte stays zero and the text
    // is terminated.
    restored->GetValue(value, sizeof value - 1);
    EXPECT_STREQ(value, "Value A");
    CRouterMessage* message = nullptr;
    ASSERT_EQ(other.GetRouterMessage(1, &message), S_OK);
    int type = 0;
    message->GetMessageType(&type);
    EXPECT_EQ(type, 77);
    CLine* vty = nullptr;
    ASSERT_EQ(other.GetLine(&vty, LINE_VTY), S_OK);
}

TEST_F(RouterDataArchiveTest, UnknownPackageLeavesNoneAndMissingPackageKeepsOne)
{
    _PACKAGE_INFO package{};
    std::strcpy(package.szName, "No Such Package");
    ASSERT_EQ(m_root->SetRoutersPackage(&package), S_OK);
    std::vector<BYTE> withPackage = Save(*m_root);
    CRouterData other(CMessageTarget::NewGroup());
    _PACKAGE_INFO mine{};
    std::strcpy(mine.szName, "Mine");
    ASSERT_EQ(other.SetRoutersPackage(&mine), S_OK);
    // The archive names a package that cannot be found, so the one set before is dropped and the
    // getter then fails.
    ASSERT_NO_THROW(Restore(other, withPackage));
    const _PACKAGE_INFO* got = nullptr;
    EXPECT_EQ(other.GetRoutersPackage(&got), E_UNEXPECTED);

    CRouterData plain(CMessageTarget::NewGroup());
    // This root has no package, so its archive carries none, and restoring from it leaves the
    // present package in place.
    std::vector<BYTE> without = Save(plain);
    ASSERT_EQ(other.SetRoutersPackage(&mine), S_OK);
    ASSERT_NO_THROW(Restore(other, without));
    ASSERT_EQ(other.GetRoutersPackage(&got), S_OK);
    // The root returns the very pointer it was given, not a copy, so the package must live as long
    // as the root may use it.
    EXPECT_EQ(got, &mine);
}

TEST_F(RouterDataArchiveTest, DamagedArchiveIsAnErrorNotACrash)
{
    std::vector<BYTE> bytes = Save(*m_root);
    // Cuts the archive at a third, at half and just two bytes before the end, so that even a
    // nearly complete one has to be refused.
    for (size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 2}) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        // Each cut is restored into a fresh root, so a partly filled one does not affect the next
        // round.
        CRouterData other(CMessageTarget::NewGroup());
        CArchiver ar;
        // A short piece may already be refused on opening, which is an acceptable outcome;
        // otherwise reading it must throw.
        if (FAILED(ar.OpenForMemoryIn(part)))
            continue;
        EXPECT_THROW(ar >> static_cast<CArchiveObject&>(other), CArchiveException);
    }
}

}  // namespace
