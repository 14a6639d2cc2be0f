/*
 * Records the start and end of one call and carries them through archives and ini files. An end of
 * 0 marks a running call, and that meaning runs through the getters, the duration and both ini
 * conversions. SetStart and SetEnd store a time and then send a message, while SetTimes and
 * AnnounceTimes split these two steps for the call list. The channel number is set at construction
 * and is neither assigned, compared nor saved.
 */
#include "Devstore/CallDetail.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <ctime>

namespace {

// Slot i here, in kEndKeys and in the int[6] arrays of Fields and FromFields means the same part:
// year, month, day, hour, minute, second.
const char* const kStartKeys[6] = {"Time_Year start", "Time_Month start", "Time_Day start",
                                   "Time_Hour start", "Time_Minute start", "Time_Second start"};
const char* const kEndKeys[6] = {"Time_Year end", "Time_Month end", "Time_Day end",
                                 "Time_Hour end", "Time_Minute end", "Time_Second end"};

// Local-time fields of t; all 0 for the time 0 (a running call's end) or one that has no local form.
void Fields(const CTime& t, int out[6])
{
    for (int i = 0; i < 6; ++i)
        out[i] = 0;
    struct tm tm {};
    if (t.GetTime() == 0 || !t.GetLocalTm(&tm))
        return;
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
    // 2024 and 1.
    out[0] = tm.tm_year + 1900;
    out[1] = tm.tm_mon + 1;
    out[2] = tm.tm_mday;
    out[3] = tm.tm_hour;
    out[4] = tm.tm_min;
    out[5] = tm.tm_sec;
}

// The local time of the fields; fields that form no valid date give -1, except all 0 where
// zeroIsRunning (the end of a running call) gives 0.
CTime FromFields(const int f[6], bool zeroIsRunning)
{
    bool allZero = true;
    for (int i = 0; i < 6; ++i)
        allZero = allZero && f[i] == 0;
    if (allZero && zeroIsRunning)
        return CTime(static_cast<time_t>(0));
    // All-zero fields that are not a running end also fail here, because year 0 is below 1970.
    if (f[0] < 1970 || f[0] > 9999 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] < 0 ||
        f[3] > 23 || f[4] < 0 || f[4] > 59 || f[5] < 0 || f[5] > 59)
        return CTime(static_cast<time_t>(-1));
    // The last argument of -1 leaves it to the library to work out whether daylight saving time
    // applies.
    CTime t(f[0], f[1], f[2], f[3], f[4], f[5], -1);
    // A day past the month's end rolls over: 30 February 2023 becomes 2 March, and day 2 differs
    // from 30. A result of 0 is refused because it would read as a running call.
    if (t.GetTime() <= 0 || t.GetDay() != f[2])
        return CTime(static_cast<time_t>(-1));
    return t;
}

}  // namespace

CCallDetail::CCallDetail(CRouterData** root, int channel)
    : CUniqueListMember(root), m_nChannel(channel), m_start(CTime::GetCurrentTime()), m_end(static_cast<time_t>(0))
{
}

CCallDetail::CCallDetail(CCallDetail& source) : CUniqueListMember(source), m_nChannel(-1)
{
    // Assignment leaves the channel number alone, so the copy has to fetch it here; -1 remains if
    // that fails.
    source.GetChannelNumber(&m_nChannel);
    CCallDetail::operator=(source);
}

CCallDetail::~CCallDetail() = default;

void CCallDetail::SetTimes(const CTime& start, const CTime& end)
{
    // Both times change in one locked step, so a reader using Locked does not meet a new start
    // with an old end.
    Locked([&] {
        m_start = start;
        m_end = end;
        return S_OK;
    });
}

void CCallDetail::AnnounceTimes()
{
    SendChangedMessage(MT_DATA_CALL_DETAIL_START_CHANGED);
    SendChangedMessage(MT_DATA_CALL_DETAIL_END_CHANGED);
}

HRESULT CCallDetail::GetStart(CTime& start)
{
    return Locked([&] {
        start = m_start;
        return S_OK;
    });
}

HRESULT CCallDetail::SetStart(const CTime& start)
{
    HRESULT hr = Locked([&] {
        m_start = start;
        return S_OK;
    });
    // The message goes out after Locked has returned, and only if the time was stored.
    if (SUCCEEDED(hr))
        SendChangedMessage(MT_DATA_CALL_DETAIL_START_CHANGED);
    return hr;
}

HRESULT CCallDetail::GetEnd(CTime& end)
{
    return Locked([&] {
        end = m_end;
        // S_FALSE is still a success code, so FAILED() does not catch a running call; comparison
        // and copying rely on that.
        return m_end.GetTime() == 0 ? S_FALSE : S_OK;
    });
}

HRESULT CCallDetail::SetEnd(const CTime& end)
{
    HRESULT hr = Locked([&] {
        m_end = end;
        return S_OK;
    });
    if (SUCCEEDED(hr))
        SendChangedMessage(MT_DATA_CALL_DETAIL_END_CHANGED);
    return hr;
}

HRESULT CCallDetail::GetDuration(CTimeSpan& duration)
{
    return Locked([&] {
        // A running call is measured up to now, so the answer grows: started at 10:00:00 and asked
        // at 10:05:30, it gives 5 minutes 30 seconds.
        CTime end = m_end.GetTime() == 0 ? CTime::GetCurrentTime() : m_end;
        duration = end - m_start;
        return S_OK;
    });
}

HRESULT CCallDetail::GetChannelNumber(int* channel) { return GetField(m_nChannel, channel); }

CCallDetail& CCallDetail::operator=(CCallDetail& source)
{
    if (&source == this)
        return *this;
    CTime start, end;
    source.GetStart(start);
    source.GetEnd(end);
    SetTimes(start, end);
    CUniqueListMember::operator=(source);
    return *this;
}

int CCallDetail::operator==(CCallDetail& other)
{
    if (&other == this)
        return 1;
    CTime s1, s2, e1, e2;
    if (FAILED(GetStart(s1)) || FAILED(other.GetStart(s2)) || FAILED(GetEnd(e1)) || FAILED(other.GetEnd(e2)))
        return 0;
    // Two running calls with the same start are equal, since both ends are 0.
    return s1 == s2 && e1 == e2 ? 1 : 0;
}

long CCallDetail::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_start << m_end;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CCallDetail::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        CTime start, end;
        // Both times are read into locals first, in the order they were saved, so an exception
        // while reading leaves the members as they were.
        ar.ReadTimeOrLong(start).ReadTimeOrLong(end);
        m_start = start;
        m_end = end;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CCallDetail::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        int start[6], end[6];
        Fields(m_start, start);
        // A running call is written as six zeros, which ReadConfigFile turns back into 0.
        Fields(m_end, end);
        for (int i = 0; i < 6; ++i)
            if (!devstore::WriteIniInt(file, section, kStartKeys[i], start[i]))
                return E_FAIL;
        for (int i = 0; i < 6; ++i)
            if (!devstore::WriteIniInt(file, section, kEndKeys[i], end[i]))
                return E_FAIL;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CCallDetail::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        int start[6], end[6];
        for (int i = 0; i < 6; ++i) {
            // The fallback is 0, so without its keys the start becomes -1 while the end becomes
            // that of a running call.
            start[i] = devstore::ReadIniInt(file, section, kStartKeys[i], 0);
            end[i] = devstore::ReadIniInt(file, section, kEndKeys[i], 0);
        }
        m_start = FromFields(start, false);
        m_end = FromFields(end, true);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::ReadConfigFile(file, section, type);
}
