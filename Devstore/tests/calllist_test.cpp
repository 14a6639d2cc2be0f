/*
 * Checks a list of calls in its three stored forms: the lines of a ".dtl" text file, the binary
 * archive and the sections of a configuration file. Tests fill m_list through the fixture, store
 * it, and read it back into a second list on the same root for comparison. File names go to the
 * list without a directory and are then looked for under Cwd(). Where messages matter, m_listener
 * is cleared just before the step under test, so that its counts belong to that step alone. Time
 * comes from a clock the tests set and advance, which makes running calls predictable.
 */
#include "IsdnTestSupport.h"

#include "Devstore/CallList.h"
#include "Devstore/DataMessages.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <filesystem>
#include <thread>

using namespace devstore_test;

namespace {

// Holds one list on the root of the ISDN fixture, with helpers that read a call's values by index.
// A helper's EXPECT reports a failed lookup but does not stop the test, so callers check the
// number of calls first where it may vary.
class CallListTest : public IsdnTest {
protected:
    void SetUp() override
    {
        IsdnTest::SetUp();
        m_list = std::make_unique<CCallList>(Root());
    }
    void TearDown() override
    {
        // The list was built on Root(), so it goes before the base fixture is torn down, the
        // reverse of the order in SetUp.
        m_list.reset();
        IsdnTest::TearDown();
    }
    // Adds a call without announcing it, as the second argument of AddCall is 0. An end of time 0
    // means the call is still running: SetEnd is then skipped. The pointer returned is the list's
    // own entry, the same one GetCall gives.
    CCallDetail* Add(const CTime& start, const CTime& end)
    {
        CCallDetail* call = nullptr;
        EXPECT_EQ(m_list->AddCall(&call, 0), S_OK);
        call->SetStart(start);
        if (end.GetTime() != 0)
            call->SetEnd(end);
        return call;
    }
    int Count()
    {
        // Starting at -1 keeps an unwritten result from passing as an empty list.
        int n = -1;
        EXPECT_EQ(m_list->GetNumberOfCalls(&n), S_OK);
        return n;
    }
    CTime Start(int i)
    {
        CCallDetail* call = nullptr;
        EXPECT_EQ(m_list->GetCall(i, &call), S_OK);
        CTime t;
        call->GetStart(t);
        return t;
    }
    CTime End(int i)
    {
        CCallDetail* call = nullptr;
        EXPECT_EQ(m_list->GetCall(i, &call), S_OK);
        CTime t;
        call->GetEnd(t);
        return t;
    }
    int CallChannel(int i)
    {
        CCallDetail* call = nullptr;
        EXPECT_EQ(m_list->GetCall(i, &call), S_OK);
        // Starts at -2 because -1 is a real answer: it is the number of a list that was never
        // given one.
        int n = -2;
        call->GetChannelNumber(&n);
        return n;
    }

    std::unique_ptr<CCallList> m_list;
};

// Two complete lines in the form SaveCallList writes. Each doubled backslash is one in the file,
// so the dates read month\day\year, and every line ends in CR LF.
const char kTwoCalls[] = "Channel 0, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n"
                         "Channel 0, 03\\06\\2001 09:00:00, 03\\06\\2001 09:10:00\r\n";

TEST_F(CallListTest, SavesTheStatedLineByteForByte)
{
    m_list->SetChannelNumber(1);
    // Month, day and hour have one digit here and must come out padded to two, as in 03\05\2001
    // 08:00:00.
    Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 8, 30, 15));
    ASSERT_EQ(m_list->SaveCallList("CallList2.dtl"), S_OK);
    EXPECT_EQ(ReadFile(Cwd() + "/CallList2.dtl"),
              "Channel 1, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n");

    // The list's number is written, not each call's; an afternoon time in 24-hour form.
    m_list->SetChannelNumber(0);
    m_list->ClearList();
    // Day 15 cannot be a month, so the expected 01\15\2001 proves that the month is written first.
    Add(Local(2001, 1, 15, 14, 3, 7), Local(2001, 1, 15, 14, 10, 0));
    ASSERT_EQ(m_list->SaveCallList("out.dtl"), S_OK);
    EXPECT_EQ(ReadFile(Cwd() + "/out.dtl"), "Channel 0, 01\\15\\2001 14:03:07, 01\\15\\2001 14:10:00\r\n");
}

TEST_F(CallListTest, SavingARunningCallWritesTheTimeOfTheSaveAsItsEnd)
{
    SetNow(2001, 3, 5, 9, 15, 0);
    // The call starts at 09:00 and has no end, while the clock stands at 09:15. The line must
    // therefore end in 09:15:00, and it begins with "Channel -1" because the list has no number
    // yet.
    Add(Local(2001, 3, 5, 9, 0, 0), CTime(static_cast<time_t>(0)));
    ASSERT_EQ(m_list->SaveCallList("run.dtl"), S_OK);
    EXPECT_EQ(ReadFile(Cwd() + "/run.dtl"), "Channel -1, 03\\05\\2001 09:00:00, 03\\05\\2001 09:15:00\r\n");
    CTime end;
    CCallDetail* call = nullptr;
    m_list->GetCall(0, &call);
    EXPECT_EQ(call->GetEnd(end), S_FALSE) << "saving does not end the call in the list";

    CCallList other(Root());
    ASSERT_EQ(other.ReadCallList("run.dtl"), S_OK);
    CCallDetail* read = nullptr;
    ASSERT_EQ(other.GetCall(0, &read), S_OK);
    // A line always carries an end, so a call that was running when saved reads back as ended,
    // with S_OK in place of S_FALSE.
    EXPECT_EQ(read->GetEnd(end), S_OK);
    EXPECT_EQ(end, Local(2001, 3, 5, 9, 15, 0));
}

TEST_F(CallListTest, SavingAnEmptyListCreatesAnEmptyFile)
{
    ASSERT_EQ(m_list->SaveCallList("empty.dtl"), S_OK);
    ASSERT_TRUE(std::filesystem::exists(Cwd() + "/empty.dtl"));
    EXPECT_EQ(std::filesystem::file_size(Cwd() + "/empty.dtl"), 0u);
    EXPECT_EQ(m_list->SaveCallList(nullptr), E_INVALIDARG);
    // A directory of that name cannot be opened as a file for writing, which gives E_FAIL; a null
    // name is told apart as E_INVALIDARG.
    std::filesystem::create_directory(Cwd() + "/adir");
    EXPECT_EQ(m_list->SaveCallList("adir"), E_FAIL);
}

TEST_F(CallListTest, ReadsBackWhatWasSaved)
{
    m_list->SetChannelNumber(0);
    Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 8, 30, 15));
    // This call runs past midnight on New Year's Eve, so the date of its end differs from that of
    // its start in day, month and year.
    Add(Local(2001, 12, 31, 23, 50, 0), Local(2002, 1, 1, 0, 10, 0));
    ASSERT_EQ(m_list->SaveCallList("CallList1.dtl"), S_OK);

    CCallList back(Root());
    // The first call read takes the number the list had before the file, which would be -1 here.
    // Setting 0 beforehand gives both calls the number of the originals.
    back.SetChannelNumber(0);
    ASSERT_EQ(back.ReadCallList("calllist1.DTL"), S_OK) << "names match without regard to case";
    int n = 0;
    back.GetNumberOfCalls(&n);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) {
        CCallDetail *a = nullptr, *b = nullptr;
        m_list->GetCall(i, &a);
        back.GetCall(i, &b);
        EXPECT_TRUE(*a == *b) << i;
    }
}

TEST_F(CallListTest, ReadingAcceptsOneDigitFieldsAndIgnoresAnUnendedLastLine)
{
    // The first line has fields without leading zeros, such as 3\5\2001 8:0:0, and is taken. The
    // second is well formed but lacks its CR LF, so it is dropped without an error and one call
    // remains.
    WriteFile(Cwd() + "/short.dtl", "Channel 0, 3\\5\\2001 8:0:0, 3\\5\\2001 8:30:15\r\n"
                                    "Channel 0, 03\\06\\2001 09:00:00, 03\\06\\2001 09:10:00");
    ASSERT_EQ(m_list->ReadCallList("short.dtl"), S_OK);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Start(0), Local(2001, 3, 5, 8, 0, 0));
    EXPECT_EQ(End(0), Local(2001, 3, 5, 8, 30, 15));
}

TEST_F(CallListTest, ChannelNumberOfTheFileIsTakenOverLineByLine)
{
    // The list starts with 0 while each line says 1. The first call is made while the number is
    // still 0, then the list takes over 1, and the second and third calls are made with 1.
    m_list->SetChannelNumber(0);
    WriteFile(Cwd() + "/one.dtl", "Channel 1, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n"
                                  "Channel 1, 03\\06\\2001 09:00:00, 03\\06\\2001 09:10:00\r\n"
                                  "Channel 1, 03\\07\\2001 09:00:00, 03\\07\\2001 09:10:00\r\n");
    // Drops the message SetChannelNumber has just caused. Of the three lines only the first
    // changes the number, hence one channel message; the calls report their start and end, but
    // reading does not announce them as added.
    m_listener->Clear();
    ASSERT_EQ(m_list->ReadCallList("one.dtl"), S_OK);
    int number = -1;
    m_list->GetChannelNumber(&number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(CallChannel(0), 0);
    EXPECT_EQ(CallChannel(1), 1);
    EXPECT_EQ(CallChannel(2), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_LIST_CHANNEL_NUMBER_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_DETAIL_START_CHANGED), 3);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_DETAIL_END_CHANGED), 3);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_LIST_CALL_ADDED), 0);
}

TEST_F(CallListTest, AFileThatCanBeReadReplacesTheCalls)
{
    Add(Local(2000, 1, 1, 1, 0, 0), Local(2000, 1, 1, 2, 0, 0));
    WriteFile(Cwd() + "/two.dtl", kTwoCalls);
    ASSERT_EQ(m_list->ReadCallList("two.dtl"), S_OK);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Start(0), Local(2001, 3, 5, 8, 0, 0));

    // An empty file is a valid list without calls, the counterpart of saving an empty list, so it
    // clears the two calls and answers S_OK.
    WriteFile(Cwd() + "/none.dtl", "");
    EXPECT_EQ(m_list->ReadCallList("none.dtl"), S_OK);
    EXPECT_EQ(Count(), 0);
}

// Every damaged file answers E_FAIL and leaves the calls and channel number as they were.
TEST_F(CallListTest, ADamagedFileLeavesTheListAsItWas)
{
    const std::string good = "Channel 1, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n";
    // Each entry breaks the format in one way or holds a time outside the range, so that no check
    // can hide behind another.
    const char* const damaged[] = {
        "channel 1, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n",  // lower case
        "Channel 1 03\\05\\2001 08:00:00 03\\05\\2001 08:30:15\r\n",    // no comma
        "Channel 1, 03\\05\\2001 08:00:00\r\n",                        // no end
        "Channel 1, 03/05/2001 08:00:00, 03/05/2001 08:30:15\r\n",     // slashes
        "Channel 1, 03\\05\\2001 08.00.00, 03\\05\\2001 08:30:15\r\n",  // no colons
        "Channel 1, 03\\05\\2001-08:00:00, 03\\05\\2001 08:30:15\r\n",  // no blank
        "Channel 1, 03\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n",      // one backslash
        "Chan\r\n",
        "\r\n",
        "Channel 1, 12\\31\\9999 24:00:00, 12\\31\\9999 23:59:59\r\n",          // rolls into year 10000
        "Channel 1, 03\\05\\2001 2147483647:00:00, 03\\05\\2001 08:30:15\r\n",  // far beyond year 9999
    };
    m_list->SetChannelNumber(0);
    Add(Local(2000, 1, 1, 1, 0, 0), Local(2000, 1, 1, 2, 0, 0));
    // The pointer is kept so that the test can tell the untouched call from an equal one made
    // anew.
    CCallDetail* kept = nullptr;
    m_list->GetCall(0, &kept);
    for (const char* line : damaged) {
        // The bad line stands alone, after a good line, and between two good ones. The good line
        // says channel 1 while the list has 0, so a reader that applied lines before it had
        // checked the whole file would be caught by the number, the calls or the messages.
        for (const std::string& text : {std::string(line), good + line, good + line + good}) {
            WriteFile(Cwd() + "/bad.dtl", text);
            m_listener->Clear();
            EXPECT_EQ(m_list->ReadCallList("bad.dtl"), E_FAIL) << text;
            ASSERT_EQ(Count(), 1) << text;
            CCallDetail* now = nullptr;
            m_list->GetCall(0, &now);
            EXPECT_EQ(now, kept);
            int number = -1;
            m_list->GetChannelNumber(&number);
            EXPECT_EQ(number, 0) << text;
            EXPECT_EQ(m_listener->Total(), 0) << text;
        }
    }
    // Line ends of LF alone: no line can be read; the calls stay.
    WriteFile(Cwd() + "/lf.dtl", "Channel 1, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\n");
    // Text without one complete line is an error, unlike a file of no bytes, which reads as an
    // empty list.
    EXPECT_EQ(m_list->ReadCallList("lf.dtl"), E_FAIL);
    EXPECT_EQ(Count(), 1);
    // A file that cannot be opened.
    EXPECT_EQ(m_list->ReadCallList("missing.dtl"), E_FAIL);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(m_list->ReadCallList(nullptr), E_INVALIDARG);
}

TEST_F(CallListTest, RemembersTheFileItWasReadFromButCopiesDoNot)
{
    // S_FALSE means the list has no file yet.
    std::string file;
    EXPECT_EQ(m_list->GetCallListFile(&file), S_FALSE);
    // The read fails, yet the name is remembered, as a full path: a list can be tied to a file
    // that is still to be created.
    EXPECT_EQ(m_list->ReadCallList("CallList1.dtl"), E_FAIL) << "not there yet";
    EXPECT_EQ(m_list->GetCallListFile(&file), S_OK);
    EXPECT_EQ(file, Cwd() + "/CallList1.dtl");

    WriteFile(Cwd() + "/bad.dtl", "garbage\r\n");
    EXPECT_EQ(m_list->ReadCallList("bad.dtl"), E_FAIL);
    EXPECT_EQ(m_list->GetCallListFile(&file), S_OK);
    EXPECT_EQ(file, Cwd() + "/CallList1.dtl") << "a damaged file is not taken as the list's own";

    Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    // The copy has no file but still equals its source, so the file name takes no part in the
    // comparison.
    CCallList copy(*m_list);
    EXPECT_EQ(copy.GetCallListFile(&file), S_FALSE);
    EXPECT_TRUE(copy == *m_list);
}

TEST_F(CallListTest, CallsRunUntilEnded)
{
    // AddCall takes the start from the clock, so the time must be set before the call is added.
    SetNow(2001, 3, 5, 10, 0, 0);
    CCallDetail* call = nullptr;
    ASSERT_EQ(m_list->AddCall(&call, 0), S_OK);
    CTime t;
    EXPECT_EQ(call->GetEnd(t), S_FALSE);
    EXPECT_EQ(t.GetTime(), 0);
    call->GetStart(t);
    EXPECT_EQ(t, Local(2001, 3, 5, 10, 0, 0));
    CTimeSpan d;
    call->GetDuration(d);
    EXPECT_EQ(d.GetTotalSeconds(), 0);
    // Advance counts in milliseconds, so this is 90 seconds. A running call measures its duration
    // up to the present, which gives 90.
    m_clock->Advance(90 * 1000);
    call->GetDuration(d);
    EXPECT_EQ(d.GetTotalSeconds(), 90);
    // The end is one minute after the start, so the duration becomes 60 and stays there although
    // the clock moves on another 90 seconds.
    call->SetEnd(Local(2001, 3, 5, 10, 1, 0));
    m_clock->Advance(90 * 1000);
    call->GetDuration(d);
    EXPECT_EQ(d.GetTotalSeconds(), 60);
    EXPECT_EQ(call->GetEnd(t), S_OK);
}

TEST_F(CallListTest, AddingWithNotificationAnnouncesTheNewCall)
{
    m_list->SetChannelNumber(1);
    CCallDetail* call = nullptr;
    m_listener->Clear();
    // With 1 as the second argument the list announces the call and passes its pointer as the
    // message parameter. The new call also takes the list's channel number, 1.
    ASSERT_EQ(m_list->AddCall(&call, 1), S_OK);
    auto heard = m_listener->Messages();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, MT_DATA_CALL_LIST_CALL_ADDED);
    EXPECT_EQ(heard[0].param, reinterpret_cast<LPARAM>(call));
    int n = -1;
    call->GetChannelNumber(&n);
    EXPECT_EQ(n, 1);

    m_listener->Clear();
    // The caller may pass null when it has no use for the new call; with 0 as the second argument
    // nothing is announced.
    ASSERT_EQ(m_list->AddCall(nullptr, 0), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);

    // Start and end announce every time, changed or not.
    CTime t;
    call->GetStart(t);
    // Sets the start to the value it already has, and a message is still expected.
    call->SetStart(t);
    call->SetEnd(t);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_DETAIL_START_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_DETAIL_END_CHANGED), 1);
}

TEST_F(CallListTest, IndexAndIdentityLookups)
{
    CCallDetail* a = Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    CCallDetail* b = Add(Local(2001, 3, 5, 10, 0, 0), Local(2001, 3, 5, 11, 0, 0));
    // Set to a known call so that a failed lookup which writes to it is noticed. With two calls,
    // index 2 is the first one out of range.
    CCallDetail* out = a;
    EXPECT_EQ(m_list->GetCall(2, &out), E_FAIL);
    EXPECT_EQ(out, a) << "left as it was";
    EXPECT_EQ(m_list->GetCall(-1, &out), E_FAIL);
    EXPECT_EQ(m_list->GetCall(0, nullptr), E_POINTER);
    long id = -1;
    b->GetUniqueID(&id);
    EXPECT_EQ(m_list->GetCallByID(id, &out), S_OK);
    EXPECT_EQ(out, b);
    // Unlike a bad index, which leaves the pointer alone, an unknown identity sets it to null, so
    // callers must not count on the old value.
    EXPECT_EQ(m_list->GetCallByID(987654, &out), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CallListTest, CallsCompareByStartAndEnd)
{
    CCallDetail* a = Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    CCallDetail* b = Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    // Ends one second later than the other two, the smallest difference the comparison must
    // notice.
    CCallDetail* c = Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 1));
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
    CCallDetail* running = Add(Local(2001, 3, 5, 8, 0, 0), CTime(static_cast<time_t>(0)));
    EXPECT_FALSE(*a == *running);

    // Lists: a copy is equal; a changed call makes it unequal.
    CCallList copy(*m_list);
    EXPECT_TRUE(copy == *m_list);
    CCallDetail* last = nullptr;
    copy.GetCall(2, &last);
    // Changes the third call of the copy alone. If the copy shared its calls with the source, both
    // would change and the lists would still be equal.
    last->SetEnd(Local(2001, 3, 5, 9, 30, 0));
    EXPECT_FALSE(*m_list == copy);
}

TEST_F(CallListTest, ArchiveRoundTripAndADamagedArchiveKeepsTheCalls)
{
    m_list->SetChannelNumber(1);
    Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    Add(Local(2001, 3, 6, 8, 0, 0), Local(2001, 3, 6, 9, 0, 0));
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*m_list);
    const std::vector<BYTE> bytes = out.GetBytes();

    CCallList back(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == *m_list);

    // Cut short: the restore fails and the list keeps its calls.
    std::vector<BYTE> cut(bytes.begin(), bytes.end() - 12);
    // The short archive is read into the list that already holds the two restored calls, so a
    // restore that cleared them before it failed would show. Calling OnRestoreFromArchive directly
    // gives the result code to check.
    CArchiver bad;
    ASSERT_EQ(bad.OpenForMemoryIn(cut), S_OK);
    EXPECT_EQ(back.OnRestoreFromArchive(bad), E_FAIL);
    int n = 0;
    back.GetNumberOfCalls(&n);
    EXPECT_EQ(n, 2);
}

TEST_F(CallListTest, CallsAfter2038RoundTripThroughArchiveAndFile)
{
    m_list->SetChannelNumber(0);
    // The seconds since 1970 outgrow a signed 32-bit number after 03:14:07 UTC on 19 January 2038,
    // and an unsigned one after 06:28:15 UTC on 7 February 2106. Local time is five hours behind
    // UTC here, so the first two calls lie beyond these limits.
    Add(Local(2038, 1, 19, 3, 14, 8), Local(2038, 1, 19, 4, 0, 0));
    Add(Local(2106, 2, 7, 6, 28, 16), Local(2200, 1, 1, 0, 0, 0));
    Add(Local(9999, 12, 31, 18, 0, 0), Local(9999, 12, 31, 18, 59, 59));  // the last hour in range here
    // Compares the other list with m_list call by call, through the fixture's Start and End, and
    // so serves both the archive and the file.
    const auto same = [&](CCallList& other) {
        int n = 0;
        ASSERT_EQ(other.GetNumberOfCalls(&n), S_OK);
        ASSERT_EQ(n, 3);
        for (int i = 0; i < 3; ++i) {
            CCallDetail* call = nullptr;
            ASSERT_EQ(other.GetCall(i, &call), S_OK);
            CTime start, end;
            call->GetStart(start);
            call->GetEnd(end);
            EXPECT_EQ(start, Start(i)) << i;
            EXPECT_EQ(end, End(i)) << i;
        }
    };

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*m_list);
    CCallList restored(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(restored);
    same(restored);

    ASSERT_EQ(m_list->SaveCallList("late.dtl"), S_OK);
    CCallList read(Root());
    ASSERT_EQ(read.ReadCallList("late.dtl"), S_OK);
    same(read);

    // A time the file cannot carry fails the save and keeps the old file.
    const std::string before = ReadFile(Cwd() + "/late.dtl");
    const CTime ordinary = Local(2001, 3, 5, 8, 0, 0);
    const CTime none(static_cast<time_t>(CTime::kMaxTime + 1));  // no calendar form
    // Each pair spoils the start or the end. The second has end 0, a running call, so its start
    // alone must make the save fail.
    const struct {
        CTime start, end;
    } bad[] = {
        {CTime(static_cast<time_t>(-1)), ordinary},  // in 1969
        {none, CTime(static_cast<time_t>(0))},
        {ordinary, none},
        {ordinary, CTime(static_cast<time_t>(INT64_MAX))},
    };
    for (const auto& c : bad) {
        CCallList list(Root());
        CCallDetail* call = nullptr;
        ASSERT_EQ(list.AddCall(&call, 0), S_OK);
        call->SetStart(c.start);
        call->SetEnd(c.end);
        EXPECT_EQ(list.SaveCallList("late.dtl"), E_FAIL) << c.start.GetTime() << " " << c.end.GetTime();
        EXPECT_EQ(ReadFile(Cwd() + "/late.dtl"), before);
    }
}

// A call archived by an older version holds its times as longs.
TEST_F(CallListTest, CallOfAnOlderArchiveReads)
{
    // Writes the older form by hand: start and end as two longs, then the part of the base class.
    // The qualified call goes past CCallDetail's own saving, which would add its times in the
    // present form. The donor is only pointed to and must outlive this object.
    struct OlderCall : CArchiveObject {
        CCallDetail* donor;
        explicit OlderCall(CCallDetail* d) : donor(d) {}
        long OnSaveToArchive(CArchiver& ar) override
        {
            ar << 983779200L << 983781015L;
            return donor->CUniqueListMember::OnSaveToArchive(ar);
        }
        long OnRestoreFromArchive(CArchiver&) override { return E_NOTIMPL; }
    };
    CCallDetail donor(Root(), 0);
    OlderCall older(&donor);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << older;
    CCallDetail call(Root(), 0);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(call);
    CTime t;
    call.GetStart(t);
    // 983779200 is 08:00:00 UTC on 5 March 2001, which is 03:00 local time. The end lies 1815
    // seconds later, 30 minutes and 15 seconds.
    EXPECT_EQ(t, Local(2001, 3, 5, 3, 0, 0));
    EXPECT_EQ(call.GetEnd(t), S_OK);
    EXPECT_EQ(t.GetTime(), 983781015);
}

TEST_F(CallListTest, ConfigurationFileKeysOfACall)
{
    CCallDetail* ended = Add(Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 8, 30, 15));
    CCallDetail* running = Add(Local(2001, 3, 5, 9, 0, 0), CTime(static_cast<time_t>(0)));
    CIniFile file((Cwd() + "/calls.cfg").c_str());
    // The list writes its count and one key for each call under the given section. The value of
    // such a key names the section that holds the call, which is why single calls can be read
    // below by "CallDetailMember(0)" and "CallDetailMember(1)".
    ASSERT_EQ(m_list->SaveConfigFile(file, "Channel(0)BRI interface(0)"), S_OK);
    const std::string text = ReadFile(Cwd() + "/calls.cfg");
    EXPECT_NE(text.find("CallListCnt=2"), std::string::npos);
    EXPECT_NE(text.find("CallDetailMember(1)=CallDetailMember(1)"), std::string::npos);
    EXPECT_NE(text.find("Time_Second end=15"), std::string::npos);

    CFG_TYPE kind = CFG_BOTH;
    CCallDetail a(Root(), 0), b(Root(), 0);
    ASSERT_EQ(a.ReadConfigFile(file, "CallDetailMember(0)", kind), S_OK);
    ASSERT_EQ(b.ReadConfigFile(file, "CallDetailMember(1)", kind), S_OK);
    EXPECT_TRUE(a == *ended);
    EXPECT_TRUE(b == *running) << "a running call keeps end 0";
    CCallDetail missing(Root(), 0);
    // A missing section is no error: the read answers S_OK and the start becomes -1, which differs
    // from the 0 that marks a running call's end.
    ASSERT_EQ(missing.ReadConfigFile(file, "NoSuchSection", kind), S_OK);
    CTime t;
    missing.GetStart(t);
    EXPECT_EQ(t.GetTime(), -1);

    // Reading the list's keys takes the channel number and reads no calls.
    CCallList back(Root());
    ASSERT_EQ(back.ReadConfigFile(file, "Channel(0)BRI interface(0)", kind), S_OK);
    // Starts at 5 so that the 0 must come from the list. The section does say CallListCnt=2, but
    // the calls are not read along with it.
    int n = 5;
    back.GetNumberOfCalls(&n);
    EXPECT_EQ(n, 0);
}

TEST_F(CallListTest, CallsAddedOnAnotherThreadWhileTheListIsRead)
{
    // Adds 200 calls with notification while the main thread reads. The loop below waits for the
    // same number, so the two must be changed together.
    std::thread adder([&] {
        for (int i = 0; i < 200; ++i)
            m_list->AddCall(nullptr, 1);
    });
    int seen = 0;
    while (seen < 200) {
        m_list->GetNumberOfCalls(&seen);
        CCallDetail* call = nullptr;
        // Calls are only appended meanwhile, so the last index counted stays valid. The pointer is
        // used after GetCall has returned, so an entry must stay in place while others are added.
        if (seen > 0 && SUCCEEDED(m_list->GetCall(seen - 1, &call))) {
            CTimeSpan d;
            EXPECT_EQ(call->GetDuration(d), S_OK);
        }
    }
    // The count can reach 200 before the last message has been sent, so the thread is joined
    // before the messages are counted.
    adder.join();
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_LIST_CALL_ADDED), 200);
}

}  // namespace
