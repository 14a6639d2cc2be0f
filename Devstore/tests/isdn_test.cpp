/*
 * Tests the ISDN part of the model: switch types, speeds and SPID needs, the two channels of a
 * basic-rate line with their number rules, the usage totals worked out from call lists, and the
 * line as a whole. A line owns a switch and two channels, and each channel owns a call list, so
 * most tests reach the inner objects through the line. Values set there are followed through
 * copies, configuration files, archives and the call-list files written when a line is destroyed.
 * The clock, the listener and the working directory come from the base fixture, and many checks
 * clear the listener first to count the messages of a single step.
 */
#include "IsdnTestSupport.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Localsys/Country.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"
#include "Platform/Resource.h"

#include <cstring>
#include <filesystem>
#include <vector>

using namespace devstore_test;

namespace {

// The current country name is a static member shared by all tests, so the fixture saves it and
// puts it back; without that, a test that changes it would alter the speeds seen by later ones.
class IsdnModel : public IsdnTest {
protected:
    void SetUp() override
    {
        IsdnTest::SetUp();
        m_savedCountry = CCountry::m_strCountryName;
    }
    void TearDown() override
    {
        CCountry::m_strCountryName = m_savedCountry;
        IsdnTest::TearDown();
    }
    // Opens a file in the test's working directory, where WriteFile and ReadFile also reach it
    // through Cwd().
    CIniFile File(const char* name = "model.cfg") { return CIniFile((Cwd() + "/" + name).c_str()); }
    // Any value of which other than 1 gives the second channel. The pointer belongs to the line
    // and must not be used after the line is gone.
    static CChannel* Channel(CBRILine& line, int which)
    {
        CChannel* c = nullptr;
        EXPECT_EQ(which == 1 ? line.GetChannel1(&c) : line.GetChannel2(&c), S_OK);
        return c;
    }
    static CCallList* List(CChannel* channel)
    {
        CCallList* l = nullptr;
        EXPECT_EQ(channel->GetCallList(&l), S_OK);
        return l;
    }
    static std::string Spid(CChannel* c)
    {
        char buf[64];
        EXPECT_EQ(c->GetSPID(buf, sizeof buf), S_OK);
        return buf;
    }
    // With strip set to 1 the text comes back as digits only, otherwise just as it was stored.
    static std::string Ldn(CChannel* c, int strip = 0)
    {
        char buf[64];
        EXPECT_EQ(c->GetLDN(buf, sizeof buf, strip), S_OK);
        return buf;
    }
    // An end time of 0 stands for a call still running: SetEnd is then not called at all. The
    // fatal assertion leaves only this helper, not the test that called it.
    static void AddCall(CCallList* list, const CTime& start, const CTime& end)
    {
        CCallDetail* call = nullptr;
        ASSERT_EQ(list->AddCall(&call, 0), S_OK);
        call->SetStart(start);
        if (end.GetTime() != 0)
            call->SetEnd(end);
    }

    CString m_savedCountry;
};

// ---- switch types per country ----

TEST_F(IsdnModel, SwitchTypesOfEachCountryInTheWizardsOrder)
{
    struct Case {
        int country;
        std::vector<SWITCH_TYPE> types;
    };
    const std::vector<SWITCH_TYPE> all = {SWITCH_1TR6, SWITCH_5ESS, SWITCH_DMS100, SWITCH_NET3,
                                          SWITCH_NI1,  SWITCH_TS013, SWITCH_NTT,  SWITCH_VN3};
    // Position matters in these lists, since each type is expected at the index by which GetSwitch
    // returns it. The last three rows are countries without a list of their own, which get all
    // eight types.
    const Case cases[] = {
        {30, {SWITCH_NET3, SWITCH_1TR6}},
        {96, {SWITCH_5ESS, SWITCH_NI1, SWITCH_DMS100}},
        {14, {SWITCH_5ESS, SWITCH_NI1, SWITCH_DMS100}},
        {29, {SWITCH_NET3, SWITCH_VN3}},
        {45, {SWITCH_NTT}},
        {4, {SWITCH_NET3, SWITCH_TS013}},
        {95, {SWITCH_NET3}},
        {39, {SWITCH_NET3}},
        {82, {SWITCH_NET3}},
        {1, all},
        {101, all},
        {102, all},
    };
    for (const Case& c : cases) {
        const auto country = static_cast<CCountryType>(c.country);
        int count = -1;
        ASSERT_EQ(CSwitch::GetNumberOfSwitches(&count, country), S_OK) << c.country;
        ASSERT_EQ(count, static_cast<int>(c.types.size())) << c.country;
        for (int i = 0; i < count; ++i) {
            SWITCH_TYPE t = SWITCH_VN3;
            EXPECT_EQ(CSwitch::GetSwitch(i, country, &t), S_OK);
            EXPECT_EQ(t, c.types[static_cast<size_t>(i)]) << c.country << " index " << i;
        }
        // An index just outside the list is no error: for country 30, which has two types, -1 and
        // 2 both give S_OK with SWITCH_UNKNOWN. A loop must therefore stop by the count, not by
        // the result code.
        for (int outside : {-1, count}) {
            SWITCH_TYPE t = SWITCH_VN3;
            EXPECT_EQ(CSwitch::GetSwitch(outside, country, &t), S_OK);
            EXPECT_EQ(t, SWITCH_UNKNOWN);
        }
    }
    // 0 and 103 lie directly beside 1 and 102, which are accepted above.
    for (int bad : {0, 103, -5}) {
        int count = 7;
        SWITCH_TYPE t = SWITCH_VN3;
        EXPECT_EQ(CSwitch::GetNumberOfSwitches(&count, static_cast<CCountryType>(bad)), E_INVALIDARG);
        EXPECT_EQ(CSwitch::GetSwitch(0, static_cast<CCountryType>(bad), &t), E_INVALIDARG);
        EXPECT_EQ(t, SWITCH_UNKNOWN) << "set before the lookup";
    }
    EXPECT_EQ(CSwitch::GetNumberOfSwitches(nullptr, static_cast<CCountryType>(30)), E_POINTER);
    EXPECT_EQ(CSwitch::GetSwitch(0, static_cast<CCountryType>(30), nullptr), E_POINTER);
}

TEST_F(IsdnModel, CountryLocales)
{
    struct Case {
        int country;
        LOCALE_TYPE locale;
    };
    // Countries without a group of their own, such as 62 and 102, still succeed with LOCALE_OTHER;
    // only a number outside 1 to 102 is an error.
    const Case cases[] = {
        {14, LOCALE_NORTH_AMERICA}, {96, LOCALE_NORTH_AMERICA}, {5, LOCALE_EUROPE},   {39, LOCALE_EUROPE},
        {82, LOCALE_EUROPE},        {95, LOCALE_EUROPE},        {29, LOCALE_FRANCE},  {30, LOCALE_GERMANY},
        {45, LOCALE_JAPAN},         {4, LOCALE_AUSTRALIA},      {62, LOCALE_OTHER},   {102, LOCALE_OTHER},
    };
    for (const Case& c : cases) {
        LOCALE_TYPE l = LOCALE_UNKNOWN;
        EXPECT_EQ(CSwitch::CountryToLocale(static_cast<CCountryType>(c.country), &l), S_OK);
        EXPECT_EQ(l, c.locale) << c.country;
    }
    LOCALE_TYPE l = LOCALE_UNKNOWN;
    EXPECT_EQ(CSwitch::CountryToLocale(static_cast<CCountryType>(0), &l), E_INVALIDARG);
    EXPECT_EQ(CSwitch::CountryToLocale(static_cast<CCountryType>(103), &l), E_INVALIDARG);
    EXPECT_EQ(CSwitch::CountryToLocale(static_cast<CCountryType>(30), nullptr), E_POINTER);
}

TEST_F(IsdnModel, SpidRequirementAndKeywordOfEachSwitchType)
{
    struct Case {
        SWITCH_TYPE type;
        SPID_FLAG flag;
        const char* keyword;
    };
    const Case cases[] = {
        {SWITCH_UNKNOWN, SPID_FLAG_NOT_REQUIRED, ""},     {SWITCH_1TR6, SPID_FLAG_NOT_REQUIRED, "basic-1tr6"},
        {SWITCH_5ESS, SPID_FLAG_OPTIONAL, "basic-5ess"},  {SWITCH_DMS100, SPID_FLAG_REQUIRED, "basic-dms100"},
        {SWITCH_NET3, SPID_FLAG_NOT_REQUIRED, "basic-net3"}, {SWITCH_NI1, SPID_FLAG_REQUIRED, "basic-ni"},
        {SWITCH_TS013, SPID_FLAG_NOT_REQUIRED, "basic-ts013"}, {SWITCH_NTT, SPID_FLAG_NOT_REQUIRED, "ntt"},
        {SWITCH_VN3, SPID_FLAG_NOT_REQUIRED, "vn3"},
    };
    // One switch object serves all cases, to show that its answer follows the stored type and
    // agrees with the static lookup.
    CSwitch sw(Root());
    for (const Case& c : cases) {
        // Starts at the value that only SWITCH_5ESS expects, so a call that wrote nothing would
        // fail in the other cases.
        SPID_FLAG f = SPID_FLAG_OPTIONAL;
        EXPECT_EQ(CSwitch::GetSPIDRequired(c.type, &f), S_OK);
        EXPECT_EQ(f, c.flag) << c.type;
        EXPECT_STREQ(CSwitch::GetSwitchKeyword(c.type), c.keyword);
        ASSERT_EQ(sw.SetSwitchType(c.type), S_OK);
        f = SPID_FLAG_OPTIONAL;
        EXPECT_EQ(sw.GetSPIDRequired(&f), S_OK);
        EXPECT_EQ(f, c.flag);
    }
    SPID_FLAG f;
    EXPECT_EQ(CSwitch::GetSPIDRequired(static_cast<SWITCH_TYPE>(10), &f), E_INVALIDARG);
    EXPECT_EQ(CSwitch::GetSPIDRequired(static_cast<SWITCH_TYPE>(0), &f), E_INVALIDARG);
    // Both forms report a null output as E_INVALIDARG, where the lookups by country report
    // E_POINTER.
    EXPECT_EQ(CSwitch::GetSPIDRequired(SWITCH_NI1, nullptr), E_INVALIDARG);
    EXPECT_EQ(sw.GetSPIDRequired(nullptr), E_INVALIDARG);
    // An unknown type gives an empty keyword rather than null, so the result can be used as text
    // without a check.
    EXPECT_STREQ(CSwitch::GetSwitchKeyword(static_cast<SWITCH_TYPE>(42)), "");
}

TEST_F(IsdnModel, DisplayNamesComeFromTheCurrentResourceModule)
{
    // LoadLibrary needs a real loadable module, so a system library is copied under a new name and
    // the texts are put beside it in a file with ".strings" added to that name.
    const std::string pack = m_dir / "Pack.so";
    std::error_code ec;
    // The overload with an error code does not throw, which lets the second location be tried and
    // the test be skipped when neither has the library.
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libm.so.6", pack, ec);
    if (ec)
        std::filesystem::copy_file("/lib/x86_64-linux-gnu/libm.so.6", pack, ec);
    if (ec)
        GTEST_SKIP() << "no library to carry the strings";
    WriteFile(pack + ".strings", "2827 Unknown\n2823 NET3  (European standard)\n2828 VN3, VN4 (French standard)\n");
    HMODULE module = LoadLibrary(pack.c_str());
    ASSERT_NE(module, nullptr);
    {
        // The module is current only inside this block, which ends before FreeLibrary, so that an
        // unloaded module is never left as the source of texts.
        platform::ScopedResourceHandle use(module);
        char buf[65];
        EXPECT_EQ(CSwitch::get_Name(SWITCH_UNKNOWN, buf, sizeof buf), S_OK);
        EXPECT_STREQ(buf, "Unknown");
        EXPECT_EQ(CSwitch::get_Name(SWITCH_NET3, buf, sizeof buf), S_OK);
        EXPECT_STREQ(buf, "NET3  (European standard)");
        // The size counts the terminator: 5 bytes hold the four characters "VN3," and the end, and
        // a cut name is still S_OK.
        EXPECT_EQ(CSwitch::get_Name(SWITCH_VN3, buf, 5), S_OK);
        EXPECT_STREQ(buf, "VN3,");
        EXPECT_EQ(CSwitch::get_Name(SWITCH_NTT, buf, sizeof buf), S_OK) << "missing in the module";
        EXPECT_STREQ(buf, "");
        // The old text makes it visible that the buffer is emptied even when the call fails. A
        // type with no text in the module, as above, is S_OK with an empty name instead.
        std::strcpy(buf, "old");
        EXPECT_EQ(CSwitch::get_Name(static_cast<SWITCH_TYPE>(0), buf, sizeof buf), E_UNEXPECTED);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(CSwitch::get_Name(SWITCH_NET3, nullptr, 10), E_POINTER);
    }
    FreeLibrary(module);
}

TEST_F(IsdnModel, SpeedFollowsTheSettingOrTheCountryWithoutMessages)
{
    CSwitch sw(Root());
    struct Case {
        const char* setting;  // null: no "ISDNSpeed"
        const char* country;
        SWITCH_SPEED speed;
    };
    // The setting wins over the country: "2" gives 56K in Germany and "3" gives 64K in Canada.
    // With "7" Canada gets the same 56K as with no setting.
    const Case cases[] = {
        {nullptr, "Canada", SWITCH_SPEED_56K},       {nullptr, "Germany", SWITCH_SPEED_64K},
        {nullptr, "United States", SWITCH_SPEED_56K}, {"2", "Germany", SWITCH_SPEED_56K},
        {"3", "Canada", SWITCH_SPEED_64K},           {"7", "Canada", SWITCH_SPEED_56K},
    };
    for (const Case& c : cases) {
        // Written for every case, empty if need be, so that the setting of the case before does
        // not stay in force.
        WriteAdmin(c.setting ? std::string("ISDNSpeed=") + c.setting + "\n" : "");
        CCountry::m_strCountryName = c.country;
        // Puts the speed back to unknown first, so that each case is a real change; the listener
        // is cleared after it, and the total of 0 then shows that choosing a speed sends nothing.
        SWITCH_SPEED reset = SWITCH_SPEED_UNKNOWN;
        ASSERT_EQ(sw.SetSpeed(&reset), S_OK);
        m_listener->Clear();
        EXPECT_EQ(sw.SetSpeed(nullptr), S_OK);
        SWITCH_SPEED s = SWITCH_SPEED_UNKNOWN;
        sw.GetSpeed(&s);
        EXPECT_EQ(s, c.speed) << (c.setting ? c.setting : "-") << " " << c.country;
        EXPECT_EQ(m_listener->Total(), 0);
    }
    SWITCH_SPEED bad = static_cast<SWITCH_SPEED>(10);
    EXPECT_EQ(sw.SetSpeed(&bad), E_INVALIDARG);
    bad = static_cast<SWITCH_SPEED>(0);
    EXPECT_EQ(sw.SetSpeed(&bad), E_INVALIDARG);
}

TEST_F(IsdnModel, SwitchSettersAndComparison)
{
    CSwitch sw(Root());
    // The variables start with values other than the expected defaults, so the checks prove that
    // the getters wrote them.
    SWITCH_TYPE t = SWITCH_VN3;
    SWITCH_SPEED s = SWITCH_SPEED_64K;
    int valid = 5;
    sw.GetSwitchType(&t);
    sw.GetSpeed(&s);
    sw.GetSwitchValid(&valid);
    EXPECT_EQ(t, SWITCH_UNKNOWN);
    EXPECT_EQ(s, SWITCH_SPEED_UNKNOWN);
    EXPECT_EQ(valid, 0);

    EXPECT_EQ(sw.SetSwitchType(static_cast<SWITCH_TYPE>(10)), E_INVALIDARG);
    EXPECT_EQ(sw.SetSwitchType(static_cast<SWITCH_TYPE>(0)), E_INVALIDARG);
    EXPECT_EQ(sw.SetSwitchType(SWITCH_UNKNOWN), S_OK);
    EXPECT_EQ(m_listener->Total(), 0) << "the stored type sends nothing";
    EXPECT_EQ(sw.SetSwitchType(SWITCH_NI1), S_OK);
    auto heard = m_listener->Messages();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, MT_DATA_SWITCH_SWITCH_TYPE_CHANGED);
    // The message carries the address of the sending switch, by which a listener can tell which
    // object changed.
    EXPECT_EQ(heard[0].param, reinterpret_cast<LPARAM>(&sw));
    EXPECT_EQ(sw.SetSwitchValid(-1), E_INVALIDARG);
    EXPECT_EQ(sw.SetSwitchValid(1), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_SWITCH_SWITCH_VALID_CHANGED), 1);
    EXPECT_EQ(sw.GetSwitchType(nullptr), E_POINTER);

    // A copy takes over identity and type, and these two decide equality. So a copy stays equal
    // until its type changes, while a separately made switch of the same type is unequal.
    CSwitch copy(sw);
    EXPECT_TRUE(copy == sw);
    int copyValid = 9;
    copy.GetSwitchValid(&copyValid);
    EXPECT_EQ(copyValid, 0) << "the valid flag is not copied";
    copy.SetSwitchType(SWITCH_DMS100);
    EXPECT_FALSE(copy == sw) << "equal identities, different types";
    CSwitch other(Root());
    other.SetSwitchType(SWITCH_NI1);
    EXPECT_FALSE(other == sw) << "different identities";
}

// ---- channels ----

TEST_F(IsdnModel, SpidRules)
{
    struct Case {
        const char* spid;
        HRESULT result;
        bool stored;
    };
    // A SPID needs at least 7 characters, all digits: 6 are refused, 7 to 14 give S_OK, and from
    // 15 on it is stored but reported as S_SPID_LONG. Callers must therefore not take every result
    // other than S_OK as a refusal.
    const Case cases[] = {
        {"1234567", S_OK, true},
        {"123456", E_SPID_INVALID, false},
        {"12345678901234567", S_SPID_LONG, true},
        {"12345678901234", S_OK, true},
        {"123456789012345", S_SPID_LONG, true},
        {"123a567", E_SPID_INVALID, false},
        {"1234567\nreload", E_SPID_INVALID, false},
        {"1234 567", E_SPID_INVALID, false},
    };
    for (const Case& c : cases) {
        CChannel ch(Root());
        // A valid number is set first, so a refused one can be seen to leave it in place.
        ASSERT_EQ(ch.SetSPID("7654321"), S_OK);
        EXPECT_EQ(ch.SetSPID(c.spid), c.result) << c.spid;
        EXPECT_EQ(Spid(&ch), c.stored ? c.spid : "7654321") << c.spid;
        // The static check gives the same result as the setter, so an input can be tested without
        // changing a channel.
        EXPECT_EQ(CChannel::ValidateSpid(c.spid), c.result);
    }
    CChannel ch(Root());
    ch.SetSPID("7654321");
    m_listener->Clear();
    // The empty text is exempt from the minimum length, because it clears the SPID; it counts as a
    // change and is announced once.
    EXPECT_EQ(ch.SetSPID(""), S_OK);
    EXPECT_EQ(Spid(&ch), "");
    EXPECT_EQ(m_listener->Count(MT_DATA_CHANNEL_SPID_CHANGED), 1);
    EXPECT_EQ(ch.SetSPID(nullptr), E_POINTER);
    // Four bytes take three digits and the terminator, and the shortened SPID is still reported as
    // S_OK.
    char small[4];
    ch.SetSPID("1234567");
    EXPECT_EQ(ch.GetSPID(small, sizeof small), S_OK);
    EXPECT_STREQ(small, "123");
}

TEST_F(IsdnModel, DirectoryNumberRules)
{
    CChannel ch(Root());
    EXPECT_EQ(ch.SetLDN("(555) 123-4567"), S_OK);
    EXPECT_EQ(Ldn(&ch), "(555) 123-4567") << "stored as typed";
    EXPECT_EQ(Ldn(&ch, 1), "5551234567");
    m_listener->Clear();
    // "---" consists of permitted characters but has no digit, so it fails like the ones with
    // letters, a line break or a semicolon. A refusal keeps the old number and sends nothing.
    for (const char* bad : {"555-CALL", "---", "555\n1234", "555;1"}) {
        EXPECT_EQ(ch.SetLDN(bad), E_FAIL) << bad;
        EXPECT_EQ(Ldn(&ch), "(555) 123-4567");
    }
    EXPECT_EQ(m_listener->Total(), 0);
    // As with the SPID, an empty text is the way to remove the number.
    EXPECT_EQ(ch.SetLDN(""), S_OK);
    EXPECT_EQ(Ldn(&ch, 1), "");
    EXPECT_EQ(m_listener->Count(MT_DATA_CHANNEL_LDN_CHANGED), 1);
    EXPECT_EQ(ch.SetLDN(nullptr), E_POINTER);
}

TEST_F(IsdnModel, ChannelStatesAndHeading)
{
    CChannel ch(Root());
    EXPECT_EQ(ch.SetChannelStatus(static_cast<CHANNEL_STATUS>(-1)), E_INVALIDARG);
    // The status has a lower limit only: 14 is stored as it is, while -1 is refused. Code that
    // switches on the status must expect values it does not know.
    EXPECT_EQ(ch.SetChannelStatus(static_cast<CHANNEL_STATUS>(14)), S_OK);
    CHANNEL_STATUS cs = CHANNEL_STATUS_UNKNOWN;
    ch.GetChannelStatus(&cs);
    EXPECT_EQ(cs, 14);
    EXPECT_EQ(ch.SetSPIDStatus(static_cast<SPID_STATUS>(-1)), E_INVALIDARG);
    EXPECT_EQ(ch.SetDesireConnectChannel(-1), E_INVALIDARG);
    EXPECT_EQ(ch.SetDesireDisconnectChannel(1), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_CHANNEL_CHANNEL_STATUS_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_CHANNEL_DESIRE_DISCONNECT_CHANNEL_CHANGED), 1);

    // "Channel" needs 7 characters and the terminator. A buffer one byte short is refused here,
    // whereas GetSPID cuts its text to fit.
    char seven[7], eight[8];
    EXPECT_EQ(ch.GetConfigHeading(seven, sizeof seven), E_INVALIDARG);
    EXPECT_EQ(ch.GetConfigHeading(eight, sizeof eight), S_OK);
    EXPECT_STREQ(eight, "Channel");

    // Equal identities and SPIDs, different SPID statuses: unequal.
    CChannel copy(ch);
    EXPECT_TRUE(copy == ch);
    copy.SetSPIDStatus(SPID_STATUS_VALID);
    EXPECT_FALSE(copy == ch);
}

// ---- usage totals ----

class UsageTest : public IsdnModel {
protected:
    // m_list belongs to the channel and is valid only as long as the channel lives.
    void SetUp() override
    {
        IsdnModel::SetUp();
        m_channel = std::make_unique<CChannel>(Root());
        m_list = List(m_channel.get());
    }
    // The channel goes first, because it was built on the Root() that the base fixture looks
    // after.
    void TearDown() override
    {
        m_channel.reset();
        IsdnModel::TearDown();
    }
    // All values are in seconds.
    struct Totals {
        int64_t today, week, month, lastMonth;
    };
    // Asks for the four totals one after the other, all measured from the clock as the test has
    // set it.
    Totals Usage()
    {
        CTimeSpan a, b, c, d;
        EXPECT_EQ(m_channel->GetTodaysUsage(a), S_OK);
        EXPECT_EQ(m_channel->GetCurrentWeeksUsage(b), S_OK);
        EXPECT_EQ(m_channel->GetCurrentMonthsUsage(c), S_OK);
        EXPECT_EQ(m_channel->GetLastMonthsUsage(d), S_OK);
        return {a.GetTotalSeconds(), b.GetTotalSeconds(), c.GetTotalSeconds(), d.GetTotalSeconds()};
    }
    std::unique_ptr<CChannel> m_channel;
    CCallList* m_list = nullptr;
};

TEST_F(UsageTest, CallsAcrossMidnightCountInEachDay)
{
    // Wednesday March 7, 2001.
    SetNow(2001, 3, 7, 12, 0, 0);
    AddCall(m_list, Local(2001, 3, 6, 23, 0, 0), Local(2001, 3, 7, 1, 0, 0));   // 1 h today
    AddCall(m_list, Local(2001, 3, 5, 10, 0, 0), Local(2001, 3, 5, 10, 30, 0));  // Monday
    AddCall(m_list, Local(2001, 3, 7, 23, 0, 0), Local(2001, 3, 8, 1, 0, 0));   // 1 h today
    // Week and month take the whole calls, 2 h + 30 min + 2 h = 16200 s, while today takes only
    // the hour of each long call that lies on March 7. The last call is later than the set time of
    // 12:00 and still counts, so the clock picks the day but does not cut a finished call.
    Totals t = Usage();
    EXPECT_EQ(t.today, 2 * 3600);
    EXPECT_EQ(t.week, 4 * 3600 + 1800);
    EXPECT_EQ(t.month, 4 * 3600 + 1800);
    EXPECT_EQ(t.lastMonth, 0);
}

TEST_F(UsageTest, ARunningCallCountsUpToNow)
{
    SetNow(2001, 3, 7, 10, 30, 0);
    // The zero end leaves the call open, so the clock supplies its end: 08:00 to 10:30 is 9000 s.
    AddCall(m_list, Local(2001, 3, 7, 8, 0, 0), CTime(static_cast<time_t>(0)));
    EXPECT_EQ(Usage().today, 2 * 3600 + 1800);
    // The step is in milliseconds, 600000 for ten minutes, which brings the open call to 9600 s
    // without any change to the list.
    m_clock->Advance(600 * 1000);
    EXPECT_EQ(Usage().today, 2 * 3600 + 2400);
}

TEST_F(UsageTest, WeekRunsSundayToSaturday)
{
    AddCall(m_list, Local(2001, 3, 3, 23, 0, 0), Local(2001, 3, 4, 2, 0, 0));  // Sat 23:00 - Sun 02:00
    SetNow(2001, 3, 4, 3, 0, 0);  // Sunday: the week starts today
    // Of the three hours only the two after Sunday 00:00 belong to this week; the hour on Saturday
    // falls in the one before.
    EXPECT_EQ(Usage().week, 2 * 3600);
    AddCall(m_list, Local(2001, 3, 10, 22, 0, 0), Local(2001, 3, 11, 1, 0, 0));  // Sat 22:00 - Sun 01:00
    SetNow(2001, 3, 10, 23, 0, 0);  // Saturday: it started six days before
    // Both edges of the same week are now cut: 00:00 to 02:00 on its Sunday and 22:00 to 24:00 on
    // its Saturday. The hour after midnight on March 11 is left for the next week.
    EXPECT_EQ(Usage().week, 2 * 3600 + 2 * 3600);
}

TEST_F(UsageTest, MonthAndYearEnds)
{
    AddCall(m_list, Local(2000, 12, 31, 23, 30, 0), Local(2001, 1, 1, 0, 30, 0));
    AddCall(m_list, Local(2000, 12, 1, 0, 0, 0), Local(2000, 12, 1, 0, 10, 0));
    // This call ends a minute before December and must not appear in any total, whereas the one
    // above starts exactly on the first second of December and counts in full.
    AddCall(m_list, Local(2000, 11, 30, 23, 0, 0), Local(2000, 11, 30, 23, 59, 0));
    SetNow(2001, 1, 1, 12, 0, 0);
    Totals t = Usage();
    EXPECT_EQ(t.today, 1800);
    EXPECT_EQ(t.month, 1800);
    // Seen from January, last month is December of the year before: 30 minutes of the New Year
    // call and 10 minutes from December 1 make 2400 s.
    EXPECT_EQ(t.lastMonth, 1800 + 600) << "December 1 00:00:00 to December 31 24:00";
    EXPECT_EQ(t.week, 3600) << "the week began on Sunday December 31";

    m_list->ClearList();
    // February 2001 has 28 days, so the call is split evenly, one hour in each month. A fixed
    // month length would put the border in the wrong place.
    AddCall(m_list, Local(2001, 2, 28, 23, 0, 0), Local(2001, 3, 1, 1, 0, 0));
    SetNow(2001, 3, 15, 8, 0, 0);
    t = Usage();
    EXPECT_EQ(t.month, 3600);
    EXPECT_EQ(t.lastMonth, 3600);
}

TEST_F(UsageTest, DaylightSavingDaysHaveTheirRealLength)
{
    // March 11, 2001 is the second Sunday of March: the zone's clocks skip 02:00 to 03:00.
    SetNow(2001, 3, 11, 12, 0, 0);
    // The call has one hour before midnight and four real ones after it. Subtracting the clock
    // readings of March 11 would give five.
    AddCall(m_list, Local(2001, 3, 10, 23, 0, 0), Local(2001, 3, 11, 5, 0, 0));
    EXPECT_EQ(Usage().today, 4 * 3600) << "00:00 to 05:00 local on the change day is four hours";
}

TEST_F(UsageTest, RangesOutsideOrReversedAddNothing)
{
    AddCall(m_list, Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    // Starts at 99 to show that a reversed range sets the result to zero instead of leaving it
    // alone.
    CTimeSpan total(99);
    EXPECT_EQ(m_channel->GetUsageRange(Local(2001, 3, 5, 9, 0, 0), Local(2001, 3, 5, 8, 0, 0), total), S_OK);
    EXPECT_EQ(total.GetTotalSeconds(), 0);
    // Only the part of the call inside the range counts, 08:30 to 09:00, although the range goes
    // on to midnight.
    EXPECT_EQ(m_channel->GetUsageRange(Local(2001, 3, 5, 8, 30, 0), Local(2001, 3, 6, 0, 0, 0), total), S_OK);
    EXPECT_EQ(total.GetTotalSeconds(), 1800);
}

// ---- the basic-rate line ----

TEST_F(IsdnModel, NewLineOwnsSwitchAndNumberedChannels)
{
    CBRILine line(Root());
    CSwitch* sw = nullptr;
    ASSERT_EQ(line.GetSwitch(&sw), S_OK);
    ASSERT_NE(sw, nullptr);
    CChannel* c1 = Channel(line, 1);
    CChannel* c2 = Channel(line, 2);
    ASSERT_NE(c1, c2);
    // The getters are called Channel1 and Channel2, but the lists are numbered 0 and 1, and it is
    // the latter that appear in the call-list files.
    int n1 = -5, n2 = -5;
    List(c1)->GetChannelNumber(&n1);
    List(c2)->GetChannelNumber(&n2);
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 1);
    long ids[3];
    sw->GetUniqueID(&ids[0]);
    c1->GetUniqueID(&ids[1]);
    c2->GetUniqueID(&ids[2]);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    int attached = 9;
    line.GetLineAttached(&attached);
    EXPECT_EQ(attached, 0);
    AUTO_DETECT state = AUTO_DETECT_DONE;
    line.GetAutoDetect(state);
    EXPECT_EQ(state, AUTO_DETECT_UNKNOWN);

    // Getters that hand out an owned object report null as E_INVALIDARG; the one for the plain
    // attached flag reports E_POINTER.
    EXPECT_EQ(line.GetSwitch(nullptr), E_INVALIDARG);
    EXPECT_EQ(line.GetChannel1(nullptr), E_INVALIDARG);
    EXPECT_EQ(line.GetChannel2(nullptr), E_INVALIDARG);
    EXPECT_EQ(line.GetLineAttached(nullptr), E_POINTER);
    EXPECT_EQ(line.SetLineAttached(-1), E_INVALIDARG);
    EXPECT_EQ(line.SetAutoDetect(static_cast<AUTO_DETECT>(9)), E_INVALIDARG);
    EXPECT_EQ(line.SetAutoDetect(static_cast<AUTO_DETECT>(-1)), E_INVALIDARG);
    m_listener->Clear();
    // 8 is the highest state accepted, as 9 is refused above. Setting it twice gives one message,
    // since an unchanged value is not announced.
    EXPECT_EQ(line.SetAutoDetect(static_cast<AUTO_DETECT>(8)), S_OK);
    EXPECT_EQ(line.SetAutoDetect(static_cast<AUTO_DETECT>(8)), S_OK);
    EXPECT_EQ(line.SetLineAttached(1), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_BRI_LINE_AUTO_DETECT_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_BRI_LINE_LINE_ATTACHED_CHANGED), 1);
}

TEST_F(IsdnModel, ACopyHasItsOwnObjectsWithTheSourcesValues)
{
    auto line = std::make_unique<CBRILine>(Root());
    CSwitch* sw = nullptr;
    line->GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_DMS100);
    Channel(*line, 1)->SetSPID("5551234001");
    Channel(*line, 2)->SetSPID("5551234002");
    Channel(*line, 2)->SetLDN("555-1234");
    AddCall(List(Channel(*line, 1)), Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    line->SetAutoDetect(AUTO_DETECT_DONE);

    {
        CBRILine copy(*line);
        CSwitch* copySwitch = nullptr;
        copy.GetSwitch(&copySwitch);
        EXPECT_NE(copySwitch, sw);
        SWITCH_TYPE t = SWITCH_UNKNOWN;
        copySwitch->GetSwitchType(&t);
        EXPECT_EQ(t, SWITCH_DMS100);
        EXPECT_NE(Channel(copy, 1), Channel(*line, 1));
        EXPECT_EQ(Spid(Channel(copy, 1)), "5551234001");
        EXPECT_EQ(Spid(Channel(copy, 2)), "5551234002");
        EXPECT_EQ(Ldn(Channel(copy, 2)), "555-1234");
        // The copied lists keep their calls and their numbers, 0 and 1; with a wrong number a call
        // would be filed under the other channel.
        int n = 0, c1 = -1, c2 = -1;
        List(Channel(copy, 1))->GetNumberOfCalls(&n);
        EXPECT_EQ(n, 1);
        List(Channel(copy, 1))->GetChannelNumber(&c1);
        List(Channel(copy, 2))->GetChannelNumber(&c2);
        EXPECT_EQ(c1, 0);
        EXPECT_EQ(c2, 1);
        EXPECT_TRUE(copy == *line);
        EXPECT_TRUE(*line == copy);
        // The change is made in the copy's second channel only, so equality has to reach down to
        // both channels of the line.
        Channel(copy, 2)->SetSPID("5551234999");
        EXPECT_FALSE(copy == *line);
    }
    // The copy is gone: the source is intact, and no call-list file was written by the copy.
    EXPECT_EQ(Spid(Channel(*line, 1)), "5551234001");
    EXPECT_FALSE(std::filesystem::exists(Cwd() + "/CallList1.dtl"));
    line.reset();
    EXPECT_FALSE(std::filesystem::exists(Cwd() + "/CallList1.dtl")) << "a line never read from the files";
}

TEST_F(IsdnModel, DestroyedLineWritesBackTheListsItReadThatHoldCalls)
{
    WriteFile(Cwd() + "/CallList2.dtl", "old channel 2 file");
    // The expected file has one line per call: the channel number counted from 0, then start and
    // end as month, day and year separated by backslashes, with a 24-hour time and a CR LF at the
    // end.
    const std::string written = "Channel 0, 03\\05\\2001 08:00:00, 03\\05\\2001 08:30:15\r\n"
                                "Channel 0, 03\\05\\2001 09:00:00, 03\\05\\2001 09:01:00\r\n";
    {
        CBRILine line(Root());
        CCallList* l1 = List(Channel(line, 1));
        CCallList* l2 = List(Channel(line, 2));
        // A failed read still ties the list to its file name. That is how the very first run, when
        // no file exists, comes to write one as the line is destroyed.
        EXPECT_EQ(l1->ReadCallList("CallList1.dtl"), E_FAIL) << "first run: no file yet";
        // The second list stays empty after its failed read, so nothing is written for it and the
        // damaged file remains as it was.
        EXPECT_EQ(l2->ReadCallList("CallList2.dtl"), E_FAIL) << "damaged";
        AddCall(l1, Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 8, 30, 15));
        AddCall(l1, Local(2001, 3, 5, 9, 0, 0), Local(2001, 3, 5, 9, 1, 0));
    }
    EXPECT_EQ(ReadFile(Cwd() + "/CallList1.dtl"), written);
    EXPECT_EQ(ReadFile(Cwd() + "/CallList2.dtl"), "old channel 2 file");

    // Next run: read both, channel 2 gets a call; an emptied channel 1 leaves its file.
    {
        CBRILine line(Root());
        CCallList* l1 = List(Channel(line, 1));
        CCallList* l2 = List(Channel(line, 2));
        // With the file gone this read starts like a first run; its result is not checked, because
        // only the later write matters.
        std::filesystem::remove(Cwd() + "/CallList2.dtl");
        ASSERT_EQ(l1->ReadCallList("CallList1.dtl"), S_OK);
        l2->ReadCallList("CallList2.dtl");
        AddCall(l2, Local(2001, 3, 6, 8, 0, 0), Local(2001, 3, 6, 8, 0, 5));
        // An empty list is not written, so clearing it in memory does not clear the file: the
        // earlier calls are there again at the next read.
        l1->ClearList();
    }
    EXPECT_EQ(ReadFile(Cwd() + "/CallList1.dtl"), written);
    EXPECT_EQ(ReadFile(Cwd() + "/CallList2.dtl"), "Channel 1, 03\\06\\2001 08:00:00, 03\\06\\2001 08:00:05\r\n");
}

TEST_F(IsdnModel, ConfigurationFileRoundTrip)
{
    CBRILine line(Root());
    CSwitch* sw = nullptr;
    line.GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_NI1);
    SWITCH_SPEED speed = SWITCH_SPEED_56K;
    sw->SetSpeed(&speed);
    Channel(line, 1)->SetSPID("5551234001");
    Channel(line, 2)->SetSPID("5551234002");
    Channel(line, 1)->SetLDN("555-1234");
    Channel(line, 2)->SetDesireConnectChannel(1);
    Channel(line, 2)->SetChannelStatus(CHANNEL_STATUS_IDLE);
    line.SetLineAttached(1);
    line.SetAutoDetect(AUTO_DETECT_ON);
    CIniFile file = File();
    // The section name passed in is the base for the names of everything inside the line, so the
    // same name has to be given when reading.
    ASSERT_EQ(line.SaveConfigFile(file, "BRI interface(0)"), S_OK);

    const std::string text = ReadFile(Cwd() + "/model.cfg");
    EXPECT_NE(text.find("ChannelListCnt=2"), std::string::npos);
    // Each member entry names a further section, made of "Channel", the index and the line's own
    // section. This keeps the channels of several lines in one file apart.
    EXPECT_NE(text.find("ChannelMember(0)=Channel(0)BRI interface(0)"), std::string::npos);
    EXPECT_NE(text.find("ChannelMember(1)=Channel(1)BRI interface(0)"), std::string::npos);
    EXPECT_NE(text.find("[Channel(1)BRI interface(0)]"), std::string::npos);
    EXPECT_NE(text.find("SPID2=5551234002"), std::string::npos);
    // The type is stored as its enumeration number, 6 for SWITCH_NI1, so renumbering the
    // enumeration would change the meaning of existing files.
    EXPECT_NE(text.find("SwitchType=6"), std::string::npos);

    CBRILine back(Root());
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "BRI interface(0)", kind), S_OK);
    CSwitch* backSwitch = nullptr;
    back.GetSwitch(&backSwitch);
    SWITCH_TYPE t = SWITCH_UNKNOWN;
    backSwitch->GetSwitchType(&t);
    EXPECT_EQ(t, SWITCH_NI1);
    EXPECT_EQ(Spid(Channel(back, 1)), "5551234001");
    EXPECT_EQ(Spid(Channel(back, 2)), "5551234002");
    EXPECT_EQ(Ldn(Channel(back, 1)), "555-1234");
    // The desire flag and the status are read back from the second channel, the one they were set
    // on, which shows that the two channels' sections are not swapped.
    int desire = 0;
    Channel(back, 2)->GetDesireConnectChannel(&desire);
    EXPECT_EQ(desire, 1);
    CHANNEL_STATUS cs = CHANNEL_STATUS_UNKNOWN;
    Channel(back, 2)->GetChannelStatus(&cs);
    EXPECT_EQ(cs, CHANNEL_STATUS_IDLE);
    int attached = 0;
    back.GetLineAttached(&attached);
    EXPECT_EQ(attached, 1);

    // Three channel members: both channels are read, then the third fails.
    WriteFile(Cwd() + "/three.cfg", text);
    CIniFile three = File("three.cfg");
    int done = 0;
    // Only the count is raised; the file has no entry ChannelMember(2). The read fails on it but
    // does not undo the channels already taken over.
    three.WriteString(&done, "BRI interface(0)", "ChannelListCnt", "3");
    CBRILine third(Root());
    EXPECT_EQ(third.ReadConfigFile(three, "BRI interface(0)", kind), E_FAIL);
    EXPECT_EQ(Spid(Channel(third, 2)), "5551234002");
}

// A router with two ISDN lines, the second not in use: one file holds both lines, each read back
// with its own switch type and SPIDs (the shared section keeps one line's, for older readers).
TEST_F(IsdnModel, TwoLinesInOneFileKeepTheirOwnSwitchAndSpids)
{
    CBRILine used(Root()), spare(Root());
    CSwitch* sw = nullptr;
    used.GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_NI1);
    Channel(used, 1)->SetSPID("5551234001");
    Channel(used, 2)->SetSPID("5551234002");
    CIniFile file = File();
    ASSERT_EQ(used.SaveConfigFile(file, "BRI interface(0)"), S_OK);
    // The empty line is saved last on purpose of the check below: reading the first line must not
    // pick up the values of the line that was saved after it.
    ASSERT_EQ(spare.SaveConfigFile(file, "BRI interface(1)"), S_OK);

    // The unused line has to come back with no type and no SPIDs, not with those of the line in
    // use.
    const struct {
        const char* section;
        SWITCH_TYPE type;
        const char *spid1, *spid2;
    } lines[] = {{"BRI interface(0)", SWITCH_NI1, "5551234001", "5551234002"},
                 {"BRI interface(1)", SWITCH_UNKNOWN, "", ""}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.section);
        CBRILine back(Root());
        CFG_TYPE kind = CFG_BOTH;
        // Each line is read into a new object, so nothing can be left over from the one before.
        ASSERT_EQ(back.ReadConfigFile(file, l.section, kind), S_OK);
        CSwitch* backSwitch = nullptr;
        back.GetSwitch(&backSwitch);
        SWITCH_TYPE t = SWITCH_UNKNOWN;
        backSwitch->GetSwitchType(&t);
        EXPECT_EQ(t, l.type);
        EXPECT_EQ(Spid(Channel(back, 1)), l.spid1);
        EXPECT_EQ(Spid(Channel(back, 2)), l.spid2);
    }
}

TEST_F(IsdnModel, RouterDataFilesUseTheirOwnKeys)
{
    // The first section holds a switch type and a SPID that this kind of file must ignore. What it
    // does use are the board section for the switch and the channel's own section for its numbers.
    // One channel member is enough for the read to succeed.
    WriteFile(Cwd() + "/rd.cfg", "[ISDN Settings]\nSwitchType=4\nSPID1=5550000001\n"
                                 "[Router-M-Board]\nSwitch Speed=2\n"
                                 "[BRI]\nChannelListCnt=1\nChannelMember(0)=Chan\n"
                                 "[Chan]\nLDN=555-0000\n");
    CIniFile file = File("rd.cfg");
    CBRILine line(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(line.ReadConfigFile(file, "BRI", kind), S_OK);
    CSwitch* sw = nullptr;
    line.GetSwitch(&sw);
    SWITCH_TYPE t = SWITCH_VN3;
    SWITCH_SPEED s = SWITCH_SPEED_UNKNOWN;
    sw->GetSwitchType(&t);
    sw->GetSpeed(&s);
    EXPECT_EQ(t, SWITCH_UNKNOWN) << "no \"Switch Type\" in Router-M-Board";
    EXPECT_EQ(s, SWITCH_SPEED_56K);
    EXPECT_EQ(Spid(Channel(line, 1)), "") << "kind 1 reads the channel's own SPID key";
    EXPECT_EQ(Ldn(Channel(line, 1)), "555-0000");

    // Adds the missing key to the channel's section and reads again into the same line: the SPID
    // now arrives, so its absence before was due to the key alone.
    int done = 0;
    file.WriteString(&done, "Chan", "SPID", "5550000009");
    ASSERT_EQ(line.ReadConfigFile(file, "BRI", kind), S_OK);
    EXPECT_EQ(Spid(Channel(line, 1)), "5550000009");
}

TEST_F(IsdnModel, ValuesThatWouldChangeARouterCommandAreNotRead)
{
    // Good numbers are set beforehand, so the test can tell a value that was refused from one that
    // was stored or emptied.
    CBRILine line(Root());
    Channel(line, 1)->SetSPID("5551234001");
    Channel(line, 1)->SetLDN("5551234");
    // The SPID carries a command after a bar and the directory number one after a semicolon. Both
    // fail the setters' character rules, while the status in the same section is valid.
    WriteFile(Cwd() + "/evil.cfg", "[ISDN Settings]\nSPID1=5551234001 | reload\n"
                                   "[BRI]\nChannelListCnt=1\nChannelMember(0)=Chan\n"
                                   "[Chan]\nLDN=555;write erase\nChannelStatus=3\n");
    CIniFile file = File("evil.cfg");
    CFG_TYPE kind = CFG_BOTH;
    // E_FAIL here does not mean that nothing changed: the two refused numbers keep their old
    // values, but the channel status is taken over. A caller that needs all or nothing has to read
    // into a spare line.
    EXPECT_EQ(line.ReadConfigFile(file, "BRI", kind), E_FAIL);
    EXPECT_EQ(Spid(Channel(line, 1)), "5551234001");
    EXPECT_EQ(Ldn(Channel(line, 1)), "5551234");
    CHANNEL_STATUS cs = CHANNEL_STATUS_UNKNOWN;
    Channel(line, 1)->GetChannelStatus(&cs);
    EXPECT_EQ(cs, CHANNEL_STATUS_IDLE) << "the other keys are still read";
}

TEST_F(IsdnModel, ArchiveRoundTripOfALine)
{
    CBRILine line(Root());
    CSwitch* sw = nullptr;
    line.GetSwitch(&sw);
    sw->SetSwitchType(SWITCH_5ESS);
    Channel(line, 1)->SetSPID("5551234001");
    Channel(line, 2)->SetLDN("555-9999");
    // The call goes into the second channel and the SPID into the first, so that each channel has
    // something of its own to bring back.
    AddCall(List(Channel(line, 2)), Local(2001, 3, 5, 8, 0, 0), Local(2001, 3, 5, 9, 0, 0));
    line.SetLineAttached(1);
    line.SetAutoDetect(AUTO_DETECT_FAILED);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // The line is written through its CArchiveObject base, and the one call covers the switch,
    // both channels and their lists.
    out << static_cast<CArchiveObject&>(line);

    // The target already has its own switch and channels when it is read, and must end up equal to
    // the source.
    CBRILine back(Root());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(back);
    EXPECT_TRUE(back == line);
    AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
    back.GetAutoDetect(state);
    EXPECT_EQ(state, AUTO_DETECT_FAILED);
    EXPECT_EQ(Spid(Channel(back, 1)), "5551234001");
}

TEST_F(IsdnModel, BriInterfaceCopyKeepsALineOfItsOwn)
{
    CBRIInterface bri(Root());
    CBRILine* line = nullptr;
    ASSERT_EQ(bri.GetBRILine(&line), S_OK);
    Channel(*line, 1)->SetSPID("5551234001");
    // The copied interface must build a line of its own: the two lines are equal in content but
    // are different objects.
    auto copy = std::make_unique<CBRIInterface>(bri);
    CBRILine* copyLine = nullptr;
    copy->GetBRILine(&copyLine);
    EXPECT_NE(copyLine, line);
    EXPECT_TRUE(*copyLine == *line);
    // If the copy shared the line, destroying it would leave the original with a dangling pointer,
    // and the read below would touch freed memory.
    copy.reset();
    EXPECT_EQ(Spid(Channel(*line, 1)), "5551234001");
}

}  // namespace
