// CTime (seconds since 1970, shown in local time), CTimeSpan (seconds) and SYSTEMTIME.
// Month and day names are English whatever the locale.
//
// A CTime holds any 64-bit count, but only the times of the years 1 to 9999 (UTC, kMinTime to
// kMaxTime) have a calendar form: for any other the broken-down time and Format fail and the field
// getters answer 0. Arithmetic saturates at the ends of the 64-bit range.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <ctime>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;        // 1..31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Now, from the platform clock, in local time and in UTC.
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(int64_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds);

    int64_t GetTimeSpan() const { return m_span; }
    LONGLONG GetDays() const { return m_span / 86400; }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    // %D whole days, %H hours 00-23, %M minutes, %S seconds, %% a percent sign; other text is kept.
    CString Format(const char* fmt) const;

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(SaturatingAdd(m_span, o.m_span)); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(SaturatingSub(m_span, o.m_span)); }
    CTimeSpan& operator+=(CTimeSpan o) { return *this = *this + o; }
    CTimeSpan& operator-=(CTimeSpan o) { return *this = *this - o; }
    friend auto operator<=>(CTimeSpan, CTimeSpan) = default;
    friend bool operator==(CTimeSpan, CTimeSpan) = default;

    // a + b and a - b, held at the 64-bit range's ends instead of overflowing.
    static int64_t SaturatingAdd(int64_t a, int64_t b);
    static int64_t SaturatingSub(int64_t a, int64_t b);

private:
    int64_t m_span = 0;
};

class CTime {
public:
    // 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the times with a calendar form.
    static constexpr int64_t kMinTime = -62135596800;
    static constexpr int64_t kMaxTime = 253402300799;
    static constexpr bool IsInRange(int64_t t) { return t >= kMinTime && t <= kMaxTime; }

    CTime() = default;
    CTime(time_t t) : m_time(static_cast<int64_t>(t)) {}
    // Local time; dst < 0 lets the system decide (right across daylight-saving changes),
    // 0 standard time, > 0 daylight time. Out-of-range fields roll over (Feb 30 is Mar 2);
    // a time the system cannot represent, or outside kMinTime..kMaxTime, gives 0.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& st, int dst = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return static_cast<time_t>(m_time); }
    // Local-time fields; 0 for a time without a calendar form.
    int GetYear() const;
    int GetMonth() const;      // 1..12
    int GetDay() const;        // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday

    // Broken-down local / UTC time; false when the time cannot be represented.
    bool GetLocalTm(struct tm* out) const;
    bool GetGmtTm(struct tm* out) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime codes with English names (%a %A %b %B %p %c %x), in local time or UTC;
    // "%#d" style drops leading zeros. Unknown codes are kept as written.
    CString Format(const char* fmt) const;
    CString FormatGmt(const char* fmt) const;

    CTimeSpan operator-(CTime o) const { return CTimeSpan(CTimeSpan::SaturatingSub(m_time, o.m_time)); }
    CTime operator+(CTimeSpan s) const
    {
        return CTime(static_cast<time_t>(CTimeSpan::SaturatingAdd(m_time, s.GetTimeSpan())));
    }
    CTime operator-(CTimeSpan s) const
    {
        return CTime(static_cast<time_t>(CTimeSpan::SaturatingSub(m_time, s.GetTimeSpan())));
    }
    CTime& operator+=(CTimeSpan s) { return *this = *this + s; }
    CTime& operator-=(CTimeSpan s) { return *this = *this - s; }
    friend auto operator<=>(CTime, CTime) = default;
    friend bool operator==(CTime, CTime) = default;

private:
    int64_t m_time = 0;
};

namespace platform {
// strftime over a broken-down time with English names; used by CTime::Format. Any field values
// are safe (the year is counted in 64 bits).
std::string FormatTm(const char* fmt, const struct tm& t);
} // namespace platform
