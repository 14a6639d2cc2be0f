// One call over an ISDN B channel: its start, its end (0 while it runs) and the number of the
// channel's call list that created it.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Platform/Time.h"

class CCallList;

class CCallDetail : public CUniqueListMember {
public:
    // Starts now, running.
    CCallDetail(CRouterData** root, int channel);
    // On the source's root with the source's channel number, start, end and identity.
    CCallDetail(CCallDetail& source);
    ~CCallDetail() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Start and end (no messages), then identity and root; the channel number stays.
    virtual CCallDetail& operator=(CCallDetail& source);
    // 1 when start and end are equal.
    virtual int operator==(CCallDetail& other);

    HRESULT GetStart(CTime& start);
    // Sends MT_DATA_CALL_DETAIL_START_CHANGED every time.
    HRESULT SetStart(const CTime& start);
    // A running call answers the time 0 and S_FALSE.
    HRESULT GetEnd(CTime& end);
    // Sends MT_DATA_CALL_DETAIL_END_CHANGED every time.
    HRESULT SetEnd(const CTime& end);
    // End minus start; for a running call the current time minus start.
    HRESULT GetDuration(CTimeSpan& duration);
    HRESULT GetChannelNumber(int* channel);

private:
    friend class CCallList;
    // Start and end without messages.
    void SetTimes(const CTime& start, const CTime& end);
    // The start and end change messages, for times set with SetTimes.
    void AnnounceTimes();

    int m_nChannel;
    CTime m_start;
    CTime m_end;
};
