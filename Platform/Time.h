// CTime (seconds since 1970, shown in local time), CTimeSpan (seconds) and SYSTEMTIME.
// Month and day names are English whatever the locale.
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

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o) { m_span += o.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { m_span -= o.m_span; return *this; }
    friend auto operator<=>(CTimeSpan, CTimeSpan) = default;
    friend bool operator==(CTimeSpan, CTimeSpan) = default;

private:
    int64_t m_span = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(time_t t) : m_time(static_cast<int64_t>(t)) {}
    // Local time; dst < 0 lets the system decide (right across daylight-saving changes),
    // 0 standard time, > 0 daylight time. Out-of-range fields roll over (Feb 30 is Mar 2);
    // a time the system cannot represent gives 0.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& st, int dst = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return static_cast<time_t>(m_time); }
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

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(static_cast<time_t>(m_time + s.GetTimeSpan())); }
    CTime operator-(CTimeSpan s) const { return CTime(static_cast<time_t>(m_time - s.GetTimeSpan())); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    friend auto operator<=>(CTime, CTime) = default;
    friend bool operator==(CTime, CTime) = default;

private:
    int64_t m_time = 0;
};

namespace platform {
// strftime over a broken-down time with English names; used by CTime::Format.
std::string FormatTm(const char* fmt, const struct tm& t);
} // namespace platform
