/*
 * Holds a time, a type and a status and carries them between objects, archives and INI sections.
 * Callers and assignment change the fields through setters, while the archive and INI readers fill
 * them directly. The archive takes the time as one value; an INI section gets it split into local
 * calendar parts, which the reader checks and joins again. Saving and loading end with the
 * CUniqueListMember part and return early if the message's own part fails.
 */
#include "Devstore/RouterMessage.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <new>

namespace {
constexpr const char* kHeading = "RouterMessage";
}  // namespace

CRouterMessage::CRouterMessage(CRouterData** root)
    : CUniqueListMember(root), m_time(CTime::GetCurrentTime())
{
}

// The current time is only a starting value: the assignment in the body replaces it with the
// source's time if that can be read.
CRouterMessage::CRouterMessage(CRouterMessage& source)
    : CUniqueListMember(source), m_time(CTime::GetCurrentTime())
{
    CRouterMessage::operator=(source);
}

CRouterMessage::~CRouterMessage() = default;

// The nothrow form of new yields null when memory runs out, so the caller then gets E_FAIL and a
// null *out rather than an exception.
HRESULT CRouterMessage::InstantiateRouterMessage(CRouterData** root, CRouterMessage** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = new (std::nothrow) CRouterMessage(root);
    return *out ? S_OK : E_FAIL;
}

// Each field is read and set on its own, so one that cannot be read from the source keeps its
// present value here while the others are still copied.
CRouterMessage& CRouterMessage::operator=(CRouterMessage& source)
{
    if (&source == this)
        return *this;
    CTime time;
    if (SUCCEEDED(source.GetMessageTime(&time)))
        SetMessageTime(time);
    int type = 0;
    if (SUCCEEDED(source.GetMessageType(&type)))
        SetMessageType(type);
    MESSAGE_STATUS status = MESSAGE_STATUS_1;
    if (SUCCEEDED(source.GetMessageStatus(&status)))
        SetMessageStatus(status);
    CUniqueListMember::operator=(source);
    return *this;
}

// All six reads must succeed before anything is compared, so the starting values of the locals
// never decide the result. Times are compared through GetTime, not by their calendar parts.
int CRouterMessage::operator==(CRouterMessage& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    CTime ta, tb;
    int ya = 0, yb = 0;
    MESSAGE_STATUS sa = MESSAGE_STATUS_1, sb = MESSAGE_STATUS_1;
    if (FAILED(GetMessageTime(&ta)) || FAILED(other.GetMessageTime(&tb)) ||
        FAILED(GetMessageType(&ya)) || FAILED(other.GetMessageType(&yb)) ||
        FAILED(GetMessageStatus(&sa)) || FAILED(other.GetMessageStatus(&sb)))
        return 0;
    return (ta.GetTime() == tb.GetTime() && ya == yb && sa == sb) ? 1 : 0;
}

HRESULT CRouterMessage::GetMessageTime(CTime* time)
{
    return GetField(m_time, time);
}

HRESULT CRouterMessage::SetMessageTime(CTime time)
{
    return SetField(m_time, time, MT_DATA_ROUTER_MESSAGE_MESSAGE_TIME_CHANGED);
}

HRESULT CRouterMessage::GetMessageType(int* type)
{
    return GetField(m_nType, type);
}

HRESULT CRouterMessage::SetMessageType(int type)
{
    return SetField(m_nType, type, MT_DATA_ROUTER_MESSAGE_MESSAGE_TYPE_CHANGED);
}

HRESULT CRouterMessage::GetMessageStatus(MESSAGE_STATUS* status)
{
    return GetField(m_status, status);
}

HRESULT CRouterMessage::SetMessageStatus(MESSAGE_STATUS status)
{
    // The test comes before SetField, so 0 or 4 is refused and the old status stays. Assignment
    // passes through here as well.
    if (status < 1 || status > 3)
        return E_INVALIDARG;
    return SetField(m_status, status, MT_DATA_ROUTER_MESSAGE_MESSAGE_STATUS_CHANGED);
}

// The heading is a fixed text; the INI methods below do not use it but take their section name
// from the caller.
HRESULT CRouterMessage::GetConfigHeading(char* buffer, unsigned long size)
{
    return devstore::CopyWhole(kHeading, buffer, size);
}

long CRouterMessage::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The status goes out as an int, and the restore reads it back through an int local before
        // casting. The order time, type, status must be the same on both sides.
        ar << m_time << m_nType << static_cast<int>(m_status);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CRouterMessage::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int status = 0;
        ar >> m_time >> m_nType >> status;
        m_status = static_cast<MESSAGE_STATUS>(status);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CRouterMessage::SaveConfigFile(CIniFile& file, const char* section)
{
    HRESULT hr = Locked([&] {
        struct tm parts {};
        // The conversion comes before the first write, so a time that has no local form adds no
        // keys to the section.
        if (!m_time.GetLocalTm(&parts))
            return E_FAIL;
        // struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 are
        // written as 2024 and 1, the form the reader expects.
        bool ok = devstore::WriteIniInt(file, section, "Time_Year", parts.tm_year + 1900) &&
                  devstore::WriteIniInt(file, section, "Time_Month", parts.tm_mon + 1) &&
                  devstore::WriteIniInt(file, section, "Time_Day", parts.tm_mday) &&
                  devstore::WriteIniInt(file, section, "Time_Hour", parts.tm_hour) &&
                  devstore::WriteIniInt(file, section, "Time_Minute", parts.tm_min) &&
                  devstore::WriteIniInt(file, section, "Time_Second", parts.tm_sec) &&
                  devstore::WriteIniInt(file, section, "MessageType", m_nType) &&
                  devstore::WriteIniInt(file, section, "MessageStatus", m_status);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CRouterMessage::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    HRESULT hr = Locked([&] {
        // With 0 as the fallback, a missing year, month or day fails the range test below, while a
        // missing hour, minute or second passes as 0: a section holding only 2024, 5 and 6 gives
        // midnight on 6 May 2024. Seconds may reach 61 because struct tm has traditionally left
        // room for leap seconds.
        int year = devstore::ReadIniInt(file, section, "Time_Year", 0);
        int month = devstore::ReadIniInt(file, section, "Time_Month", 0);
        int day = devstore::ReadIniInt(file, section, "Time_Day", 0);
        int hour = devstore::ReadIniInt(file, section, "Time_Hour", 0);
        int minute = devstore::ReadIniInt(file, section, "Time_Minute", 0);
        int second = devstore::ReadIniInt(file, section, "Time_Second", 0);
        // A section without a usable date keeps the message's time.
        if (year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
            hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 61)
            m_time = CTime(year, month, day, hour, minute, second, -1);
        // Status and type fall back to their present values and are read whether or not the date
        // was usable.
        m_status = static_cast<MESSAGE_STATUS>(
            devstore::ReadIniInt(file, section, "MessageStatus", m_status));
        m_nType = devstore::ReadIniInt(file, section, "MessageType", m_nType);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
