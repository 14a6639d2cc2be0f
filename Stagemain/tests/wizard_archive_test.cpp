// The wizard-state archive: written at Exit while setup is incomplete, read back at the next start
// into the same tree at the same state; a damaged archive starts the wizard afresh, whole.
#include "Stagemain/tests/StagemainHarness.h"

#include "Parcelo/MessageTarget.h"
#include "Stagemain/SelectRouterState.h"
#include "Stagemain/WizardArchive.h"

#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using stagemain_test::kBoth;
using stagemain_test::kHeron;

// Records what the reader makes, in order; each node reads one int of its own.
class RecordingSink : public IWizardTreeSink {
public:
    // Uses the address of the kept name string as the node handle, so the reader hands it back as
    // `parent` for that state's children. Only the immediate parent's name is put in front: A1
    // below A with completed 1 and own 11 gives "A/A1:1:11".
    HRESULT AddRestored(void* parent, const std::u16string& name, DWORD completed, CArchiver& ar, void** node) override
    {
        // The sink has to take exactly the int that Archive() wrote last in the record; reading
        // more or less would leave the reader in the middle of the next record.
        int own = 0;
        ar >> own;
        const std::string text = platform::Utf16ToUtf8(name);
        made.push_back((parent ? *static_cast<std::string*>(parent) + "/" : "") + text + ":" +
                       std::to_string(completed) + ":" + std::to_string(own));
        // Each name has its own allocation because the vector may move its elements as it grows,
        // while node handles given out earlier must stay valid.
        names.push_back(std::make_unique<std::string>(text));
        *node = names.back().get();
        return S_OK;
    }
    std::vector<std::string> made;
    // Owns the strings behind the node handles, so the sink must outlive the read.
    std::vector<std::unique_ptr<std::string>> names;
};

// One state as it lies in the stream. The states counted in `children` follow it directly, each
// with its own descendants, before the next sibling.
struct RECORD {
    const char16_t* name;
    int children;
    int completed;
    int own;
};

// Builds a memory archive from a flat list of records in depth-first order. Nothing checks the
// counts against the records, which lets the refusal tests write streams that contradict
// themselves.
std::vector<BYTE> Archive(long id, int rootChildren, std::initializer_list<RECORD> records, DWORD version = 4096)
{
    CArchiver ar;
    ar.CreateForMemoryOut(version);
    ar << id << rootChildren;
    for (const RECORD& r : records)
        ar << r.name << r.children << r.completed << r.own;
    return ar.GetBytes();
}

// Gives E_FAIL both when the archive cannot be opened and when the tree is refused, so a caller
// cannot tell the two apart.
HRESULT Read(const std::vector<BYTE>& bytes, RecordingSink& sink, LONG* id)
{
    CArchiver ar;
    if (FAILED(ar.OpenForMemoryIn(bytes)))
        return E_FAIL;
    return ReadWizardTree(ar, sink, id);
}

TEST(WizardArchiveReader, ReadsStatesDepthFirstEachWithItsOwnValuesBeforeItsChildren)
{
    RecordingSink sink;
    LONG id = 0;
    // The root counts 2 children, A and B. A counts 2 of its own, so A1 and A2 stand between A and
    // B, and B is again a child of the root.
    ASSERT_EQ(Read(Archive(3, 2, {{u"A", 2, 1, 10}, {u"A1", 0, 1, 11}, {u"A2", 0, 0, 12}, {u"B", 0, 0, 20}}), sink, &id),
              S_OK);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(sink.made, (std::vector<std::string>{"A:1:10", "A/A1:1:11", "A/A2:0:12", "B:0:20"}));
}

// Each case breaks one rule of the stream and must end in E_FAIL. The depth bound is tested
// separately below because its stream is built in a loop.
TEST(WizardArchiveReader, RefusesWhatItCannotTrust)
{
    // One character past the limit, the shortest name that must be refused for its length.
    const std::u16string longName(kArchiveNameMax + 1, u'x');
    const std::vector<BYTE> whole = Archive(1, 1, {{u"A", 1, 0, 1}, {u"A1", 0, 0, 2}});
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"too many children", Archive(1, kArchiveChildrenMax + 1, {{u"A", 0, 0, 1}})},
        {"a negative count", Archive(1, -1, {})},
        {"a name too long", Archive(1, 1, {{longName.c_str(), 0, 0, 1}})},
        {"an empty name", Archive(1, 1, {{u"", 0, 0, 1}})},
        {"a name with a zero", [] {
             CArchiver ar;
             ar.CreateForMemoryOut(4096);
             // The string is given with its length of 3. As a plain char16_t pointer it would end
             // at the zero and be written as the valid name "A".
             ar << 1L << 1 << std::u16string(u"A\0B", 3) << 0 << 0 << 1;
             return ar.GetBytes();
         }()},
        {"more children than records", Archive(1, 2, {{u"A", 0, 0, 1}})},
        {"a value left unread", [] {
             std::vector<BYTE> b = Archive(1, 1, {{u"A", 0, 0, 1}});
             CArchiver more;
             more.CreateForMemoryOut(4096);
             more << 7;
             const auto& extra = more.GetBytes();
             // Skips the 9 header bytes of the second archive, so only the value 7 is added behind
             // a complete tree. The page field test below uses the same offset; both depend on the
             // header size.
             b.insert(b.end(), extra.begin() + 9, extra.end());
             return b;
         }()},
        {"truncated", std::vector<BYTE>(whole.begin(), whole.end() - 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        LONG id = 0;
        EXPECT_EQ(Read(c.bytes, sink, &id), E_FAIL);
    }
    // Deeper than the bound: one chain of states.
    CArchiver deep;
    deep.CreateForMemoryOut(4096);
    deep << 1L << 1;
    // Runs one time more than kArchiveDepthMax, and each state announces one child. With a bound
    // of 3 it would write 4 nested states.
    for (int i = 0; i <= kArchiveDepthMax; ++i)
        deep << u"D" << 1 << 0 << 0;
    RecordingSink sink;
    LONG id = 0;
    EXPECT_EQ(Read(deep.GetBytes(), sink, &id), E_FAIL);
    // The states up to the bound reach the sink before the refusal, and the one beyond it does
    // not. This shows that the depth stopped the read, not the end of the data. A failed read can
    // therefore leave nodes behind that the caller has to discard.
    EXPECT_EQ(sink.made.size(), static_cast<size_t>(kArchiveDepthMax));
}

// What the page left showed follows the tree: read back as written, refused out of bounds.
TEST(WizardArchiveReader, ThePageFieldsAfterTheTreeComeBackWithinTheirBounds)
{
    using widgetry::PageField;
    // Puts whatever `write` produces behind a valid one-state tree, without the second archive's
    // header, so a refusal can only come from the fields.
    const auto withFields = [](const std::function<void(CArchiver&)>& write) {
        std::vector<BYTE> b = Archive(1, 1, {{u"A", 0, 0, 1}});
        CArchiver more;
        more.CreateForMemoryOut(4096);
        write(more);
        const auto& extra = more.GetBytes();
        b.insert(b.end(), extra.begin() + 9, extra.end());
        return b;
    };
    // Parts and Text carry texts and a value of 0; Check and Pick carry a value and no texts. The
    // empty fourth part must come back as an empty string and not be dropped.
    const std::vector<PageField> fields = {{1011, PageField::Parts, {"192", "168", "5", ""}, 0},
                                           {1012, PageField::Text, {"Branch"}, 0},
                                           {1034, PageField::Check, {}, 1},
                                           {1002, PageField::Pick, {}, 3}};
    {
        CArchiver ar;
        const std::vector<BYTE> bytes = withFields([&](CArchiver& a) { widgetry::WritePageFields(a, fields); });
        ASSERT_EQ(ar.OpenForMemoryIn(bytes), S_OK);
        RecordingSink sink;
        LONG id = 0;
        std::vector<PageField> read;
        ASSERT_EQ(ReadWizardTree(ar, sink, &id, &read), S_OK);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(read.size(), fields.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].id, fields[i].id);
            EXPECT_EQ(read[i].kind, fields[i].kind);
            EXPECT_EQ(read[i].texts, fields[i].texts);
            EXPECT_EQ(read[i].value, fields[i].value);
        }
    }
    // The stream holds the number of fields, then for each field its id, kind, value, number of
    // texts and the texts. In "a box in a state no box has", for example, 1 is the field count,
    // 1034 the id, 3 the refused value and 0 the text count.
    const struct {
        const char* what;
        std::function<void(CArchiver&)> write;
    } cases[] = {
        {"too many fields", [](CArchiver& a) { a << widgetry::kPageFieldsMax + 1; }},
        {"a negative count", [](CArchiver& a) { a << -1; }},
        {"an unknown kind", [](CArchiver& a) { a << 1 << 1011 << 9 << 0 << 0; }},
        {"a text field of two texts", [](CArchiver& a) { a << 1 << 1011 << PageField::Text << 0 << 2 << "a" << "b"; }},
        {"too many parts", [](CArchiver& a) { a << 1 << 1011 << PageField::Parts << 0 << widgetry::kPageFieldPartsMax + 1; }},
        {"a text too long",
         [](CArchiver& a) { a << 1 << 1011 << PageField::Text << 0 << 1 << std::string(widgetry::kPageFieldTextMax + 1, 'x'); }},
        {"a field missing", [](CArchiver& a) { a << 2 << 1034 << PageField::Check << 1 << 0; }},
        {"a text with a zero byte",
         [](CArchiver& a) { a << 1 << 1012 << PageField::Text << 0 << 1 << std::string("Bra\0nch", 7); }},
        {"a part with a zero byte",
         [](CArchiver& a) { a << 1 << 1011 << PageField::Parts << 0 << 2 << "10" << std::string("1\0", 2); }},
        {"a box in a state no box has", [](CArchiver& a) { a << 1 << 1034 << PageField::Check << 3 << 0; }},
        {"a pick below none", [](CArchiver& a) { a << 1 << 1002 << PageField::Pick << -2 << 0; }},
        {"a value beside a text", [](CArchiver& a) { a << 1 << 1012 << PageField::Text << 1 << 1 << "x"; }},
        {"a field of no control", [](CArchiver& a) { a << 1 << 0 << PageField::Check << 1 << 0; }},
        {"one control twice",
         [](CArchiver& a) { a << 2 << 1034 << PageField::Check << 1 << 0 << 1034 << PageField::Check << 0 << 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArchiver ar;
        ASSERT_EQ(ar.OpenForMemoryIn(withFields(c.write)), S_OK);
        RecordingSink sink;
        LONG id = 0;
        // No list is passed for the fields here, yet bad ones still fail the read: they are
        // checked even when the caller does not ask for them.
        EXPECT_EQ(ReadWizardTree(ar, sink, &id), E_FAIL);
    }
}

class WizardArchiveTest : public stagemain_test::StagemainTest {
protected:
    // Sends the exit message directly. The tests that use it script no answer to a dialog, unlike
    // the one that clicks the Exit button.
    void Exit() { CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0); }
    // The archive a wizard leaves past the router list, a recorded Heron router chosen; the host
    // ended.
    void ArchiveOfAKnownRouter(std::string& archive)
    {
        Packages(kHeron);
        RecordRouter("office", "10.0.0.1", "Heron Router");
        ASSERT_EQ(StartHost(), S_OK);
        ASSERT_TRUE(Choose("office"));
        ASSERT_TRUE(Next());
        // Has to be set before Exit(), which goes by it: with true the archive is written, with
        // false an existing one is removed.
        KeepArchive(true);
        Exit();
        archive = hub_test::ReadFile(Cwd(kWizardArchiveFile));
        // A failed ASSERT only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The result comes back through a parameter
        // because ASSERT needs a void function.
        ASSERT_FALSE(archive.empty());
        EndHost();
    }
    bool ArchiveExists() { return std::filesystem::exists(Cwd(kWizardArchiveFile)); }
    CSelectRouterState* Selection()
    {
        // Goes down in two unchecked steps, so the name must belong to a CSelectRouterState.
        return static_cast<CSelectRouterState*>(static_cast<CTrellanState*>(State("SelectRouterState")));
    }
    // The router list's selected entry ("" when none).
    std::string Selected()
    {
        // The cast gives null while another page is showing, and the result is then "" just as
        // when no entry is selected.
        auto* page = dynamic_cast<SelectRouterDlg*>(Page());
        const int at = page ? page->List().GetNextItem(-1, LVNI_SELECTED) : -1;
        return at < 0 ? std::string() : page->List().GetItemText(at, 0).Str();
    }
};

TEST_F(WizardArchiveTest, ExitWhileSetupIsIncompleteSavesTheTreeAndTheNextStartResumesThere)
{
    Packages(kBoth);
    RecordRouter("office", "10.0.0.1", "Heron Router");
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Choose("office"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    // Kept as text, since the states themselves do not outlive the first host.
    const std::string tree = Tree();

    KeepArchive(true);
    Exit();
    EXPECT_TRUE(m_app->ExitRequested());
    ASSERT_TRUE(ArchiveExists());

    ASSERT_EQ(RestartHost(), S_OK);
    EXPECT_TRUE(session.backend.messageBoxes.empty());
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    // The setup state must come back through its restore path, with no router info handed to it as
    // if the router had just been chosen.
    EXPECT_EQ(log->restoredInit, 1);
    EXPECT_EQ(log->routerInfos, 0);
    EXPECT_STREQ(log->restoredName, "office");
    // The chosen router is held both in the selection state and in the global SelectedRouterInfo.
    // Both must agree after a restore, or later pages would work on different routers.
    EXPECT_EQ(Selection()->SetupStateName(), "HeronSetup\\HeronSState");
    EXPECT_STREQ(Selection()->RouterInfo().szRouterName, "office");
    EXPECT_STREQ(SelectedRouterInfo.szRouterName, "office");

    // The same router again keeps the restored setup root.
    ASSERT_TRUE(Back());
    ASSERT_EQ(Current(), "SelectRouterState");
    ASSERT_TRUE(Choose("office"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    // Still one creation after going back and choosing "office" again: the restored root was
    // reused, not replaced by a second one.
    EXPECT_EQ(log->created, 1);

    // Setup complete: the archive goes.
    KeepArchive(false);
    Exit();
    EXPECT_TRUE(m_app->ExitRequested());
    EXPECT_FALSE(ArchiveExists());
}

TEST_F(WizardArchiveTest, ARestoredNewRouterChoiceKeepsItsSetupRootWhenChosenAgain)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    // With no router recorded the wizard opens on the splash page, so one Next is needed to reach
    // the list. The tests that record a router choose at once.
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Choose("Create File for Heron Router"));
    ASSERT_TRUE(Next());
    KeepArchive(true);
    Exit();
    ASSERT_TRUE(ArchiveExists());

    ASSERT_EQ(RestartHost(), S_OK);
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    // This choice is a file and not a recorded router, so its target kind and file name are what
    // the archive has to bring back.
    EXPECT_EQ(Selection()->RouterInfo().dwTargetKind, RTR_TARGET_FILE);
    EXPECT_EQ(Selection()->RouterInfo().strFileName, "Heron Router.CFG");
    ASSERT_TRUE(Back());
    ASSERT_TRUE(Choose("Create File for Heron Router"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(log->created, 1);
    EXPECT_EQ(log->routerInfos, 0);
}

// Back on the router list after a restore, the list shows the choice the kept setup was made for,
// not the list's first entry, and Next there goes on with that setup.
TEST_F(WizardArchiveTest, TheRouterListShowsTheRestoredChoiceAndNextThereKeepsItsSetup)
{
    Packages(kBoth);
    for (const char* choice : {"Create File for Wren Router", "Add a New Wren Router"}) {
        SCOPED_TRACE(choice);
        // The previous pass ends without an Exit after KeepArchive(false), so its archive may
        // still be there and would be resumed instead of a fresh start. Removing a file that does
        // not exist is no error.
        std::filesystem::remove(Cwd(kWizardArchiveFile));
        FreshChoices();
        ASSERT_EQ(RestartHost(), S_OK);
        if (Current() == "SplashState") {
            ASSERT_TRUE(Next());
        }
        ASSERT_TRUE(Choose(choice));
        ASSERT_TRUE(Next());
        ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
        KeepArchive(true);
        Exit();
        ASSERT_TRUE(ArchiveExists());

        // Clears the choice made before Exit from the shared globals. Otherwise the checks below
        // could pass on leftovers, without the archive having carried anything.
        FreshChoices();
        ASSERT_EQ(RestartHost(), S_OK);
        ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
        // Kept to compare addresses after Back and Next: the same name alone would also fit a
        // newly built state.
        ITLState* restored = State("HeronSetup\\HeronSState");
        ASSERT_TRUE(Back());
        ASSERT_EQ(Current(), "SelectRouterState");
        EXPECT_EQ(Selected(), choice);
        ASSERT_TRUE(Next());
        EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
        EXPECT_EQ(State("HeronSetup\\HeronSState"), restored);
        EXPECT_EQ(log->created, 1);
        EXPECT_EQ(log->routerInfos, 0);
        ASSERT_NE(SelectedRouterInfo.pPackage, nullptr);
        // The Wren package leads to the same HeronSState as the Heron one, so the state name
        // cannot show which router was restored; the package name can.
        EXPECT_STREQ(SelectedRouterInfo.pPackage->szName, "Wren Router");
        KeepArchive(false);
    }
}

TEST_F(WizardArchiveTest, AnArchiveThatCannotBeWrittenIsToldAndTheWizardStillEnds)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Choose("Add a New Heron Router"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "HeronSetup\\HeronSState");
    // A folder in the archive's place: the archive cannot be stored.
    std::filesystem::create_directory(Cwd(kWizardArchiveFile));
    KeepArchive(true);
    // Must be queued before the click, because the question runs modally while the click is being
    // handled.
    session.backend.PushModalScript([](CDialog& question) { question.EndDialog(IDOK); });
    ASSERT_TRUE(window::ScriptedUser(Frame()).Click(CWizardNavBar::kExit));
    session.Pump();
    EXPECT_TRUE(m_app->ExitRequested());
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    EXPECT_EQ(session.backend.messageBoxes[0].text,
              "Your settings could not be saved.\n\nKolvex Trellan Setup will close now.");
    // The failed save must leave the folder in place and put nothing into it.
    EXPECT_TRUE(std::filesystem::is_empty(Cwd(kWizardArchiveFile)));
}

TEST_F(WizardArchiveTest, ADamagedArchiveStartsTheWizardAfreshWithTheUserTold)
{
    std::string good;
    ASSERT_NO_FATAL_FAILURE(ArchiveOfAKnownRouter(good));

    std::string unknownState = good;
    // "SplashState" as UTF-16 with the low byte first: 11 characters, 22 bytes. The length is
    // given because the literal is full of zeros.
    const std::string name("S\0p\0l\0a\0s\0h\0S\0t\0a\0t\0e\0", 22);
    const size_t at = unknownState.find(name);
    ASSERT_NE(at, std::string::npos);
    // Changes one letter and no length, so the record still reads correctly and only the lookup of
    // "XplashState" fails.
    unknownState[at] = 'X';  // a state nobody registered
    // One more state below the main state, whole in its record, that cannot restore itself: a WAN
    // connection folder without a router model to find its connection in.
    std::string failingState;
    {
        void* wan = dlopen((std::string(TRELLAN_BIN_DIR) + "/Stagewide.so").c_str(), RTLD_NOW);
        ASSERT_NE(wan, nullptr) << dlerror();
        // Registers the library's states, so the added state is found by name and the failure
        // comes from its restore, not from the lookup as in the case above.
        ASSERT_TRUE(SUCCEEDED(reinterpret_cast<PFN_DllRegisterServer>(dlsym(wan, "DllRegisterServer"))()));
        auto bytes = [](const std::function<void(CArchiver&)>& fill) {
            CArchiver ar;
            ar.CreateForMemoryOut(kWizardArchiveVersion);
            fill(ar);
            return std::string(ar.GetBytes().begin(), ar.GetBytes().end());
        };
        // The size of an archive with nothing in it, used to cut the header off a piece that is
        // joined to another archive.
        const size_t header = bytes([](CArchiver&) {}).size();
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(std::vector<BYTE>(good.begin(), good.end())), S_OK);
        long id = 0;
        int count = 0;
        in >> id >> count;
        const std::string start = bytes([&](CArchiver& ar) { ar << id << count; });
        // Makes sure the rebuilt start matches the file byte for byte, so that cutting at
        // start.size() falls exactly on the first state record.
        ASSERT_EQ(good.compare(0, start.size(), start), 0);
        failingState = bytes([&](CArchiver& ar) { ar << id << count + 1; }) + good.substr(start.size()) +
                       bytes([](CArchiver& ar) { ar << u"SetupWAN\\WANConnectionDSState" << 0 << 0; }).substr(header);
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not an archive", "TRELLAN"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"a state that is not registered", unknownState},
        {"a state that cannot restore itself", failingState},
    };
    // What a new start without an archive leaves: a refused archive leaves the same.
    std::filesystem::remove(Cwd(kWizardArchiveFile));
    // The baseline must also begin from cleared choices, as each case below does, or the two texts
    // would not be comparable.
    FreshChoices();
    ASSERT_EQ(RestartHost(), S_OK);
    ASSERT_EQ(Current(), "SelectRouterState");
    const std::string fresh = stagemain_test::SharedChoicesText();
    EndHost();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hub_test::WriteFile(Cwd(kWizardArchiveFile), c.bytes);
        // Drops the message boxes of earlier cases, so that the count of 1 below belongs to this
        // start alone.
        session.backend.ClearRecords();
        FreshChoices();
        ASSERT_EQ(RestartHost(), S_OK);
        // A damaged archive may fail only after some states have been read. Whatever those had put
        // into the shared choices must be gone again.
        EXPECT_EQ(stagemain_test::SharedChoicesText(), fresh);
        ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
        EXPECT_EQ(session.backend.messageBoxes[0].text,
                  "The setup you left last time could not be restored. Setup starts from the beginning.");
        EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  SelectRouterState\n");
        EXPECT_EQ(Current(), "SelectRouterState");
        // Each setup object made before the failure must have been destroyed. The comparison also
        // holds for archives refused before anything was created.
        EXPECT_EQ(log->created, log->destroyed);
        // The refused file is removed, so the next start does not fail on it and tell the user
        // again.
        EXPECT_FALSE(ArchiveExists());
        EndHost();
    }
}

// An archive of an earlier version holds records this program reads differently: it is refused
// whole, and the user is told that it comes from an earlier version.
TEST_F(WizardArchiveTest, AnArchiveOfAnEarlierVersionIsRefusedWithTheUserToldWhy)
{
    std::string good;
    ASSERT_NO_FATAL_FAILURE(ArchiveOfAKnownRouter(good));

    // An archive with no content consists of its header alone, which gives the exact bytes for a
    // version.
    auto header = [](DWORD version) {
        CArchiver ar;
        ar.CreateForMemoryOut(version);
        return std::string(ar.GetBytes().begin(), ar.GetBytes().end());
    };
    const std::string now = header(kWizardArchiveVersion);
    // Confirms that the saved file begins with the current header, so the replacement below
    // changes the version and nothing else.
    ASSERT_EQ(good.compare(0, now.size(), now), 0);
    // The archive as the program wrote it before its states' records last changed.
    hub_test::WriteFile(Cwd(kWizardArchiveFile), header(4096) + good.substr(now.size()));
    session.backend.ClearRecords();
    FreshChoices();
    ASSERT_EQ(RestartHost(), S_OK);
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    // The text differs from the one for a damaged archive, although the wizard ends up in the same
    // fresh state.
    EXPECT_EQ(session.backend.messageBoxes[0].text,
              "The setup you left last time was saved by an earlier version of Setup and cannot be restored. "
              "Setup starts from the beginning.");
    EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  SelectRouterState\n");
    EXPECT_EQ(Current(), "SelectRouterState");
    EXPECT_FALSE(ArchiveExists());
}

}  // namespace
