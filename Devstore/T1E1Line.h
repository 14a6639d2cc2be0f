// The line behind an E1 or T1 CSU/DSU interface: clock source, framing, line code, time slots,
// channelized flag, its list of B channels and an ISDN switch.
#pragma once

#include "Devstore/Channel.h"
#include "Devstore/InterfaceTypes.h"
#include "Devstore/Switch.h"
#include "Devstore/UniqueListMember.h"

#include <vector>

// Framing (1..6) and line code (1..4): stored, copied, compared and persisted only.
using T1E1_FRAMING_TYPE = int;
using LINE_CODE = int;

class CT1E1Line : public CUniqueListMember {
public:
    // Channels of an E1 and of a T1 line.
    static constexpr int kE1Channels = 31;
    static constexpr int kT1Channels = 23;
    // Most channels a line takes; a larger count is refused.
    static constexpr int kMaxChannels = 256;

    // A switch of its own and no channels; channel count -1.
    explicit CT1E1Line(CRouterData** root);
    // A new line on the source's root, assigned from the source.
    CT1E1Line(CT1E1Line& source);
    // Deletes the channels, then the switch.
    ~CT1E1Line() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Writes into the interface's section, "UniqueID" included; each channel gets a section
    // "Channel(<i>)<section>".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The line, its switch and its channels.
    HRESULT MoveToRoot(CRouterData* root) override;
    virtual CT1E1Line& operator=(CT1E1Line& source);
    virtual int operator==(CT1E1Line& other);

    HRESULT GetSwitch(CSwitch** out);
    HRESULT GetClockSource(CLOCK_SOURCE* value);
    HRESULT SetClockSource(CLOCK_SOURCE value);
    HRESULT GetFraming(T1E1_FRAMING_TYPE* value);
    HRESULT SetFraming(T1E1_FRAMING_TYPE value);
    HRESULT GetLineCode(LINE_CODE* value);
    HRESULT SetLineCode(LINE_CODE value);
    HRESULT GetTimeSlotStart(int* value);
    // E_TIME_SLOT_ORDER above the end (so nothing while the end is -1).
    HRESULT SetTimeSlotStart(int value);
    HRESULT GetTimeSlotEnd(int* value);
    HRESULT SetTimeSlotEnd(int value);
    // The channel count as last set (-1 until first sized); may differ from the list's length.
    HRESULT GetNumberOfChannels(int* value);
    // Sizes the list: channels go from the front, new ones are added at the back. Nothing
    // happens when the list already holds value channels.
    HRESULT SetNumberOfChannels(int value);
    // Deletes the channel at index; the channel count is not changed.
    HRESULT ReleaseChannel(int index);
    HRESULT GetChannelized(int* value);
    HRESULT SetChannelized(int value);
    // The channel itself, or null outside the list (S_OK either way).
    HRESULT GetChannel(int index, CChannel** out);
    HRESULT GetChannelByID(long id, CChannel** out);

private:
    void DeleteChannels();

    CLOCK_SOURCE m_clockSource = CLOCK_SOURCE_UNKNOWN;
    T1E1_FRAMING_TYPE m_nFraming = 1;
    LINE_CODE m_nLineCode = 1;
    int m_nTimeSlotStart = -1;
    int m_nTimeSlotEnd = -1;
    int m_nChannels = -1;
    int m_bChannelized = 0;
    std::vector<CChannel*> m_channels;
    CSwitch* m_pSwitch = nullptr;
};
