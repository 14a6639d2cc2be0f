/*
 * Exercises T1 and E1 lines with their channel lists, from defaults and setter ranges to resizing,
 * copying, configuration files and archives. A line taken from an interface is already sized, with
 * 23 channels for T1 and 31 for E1, while a line built directly on the root has no channels and a
 * count of -1. The count field and the channel list are separate state, and several tests check
 * where the two differ. Change messages are collected by a listener, which some tests clear just
 * before the step they measure. Time slots have to be set end first, and the setup of the later
 * tests follows that order.
 */
#include "IsdnTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/E1Interface.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/T1E1Line.h"
#include "Devstore/T1Interface.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <cstdio>
#include <vector>

using namespace devstore_test;

namespace {

// The helpers check the result code with EXPECT, so a failed call is reported but the test goes on
// with the returned value.
class T1E1Test : public IsdnTest {
protected:
    CT1E1Line* T1Line(CT1Interface& t1)
    {
        CT1E1Line* line = nullptr;
        EXPECT_EQ(t1.GetT1Line(&line), S_OK);
        return line;
    }
    // An index outside the list gives S_OK with a null channel, so tests can compare the result
    // with nullptr to find where the list ends.
    static CChannel* At(CT1E1Line& line, int i)
    {
        CChannel* c = nullptr;
        EXPECT_EQ(line.GetChannel(i, &c), S_OK);
        return c;
    }
    static long Id(CUniqueListMember* m)
    {
        long id = -1;
        m->GetUniqueID(&id);
        return id;
    }
    // The start value -99 differs from the -1 that a line reports for unset fields, so a getter
    // that writes nothing can't pass for an unset field.
    static int Get(CT1E1Line& line, HRESULT (CT1E1Line::*get)(int*))
    {
        int v = -99;
        EXPECT_EQ((line.*get)(&v), S_OK);
        return v;
    }
};

TEST_F(T1E1Test, NewLinesOfBothKinds)
{
    CT1Interface t1(Root());
    CT1E1Line& line = *T1Line(t1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetNumberOfChannels), 23);
    EXPECT_EQ(Get(line, &CT1E1Line::GetFraming), 1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetLineCode), 1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetTimeSlotStart), -1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetTimeSlotEnd), -1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetChannelized), 0);
    // Starting from a different value proves that CLOCK_SOURCE_UNKNOWN was written by the getter;
    // the number 5 below serves the same end.
    CLOCK_SOURCE clock = CLOCK_SOURCE_INTERNAL;
    line.GetClockSource(&clock);
    EXPECT_EQ(clock, CLOCK_SOURCE_UNKNOWN);
    ASSERT_NE(At(line, 22), nullptr);
    int number = 5;
    CCallList* list = nullptr;
    At(line, 0)->GetCallList(&list);
    list->GetChannelNumber(&number);
    EXPECT_EQ(number, -1) << "T1/E1 channels keep list number -1";
    CSwitch* sw = nullptr;
    EXPECT_EQ(line.GetSwitch(&sw), S_OK);
    EXPECT_NE(sw, nullptr);
    EXPECT_EQ(line.GetSwitch(nullptr), E_POINTER);

    CE1Interface e1(Root());
    CT1E1Line* e1Line = nullptr;
    ASSERT_EQ(e1.GetE1Line(&e1Line), S_OK);
    EXPECT_EQ(Get(*e1Line, &CT1E1Line::GetNumberOfChannels), 31);
    EXPECT_NE(At(*e1Line, 30), nullptr);
    // With 31 channels the last index is 30, so 31 is the first one to give null.
    EXPECT_EQ(At(*e1Line, 31), nullptr);
}

TEST_F(T1E1Test, SetterRanges)
{
    CT1E1Line line(Root());
    struct Case {
        HRESULT (CT1E1Line::*set)(int);
        int low, high;
    };
    const Case cases[] = {
        {&CT1E1Line::SetFraming, 1, 6},
        {&CT1E1Line::SetLineCode, 1, 4},
    };
    // For framing the loop tries 0 and 7, which are refused, then 1 and 6, which are accepted. Low
    // must come before high: 1 matches the stored value and stays silent, then 6 raises the single
    // message counted below. The other order would raise two.
    for (const Case& c : cases) {
        EXPECT_EQ((line.*c.set)(c.low - 1), E_INVALIDARG);
        EXPECT_EQ((line.*c.set)(c.high + 1), E_INVALIDARG);
        EXPECT_EQ((line.*c.set)(c.low), S_OK);
        EXPECT_EQ((line.*c.set)(c.high), S_OK);
    }
    // Of the three clock sources tried only 2 is accepted, so the refused 0 and 6 must add no
    // message to the count of one.
    EXPECT_EQ(line.SetClockSource(static_cast<CLOCK_SOURCE>(2)), S_OK);
    EXPECT_EQ(line.SetClockSource(static_cast<CLOCK_SOURCE>(0)), E_INVALIDARG);
    EXPECT_EQ(line.SetClockSource(static_cast<CLOCK_SOURCE>(6)), E_INVALIDARG);
    EXPECT_EQ(line.SetChannelized(-1), E_INVALIDARG);
    // 1 is the stored value: only the highest value changed each field.
    EXPECT_EQ(m_listener->Count(MT_DATA_T1E1_LINE_FRAMING_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_T1E1_LINE_LINE_CODE_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_T1E1_LINE_CLOCK_SOURCE_CHANGED), 1);
}

TEST_F(T1E1Test, TimeSlotsAreSetEndFirst)
{
    CT1E1Line line(Root());
    // A new line has its end at -1, so even slot 1 lies past it and gives the order error. A start
    // of -1 is refused as a value, with a different code.
    EXPECT_EQ(line.SetTimeSlotStart(1), E_TIME_SLOT_ORDER);
    EXPECT_EQ(line.SetTimeSlotStart(-1), E_INVALIDARG);
    EXPECT_EQ(line.SetTimeSlotEnd(24), S_OK);
    EXPECT_EQ(line.SetTimeSlotStart(1), S_OK);
    // The start is tested against the end in force at that moment: with the end at 24, 1 fits and
    // 25 does not.
    EXPECT_EQ(line.SetTimeSlotStart(25), E_TIME_SLOT_ORDER);
    EXPECT_EQ(line.SetTimeSlotEnd(0), S_OK) << "the end is not tested against the start";
    // The line now holds start 1 and end 0. The order is enforced only when the start is set, so a
    // reader of these fields can't take start <= end for granted.
    EXPECT_EQ(Get(line, &CT1E1Line::GetTimeSlotStart), 1);
    EXPECT_EQ(Get(line, &CT1E1Line::GetTimeSlotEnd), 0);
}

TEST_F(T1E1Test, SizingTheChannelList)
{
    CT1E1Line fresh(Root());
    m_listener->Clear();
    // Asking for the size the list already has returns early, without storing the count or sending
    // a message. That is why the count is still -1 afterwards.
    EXPECT_EQ(fresh.SetNumberOfChannels(0), S_OK);
    EXPECT_EQ(Get(fresh, &CT1E1Line::GetNumberOfChannels), -1) << "an empty list already holds 0";
    EXPECT_EQ(m_listener->Total(), 0);
    EXPECT_EQ(fresh.SetNumberOfChannels(-1), E_INVALIDARG);
    EXPECT_EQ(fresh.SetNumberOfChannels(CT1E1Line::kMaxChannels + 1), E_INVALIDARG);

    CT1Interface t1(Root());
    CT1E1Line& line = *T1Line(t1);
    // The IDs are noted before the list shrinks, because they are what identifies the surviving
    // channels once their indexes have moved.
    const long id22 = Id(At(line, 21)), id23 = Id(At(line, 22));
    m_listener->Clear();
    EXPECT_EQ(line.SetNumberOfChannels(23), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);
    // Shrinking removes channels from the front: going from 23 to 2 drops the first 21, so old
    // indexes 21 and 22 become 0 and 1.
    EXPECT_EQ(line.SetNumberOfChannels(2), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_T1E1_LINE_NUMBER_OF_CHANNELS_CHANGED), 1);
    EXPECT_EQ(Id(At(line, 0)), id22);
    EXPECT_EQ(Id(At(line, 1)), id23);
    EXPECT_EQ(At(line, 2), nullptr);

    CChannel* found = nullptr;
    EXPECT_EQ(line.GetChannelByID(id23, &found), S_OK);
    EXPECT_EQ(found, At(line, 1));
    // An unknown ID also resets the output to null, although found still held a valid channel from
    // the lookup before.
    EXPECT_EQ(line.GetChannelByID(999999, &found), E_UNEXPECTED);
    EXPECT_EQ(found, nullptr);

    EXPECT_EQ(line.SetNumberOfChannels(4), S_OK);
    EXPECT_EQ(Id(At(line, 0)), id22) << "new channels go to the back";
    EXPECT_NE(At(line, 3), nullptr);
}

TEST_F(T1E1Test, ReleasingAndReadingChannelsOutsideTheList)
{
    CT1Interface t1(Root());
    CT1E1Line& line = *T1Line(t1);
    // A non-null dummy shows that the getter really writes null for an index outside the list. The
    // pointer is never dereferenced.
    CChannel* c = reinterpret_cast<CChannel*>(0x1);
    EXPECT_EQ(line.GetChannel(23, &c), S_OK);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(line.GetChannel(-1, &c), S_OK);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(line.GetChannel(0, nullptr), E_POINTER);
    // Unlike reading, releasing an index outside the list is an error.
    EXPECT_EQ(line.ReleaseChannel(23), E_FAIL);
    const long second = Id(At(line, 1));
    // Releasing closes the gap: the channel from index 1 moves to 0, and with 22 left index 22
    // becomes empty.
    EXPECT_EQ(line.ReleaseChannel(0), S_OK);
    EXPECT_EQ(Id(At(line, 0)), second);
    EXPECT_EQ(At(line, 22), nullptr);
    EXPECT_EQ(Get(line, &CT1E1Line::GetNumberOfChannels), 23) << "the count field stays";

    // The archive carries the channels that are there.
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(line);
    CT1E1Line back(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(back);
    // The 22 remaining channels come back, with 21 as the last index. Loading does not top the
    // list up to the 23 in the count field.
    EXPECT_EQ(At(back, 21) != nullptr, true);
    EXPECT_EQ(At(back, 22), nullptr);
}

TEST_F(T1E1Test, ACopyEqualsItsSource)
{
    CT1Interface t1(Root());
    CT1E1Line& line = *T1Line(t1);
    line.SetTimeSlotEnd(24);
    line.SetTimeSlotStart(1);
    line.SetFraming(3);
    line.SetLineCode(2);
    line.SetClockSource(CLOCK_SOURCE_LINE_PRIMARY);
    line.SetChannelized(1);
    At(line, 5)->SetLDN("555-0105");
    CSwitch* sw = nullptr;
    line.GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_5ESS);

    // The copy is deep: it has its own channels and its own switch, holding equal values. The
    // pointer checks below guard against sharing, where a change to the copy would reach the
    // source.
    CT1E1Line copy(line);
    EXPECT_EQ(Get(copy, &CT1E1Line::GetTimeSlotStart), 1) << "the start is copied, too";
    EXPECT_EQ(Get(copy, &CT1E1Line::GetTimeSlotEnd), 24);
    EXPECT_EQ(Get(copy, &CT1E1Line::GetNumberOfChannels), 23);
    EXPECT_NE(At(copy, 5), At(line, 5));
    char ldn[32];
    At(copy, 5)->GetLDN(ldn, sizeof ldn, 0);
    EXPECT_STREQ(ldn, "555-0105");
    EXPECT_TRUE(copy == line);
    CSwitch* copySwitch = nullptr;
    copy.GetSwitch(&copySwitch);
    EXPECT_NE(copySwitch, sw);
    // Only the copy's switch changes, so the inequality shows that the switch takes part in the
    // comparison.
    copySwitch->SetSwitchType(SWITCH_NI1);
    EXPECT_FALSE(copy == line);

    CT1E1Line other(line);
    At(other, 7)->SetLDN("555-0107");
    EXPECT_FALSE(other == line) << "a channel of the other line without its equal";
}

TEST_F(T1E1Test, ConfigurationFileThroughTheInterface)
{
    CT1Interface t1(Root());
    CT1E1Line& line = *T1Line(t1);
    // Every channel gets its own numbers, so a mix-up after loading can be seen. Channel 7, for
    // example, gets 555-0107 and 5550100007.
    for (int i = 0; i < 23; ++i) {
        char ldn[16], spid[16];
        std::snprintf(ldn, sizeof ldn, "555-01%02d", i);
        std::snprintf(spid, sizeof spid, "55501%05d", i);
        ASSERT_EQ(At(line, i)->SetLDN(ldn), S_OK);
        ASSERT_EQ(At(line, i)->SetSPID(spid), S_OK);
    }
    line.SetTimeSlotEnd(24);
    line.SetTimeSlotStart(1);
    CIniFile file((Cwd() + "/t1.cfg").c_str());
    ASSERT_EQ(t1.SaveConfigFile(file, "T1 interface(0)"), S_OK);
    const std::string text = ReadFile(Cwd() + "/t1.cfg");
    EXPECT_NE(text.find("ChannelMember(22)=Channel(22)T1 interface(0)"), std::string::npos);
    // All channels write their SPID under the same key, so the value of the last one, channel 22,
    // is what stays in the file.
    EXPECT_NE(text.find("SPID0=5550100022"), std::string::npos);

    CT1Interface back(Root());
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "T1 interface(0)", kind), S_OK);
    CT1E1Line& read = *T1Line(back);
    EXPECT_EQ(Get(read, &CT1E1Line::GetNumberOfChannels), 23);
    EXPECT_EQ(Get(read, &CT1E1Line::GetTimeSlotStart), 1);
    for (int i = 0; i < 23; ++i) {
        char ldn[16], want[16], spid[16];
        std::snprintf(want, sizeof want, "555-01%02d", i);
        At(read, i)->GetLDN(ldn, sizeof ldn, 0);
        EXPECT_STREQ(ldn, want);
        At(read, i)->GetSPID(spid, sizeof spid);
        EXPECT_STREQ(spid, "5550100022") << "every channel shares the key SPID0";
    }
    // The two start values differ, so getters that wrote nothing could not make the IDs look
    // equal.
    long lineId = -1, interfaceId = -2;
    read.GetUniqueID(&lineId);
    back.GetUniqueID(&interfaceId);
    EXPECT_EQ(lineId, interfaceId) << "the interface's UniqueID replaces the line's";

    // A negative or outsized channel count fails to load the line.
    for (const char* count : {"-1", "100000"}) {
        int done = 0;
        // Only the count is overwritten in a section that loaded correctly above, so the failure
        // can come from nothing else. A new interface on each pass keeps the attempts apart.
        file.WriteString(&done, "T1 interface(0)", "ChannelListCnt", count);
        CT1Interface bad(Root());
        EXPECT_EQ(bad.ReadConfigFile(file, "T1 interface(0)", kind), E_FAIL) << count;
    }
}

TEST_F(T1E1Test, ArchiveRoundTrip)
{
    CE1Interface e1(Root());
    CT1E1Line* line = nullptr;
    e1.GetE1Line(&line);
    line->SetTimeSlotEnd(31);
    line->SetTimeSlotStart(1);
    line->SetLineCode(3);
    // Index 30 is the last E1 channel, so its SPID also shows that the archive reaches the end of
    // the list.
    At(*line, 30)->SetSPID("5551234567");
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*line);

    CT1E1Line back(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == *line);
    EXPECT_EQ(Get(back, &CT1E1Line::GetNumberOfChannels), 31);

    // A line never sized comes back unsized.
    CT1E1Line unsized(Root());
    CArchiver out2;
    ASSERT_EQ(out2.CreateForMemoryOut(1), S_OK);
    out2 << static_cast<CArchiveObject&>(unsized);
    CT1E1Line target(Root());
    CArchiver in2;
    ASSERT_EQ(in2.OpenForMemoryIn(out2.GetBytes()), S_OK);
    in2 >> static_cast<CArchiveObject&>(target);
    // The unset count of -1 survives the archive and is not turned into 0.
    EXPECT_EQ(Get(target, &CT1E1Line::GetNumberOfChannels), -1);
    EXPECT_EQ(At(target, 0), nullptr);
}

}  // namespace
