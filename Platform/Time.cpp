/*
 * Turns the platform clock's milliseconds and CTime's seconds into calendar fields and text, and
 * calendar fields back into seconds. Conversions to fields pass through ToLocal or ToGmt, so the
 * getters, Format and GetAsSystemTime share one rule for which times have a calendar form. CTime's
 * text then comes from platform::FormatTm, which uses the English tables here and leaves only a
 * few numeric and zone codes to strftime. The way back goes through mktime in the CTime
 * constructor. CTimeSpan needs no calendar and splits its seconds by plain division.
 */
#include "Platform/Time.h"

#include "Platform/Clock.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The order is fixed by struct tm: days are indexed by tm_wday with Sunday as 0, months by tm_mon
// with January as 0.
const char* const kDayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// FormatTm takes any struct tm, so an index outside the table gives "?" instead of reading past
// its end.
const char* Pick(const char* const* names, int n, int i) { return (i >= 0 && i < n) ? names[i] : "?"; }

// The width is a minimum, not a limit: 7 with width 2 gives "07", and a longer number is written
// whole. With noZeros the width is ignored.
void Num(std::string& out, long v, int width, bool noZeros)
{
    char buf[32];
    if (noZeros)
        std::snprintf(buf, sizeof buf, "%ld", v);
    else
        std::snprintf(buf, sizeof buf, "%0*ld", width, v);
    out += buf;
}

// The C library breaks down times whose year is beyond int as long as tm_year still fits; such
// a time has no year we can answer, so it is refused like one the library refuses.
bool YearFits(const struct tm& t)
{
    // The 1900 is taken from the limit because adding it to tm_year could itself overflow.
    return t.tm_year <= INT_MAX - 1900;
}

bool ToLocal(int64_t t, struct tm* out)
{
    // The range is tested in 64 bits before the cast to time_t and before the library sees the
    // value.
    if (!CTime::IsInRange(t))
        return false;
    const auto tt = static_cast<time_t>(t);
    return localtime_r(&tt, out) != nullptr && YearFits(*out);
}

bool ToGmt(int64_t t, struct tm* out)
{
    if (!CTime::IsInRange(t))
        return false;
    const auto tt = static_cast<time_t>(t);
    return gmtime_r(&tt, out) != nullptr && YearFits(*out);
}

void FillSystemTime(const struct tm& t, int ms, SYSTEMTIME* st)
{
    // struct tm counts years from 1900 and months from 0, so 124 and 11 become 2024 and 12. The
    // weekday needs no shift, as both sides use 0 for Sunday.
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

void NowSystemTime(SYSTEMTIME* st, bool local)
{
    if (!st)
        return;
    const int64_t ms = platform::CurrentClock()->WallMs();
    int64_t secs = ms / 1000;
    int64_t rest = ms % 1000;
    // Division rounds toward zero, so times before 1970 need a step down: -1 ms gives 0 and -1,
    // corrected to second -1 and 999 ms.
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    struct tm t {};
    // A refused conversion may already have written to t, so it is cleared to give a fixed result:
    // year 1900, month 1, day 0.
    if (!(local ? ToLocal(secs, &t) : ToGmt(secs, &t)))
        std::memset(&t, 0, sizeof t);
    FillSystemTime(t, static_cast<int>(rest), st);
}

} // namespace

void GetLocalTime(SYSTEMTIME* st) { NowSystemTime(st, true); }
void GetSystemTime(SYSTEMTIME* st) { NowSystemTime(st, false); }

namespace platform {

std::string FormatTm(const char* fmt, const struct tm& t)
{
    std::string out;
    if (!fmt)
        return out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Marks the '%', so that an unknown code or an unfinished "%#" can be copied out just as
        // it was written.
        const char* start = p;
        bool noZeros = false;
        // For "%#d" on the 5th, p steps over the '#', c becomes 'd' and "5" is written instead of
        // "05".
        if (p[1] == '#') {
            noZeros = true;
            ++p;
        }
        const char c = p[1];
        if (!c) { // a lone '%' at the end is kept
            out.append(start);
            break;
        }
        ++p;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (c) {
        case 'a': out += Pick(kDayShort, 7, t.tm_wday); break;
        case 'A': out += Pick(kDayLong, 7, t.tm_wday); break;
        case 'b': case 'h': out += Pick(kMonthShort, 12, t.tm_mon); break;
        case 'B': out += Pick(kMonthLong, 12, t.tm_mon); break;
        case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
        case 'd': Num(out, t.tm_mday, 2, noZeros); break;
        case 'e': Num(out, t.tm_mday, 0, true); break;
        case 'H': Num(out, t.tm_hour, 2, noZeros); break;
        case 'I': Num(out, hour12, 2, noZeros); break;
        // tm_yday counts from 0, so January 1 is "001". The 1L does the sum in long, which is
        // wider than int on 64-bit Linux.
        case 'j': Num(out, t.tm_yday + 1L, 3, noZeros); break;
        case 'm': Num(out, t.tm_mon + 1L, 2, noZeros); break;
        case 'M': Num(out, t.tm_min, 2, noZeros); break;
        case 'S': Num(out, t.tm_sec, 2, noZeros); break;
        case 'w': Num(out, t.tm_wday, 1, noZeros); break;
        // The second % 100 keeps negative years within 0 to 99: year -1 gives -1, then 99, and
        // still 99.
        case 'y': Num(out, ((t.tm_year + 1900L) % 100 + 100) % 100, 2, noZeros); break;
        case 'Y': Num(out, t.tm_year + 1900L, 4, noZeros); break;
        case 'c': // date and time as the C locale writes them
            // The inner format holds only simple codes, so the recursion is one level deep. The
            // '#' flag is not passed on, so "%#c" prints like "%c".
            out += FormatTm("%m/%d/%y %H:%M:%S", t);
            break;
        case 'x': out += FormatTm("%m/%d/%y", t); break;
        case 'X': case 'T': out += FormatTm("%H:%M:%S", t); break;
        case 'D': out += FormatTm("%m/%d/%y", t); break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        case 'U': case 'W': case 'z': case 'Z': case 'u': case 'V': case 'G': case 'g': {
            // Numeric or zone codes: the C library writes these without names.
            char spec[3] = {'%', c, 0};
            char buf[64];
            const size_t n = std::strftime(buf, sizeof buf, spec, &t);
            out.append(buf, n);
            break;
        }
        // p is on the code letter by now, so the length covers the whole sequence: 3 characters
        // for "%#q".
        default: out.append(start, static_cast<size_t>(p - start + 1)); break;
        }
    }
    return out;
}

} // namespace platform

int64_t CTimeSpan::SaturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int64_t CTimeSpan::SaturatingSub(int64_t a, int64_t b)
{
    int64_t r;
    // Here the sign test is reversed, because taking away a negative number moves up: INT64_MAX -
    // (-1) stays at INT64_MAX.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_span(static_cast<int64_t>(days) * 86400 + static_cast<int64_t>(hours) * 3600 +
             static_cast<int64_t>(minutes) * 60 + seconds)
{
}

CString CTimeSpan::Format(const char* fmt) const
{
    std::string out;
    if (!fmt)
        return CString();
    for (const char* p = fmt; *p; ++p) {
        // A '%' at the very end has no code after it and is kept as text.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        // Days have no fixed width, the other fields have two digits: 93784 seconds with "%D
        // %H:%M:%S" give "1 02:03:04".
        case 'D': Num(out, static_cast<long>(GetDays()), 0, true); break;
        case 'H': Num(out, GetHours(), 2, false); break;
        case 'M': Num(out, GetMinutes(), 2, false); break;
        case 'S': Num(out, GetSeconds(), 2, false); break;
        case '%': out += '%'; break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return CString(std::move(out));
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    // Year and month as struct tm counts them, which may not fit an int.
    const int64_t tmYear = static_cast<int64_t>(year) - 1900;
    const int64_t tmMon = static_cast<int64_t>(month) - 1;
    // Returning early leaves m_time at 0. The month needs only a lower test, because subtracting 1
    // from an int cannot pass the upper end.
    if (tmYear < INT32_MIN || tmYear > INT32_MAX || tmMon < INT32_MIN)
        return;
    struct tm t {};
    t.tm_year = static_cast<int>(tmYear);
    t.tm_mon = static_cast<int>(tmMon);
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    // mktime reads the fields as local time and answers -1 on failure; m_time is set only from an
    // accepted result.
    const time_t r = mktime(&t);
    if (r != static_cast<time_t>(-1) && IsInRange(static_cast<int64_t>(r)))
        m_time = static_cast<int64_t>(r);
}

// The weekday and milliseconds are ignored: the date determines the first, and a CTime holds whole
// seconds.
CTime::CTime(const SYSTEMTIME& st, int dst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst)
{
}

CTime CTime::GetCurrentTime()
{
    const int64_t ms = platform::CurrentClock()->WallMs();
    // Rounds down as NowSystemTime does, so both name the same second for a clock before 1970.
    return CTime(static_cast<time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0)));
}

bool CTime::GetLocalTm(struct tm* out) const { return out && ToLocal(m_time, out); }
bool CTime::GetGmtTm(struct tm* out) const { return out && ToGmt(m_time, out); }

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    // Converts into a local struct first, so st is left untouched on failure.
    struct tm t {};
    if (!ToLocal(m_time, &t))
        return false;
    FillSystemTime(t, 0, &st);
    return true;
}

namespace {
// One local-time field of a time, or 0 when it has no calendar form. The local year of an
// in-range time lies within 0..10000, so the sums cannot overflow.
template <class Field>
int LocalField(int64_t time, Field field)
{
    // Each getter converts the time anew; GetLocalTm gives all fields from one conversion. An
    // hour, minute or second of 0 can be a real value, so only year, month, day or weekday reveals
    // a failure.
    struct tm t {};
    return ToLocal(time, &t) ? field(t) : 0;
}
} // namespace

int CTime::GetYear() const { return LocalField(m_time, [](const tm& t) { return t.tm_year + 1900; }); }
int CTime::GetMonth() const { return LocalField(m_time, [](const tm& t) { return t.tm_mon + 1; }); }
int CTime::GetDay() const { return LocalField(m_time, [](const tm& t) { return t.tm_mday; }); }
int CTime::GetHour() const { return LocalField(m_time, [](const tm& t) { return t.tm_hour; }); }
int CTime::GetMinute() const { return LocalField(m_time, [](const tm& t) { return t.tm_min; }); }
int CTime::GetSecond() const { return LocalField(m_time, [](const tm& t) { return t.tm_sec; }); }
// Counts from 1, unlike wDayOfWeek and "%w", where Sunday is 0.
int CTime::GetDayOfWeek() const { return LocalField(m_time, [](const tm& t) { return t.tm_wday + 1; }); }

CString CTime::Format(const char* fmt) const
{
    struct tm t {};
    if (!ToLocal(m_time, &t))
        return CString();
    return CString(platform::FormatTm(fmt, t));
}

CString CTime::FormatGmt(const char* fmt) const
{
    struct tm t {};
    // Differs from Format only in this conversion, so the date and hour do not depend on the PC's
    // time zone.
    if (!ToGmt(m_time, &t))
        return CString();
    return CString(platform::FormatTm(fmt, t));
}
