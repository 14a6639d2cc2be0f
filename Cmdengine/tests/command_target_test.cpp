// MultiSend and ImportConfigFile of the base, with a recording target; the file target on disk.
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/CommandTargetRouter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records what is sent and answers from a script of replies and results.
class RecordingTarget : public CCommandTarget {
public:
    // One call to Send. The paused flag is copied at that moment, so a test can still see which
    // pieces went out with the transcript paused after it was resumed.
    struct Sent {
        std::string text;
        bool paused;
        bool hadReply;
    };
    std::vector<Sent> sent;
    std::vector<std::string> replies;   // reply per send, in order ("" when the list is short)
    std::vector<HRESULT> results;       // result per send (S_OK when the list is short)
    bool paused = false;
    int resumes = 0;

    HRESULT Connect(int) override { return S_OK; }
    HRESULT Connect(const char*, int) override { return S_OK; }
    // The number of earlier sends picks the script entry, so replies[i] and results[i] belong to
    // the same call. The reply is written even when the result is a failure, which lets tests
    // check what MultiSend does with a failing piece's reply.
    HRESULT Send(const char* command, char* reply, DWORD size) override
    {
        const size_t i = sent.size();
        sent.push_back({command, paused, reply != nullptr});
        if (reply && size) {
            const std::string r = i < replies.size() ? replies[i] : std::string();
            snprintf(reply, size, "%s", r.c_str());
        }
        return i < results.size() ? results[i] : S_OK;
    }
    HRESULT IsConnected() override { return S_OK; }
    HRESULT GetDeviceType(DWORD* t) override { *t = DEVICE_TYPE_ROUTER; return S_OK; }
    using CCommandTarget::UseDebugFile;
    // Overriding this overload alone would hide the base's two-string one, which
    // BaseTarget.Defaults calls on this class; the using declaration keeps it visible.
    HRESULT UseDebugFile(int on) override
    {
        paused = on == 0;
        // Counts every call with 1, also when nothing was paused before.
        resumes += on == 1;
        return S_OK;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& s : sent)
            t.push_back(s.text);
        return t;
    }
};

// A null delimiter text means '|'. With ";" given, '|' is ordinary text: "x|y\r\n;z\r\n" becomes
// "x|y\r\n" and "z\r\n". The delimiter is dropped, while line ends stay with their piece.
TEST(MultiSend, CutsAtDelimitersAndSkipsEmptyPieces)
{
    struct Row {
        const char* commands;
        const char* delimiters;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        {"configure terminal\r\n|line con 0\r\n|no exec-timeout\r\n", nullptr,
         {"configure terminal\r\n", "line con 0\r\n", "no exec-timeout\r\n"}},
        {"||a\r\n||b\r\n|", nullptr, {"a\r\n", "b\r\n"}},
        {"|||", nullptr, {}},
        {"", nullptr, {}},
        {"x|y\r\n;z\r\n", ";", {"x|y\r\n", "z\r\n"}},
        {"a;b,c", ";,", {"a", "b", "c"}},
        {"ONE~TWO", "abcdefghijklmnopqrstuvwxyz~", {"ONE", "TWO"}}, // more than 19 delimiters
    };
    for (const Row& r : rows) {
        RecordingTarget t;
        // Filled beforehand, so the empty text expected below proves that MultiSend clears the
        // buffer, even for "|||", where no piece is sent at all.
        char out[64] = "garbage";
        EXPECT_EQ(t.MultiSend(r.commands, out, sizeof out, r.delimiters), S_OK) << r.commands;
        EXPECT_EQ(t.Texts(), r.pieces) << r.commands;
        EXPECT_STREQ(out, "");
    }
}

// The second piece was sent and had a reply, but since its result was E_ABORT, "second#" is not
// added to the output and the third piece never goes out.
TEST(MultiSend, StopsAtFailingPieceAndKeepsEarlierReplies)
{
    RecordingTarget t;
    t.replies = {"first#", "second#", "third#"};
    t.results = {S_OK, E_ABORT, S_OK};
    char out[100];
    EXPECT_EQ(t.MultiSend("a\r\n|b\r\n|c\r\n", out, sizeof out), E_ABORT);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"a\r\n", "b\r\n"}));
    EXPECT_STREQ(out, "first#");
}

TEST(MultiSend, LeavesOutRepliesThatDoNotFit)
{
    RecordingTarget t;
    t.replies = {"666666", "777777", "333"};
    char out[10];
    EXPECT_EQ(t.MultiSend("a|b|c", out, sizeof out), S_OK);
    // Ten bytes hold nine characters and the terminator. After "666666" three are free, so
    // "777777" is left out whole rather than cut, and the shorter "333" still fits. The lost reply
    // does not change the S_OK.
    EXPECT_STREQ(out, "666666333");
}

TEST(MultiSend, PausesTheTranscriptForCredentialPieces)
{
    RecordingTarget t;
    char buf[8];
    EXPECT_EQ(t.MultiSend("hostname R\r\n|enable secret abc\r\n|username u password p\r\n|end\r\n", buf, sizeof buf), S_OK);
    ASSERT_EQ(t.sent.size(), 4u);
    EXPECT_FALSE(t.sent[0].paused);
    EXPECT_TRUE(t.sent[1].paused);
    EXPECT_TRUE(t.sent[2].paused);
    EXPECT_FALSE(t.sent[3].paused);
    // Four pieces, four resumes: the transcript is switched on after each piece here, not just
    // after the two with credentials.
    EXPECT_EQ(t.resumes, 4);
    EXPECT_FALSE(t.paused);

    // a failed credential piece leaves the transcript paused
    RecordingTarget f;
    f.results = {E_FAIL};
    char out[8];
    EXPECT_EQ(f.MultiSend("enable secret abc\r\n", out, sizeof out), E_FAIL);
    EXPECT_TRUE(f.paused);
    // one the router answered in full, refusing it, resumes it and ends the run
    RecordingTarget r;
    r.results = {CMDTARGET_E_REFUSED};
    EXPECT_EQ(r.MultiSend("enable secret abc\r\n|end\r\n", out, sizeof out), CMDTARGET_E_REFUSED);
    EXPECT_FALSE(r.paused);
    EXPECT_EQ(r.sent.size(), 1u);
}

// A null buffer is E_POINTER whatever its size, and a real buffer of size 0 is E_INVALIDARG. The
// arguments are checked before the first piece goes out, hence the empty record at the end.
TEST(MultiSend, RefusesNullArguments)
{
    RecordingTarget t;
    char out[4];
    EXPECT_EQ(t.MultiSend(nullptr, out, sizeof out), E_POINTER);
    EXPECT_EQ(t.MultiSend("a", nullptr, 4), E_POINTER);
    EXPECT_EQ(t.MultiSend("a", out, 0), E_INVALIDARG);
    EXPECT_TRUE(t.sent.empty());
}

// Gives each test a folder of its own, so tests can count its entries to find stray temporary
// files. The aliases below reuse it under other suite names.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/cmdengine-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // Removes whole trees, which is needed where a test leaves nested directories behind.
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    // A file that cannot be opened reads as empty text, so a test that must tell a missing file
    // from an empty one also checks that it exists.
    static std::string Read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
};

using ImportConfigFile = TempFolder;

TEST_F(ImportConfigFile, SendsBlocksOf1024WithoutReplyBuffer)
{
    // Newlines stand at 0, 64, 128 and so on. A cut after 1024 characters falls right before one,
    // since 1024 is 16 times 64, so the second block begins with a newline.
    std::string text(2048, 'x');
    for (size_t i = 0; i < text.size(); i += 64)
        text[i] = '\n';
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // import opens it.
    std::ofstream(Path("cfg.txt"), std::ios::binary) << text;
    RecordingTarget t;
    EXPECT_EQ(t.ImportConfigFile(Path("cfg.txt").c_str()), S_OK);
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[0].text + t.sent[1].text, text);
    EXPECT_FALSE(t.sent[0].hadReply);

    RecordingTarget missing;
    EXPECT_EQ(missing.ImportConfigFile(Path("none.txt").c_str()), S_OK);
    EXPECT_TRUE(missing.sent.empty());
    // The name did not exist before the import and does afterwards: importing a missing file
    // creates it, and S_OK does not tell the caller that there was nothing to send.
    EXPECT_TRUE(fs::exists(Path("none.txt")));
    EXPECT_EQ(missing.ImportConfigFile(nullptr), E_POINTER);

    // a file target refuses a send without a reply buffer
    CCommandTargetFile file;
    file.SetFilename(Path("out.qorv").c_str());
    // Connected first, so that the E_POINTER below is about the reply buffer and not about a
    // target that was never opened.
    ASSERT_EQ(file.Connect(0), S_OK);
    EXPECT_EQ(file.ImportConfigFile(Path("cfg.txt").c_str()), E_POINTER);
}

using FileTarget = TempFolder;

TEST_F(FileTarget, WritesTheExactBytesOwnerOnly)
{
    CCommandTargetFile t;
    char reply[16] = "old";
    EXPECT_EQ(t.Connect(0), E_UNEXPECTED); // no name yet
    EXPECT_EQ(t.Send("x", reply, sizeof reply), E_UNEXPECTED);
    t.SetFilename(Path("Router.qorv").c_str());
    EXPECT_EQ(t.IsConnected(), S_FALSE);
    // The host and port play no part for a file; this overload opens the same named file as
    // Connect(0).
    ASSERT_EQ(t.Connect("ignored", 23), S_OK);
    EXPECT_EQ(t.IsConnected(), S_OK);
    const std::string stream = std::string("hostname R\r\n") + "banner \x03\xff\xfe\r\n" + "|x?\r\n";
    EXPECT_EQ(t.MultiSend("hostname R\r\n", reply, sizeof reply), S_OK);
    EXPECT_EQ(t.Send("banner \x03\xff\xfe\r\n", reply, sizeof reply), S_OK);
    // A file gives no answer, so a successful send empties the reply, which held "old" at the
    // start.
    EXPECT_STREQ(reply, "");
    // Goes through Send because MultiSend would take the '|' as a delimiter. Send itself writes
    // '|', '?' and control bytes as they are; checking single values is not its task.
    EXPECT_EQ(t.Send("|x?\r\n", reply, sizeof reply), S_OK);
    // Neither refused send may leave bytes behind; "nothing" is absent from the expected stream.
    EXPECT_EQ(t.Send("nothing", nullptr, 0), E_POINTER);
    EXPECT_EQ(t.Send(nullptr, reply, sizeof reply), E_POINTER);
    // The text appears under its own name only at this call, so the file can be read only
    // afterwards.
    EXPECT_EQ(t.Disconnect(), S_OK);
    EXPECT_EQ(t.IsConnected(), S_FALSE);
    EXPECT_EQ(Read(Path("Router.qorv")), stream);
    struct stat st{};
    ASSERT_EQ(::stat(Path("Router.qorv").c_str(), &st), 0);
    // The text can hold passwords, so group and others get no access. The mask drops the file type
    // bits that stat also returns.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no stray temporary file";
    DWORD type = 0;
    EXPECT_EQ(t.GetDeviceType(&type), S_OK);
    EXPECT_EQ(type, DEVICE_TYPE_FILE);
    EXPECT_EQ(t.GetDeviceType(nullptr), E_POINTER);
}

// A line lacking a value goes nowhere, and what was held back is named with its credentials
// masked; an answer typed for the router's own prompt goes as it is.
TEST_F(FileTarget, ALineLackingAValueIsNotWrittenAndIsNamed)
{
    CCommandTargetFile t;
    char reply[16] = "";
    t.SetFilename(Path("Router.qorv").c_str());
    ASSERT_EQ(t.Connect(0), S_OK);
    EXPECT_EQ(t.Send("hostname R\r\n", reply, sizeof reply), S_OK);
    // The first piece is written, the second is held back and ends the run, so " dialer pool 1"
    // never reaches the file although nothing is wrong with it.
    EXPECT_EQ(t.MultiSend("interface dialer 1\r\n| dialer remote-name \r\n| dialer pool 1\r\n", reply, sizeof reply),
              E_INVALIDARG);
    EXPECT_EQ(t.Send("username  password S3cret\r\n", reply, sizeof reply), E_INVALIDARG);
    CString unsent;
    EXPECT_EQ(t.GetUnsent(unsent), S_OK);
    // The later refusal of the username line does not replace this one. The name comes without the
    // line's leading and trailing blanks.
    EXPECT_EQ(unsent.Str(), "dialer remote-name");  // the run's first
    {
        // Switches off the check for empty values while it lives. Without it "my password \r\n"
        // would be refused as a password line lacking its value; the braces end the exemption
        // before Disconnect.
        CTypedAnswer typed(&t);
        EXPECT_EQ(t.Send("my password \r\n", reply, sizeof reply), S_OK);
    }
    EXPECT_EQ(t.Disconnect(), S_OK);
    EXPECT_EQ(Read(Path("Router.qorv")), "hostname R\r\ninterface dialer 1\r\nmy password \r\n");

    // A new target is needed, as the first one goes on naming its first held-back line.
    CCommandTargetFile other;
    other.SetFilename(Path("Other.qorv").c_str());
    ASSERT_EQ(other.Connect(0), S_OK);
    EXPECT_EQ(other.Send("username  password S3cret\r\n", reply, sizeof reply), E_INVALIDARG);
    EXPECT_EQ(other.GetUnsent(unsent), S_OK);
    // The missing user name still shows as two blanks, while the six characters of the password
    // become five stars, so the mask does not give away its length.
    EXPECT_EQ(unsent.Str(), "username  password *****");
}

TEST_F(FileTarget, SecondConnectStartsAnew)
{
    CCommandTargetFile t;
    t.SetFilename(Path("a.qorv").c_str());
    char reply[4];
    ASSERT_EQ(t.Connect(0), S_OK);
    t.Send("first\r\n", reply, sizeof reply);
    // Connecting again without Disconnect drops the text collected so far, along with its
    // temporary file.
    ASSERT_EQ(t.Connect(0), S_OK);
    t.Send("second\r\n", reply, sizeof reply);
    EXPECT_EQ(t.Disconnect(), S_OK);
    EXPECT_EQ(Read(Path("a.qorv")), "second\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no stray file";
}

// Only Disconnect puts a text in place: one its maker gave up on, or one left open, is dropped.
TEST_F(FileTarget, ATextNotFinishedNeverReplacesTheEarlierFile)
{
    const std::string name = Path("Router.qorv");
    const struct {
        const char* what;
        std::function<void(CCommandTargetFile&)> end;  // after a part of the text was sent
    } cases[] = {
        {"destroyed with the file open", [](CCommandTargetFile&) {}},
        {"given up, then disconnected",
         [](CCommandTargetFile& t) {
             EXPECT_EQ(t.Abandon(), S_OK);
             EXPECT_EQ(t.IsConnected(), S_FALSE);
             // After Abandon nothing is open, so Disconnect succeeds but must not put the dropped
             // text in place.
             EXPECT_EQ(t.Disconnect(), S_OK);
         }},
        {"given up through the target's base", [](CCommandTargetFile& t) { AbandonFileText(&t); }},
    };
    for (const auto& c : cases) {
        // With an earlier file its content must survive; without one, no file may appear under the
        // name.
        for (bool hadFile : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (hadFile ? ", over an earlier file" : ""));
            fs::remove(name);
            if (hadFile)
                std::ofstream(name, std::ios::binary | std::ios::trunc) << "old\r\n";
            {
                // The inner scope makes the destructor run before the checks, which is all that
                // the first case relies on.
                CCommandTargetFile t;
                t.SetFilename(name.c_str());
                char reply[4];
                ASSERT_EQ(t.Connect(0), S_OK);
                EXPECT_EQ(t.Send("! header\r\n", reply, sizeof reply), S_OK);
                c.end(t);
            }
            EXPECT_EQ(fs::exists(name), hadFile);
            if (hadFile) {
                EXPECT_EQ(Read(name), "old\r\n");
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), hadFile ? 1 : 0)
                << "no stray file";
        }
    }
    // Another target is left alone.
    RecordingTarget other;
    AbandonFileText(&other);
    AbandonFileText(nullptr);
}

// Limits the size of files this process writes for a scope (the disk seems full beyond it).
class FileSizeLimit {
public:
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead, as on a full disk.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would put the old limit and handler back a second time, possibly too early.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(FileTarget, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const std::string name = Path("Router.qorv");
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destroyed" : "disconnected");
        std::ofstream(name, std::ios::binary | std::ios::trunc) << "old\r\n";
        {
            CCommandTargetFile t;
            t.SetFilename(name.c_str());
            char reply[4];
            ASSERT_EQ(t.Connect(0), S_OK);
            EXPECT_EQ(t.Send("hostname R\r\n", reply, sizeof reply), S_OK);
            {
                // The first send took 12 bytes, so 64 more would make 76 against a limit of 16.
                // The limit is lifted at the end of this scope, so the next send fails because the
                // target remembers the error, not for want of room.
                FileSizeLimit full(16);
                EXPECT_EQ(t.Send(std::string(64, 'x').c_str(), reply, sizeof reply), E_FAIL);
            }
            // The file has a gap now: nothing more goes in.
            EXPECT_EQ(t.Send("end\r\n", reply, sizeof reply), E_FAIL);
            // Disconnect can report the earlier failure; the destructor has no result to return,
            // but must keep the old file and clean up just the same.
            if (!byDestructor) {
                EXPECT_EQ(t.Disconnect(), E_FAIL);
                EXPECT_EQ(t.IsConnected(), S_FALSE);
            }
        }
        EXPECT_EQ(Read(name), "old\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no stray file";
    }
}

TEST_F(FileTarget, FileThatCannotBePutInPlaceIsReported)
{
    CCommandTargetFile t;
    t.SetFilename(Path("Router.qorv").c_str());
    char reply[4];
    ASSERT_EQ(t.Connect(0), S_OK);
    EXPECT_EQ(t.Send("end\r\n", reply, sizeof reply), S_OK);
    // A file cannot be renamed over a directory that is not empty. It is made only now so that
    // Connect and Send succeed and just the last step, putting the text in place, fails.
    fs::create_directories(dir / "Router.qorv" / "busy");
    EXPECT_EQ(t.Disconnect(), E_FAIL);
    EXPECT_TRUE(fs::is_directory(dir / "Router.qorv" / "busy"));
    // The one entry is the directory itself; the text that could not be placed is deleted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no stray file";
    // Nothing open: S_OK.
    EXPECT_EQ(t.Disconnect(), S_OK);
}

TEST(RouterTarget, BeforeConnect)
{
    CCommandTargetRouter t;
    // Checked at the very end: neither the send refused for want of a session nor the empty one
    // after the failed connect touches the buffer.
    char reply[8] = "keep";
    DWORD old = 7;
    CString prompt;
    EXPECT_EQ(t.IsConnected(), S_FALSE);
    EXPECT_EQ(t.Send("show version\r\n", reply, sizeof reply), E_UNEXPECTED);
    EXPECT_EQ(t.SetTimeout(10, &old), E_UNEXPECTED);
    EXPECT_EQ(t.Disconnect(), E_UNEXPECTED);
    EXPECT_EQ(t.UseDebugFile(1), E_UNEXPECTED);
    EXPECT_EQ(t.GetPrompt(prompt), E_UNEXPECTED);
    EXPECT_EQ(t.CancelCommand(), E_UNEXPECTED);
    DWORD type = 0;
    // The device type is a fixed property of the class, so it is answered without a session,
    // unlike the calls above.
    EXPECT_EQ(t.GetDeviceType(&type), S_OK);
    EXPECT_EQ(type, DEVICE_TYPE_ROUTER);
    // a failed connect still makes the session object; the empty text then sends nothing
    EXPECT_EQ(t.Connect("not.an.address", 23), E_INVALIDARG);
    EXPECT_EQ(t.Send("", reply, sizeof reply), S_OK);
    EXPECT_STREQ(reply, "keep");
}

TEST(BaseTarget, Defaults)
{
    // RecordingTarget overrides none of the methods called below except the one-argument
    // UseDebugFile, so the results are the base class's own.
    RecordingTarget t;
    DWORD old = 5;
    CString prompt("x");
    EXPECT_EQ(t.Disconnect(), E_FAIL);
    EXPECT_EQ(t.UseDebugFile("a", "b"), E_FAIL);
    EXPECT_EQ(t.SetTimeout(100, &old), S_OK);
    // The base keeps no timeout: it accepts the new value and reports 0 as the old one.
    EXPECT_EQ(old, 0u);
    EXPECT_EQ(t.SetNotifyCallback(nullptr, 0), E_POINTER);
    EXPECT_EQ(t.GetPrompt(prompt), S_OK);
    // S_OK here does not mean that a prompt was found; the caller's string is left as it was.
    EXPECT_EQ(prompt, "x");
    // the connection lock is recursive
    EXPECT_EQ(t.LockConnection(), S_OK);
    EXPECT_EQ(t.LockConnection(), S_OK);
    EXPECT_EQ(t.UnlockConnection(), S_OK);
    EXPECT_EQ(t.UnlockConnection(), S_OK);
}

} // namespace
