/*
 * Exercises the terminal line objects: creation by type, limits of the setters, assignment and
 * copying, and storage in config files and archives. Lines come from Make, attached to the
 * fixture's root, and their change messages are counted in m_listener, which has to be cleared
 * right before the step being counted. The storage tests write one line, load the result into a
 * second object and compare the two.
 */
#include "DevstoreTestSupport.h"

#include "Devstore/AsyncLine.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Line.h"
#include "Localsys/IniFile.h"

#include <cstring>

using namespace devstore_test;

namespace {

class LineTest : public ModelTest {
protected:
    // Takes ownership of the raw pointer the factory hands out. The EXPECT only records a failure,
    // so the test runs on and may dereference a null line.
    std::unique_ptr<CLine> Make(LINE_TYPE type)
    {
        CLine* line = nullptr;
        EXPECT_EQ(CLine::InstantiateLine(Root(), type, &line), S_OK);
        return std::unique_ptr<CLine>(line);
    }
};

TEST_F(LineTest, FactoryAndHeadings)
{
    for (int type : {1, 6, 0}) {
        // The non-null start value proves that a refused type makes the factory write null instead
        // of leaving the caller's pointer alone.
        CLine* line = reinterpret_cast<CLine*>(0x1);
        EXPECT_EQ(CLine::InstantiateLine(Root(), static_cast<LINE_TYPE>(type), &line), E_FAIL);
        EXPECT_EQ(line, nullptr);
    }
    m_listener->Clear();
    auto aux = Make(LINE_AUX);
    EXPECT_EQ(m_listener->Count(MT_DATA_LINE_TYPE_CHANGED), 1);
    EXPECT_EQ(dynamic_cast<CAsyncLine*>(aux.get()), nullptr);
    char heading[16];
    ASSERT_EQ(aux->GetConfigHeading(heading, sizeof heading), S_OK);
    EXPECT_STREQ(heading, "LINE_AUX");
    // "LINE_AUX" has eight characters and needs nine bytes with its terminator, so a size of 8 is
    // refused and the heading is not cut.
    EXPECT_EQ(aux->GetConfigHeading(heading, 8), E_INVALIDARG);
    auto async = Make(LINE_ASYNC);
    EXPECT_NE(dynamic_cast<CAsyncLine*>(async.get()), nullptr);

    LINE_TYPE type = LINE_UNKNOWN;
    ASSERT_EQ(CLine::GetType("LINE_VTY(1)", &type), S_OK);
    EXPECT_EQ(type, LINE_VTY);
    ASSERT_EQ(CLine::GetType("LINE_CONSOLE", &type), S_OK);
    EXPECT_EQ(type, LINE_CONSOLE);
    // A hyphen in place of the underscore still yields S_OK, and type reads LINE_CONSOLE as it did
    // before the call. The return code alone therefore does not tell that a heading was
    // recognized.
    ASSERT_EQ(CLine::GetType("LINE-VTY", &type), S_OK);
    EXPECT_EQ(type, LINE_CONSOLE);
}

TEST_F(LineTest, LimitsOfTheSetters)
{
    auto line = Make(LINE_VTY);
    EXPECT_EQ(line->SetEndNumber(4), S_OK);
    ASSERT_EQ(line->SetStartNumber(5), S_OK);
    // Raising the start to 5 above the end of 4 was accepted, but setting the end to 4 is now
    // refused: the end is checked against the start, not the other way round.
    EXPECT_EQ(line->SetEndNumber(4), E_INVALIDARG);
    EXPECT_EQ(line->SetStartNumber(-1), E_INVALIDARG);
    EXPECT_EQ(line->SetLoginType(0), E_INVALIDARG);
    EXPECT_EQ(line->SetLoginType(6), E_INVALIDARG);
    EXPECT_EQ(line->SetExecTimeout(-1), E_INVALIDARG);
    m_listener->Clear();
    EXPECT_EQ(line->SetLoginType(5), S_OK);
    EXPECT_EQ(line->SetLoginType(5), S_OK);
    // Both calls succeed, but the second one changes nothing and so sends no message.
    EXPECT_EQ(m_listener->Count(MT_DATA_LINE_LOGIN_TYPE_CHANGED), 1);

    EXPECT_EQ(line->SetLoginPassword(nullptr), E_POINTER);
    EXPECT_EQ(line->SetLoginPassword(""), E_INVALIDARG);
    EXPECT_EQ(line->SetLoginPassword("pw\nenable"), E_INVALIDARG);
    EXPECT_EQ(line->SetLoginPassword("a|b"), E_INVALIDARG);
    ASSERT_EQ(line->SetLoginPassword("Secret"), S_OK);
    char cut[4];
    // Four bytes hold "Sec" and the terminator. Unlike the heading, a password that does not fit
    // is cut and the call still returns S_OK.
    ASSERT_EQ(line->GetLoginPassword(cut, sizeof cut), S_OK);
    EXPECT_STREQ(cut, "Sec");

    auto async = Make(LINE_ASYNC);
    auto* a = dynamic_cast<CAsyncLine*>(async.get());
    EXPECT_EQ(a->SetStopbits(3), E_INVALIDARG);
    EXPECT_EQ(a->SetSpeed(0), E_INVALIDARG);
    EXPECT_EQ(a->SetFlowControl(static_cast<FLOW_CONTROL>(3)), E_INVALIDARG);
    EXPECT_EQ(a->SetAutoconfigureType(static_cast<AUTOCONFIGURE>(6)), E_INVALIDARG);
    EXPECT_EQ(a->SetStopbits(2), S_OK);
}

TEST_F(LineTest, AssigningANewLineCopiesOnlyTypeAndIdentity)
{
    auto vty = Make(LINE_VTY);
    vty->SetLoginType(5);
    vty->SetStartNumber(0);
    vty->SetEndNumber(4);
    vty->SetExecTimeout(0);
    vty->SetLoginPassword("keep");
    CLine fresh(Root());
    fresh.SetType(LINE_AUX);
    long freshID = 0;
    fresh.GetUniqueID(&freshID);
    m_listener->Clear();
    *vty = fresh;
    // Type and identity both change, yet listeners hear a single message for the whole assignment.
    EXPECT_EQ(m_listener->Total(), 1);
    LINE_TYPE type = LINE_UNKNOWN;
    int login = 0, end = 0;
    long id = 0;
    char password[16];
    vty->GetType(&type);
    vty->GetLoginType(&login);
    vty->GetEndNumber(&end);
    vty->GetUniqueID(&id);
    vty->GetLoginPassword(password, sizeof password);
    EXPECT_EQ(type, LINE_AUX);
    EXPECT_EQ(login, 5);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(id, freshID);
    EXPECT_STREQ(password, "keep");
    // Type and identity agree after the assignment, so the difference must come from the settings
    // vty kept, such as login type 5.
    EXPECT_FALSE(*vty == fresh);

    // Copy construction, unlike the assignment above, yields an object equal to its source.
    CLine copy(*vty);
    EXPECT_TRUE(copy == *vty);
}

TEST_F(LineTest, AsyncCopyKeepsItsSerialSettings)
{
    auto line = Make(LINE_ASYNC);
    auto* a = dynamic_cast<CAsyncLine*>(line.get());
    a->SetSpeed(9600);
    a->SetStopbits(2);
    a->SetFlowControl(FLOW_CONTROL_HARDWARE);
    CAsyncLine copy(*a);
    EXPECT_TRUE(copy == *a);
    int speed = 0;
    copy.GetSpeed(&speed);
    EXPECT_EQ(speed, 9600);
    CLine plain(Root());
    EXPECT_FALSE(copy == plain);
}

TEST_F(LineTest, PasswordIsNeverStoredInClear)
{
    auto line = Make(LINE_ASYNC);
    auto* a = dynamic_cast<CAsyncLine*>(line.get());
    a->SetStartNumber(1);
    a->SetEndNumber(8);
    a->SetLoginType(2);
    a->SetSpeed(38400);
    a->SetLoginPassword("LinePass9");

    std::string path = Cwd() + "/line.cfg";
    CIniFile file(path.c_str());
    ASSERT_EQ(line->SaveConfigFile(file, "LINE_ASYNC(0)"), S_OK);
    std::string text = ReadFile(path);
    EXPECT_EQ(text.find("LinePass9"), std::string::npos);
    // The readable speed proves that the section was really written, so the missing password above
    // is not just the result of an empty file.
    EXPECT_NE(text.find("Speed=38400"), std::string::npos);
    CAsyncLine read(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    m_listener->Clear();
    ASSERT_EQ(read.ReadConfigFile(file, "LINE_ASYNC(0)", kind), S_OK);
    // Loading from a file fills the line silently; code that shows its values cannot wait for
    // change messages.
    EXPECT_EQ(m_listener->Total(), 0);
    EXPECT_TRUE(read == *line);

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*line);
    // Building the string from iterators keeps zero bytes, so the search covers the whole archive
    // and does not stop at the first one.
    std::string raw(out.GetBytes().begin(), out.GetBytes().end());
    EXPECT_EQ(raw.find("LinePass9"), std::string::npos);
    CAsyncLine restored(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(restored);
    EXPECT_TRUE(restored == *line);
}

TEST_F(LineTest, ClearAndUnusablePasswordsInOlderFiles)
{
    std::string path = Cwd() + "/old.cfg";
    WriteFile(path, "[LINE_VTY(0)]\nType=5\nLoginPassword=plain\n[LINE_VTY(1)]\nType=5\nLoginPassword=a|b\n");
    CIniFile file(path.c_str());
    CLine line(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(line.ReadConfigFile(file, "LINE_VTY(0)", kind), S_OK);
    char password[16];
    line.GetLoginPassword(password, sizeof password);
    EXPECT_STREQ(password, "plain");
    // The same object reads both sections. A password containing '|' is skipped without failing
    // the read, so "plain" is still there from the first section.
    ASSERT_EQ(line.ReadConfigFile(file, "LINE_VTY(1)", kind), S_OK);
    line.GetLoginPassword(password, sizeof password);
    EXPECT_STREQ(password, "plain");
}

// The class was chosen by the line's type; a record that names another type is refused.
TEST_F(LineTest, ARecordMayNotChangeTheLineType)
{
    auto vty = Make(LINE_VTY);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    ASSERT_EQ(vty->OnSaveToArchive(out), S_OK);
    CAsyncLine async(Root());
    async.SetType(LINE_ASYNC);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    EXPECT_NE(async.OnRestoreFromArchive(in), S_OK);
    LINE_TYPE type = LINE_UNKNOWN;
    async.GetType(&type);
    EXPECT_EQ(type, LINE_ASYNC);

    std::string path = Cwd() + "/types.cfg";
    // The first two sections contradict the lines that read them and are refused. The third is the
    // counter-check: Type=2 is accepted by the async line, so the refusals come from the mismatch
    // and not from the file.
    WriteFile(path, "[LINE_CONSOLE(0)]\nType=2\n[LINE_VTY(0)]\nType=3\n[LINE_ASYNC(0)]\nType=2\n");
    CIniFile file(path.c_str());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    auto console = Make(LINE_CONSOLE);
    EXPECT_NE(console->ReadConfigFile(file, "LINE_CONSOLE(0)", kind), S_OK);
    EXPECT_NE(vty->ReadConfigFile(file, "LINE_VTY(0)", kind), S_OK);
    auto asyncLine = Make(LINE_ASYNC);
    EXPECT_EQ(asyncLine->ReadConfigFile(file, "LINE_ASYNC(0)", kind), S_OK);
}

}  // namespace
