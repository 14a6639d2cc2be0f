/*
 * Models one T1/E1 line: clocking, framing, line code, time slots, a list of channels and one
 * switch. The line owns the switch and the channels and deletes them; GetSwitch, GetChannel and
 * GetChannelByID only lend out pointers. SetNumberOfChannels is the one place that creates
 * channels, and copying, restoring and reading a file size the list through it before they fill
 * the channels by index. The list is changed under Locked, while deleting channels and moving them
 * to a root wait until it has ended.
 */
#include "Devstore/T1E1Line.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Localsys/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Longest section name read from a configuration file.
constexpr size_t kMaxFileText = 127;

// Indexed("ChannelMember", 2) gives "ChannelMember(2)". The 40 bytes cover the words used here
// with any int; a much longer word would be cut.
std::string Indexed(const char* word, int index)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s(%d)", word, index);
    return buf;
}

}  // namespace

CT1E1Line::CT1E1Line(CRouterData** root) : CUniqueListMember(root), m_pSwitch(new CSwitch(root)) {}

CT1E1Line::CT1E1Line(CT1E1Line& source) : CUniqueListMember(source)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // The switch has to exist before the assignment, which copies into *m_pSwitch and skips a null
    // one.
    m_pSwitch = new CSwitch(&root);
    CT1E1Line::operator=(source);
}

CT1E1Line::~CT1E1Line()
{
    DeleteChannels();
    delete m_pSwitch;
    m_pSwitch = nullptr;
}

void CT1E1Line::DeleteChannels()
{
    // The list is emptied under the lock and the channels are deleted after it, so GetChannel
    // cannot hand out a channel that is being deleted, and their destructors run outside this
    // lock.
    std::vector<CChannel*> old;
    Locked([&] {
        old.swap(m_channels);
        return S_OK;
    });
    for (CChannel* channel : old)
        delete channel;
}

HRESULT CT1E1Line::GetSwitch(CSwitch** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = m_pSwitch;
        return S_OK;
    });
}

HRESULT CT1E1Line::GetClockSource(CLOCK_SOURCE* value) { return GetField(m_clockSource, value); }
HRESULT CT1E1Line::SetClockSource(CLOCK_SOURCE value)
{
    // A refused value returns before SetField, so the field keeps its old value. The framing and
    // line code setters work the same way with their own ranges.
    if (value < 1 || value > 5)
        return E_INVALIDARG;
    return SetField(m_clockSource, value, MT_DATA_T1E1_LINE_CLOCK_SOURCE_CHANGED);
}

HRESULT CT1E1Line::GetFraming(T1E1_FRAMING_TYPE* value) { return GetField(m_nFraming, value); }
HRESULT CT1E1Line::SetFraming(T1E1_FRAMING_TYPE value)
{
    if (value < 1 || value > 6)
        return E_INVALIDARG;
    return SetField(m_nFraming, value, MT_DATA_T1E1_LINE_FRAMING_CHANGED);
}

HRESULT CT1E1Line::GetLineCode(LINE_CODE* value) { return GetField(m_nLineCode, value); }
HRESULT CT1E1Line::SetLineCode(LINE_CODE value)
{
    if (value < 1 || value > 4)
        return E_INVALIDARG;
    return SetField(m_nLineCode, value, MT_DATA_T1E1_LINE_LINE_CODE_CHANGED);
}

HRESULT CT1E1Line::GetTimeSlotStart(int* value) { return GetField(m_nTimeSlotStart, value); }
HRESULT CT1E1Line::SetTimeSlotStart(int value)
{
    if (value < 0)
        return E_INVALIDARG;
    // The start is checked against the stored end: with an end of 5, a start of 5 passes and 6
    // gives E_TIME_SLOT_ORDER.
    int end = -1;
    if (SUCCEEDED(GetTimeSlotEnd(&end)) && value > end)
        return E_TIME_SLOT_ORDER;
    return SetField(m_nTimeSlotStart, value, MT_DATA_T1E1_LINE_TIME_SLOT_START_CHANGED);
}

HRESULT CT1E1Line::GetTimeSlotEnd(int* value) { return GetField(m_nTimeSlotEnd, value); }
// Not compared with the start, so both can be moved by setting the end first. From 1..5 to 10..20,
// the end 20 and then the start 10 pass; the start 10 tried first would exceed 5 and fail.
HRESULT CT1E1Line::SetTimeSlotEnd(int value)
{
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_nTimeSlotEnd, value, MT_DATA_T1E1_LINE_TIME_SLOT_END_CHANGED);
}

HRESULT CT1E1Line::GetNumberOfChannels(int* value) { return GetField(m_nChannels, value); }

// Resizes the list to a value in 0..kMaxChannels. The comparison is with the list's size, so an
// equal size creates, deletes and announces nothing.
HRESULT CT1E1Line::SetNumberOfChannels(int value)
{
    if (value < 0 || value > kMaxChannels)
        return E_INVALIDARG;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    bool changed = false;
    std::vector<CChannel*> removed;
    HRESULT hr = Locked([&] {
        if (static_cast<int>(m_channels.size()) == value)
            return S_OK;
        changed = true;
        m_nChannels = value;
        // Surplus channels leave from the front: going from 5 to 3, excess is 2, the channels at 0
        // and 1 go and the old channel 2 becomes index 0, so indexes held by callers no longer
        // fit. When growing, excess is 0 and new channels are appended.
        const size_t excess = m_channels.size() > static_cast<size_t>(value) ? m_channels.size() - value : 0;
        removed.assign(m_channels.begin(), m_channels.begin() + static_cast<std::ptrdiff_t>(excess));
        m_channels.erase(m_channels.begin(), m_channels.begin() + static_cast<std::ptrdiff_t>(excess));
        while (static_cast<int>(m_channels.size()) < value) {
            // The unique_ptr holds the new channel until push_back has succeeded; if push_back
            // throws, the channel is freed and not leaked.
            std::unique_ptr<CChannel> channel(new CChannel(&root));
            m_channels.push_back(channel.get());
            channel.release();
        }
        return S_OK;
    });
    // Deleting and announcing happen after Locked, so neither a destructor nor a receiver of the
    // message runs inside it.
    for (CChannel* channel : removed)
        delete channel;
    if (FAILED(hr))
        return E_FAIL;
    if (changed)
        SendChangedMessage(MT_DATA_T1E1_LINE_NUMBER_OF_CHANNELS_CHANGED);
    return S_OK;
}

// Takes the channel out of the list and deletes it; later channels move down by one and pointers
// to it become invalid. m_nChannels is not lowered, so it can exceed the list's size, which is why
// GetChannelByID and OnSaveToArchive take the smaller of the two.
HRESULT CT1E1Line::ReleaseChannel(int index)
{
    CChannel* removed = nullptr;
    HRESULT hr = Locked([&] {
        if (index < 0 || index >= static_cast<int>(m_channels.size()))
            return E_FAIL;
        removed = m_channels[static_cast<size_t>(index)];
        m_channels.erase(m_channels.begin() + index);
        return S_OK;
    });
    delete removed;
    return hr;
}

HRESULT CT1E1Line::GetChannelized(int* value) { return GetField(m_bChannelized, value); }
HRESULT CT1E1Line::SetChannelized(int value)
{
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_bChannelized, value, MT_DATA_T1E1_LINE_CHANNELIZED_CHANGED);
}

// An index outside the list gives S_OK with a null pointer, so callers must test the pointer and
// not just the result.
HRESULT CT1E1Line::GetChannel(int index, CChannel** out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = index >= 0 && index < static_cast<int>(m_channels.size()) ? m_channels[static_cast<size_t>(index)]
                                                                         : nullptr;
        return S_OK;
    });
}

HRESULT CT1E1Line::GetChannelByID(long id, CChannel** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return Locked([&] {
        const int n = std::min(m_nChannels, static_cast<int>(m_channels.size()));
        for (int i = 0; i < n; ++i) {
            long cid = -1;
            if (SUCCEEDED(m_channels[static_cast<size_t>(i)]->GetUniqueID(&cid)) && cid == id) {
                *out = m_channels[static_cast<size_t>(i)];
                return S_OK;
            }
        }
        return E_UNEXPECTED;
    });
}

// Values pass through the setters, so one that a setter refuses leaves this line's own value in
// place.
CT1E1Line& CT1E1Line::operator=(CT1E1Line& source)
{
    if (&source == this)
        return *this;
    CLOCK_SOURCE clock = CLOCK_SOURCE_UNKNOWN;
    if (SUCCEEDED(source.GetClockSource(&clock)))
        SetClockSource(clock);
    int v = 0;
    if (SUCCEEDED(source.GetFraming(&v)))
        SetFraming(v);
    if (SUCCEEDED(source.GetLineCode(&v)))
        SetLineCode(v);
    // The end first, so that a start within the source's range is taken.
    if (SUCCEEDED(source.GetTimeSlotEnd(&v)))
        SetTimeSlotEnd(v);
    if (SUCCEEDED(source.GetTimeSlotStart(&v)))
        SetTimeSlotStart(v);
    // The list is sized first, then channels are copied by index into this line's own objects. No
    // pointer is taken over, so each line deletes just its own channels.
    int count = -1;
    if (SUCCEEDED(source.GetNumberOfChannels(&count))) {
        SetNumberOfChannels(count);
        for (int i = 0; i < count; ++i) {
            CChannel* theirs = nullptr;
            CChannel* mine = nullptr;
            source.GetChannel(i, &theirs);
            GetChannel(i, &mine);
            if (theirs != nullptr && mine != nullptr)
                *mine = *theirs;
        }
    }
    if (SUCCEEDED(source.GetChannelized(&v)))
        SetChannelized(v);
    CSwitch* theirSwitch = nullptr;
    if (SUCCEEDED(source.GetSwitch(&theirSwitch)) && theirSwitch != nullptr && m_pSwitch != nullptr)
        *m_pSwitch = *theirSwitch;
    CUniqueListMember::operator=(source);
    return *this;
}

int CT1E1Line::operator==(CT1E1Line& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    CLOCK_SOURCE c1 = CLOCK_SOURCE_UNKNOWN, c2 = CLOCK_SOURCE_UNKNOWN;
    if (FAILED(GetClockSource(&c1)) || FAILED(other.GetClockSource(&c2)) || c1 != c2)
        return 0;
    using Getter = HRESULT (CT1E1Line::*)(int*);
    // Pointers to the int getters let one loop compare these values; the number of channels is
    // settled here before the channels themselves are compared.
    for (Getter g : {&CT1E1Line::GetFraming, &CT1E1Line::GetLineCode, &CT1E1Line::GetTimeSlotStart,
                     &CT1E1Line::GetTimeSlotEnd, &CT1E1Line::GetNumberOfChannels}) {
        int x = 0, y = 0;
        if (FAILED((this->*g)(&x)) || FAILED((other.*g)(&y)) || x != y)
            return 0;
    }
    int mine = 0, theirs = 0;
    GetNumberOfChannels(&mine);
    other.GetNumberOfChannels(&theirs);
    // Channels are matched without regard to order: A, B here and B, A there count as equal.
    for (int i = 0; i < theirs; ++i) {
        CChannel* o = nullptr;
        if (FAILED(other.GetChannel(i, &o)) || o == nullptr)
            continue;
        bool found = false;
        for (int j = 0; j < mine && !found; ++j) {
            CChannel* m = nullptr;
            found = SUCCEEDED(GetChannel(j, &m)) && m != nullptr && *m == *o;
        }
        if (!found)
            return 0;
    }
    int x = 0, y = 0;
    if (FAILED(GetChannelized(&x)) || FAILED(other.GetChannelized(&y)) || x != y)
        return 0;
    CSwitch* theirSwitch = nullptr;
    if (FAILED(other.GetSwitch(&theirSwitch)) || theirSwitch == nullptr)
        return 1;
    return m_pSwitch != nullptr && *m_pSwitch == *theirSwitch ? 1 : 0;
}

// Writes the switch, seven numbers, a count, the channels and the base part; OnRestoreFromArchive
// must read exactly this order.
long CT1E1Line::OnSaveToArchive(CArchiver& ar)
{
    int count = 0;
    HRESULT hr = Locked([&] {
        ar << static_cast<CArchiveObject&>(*m_pSwitch);
        ar << static_cast<int>(m_clockSource) << m_nFraming << m_nLineCode << m_nTimeSlotStart << m_nTimeSlotEnd
           << m_nChannels << m_bChannelized;
        // Channels released since the list was sized are not there to be written.
        count = std::max(0, std::min(m_nChannels, static_cast<int>(m_channels.size())));
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    try {
        ar << count;
        for (int i = 0; i < count; ++i) {
            CChannel* channel = nullptr;
            GetChannel(i, &channel);
            // The count is already in the archive, so a channel that has gone since then has to
            // end the save; a reader would expect one more.
            if (channel == nullptr)
                return E_FAIL;
            ar << static_cast<CArchiveObject&>(*channel);
        }
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CT1E1Line::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int clock = 0;
        ar >> static_cast<CArchiveObject&>(*m_pSwitch);
        ar >> clock >> m_nFraming >> m_nLineCode >> m_nTimeSlotStart >> m_nTimeSlotEnd >> m_nChannels >>
            m_bChannelized;
        m_clockSource = static_cast<CLOCK_SOURCE>(clock);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // The old channels go first, so the archived ones are read into newly created objects. With
    // the list empty, a count above 0 also makes SetNumberOfChannels set m_nChannels to it.
    DeleteChannels();
    try {
        int count = 0;
        ar >> count;
        if (FAILED(SetNumberOfChannels(count)))
            return E_FAIL;
        for (int i = 0; i < count; ++i) {
            CChannel* channel = nullptr;
            GetChannel(i, &channel);
            if (channel == nullptr)
                return E_FAIL;
            ar >> static_cast<CArchiveObject&>(*channel);
        }
    } catch (...) {
        return E_FAIL;
    }
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CT1E1Line::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    int count = 0;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        m_pSwitch->SaveConfigFile(file, section);
        bool ok = WriteIniInt(file, section, "ClockSource", m_clockSource) &&
                  WriteIniInt(file, section, "Framing", m_nFraming) &&
                  WriteIniInt(file, section, "LineCode", m_nLineCode) &&
                  WriteIniInt(file, section, "TimeSlotSt", m_nTimeSlotStart) &&
                  WriteIniInt(file, section, "TimeSlotEnd", m_nTimeSlotEnd) &&
                  WriteIniInt(file, section, "NumChannels", m_nChannels) &&
                  WriteIniInt(file, section, "Channelized", m_bChannelized);
        count = m_nChannels;
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    if (!devstore::WriteIniInt(file, section, "ChannelListCnt", count))
        return E_FAIL;
    for (int i = 0; i < count; ++i) {
        CChannel* channel = nullptr;
        GetChannel(i, &channel);
        if (channel == nullptr)
            continue;
        // For a section "Line" and i of 2, the key ChannelMember(2) holds "Channel(2)Line", the
        // section this channel is written to. The line's section name in it keeps the channels of
        // two lines in one file apart.
        const std::string member = Indexed("ChannelMember", i);
        const std::string channelSection = Indexed("Channel", i) + section;
        if (!devstore::WriteIniString(file, section, member.c_str(), channelSection.c_str()) ||
            FAILED(channel->SaveConfigFile(file, channelSection.c_str())))
            return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CT1E1Line::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        m_pSwitch->ReadConfigFile(file, section, type);
        m_clockSource = static_cast<CLOCK_SOURCE>(ReadIniInt(file, section, "ClockSource", m_clockSource));
        m_nFraming = ReadIniInt(file, section, "Framing", m_nFraming);
        m_nLineCode = ReadIniInt(file, section, "LineCode", m_nLineCode);
        m_nTimeSlotStart = ReadIniInt(file, section, "TimeSlotSt", m_nTimeSlotStart);
        m_nTimeSlotEnd = ReadIniInt(file, section, "TimeSlotEnd", m_nTimeSlotEnd);
        m_nChannels = ReadIniInt(file, section, "NumChannels", m_nChannels);
        m_bChannelized = ReadIniInt(file, section, "Channelized", m_bChannelized);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // Without ChannelListCnt the count is 0 and the line ends up with no channels. When the list
    // already has this size, its channels stay and are read over.
    const int count = devstore::ReadIniInt(file, section, "ChannelListCnt", 0);
    if (FAILED(SetNumberOfChannels(count)))
        return E_FAIL;
    devstore::ListedSections listed;
    for (int i = 0; i < count; ++i) {
        const std::string member = Indexed("ChannelMember", i);
        const std::string channelSection =
            devstore::ReadIniString(file, section, member.c_str(), std::string(), kMaxFileText);
        CChannel* channel = nullptr;
        GetChannel(i, &channel);
        if (channel == nullptr || !listed.Add(channelSection) ||
            FAILED(channel->ReadConfigFile(file, channelSection.c_str(), type)))
            return E_FAIL;
    }
    return CUniqueListMember::ReadConfigFile(file, section, type);
}

HRESULT CT1E1Line::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CSwitch* sw = nullptr;
    std::vector<CChannel*> channels;
    // Pointers are copied under the lock and the moves run after it. The switch goes before the
    // channels, and a failure to move it leaves the channels where they are.
    Locked([&] {
        sw = m_pSwitch;
        channels = m_channels;
        return S_OK;
    });
    if (sw != nullptr && FAILED(hr = sw->MoveToRoot(root)))
        return hr;
    return devstore::MoveEachToRoot(channels, root);
}
