/*
 * Tests CTime, CTimeSpan and FormatTm, and the current-time calls that read the platform clock.
 * Tests built on the LocalZone fixture run in a fixed time zone, so the expected local hours do
 * not depend on the machine. They follow a time from calendar fields to seconds since 1970 and
 * back to fields, SYSTEMTIME or text, at ordinary dates, around daylight saving changes and beyond
 * the calendar range. The clock test installs a ManualClock, whose time Sleep moves forward.
 */
#include "Platform/Clock.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Local time is a fixed zone with daylight saving (US rules): standard UTC-5, daylight UTC-4,
// spring forward on the second Sunday of March at 02:00, back on the first Sunday of November.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into m_oldTz because the setenv below may invalidate this pointer.
        // m_hadTz separates an unset TZ from an empty one, so that TearDown can restore either.
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        // Makes the C library take over the new TZ. Some conversion functions need not reread the
        // variable themselves, so without this call they could stay on the old zone.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

using CTimeTest = LocalZone;

TEST_F(CTimeTest, FieldsRoundTripThroughLocalTime)
{
    const CTime t(2026, 7, 4, 13, 5, 9);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 7);
    EXPECT_EQ(t.GetDay(), 4);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 9);
    // GetDayOfWeek counts from 1 for Sunday, while wDayOfWeek below counts from 0, so the same
    // Saturday is 7 here and 6 there.
    EXPECT_EQ(t.GetDayOfWeek(), 7); // a Saturday
    EXPECT_EQ(t.GetTime(), 1783184709); // 17:05:09 UTC (daylight time)

    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wDayOfWeek, 6);
    EXPECT_EQ(CTime(st), t);
}

TEST_F(CTimeTest, ArithmeticAcrossDaylightSavingChanges)
{
    // The spring day has 23 hours, the autumn day 25.
    EXPECT_EQ((CTime(2026, 3, 9, 0, 0, 0) - CTime(2026, 3, 8, 0, 0, 0)).GetTotalHours(), 23);
    EXPECT_EQ((CTime(2026, 11, 2, 0, 0, 0) - CTime(2026, 11, 1, 0, 0, 0)).GetTotalHours(), 25);
    // Noon to noon over the change: the wall clock reads noon again.
    const CTime noon(2026, 3, 7, 12, 0, 0);
    // A span counts elapsed seconds, not wall clock hours. The clock skips from 02:00 to 03:00 on
    // 8 March, so noon to noon is 23 hours, and adding 24 would read 13:00.
    const CTime next = noon + CTimeSpan(0, 23, 0, 0);
    EXPECT_EQ(next.GetDay(), 8);
    EXPECT_EQ(next.GetHour(), 12);
    // A time inside the skipped hour still gives a time (not -1/0).
    const CTime gap(2026, 3, 8, 2, 30, 0);
    EXPECT_GT(gap.GetTime(), 0);
    EXPECT_EQ(gap.GetDay(), 8);
    // Out-of-range fields roll over.
    EXPECT_EQ(CTime(2026, 2, 30, 0, 0, 0), CTime(2026, 3, 2, 0, 0, 0));
    EXPECT_TRUE(CTime(2026, 1, 1, 0, 0, 0) < CTime(2026, 1, 1, 0, 0, 1));
}

TEST_F(CTimeTest, FormatUsesEnglishNamesAndTheSystemsPatterns)
{
    // Names must not follow the locale: try a non-English one when the system has it.
    const std::string oldLocale = std::setlocale(LC_TIME, nullptr);
    // If the locale is missing, setlocale returns null and changes nothing, so the test still runs
    // with the current names. The old name was copied first because a later setlocale may
    // overwrite the returned text.
    std::setlocale(LC_TIME, "de_DE.UTF-8");

    const CTime t(2026, 2, 3, 9, 7, 5); // a Tuesday, 14:07:05 UTC
    // 3 February is day 31 + 3 = 34, hence 034 for %j. The # flag drops leading zeros, an unknown
    // letter such as %Q is copied as it stands, and a single percent sign at the end is kept.
    const struct {
        const char* fmt;
        const char* expected;
    } cases[] = {
        {"%m\\%d\\%Y %H:%M:%S", "02\\03\\2026 09:07:05"},
        {"Date: %A, %B %d, %Y", "Date: Tuesday, February 03, 2026"},
        {"\r\nclock set %H:%M:%S %d %B %Y\r\n\r\n", "\r\nclock set 09:07:05 03 February 2026\r\n\r\n"},
        {"%a %b %y %I%p %j", "Tue Feb 26 09AM 034"},
        {"%#d.%#m %#H", "3.2 9"},
        {"100%% %Q", "100% %Q"},
        {"end%", "end%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(t.Format(c.fmt), c.expected) << c.fmt;
    EXPECT_STREQ(t.FormatGmt("GMT Time: %H:%M:%S"), "GMT Time: 14:07:05");
    // On the twelve-hour clock 23 becomes 11 PM, and midnight reads 12 AM rather than 00.
    EXPECT_STREQ(CTime(2026, 2, 3, 23, 0, 0).Format("%I %p"), "11 PM");
    EXPECT_STREQ(CTime(2026, 2, 3, 0, 0, 0).Format("%I %p"), "12 AM");

    std::setlocale(LC_TIME, oldLocale.c_str());
}

TEST_F(CTimeTest, TimesAfter2038KeepTheirFields)
{
    // The count is above 2147483647, the largest signed 32-bit value, so narrowing it anywhere on
    // the way would change the fields.
    const CTime t(2100, 1, 1, 0, 0, 0);
    EXPECT_EQ(t.GetTime(), int64_t{4102462800}); // 05:00 UTC
    EXPECT_EQ(t.GetYear(), 2100);
    EXPECT_STREQ(t.Format("%m\\%d\\%Y %H:%M:%S %y"), "01\\01\\2100 00:00:00 00");
    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2100);
    EXPECT_EQ(CTime(st), t);

    // The ends of the calendar range.
    EXPECT_STREQ(CTime(static_cast<time_t>(CTime::kMaxTime)).FormatGmt("%Y-%m-%d %H:%M:%S"), "9999-12-31 23:59:59");
    EXPECT_STREQ(CTime(static_cast<time_t>(CTime::kMinTime)).FormatGmt("%Y-%m-%d %H:%M:%S"), "0001-01-01 00:00:00");
    EXPECT_EQ(CTime(static_cast<time_t>(CTime::kMaxTime)).GetYear(), 9999);
    // Local time is five hours behind GMT, so the earliest moment falls at 19:00 on the last day
    // of the year before.
    EXPECT_STREQ(CTime(static_cast<time_t>(CTime::kMinTime)).Format("%Y %y"), "0000 00"); // local: year 0
}

TEST_F(CTimeTest, TimesWithoutCalendarFormAnswerNothingAndNeverOverflow)
{
    const int64_t lastLocalTime = int64_t{67768036191676799}; // the C library's last year still fits an int
    // The first two values lie one second outside the range. lastLocalTime is one the C library
    // can still convert, so the class has to apply its own limit to refuse it.
    for (int64_t v : {CTime::kMaxTime + 1, CTime::kMinTime - 1, lastLocalTime, -lastLocalTime, INT64_MAX,
                      INT64_MIN}) {
        SCOPED_TRACE(v);
        const CTime t(static_cast<time_t>(v));
        EXPECT_EQ(t.GetYear(), 0);
        EXPECT_EQ(t.GetMonth(), 0);
        EXPECT_EQ(t.GetDay(), 0);
        EXPECT_EQ(t.GetDayOfWeek(), 0);
        EXPECT_STREQ(t.Format("%Y %y %c"), "");
        EXPECT_STREQ(t.FormatGmt("%Y"), "");
        struct tm parts {};
        EXPECT_FALSE(t.GetLocalTm(&parts));
        EXPECT_FALSE(t.GetGmtTm(&parts));
        SYSTEMTIME st{};
        EXPECT_FALSE(t.GetAsSystemTime(st));
        // Only the calendar view is missing: the stored count comes back unchanged, even for
        // INT64_MIN.
        EXPECT_EQ(t.GetTime(), v);
    }

    // Fields that form no time in range give 0.
    for (auto fields : {std::array<int, 6>{INT_MAX, 1, 1, 0, 0, 0}, std::array<int, 6>{INT_MIN, 1, 1, 0, 0, 0},
                        std::array<int, 6>{10000, 1, 2, 0, 0, 0}, std::array<int, 6>{2026, INT_MIN, 1, 0, 0, 0},
                        std::array<int, 6>{9999, INT_MAX, 1, 0, 0, 0}, std::array<int, 6>{2026, 1, 1, INT_MAX, 0, 0}})
        EXPECT_EQ(CTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]).GetTime(), 0) << fields[0];

    // Arithmetic stops at the ends.
    const CTime last(static_cast<time_t>(INT64_MAX)), first(static_cast<time_t>(INT64_MIN));
    EXPECT_EQ(last + CTimeSpan(1), last);
    EXPECT_EQ(first - CTimeSpan(1), first);
    // The true difference is 2^64 - 1, which no signed 64-bit value can hold, so it stops at the
    // nearest end.
    EXPECT_EQ((last - first).GetTimeSpan(), INT64_MAX);
    EXPECT_EQ((first - last).GetTimeSpan(), INT64_MIN);
    CTime moved = first;
    // A negative span moves backwards even through +=, so this addition has to stop at the lower
    // end.
    moved += CTimeSpan(INT64_MIN);
    EXPECT_EQ(moved, first);
    EXPECT_EQ(CTimeSpan(INT64_MAX) + CTimeSpan(INT64_MAX), CTimeSpan(INT64_MAX));

    // Broken-down times from elsewhere format whatever their fields.
    struct tm big {};
    big.tm_year = INT_MAX;
    big.tm_yday = INT_MAX;
    big.tm_mon = INT_MAX;
    // tm_year counts from 1900 and tm_yday from 0, so the output is 2147483647 + 1900 = 2147485547
    // and 2147483647 + 1 = 2147483648. Both sums need a type wider than int.
    EXPECT_EQ(platform::FormatTm("%Y %y %j", big), "2147485547 47 2147483648");
    big.tm_year = INT_MIN;
    // INT_MIN + 1900 is -2147481748. Its remainder by 100 is -48, and adding 100 brings it into 0
    // to 99 as 52.
    EXPECT_EQ(platform::FormatTm("%y", big), "52");
}

TEST(CTimeSpanTest, PartsAndFormat)
{
    const CTimeSpan s(2, 3, 4, 5);
    EXPECT_EQ(s.GetDays(), 2);
    EXPECT_EQ(s.GetHours(), 3);
    EXPECT_EQ(s.GetMinutes(), 4);
    EXPECT_EQ(s.GetSeconds(), 5);
    // The total getters convert the whole span, 2 * 24 + 3 = 51 hours, while the plain ones above
    // give what is left below the next larger unit.
    EXPECT_EQ(s.GetTotalHours(), 51);
    EXPECT_EQ(s.GetTotalMinutes(), 51 * 60 + 4);
    EXPECT_EQ(s.GetTotalSeconds(), 183845);
    EXPECT_STREQ(s.Format("%D:%H:%M:%S"), "2:03:04:05");
    EXPECT_STREQ(s.Format("%H:%M:%S"), "03:04:05"); // hours below a day, as the original
    EXPECT_STREQ(CTimeSpan(0).Format("%H:%M:%S %% %x"), "00:00:00 % %x");
    EXPECT_EQ(CTimeSpan(10) + CTimeSpan(5), CTimeSpan(15));
    EXPECT_TRUE(CTimeSpan(10) > CTimeSpan(5));
}

TEST_F(CTimeTest, CurrentTimeComesFromThePlatformClock)
{
    // 2026-02-03 14:07:05.250 UTC.
    auto clock = std::make_shared<platform::ManualClock>(0, int64_t{1770127625} * 1000 + 250);
    platform::ScopedClock use(clock);

    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1770127625);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(st.wDayOfWeek, 2);
    GetSystemTime(&st);
    EXPECT_EQ(st.wHour, 14);

    // One hour of Sleep takes the manual clock from 09:07 to 10:07 local time.
    Sleep(3600 * 1000);
    EXPECT_EQ(CTime::GetCurrentTime().GetHour(), 10);
    clock->SetWallMs(0);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 0);
}

} // namespace
