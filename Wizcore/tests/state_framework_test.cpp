/*
 * Drives a tree of scripted states through the real registry, class factories and state machine,
 * then compares return codes, child lists and reported events with what the framework must give. A
 * test first stores scripts by state name, then starts a root, because a state reads its children,
 * group and skip name from its script while it is being initialised. After that the test calls
 * states directly or sends messages through the tree, and the plug-in reports each callback into
 * m_events. Those events accumulate over the whole test, so a test that cares about one step
 * clears them just before it.
 */
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Wizcore/FolderState.h"
#include "Wizcore/PopupState.h"
#include "Wizcore/StateWalk.h"
#include "Wizcore/TopicState.h"

#include "ToyHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using toy_test::NameOf;
using toy_test::ReadString;
using toy_test::W;

constexpr const char* kStates = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\States";

// Any failure to open counts as absent, not just a missing key. The handle is closed again at
// once, so the check leaves nothing open that could disturb a later removal.
bool KeyExists(HKEY root, const std::string& key)
{
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

class FrameworkTest : public toy_test::ToyTest {
protected:
    // Starts a root whose children are the given toy states; the first child is shown.
    void Tree(const char* children)
    {
        // This replaces whatever script the root name had, so a test cannot script the root
        // separately before calling Tree. The plug-in splits the list into its own strings, so
        // children need only live through the call.
        TOY_SCRIPT root;
        root.children = children;
        Script("SetupMainState", root);
        // A failed ASSERT leaves only this helper. The calling test carries on and fails again at
        // its next use of the tree.
        ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    }
    ITLState* Root()
    {
        ITLState* root = nullptr;
        EXPECT_EQ(Machine().GetRootState(&root), S_OK);
        return root;
    }
    int CurrentIndex(ITLState* state)
    {
        // -2 is neither a valid index nor the -1 of an empty list, so a getter that answers S_OK
        // without writing the index is noticed.
        int index = -2;
        EXPECT_EQ(state->get_CurrentChild(&index), S_OK);
        return index;
    }
    std::vector<std::string> ChildNames(ITLState* state)
    {
        std::vector<std::string> names;
        int count = 0;
        state->get_ChildCount(&count);
        for (int i = 0; i < count; ++i) {
            ITLState* child = nullptr;
            state->GetChildState(i, &child);
            names.push_back(NameOf(child));
        }
        return names;
    }
    CLSID ClassId(int index)
    {
        // The index goes straight into the plug-in's class table without a range check. Valid
        // values are 0 to 13, the same positions as in kToyStateNames.
        return Entry<CLSID (*)(int)>("ToyClassId")(index);
    }
};

// ---- the plug-in and its registration ----

TEST_F(FrameworkTest, RegistrationWritesTheStateAndClassKeysAndUnregistrationRemovesThem)
{
    // SetUp has already registered the plug-in, so the keys exist on entry and the registration
    // further down is the second one. Class numbers start at 1 while indexes start at 0, so index
    // 5 is the class Toy(6).
    const std::string clsid = platform::GuidToString(ClassId(5));  // "Toy\Page1"
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, std::string(kStates) + "\\Toy\\Page1", ""), clsid);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid, ""), "Kolvex Trellan State Toy\\Page1");
    // The expected path is made canonical because the stored one is compared as text. A symbolic
    // link or a ".." in the build folder would otherwise make two names of one file differ.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", ""),
              std::filesystem::canonical(std::string(TRELLAN_BIN_DIR) + "/WizcoreToyStates.so").string());
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");

    // Registering again changes nothing.
    EXPECT_EQ(Entry<PFN_DllRegisterServer>("DllRegisterServer")(), S_FALSE);
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, std::string(kStates) + "\\Toy\\Page1", ""), clsid);

    EXPECT_EQ(Entry<PFN_DllUnregisterServer>("DllUnregisterServer")(), S_FALSE);  // the module's hook
    // Name and class are looked up with the same index, so this relies on kToyStateNames and the
    // plug-in's class table keeping the same order and length.
    for (int i = 0; i < static_cast<int>(std::size(kToyStateNames)); ++i) {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kStates) + "\\" + kToyStateNames[i])) << i;
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + platform::GuidToString(ClassId(i)))) << i;
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kStates) + "\\Toy"));  // the folder key stays
    // Unregistering what is gone already is no error.
    EXPECT_EQ(Entry<PFN_DllUnregisterServer>("DllUnregisterServer")(), S_FALSE);
}

TEST_F(FrameworkTest, RegistrationAndUnregistrationReportAStoreThatCannotBeWritten)
{
    // Both entry points are looked up before the child processes start, so a missing export throws
    // here instead of showing up as a wrong exit code.
    auto reg = Entry<PFN_DllRegisterServer>("DllRegisterServer");
    auto unreg = Entry<PFN_DllUnregisterServer>("DllUnregisterServer");
    const std::string store = m_root + "/registry.db";
    // In a child process the store is opened afresh: a folder in its place cannot be opened.
    auto broken = [&](PFN_DllRegisterServer entry) {
        // The change is made on the real disk and outlives the first child process. The second run
        // therefore finds a folder here instead of a file; remove() takes either, as long as the
        // folder is empty.
        std::filesystem::remove(store);
        std::filesystem::create_directory(store);
        // The result travels to the parent as the exit code, 0 only for E_FAIL. _exit skips
        // destructors and exit handlers, so the child does not tear down what it shares with the
        // parent test.
        _exit(entry() == E_FAIL ? 0 : 1);
    };
    EXPECT_EXIT(broken(reg), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(broken(unreg), ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameworkTest, FactoriesRefuseUnknownClassesAndAggregationAndCountForUnloading)
{
    auto getClassObject = Entry<PFN_DllGetClassObject>("DllGetClassObject");
    auto canUnload = Entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    // The pointer starts as a non-null junk value, so the null check afterwards proves that the
    // failing call cleared it. The same trick is used for the other output pointers set to 1.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_WrenProductManager, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(ClassId(5), IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // A minimal outer object for the aggregation attempt. It lives on the stack, so its counts are
    // constant and Release never deletes it.
    struct Outer : IUnknown {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } outer;
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(&outer, IID_ITLState, &made), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    // The factory pointer is still held here, yet the module may unload: a factory reference does
    // not count, only living objects and server locks do.
    EXPECT_EQ(canUnload(), S_OK);

    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITLTaskList, &made), S_OK);
    auto* tasks = static_cast<ITLTaskList*>(made);
    ITLState* state = nullptr;
    ASSERT_EQ(tasks->QueryInterface(IID_ITLState, reinterpret_cast<void**>(&state)), S_OK);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    // COM requires that asking for IUnknown gives the same pointer whichever interface is asked,
    // since callers compare these pointers to tell whether two interfaces belong to one object.
    tasks->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    state->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);  // one identity: the ITLState part
    EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(state));
    EXPECT_EQ(canUnload(), S_FALSE);
    // Four references are out: one from CreateInstance and three from QueryInterface. These three
    // releases leave one, so the last Release must return 0 and destroy the object, after which
    // the module may unload again.
    a->Release();
    b->Release();
    state->Release();
    EXPECT_EQ(tasks->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);

    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(canUnload(), S_OK);
    factory->Release();
}

// The script of a folder names its own children, so starting the root builds both levels in one
// go. The init events come parent first, because a toy state reports its own init before it adds
// children.
TEST_F(FrameworkTest, StatesAreCreatedByNameWithNameMachineAndParentBeforeInit)
{
    TOY_SCRIPT folder;
    folder.children = "Toy\\Page1";
    Script("Toy\\Folder1", folder);
    Tree("Toy\\Folder1");
    ITLState* page = State("Toy\\Page1");
    ITLState* parent = nullptr;
    page->get_Parent(&parent);
    EXPECT_EQ(NameOf(parent), "Toy\\Folder1");
    ITLStateMachine* machine = nullptr;
    page->get_StateMachine(&machine);
    EXPECT_EQ(machine, &Machine());
    EXPECT_EQ(Events("init"), (std::vector<std::string>{"SetupMainState", "Toy\\Folder1", "Toy\\Page1"}));

    ITLState* made = reinterpret_cast<ITLState*>(1);
    EXPECT_EQ(Machine().CreateState(u"Toy\\Unknown", Root(), &made, 0), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(made, nullptr);
    // Scripting a state after the tree has started still works here, because Page2 does not exist
    // yet and reads its script when it is created.
    Script("Toy\\Page2", {.failInit = 1});
    EXPECT_EQ(Root()->AddChildState(u"Toy\\Page2", &made, 0), E_FAIL);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(ChildNames(Root()), std::vector<std::string>{"Toy\\Folder1"});
    EXPECT_EQ(Events("destroy"), std::vector<std::string>{"Toy\\Page2"});  // nothing of it kept
}

// ---- children and the current child ----

TEST_F(FrameworkTest, TheFirstChildBecomesCurrentAndEmptyListsRefuseEveryIndex)
{
    Tree("");
    ITLState* root = Root();
    EXPECT_EQ(CurrentIndex(root), -1);
    EXPECT_EQ(root->put_CurrentChild(0), E_INVALIDARG);
    EXPECT_EQ(root->put_CurrentChild(-1), E_INVALIDARG);
    ITLState* child = nullptr;
    ASSERT_EQ(root->AddChildState(u"Toy\\Page1", &child, 0), S_OK);
    // Only the first child added to an empty list is made current. The second one leaves the index
    // at 0.
    EXPECT_EQ(CurrentIndex(root), 0);
    ASSERT_EQ(root->AddChildState(u"Toy\\Page2", nullptr, 0), S_OK);
    EXPECT_EQ(CurrentIndex(root), 0);
    EXPECT_EQ(root->put_CurrentChild(2), E_INVALIDARG);
    EXPECT_EQ(root->GetChildState(2, &child), E_INVALIDARG);
    EXPECT_EQ(root->AddChildState(nullptr, nullptr, 0), E_POINTER);
    EXPECT_EQ(root->InsertChildState(u"Toy\\Page3", nullptr, nullptr, 0), E_POINTER);
    // The address of a plain int stands in for a foreign state. The calls may only compare it with
    // the children they hold; a virtual call through it would be undefined behaviour.
    int stranger = 0;
    EXPECT_EQ(root->InsertChildState(u"Toy\\Page3", reinterpret_cast<ITLState*>(&stranger), nullptr, 0),
              E_INVALIDARG);
    EXPECT_EQ(root->RemoveChildState(reinterpret_cast<ITLState*>(&stranger)), E_INVALIDARG);
    // Checked last, so that it also shows that none of the refused calls above added or removed a
    // child.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Toy\\Page1", "Toy\\Page2"}));
}

TEST_F(FrameworkTest, InsertAndRemoveMoveTheCurrentIndexByTheirOwnRules)
{
    // On insertion the index rises by one when the target is at or after the current child and
    // stays when it lies before. With current 1, inserting before Page3 gives Page1, Page2, Page4,
    // Page3 and current 2, which is the new Page4. On removal the index drops when an earlier
    // child goes or when the current child was the last; otherwise it stays, and the next child
    // moves into the place.
    struct Case {
        const char* op;  // "insert" before, or "remove"
        int current;
        const char* child;
        int expected;
    } cases[] = {
        {"insert", 1, "Toy\\Page1", 1},  // before A: left alone (now A)
        {"insert", 1, "Toy\\Page2", 2},  // before B
        {"insert", 1, "Toy\\Page3", 2},  // before C
        {"insert", 0, "Toy\\Page1", 1},
        {"remove", 2, "Toy\\Page1", 1},  // now C
        {"remove", 0, "Toy\\Page1", 0},  // now B
        {"remove", 0, "Toy\\Page3", 0},
        {"remove", 2, "Toy\\Page3", 1},
        {"remove", 1, "Toy\\Page2", 1},
    };
    // Each case changes the child list, so each one builds its own tree and ends it before the
    // next start.
    for (const Case& c : cases) {
        Tree("Toy\\Page1|Toy\\Page2|Toy\\Page3");
        ITLState* root = Root();
        ASSERT_EQ(root->put_CurrentChild(c.current), S_OK);
        ITLState* target = State(c.child);
        if (std::string(c.op) == "insert") {
            ITLState* added = nullptr;
            ASSERT_EQ(root->InsertChildState(u"Toy\\Page4", target, &added, 0), S_OK);
            EXPECT_EQ(NameOf(added), "Toy\\Page4");
        } else {
            ASSERT_EQ(root->RemoveChildState(target), S_OK);
        }
        EXPECT_EQ(CurrentIndex(root), c.expected) << c.op << " " << c.current << " " << c.child;
        m_app->EndTree();
    }
    // Taking out the only child brings the index back to -1, the same as for a list that never had
    // one.
    Tree("Toy\\Page1");
    ASSERT_EQ(Root()->RemoveChildState(State("Toy\\Page1")), S_OK);
    EXPECT_EQ(CurrentIndex(Root()), -1);
}

// ---- data, groups, messages ----

TEST_F(FrameworkTest, DataIsInheritedAndANearerValueHidesTheAncestorsOne)
{
    Script("Toy\\Folder1", {.children = "Toy\\Page1"});
    Tree("Toy\\Folder1|Toy\\Page2");
    ITLState* root = Root();
    ITLState* folder = State("Toy\\Folder1");
    ITLState* page = State("Toy\\Page1");
    // The lookup climbs from the asking state towards the root and stops at the first state
    // holding the key. The page finds its own 0x99 for the model, while the folder holds none and
    // gets the root's 0x1234.
    root->SetData(STATE_DATA_MODEL, 0x1234);
    folder->SetData(STATE_DATA_LAYER2_NODE, 7);
    folder->SetData(STATE_DATA_LAYER2_NODE, 8);  // replaced, never held twice
    page->SetData(STATE_DATA_MODEL, 0x99);

    DWORD_PTR value = 0;
    EXPECT_EQ(page->GetData(STATE_DATA_MODEL, &value), S_OK);
    EXPECT_EQ(value, 0x99u);
    EXPECT_EQ(folder->GetData(STATE_DATA_MODEL, &value), S_OK);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(page->GetData(STATE_DATA_LAYER2_NODE, &value), S_OK);
    EXPECT_EQ(value, 8u);
    // Page2 is a sibling of the folder, not below it, so the 8 stored there is not on its way up
    // and the lookup fails.
    EXPECT_EQ(State("Toy\\Page2")->GetData(STATE_DATA_LAYER2_NODE, &value), E_FAIL);
    EXPECT_EQ(page->GetData(STATE_DATA_MAX_FR_NODES, &value), E_FAIL);
    EXPECT_EQ(page->GetData(STATE_DATA_MODEL, nullptr), E_POINTER);
    // Pointer-sized values are kept whole.
    const DWORD_PTR wide = static_cast<DWORD_PTR>(0x1122334455667788ull);
    // Squeezed through a 32-bit DWORD this value would come back as 0x55667788. Pointers such as
    // the model's address are stored this way, so such a cut would ruin them.
    page->SetData(STATE_DATA_WAN_BOOTSTRAP_STATE, wide);
    EXPECT_EQ(page->GetData(STATE_DATA_WAN_BOOTSTRAP_STATE, &value), S_OK);
    EXPECT_EQ(value, wide);
}

TEST_F(FrameworkTest, APageKeepsItsSkippedMarkInTheRouterDataOfThePublishedModel)
{
    const DWORD group = CMessageTarget::NewGroup();
    CRouterData data(group);
    CModel model(group, 11, 2, 9, &data);
    // The skip name is handed to the state during its initialisation, so it has to be scripted
    // before the tree is started.
    Script("Toy\\Page2", {.skipName = "ISDNSettings"});
    Tree("Toy\\Page1|Toy\\Page2");
    ITLState* page = State("Toy\\Page2");
    ASSERT_EQ(data.SetStateSkipped("ISDNSettings", 1), S_OK);
    int skippable = -1;
    EXPECT_EQ(page->get_Skippable(&skippable), S_OK);
    EXPECT_EQ(skippable, 0);  // no model published yet

    // The model is published on the root as a pointer-sized value, and the page finds it by
    // inheritance. From here on its skippable answer comes from the router data, where the mark
    // was set to 1 above.
    Root()->SetData(STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(&model));
    EXPECT_EQ(page->get_Skippable(&skippable), S_OK);
    EXPECT_EQ(skippable, 1);
    EXPECT_EQ(page->SetStateUnskippable(), S_OK);
    char name[] = "ISDNSettings";
    int skipped = -1;
    // The mark is read back from the router data and not from the page, to show that clearing it
    // was written through to the store.
    EXPECT_EQ(data.GetSkippedDialogSetting(name, &skipped), S_OK);
    EXPECT_EQ(skipped, 0);
}

TEST_F(FrameworkTest, GroupFilterAndBubbling)
{
    Script("Toy\\Folder1", {.children = "Toy\\Page1|Toy\\Page2", .handles = 4242});
    Script("Toy\\Page1", {.group = 9});
    Tree("Toy\\Folder1");
    ITLState* grouped = State("Toy\\Page1");
    ITLState* open = State("Toy\\Page2");
    // S_FALSE means nobody handled the message, and S_OK means it was handled or filtered out. A
    // filtered message leaves no event at all, which is how the first case differs from one that
    // was really handled.
    struct Case {
        ITLState* state;
        DWORD group;
        DWORD msg;
        BOOL bubble;
        HRESULT answer;
        bool seen;  // reached the state's OnMessage
    } cases[] = {
        {grouped, 7, 1000, FALSE, S_OK, false},   // another group: handled unseen
        {grouped, 9, 1000, FALSE, S_FALSE, true},
        {grouped, 0, 1000, FALSE, S_FALSE, true},  // group 0 always reaches
        {open, 7, 1000, FALSE, S_FALSE, true},     // a state of group 0 hears every group
        {open, 7, 4242, TRUE, S_OK, true},         // climbs to the folder, which handles it
        {open, 7, 1000, TRUE, S_FALSE, true},      // nobody handles: the root answers 1
        {open, 7, 4242, FALSE, S_FALSE, true},     // without bubble it stays with the page
    };
    for (const Case& c : cases) {
        m_events.clear();
        EXPECT_EQ(c.state->ProcessMessage(c.group, c.msg, 0, c.bubble), c.answer) << NameOf(c.state) << " " << c.msg;
        std::vector<std::string> seen = Events("message");
        // The addressed state is asked before any ancestor, so it must be the first in the list.
        // For Page2 with an unhandled bubbling message the list is Page2, Folder1, SetupMainState.
        EXPECT_EQ(!seen.empty() && seen.front() == NameOf(c.state), c.seen) << NameOf(c.state) << " " << c.msg;
        if (c.bubble && c.answer == S_FALSE) {
            EXPECT_EQ(seen.back(), "SetupMainState");
        }
    }
}

TEST_F(FrameworkTest, BroadcastReachesEveryStateButTheRootAndChildrenAddedMidWalk)
{
    // Folder1 rebuilds its children on MT_STATE_REBUILD: the new ones get the same broadcast.
    Script("Toy\\Folder1", {.children = "Toy\\Page1|Toy\\Page2", .rebuild = "Toy\\Page3|Toy\\Page4"});
    Script("Toy\\Folder2", {.children = "Toy\\Page5"});
    Tree("Toy\\Folder1|Toy\\Folder2");
    m_events.clear();
    EXPECT_EQ(BroadcastStateMessage(Root(), MT_STATE_REBUILD, 0), S_OK);
    // Folder1 gets the message first and swaps its pages while handling it. The walk then goes
    // down into the children the folder has now, so Page3 and Page4 are asked and the removed
    // pages never are.
    EXPECT_EQ(Events("message", MT_STATE_REBUILD),
              (std::vector<std::string>{"Toy\\Folder1", "Toy\\Page3", "Toy\\Page4", "Toy\\Folder2", "Toy\\Page5"}));
    EXPECT_EQ(ChildNames(State("Toy\\Folder1")), (std::vector<std::string>{"Toy\\Page3", "Toy\\Page4"}));
    EXPECT_EQ(Events("destroy"), (std::vector<std::string>{"Toy\\Page2", "Toy\\Page1"}));

    // A negative answer ends the walk; a state that handles the message still has its children
    // visited.
    m_events.clear();
    // A new script replaces the old one whole, so Folder1 no longer rebuilds, but its living
    // children stay. The five messages are Folder1, Page3, Page4, Folder2 and Page5.
    Script("Toy\\Folder1", {.handles = 777});
    EXPECT_EQ(BroadcastStateMessage(Root(), 777, 0), S_OK);
    EXPECT_EQ(Events("message").size(), 5u);
    EXPECT_EQ(BroadcastStateMessage(nullptr, 777, 0), E_POINTER);
    // With stop, the walk ends at the first state that handles it.
    m_events.clear();
    EXPECT_EQ(BroadcastStateMessage(Root(), 777, 0, 0, TRUE), S_OK);
    EXPECT_EQ(Events("message"), std::vector<std::string>{"Toy\\Folder1"});
}

TEST_F(FrameworkTest, ANegativeAnswerEndsTheBroadcast)
{
    // The toy state answers this message with E_ABORT, and the broadcast must hand back that very
    // code. Page2 comes later in the walk and must not be asked.
    Script("Toy\\Page1", {.fails = 777});
    Tree("Toy\\Page1|Toy\\Page2");
    m_events.clear();
    EXPECT_EQ(BroadcastStateMessage(Root(), 777, 0), E_ABORT);
    EXPECT_EQ(Events("message"), std::vector<std::string>{"Toy\\Page1"});
    // The same through a state's own broadcast, from the machine's root.
    auto* page = dynamic_cast<CState*>(State("Toy\\Page2"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->BroadcastMessage(777, 0), E_ABORT);
}

TEST_F(FrameworkTest, AClaimWalksBackNearestFirstAndMakesTheClaimerUnskippable)
{
    // Root -> [Folder1 -> [Page1, Page2], Folder2 -> [Page3, Page4]]; Page4 sends back.
    Script("Toy\\Folder1", {.children = "Toy\\Page1|Toy\\Page2"});
    Script("Toy\\Folder2", {.children = "Toy\\Page3|Toy\\Page4"});
    // Page1 is both skippable and the claimer, so the test can see that a successful claim clears
    // the skip mark.
    Script("Toy\\Page1", {.skipped = 1, .claims = 23002});
    Tree("Toy\\Folder1|Toy\\Folder2");
    ITLState* folder2 = State("Toy\\Folder2");
    // The two calls make Folder2 and then Page4 current, so the chain of current children leads to
    // the sender.
    ASSERT_EQ(Root()->put_CurrentChild(1), S_OK);
    ASSERT_EQ(folder2->put_CurrentChild(1), S_OK);
    m_events.clear();
    ITLState* claimer = nullptr;
    // The parameter carries the address of claimer, and the claiming state writes its own
    // interface pointer there. The calls further down pass 0, which the toy states accept.
    ASSERT_EQ(SendMessageBack(State("Toy\\Page4"), 23002, reinterpret_cast<LPARAM>(&claimer)), S_OK);
    EXPECT_EQ(NameOf(claimer), "Toy\\Page1");
    // Asked: Page3 (bubbling to Folder2 and the root), then Folder1 (bubbling to the root), then
    // Folder1's children from the last: Page2, Page1.
    EXPECT_EQ(Events("message"), (std::vector<std::string>{"Toy\\Page3", "Toy\\Folder2", "SetupMainState",
                                                           "Toy\\Folder1", "SetupMainState", "Toy\\Page2",
                                                           "Toy\\Page1"}));
    EXPECT_EQ(Events("unskippable"), std::vector<std::string>{"Toy\\Page1"});

    // Nobody claims: E_UNEXPECTED; from the root: E_POINTER.
    EXPECT_EQ(SendMessageBack(State("Toy\\Page4"), 23001, 0), E_UNEXPECTED);
    EXPECT_EQ(SendMessageBack(Root(), 23001, 0), E_POINTER);
    // Page1 is the first page of the first folder, so no earlier state is left to claim, and
    // walking up to the root finds none either.
    EXPECT_EQ(SendMessageBack(State("Toy\\Page1"), 23001, 0), E_UNEXPECTED);
}

// ---- the Wizcore bases ----

TEST_F(FrameworkTest, PagesAndFoldersAnswerTheTaskList)
{
    Script("Toy\\Folder1", {.children = "Toy\\Page1|Toy\\Page2"});
    Tree("Toy\\Folder1|Toy\\Popup1");
    ASSERT_EQ(Current(), "Toy\\Page1");
    // The completed flag has to be set by hand, since the page has only been entered so far. The
    // task list must then report it as 1.
    State("Toy\\Page1")->put_Completed(1);

    ITLTaskList* page = nullptr;
    ASSERT_EQ(State("Toy\\Page1")->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&page)), S_OK);
    BSTR text = nullptr;
    int current = -1, completed = -1, flag = -1;
    ASSERT_EQ(page->get_TaskListDlg(&text, &current, &completed), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(text), "Toy\\Page1");
    EXPECT_EQ(current, 1);
    EXPECT_EQ(completed, 1);
    // The text is handed over to the caller, who must free it. Each interface obtained with
    // QueryInterface is likewise released once its checks are done.
    SysFreeString(text);
    // A page answers only for a dialog entry and a folder only for a title, so each refuses the
    // other's question with E_FAIL.
    EXPECT_EQ(page->get_TaskListTitle(&text, &flag), E_FAIL);
    EXPECT_EQ(page->get_TaskListDlg(nullptr, &current, &completed), E_POINTER);
    page->Release();

    ITLTaskList* folder = nullptr;
    ASSERT_EQ(State("Toy\\Folder1")->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&folder)), S_OK);
    ASSERT_EQ(folder->get_TaskListTitle(&text, &flag), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(text), "Toy\\Folder1");
    EXPECT_EQ(flag, 1);  // the current state lies in the folder
    SysFreeString(text);
    EXPECT_EQ(folder->get_TaskListDlg(&text, &current, &completed), E_FAIL);
    int skip = -1;
    EXPECT_EQ(folder->get_TaskListOKToSkip(&skip), S_OK);
    EXPECT_EQ(skip, 0);
    folder->Release();

    void* none = nullptr;
    EXPECT_EQ(State("Toy\\Popup1")->QueryInterface(IID_ITLTaskList, &none), E_NOINTERFACE);
    // The topic counts as shown although there is no window: the toy page calls ShowTopic when it
    // is entered, and without a frame its topic is only a placeholder address.
    auto* shown = dynamic_cast<CTopicState*>(State("Toy\\Page1"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsTopicShown());
}

}  // namespace
