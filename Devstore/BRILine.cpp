/*
 * Groups a switch, two channels and two state values into one line that owns its parts. Both
 * constructors build the parts through Create, and the other methods rely on them being there
 * until the destructor runs. Copying and restoring fill the existing parts instead of replacing
 * them, so pointers from the getters stay valid for the line's lifetime. Ini files hold the switch
 * and the state values in the caller's section and each channel in a section of its own, which the
 * caller's section names. The call lists are written back to their files when the line is
 * destroyed.
 */
#include "Devstore/BRILine.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/Switch.h"
#include "Localsys/IniFile.h"

#include <cstdio>
#include <string>

namespace {

// Longest section name read from a configuration file.
constexpr size_t kMaxFileText = 127;

// Writes the list back to the file it was read from, when it holds calls.
void WriteBack(CChannel* channel)
{
    CCallList* list = nullptr;
    if (channel == nullptr || FAILED(channel->GetCallList(&list)) || list == nullptr)
        return;
    int count = 0;
    std::string file;
    // Only S_OK counts as having a file; another success code, such as S_FALSE, ends here too.
    // With a count of 0 the file on disk is left as it is.
    if (FAILED(list->GetNumberOfCalls(&count)) || count < 1 || list->GetCallListFile(&file) != S_OK)
        return;
    list->SaveCallList(file.c_str());
}

std::string Indexed(const char* word, int index)
{
    // The longest word passed in is "ChannelMember" with 13 characters. With two parentheses and
    // at most 11 characters for a 32-bit int that makes 26 plus the terminator, which fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s(%d)", word, index);
    return buf;
}

}  // namespace

CBRILine::CBRILine(CRouterData** root) : CUniqueListMember(root)
{
    Create(root);
}

CBRILine::CBRILine(CBRILine& source) : CUniqueListMember(source)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // The parts must exist before the assignment below, which dereferences the switch and both
    // channels.
    Create(&root);
    CBRILine::operator=(source);
    // Create has numbered the lists already, but the assignment has since copied the source's
    // channels over them. Numbering again makes 0 and 1 hold whatever that copy did to the call
    // lists.
    NumberChannels();
}

void CBRILine::Create(CRouterData** root)
{
    m_pSwitch = new CSwitch(root);
    m_pChannel1 = new CChannel(root);
    m_pChannel2 = new CChannel(root);
    NumberChannels();
}

// The numbers start at zero, so channel 1 gets 0 and channel 2 gets 1. A channel that gives no
// call list is skipped without an error.
void CBRILine::NumberChannels()
{
    CCallList* list = nullptr;
    if (SUCCEEDED(m_pChannel1->GetCallList(&list)) && list != nullptr)
        list->SetChannelNumber(0);
    list = nullptr;
    if (SUCCEEDED(m_pChannel2->GetCallList(&list)) && list != nullptr)
        list->SetChannelNumber(1);
}

CBRILine::~CBRILine()
{
    delete m_pSwitch;
    m_pSwitch = nullptr;
    // Writing back reads the call lists through the channels, so it has to come before the
    // channels are deleted.
    WriteBack(m_pChannel1);
    WriteBack(m_pChannel2);
    delete m_pChannel1;
    delete m_pChannel2;
    m_pChannel1 = m_pChannel2 = nullptr;
}

HRESULT CBRILine::GetSwitch(CSwitch** out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *out = m_pSwitch;
        return S_OK;
    });
}

HRESULT CBRILine::GetChannel1(CChannel** out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *out = m_pChannel1;
        return S_OK;
    });
}

HRESULT CBRILine::GetChannel2(CChannel** out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    return Locked([&] {
        *out = m_pChannel2;
        return S_OK;
    });
}

HRESULT CBRILine::GetLineAttached(int* attached) { return GetField(m_bLineAttached, attached); }

HRESULT CBRILine::SetLineAttached(int attached)
{
    // Only negative values are refused. A value from 0 up is passed on as given, so 2 is not
    // turned into 1.
    if (attached < 0)
        return E_INVALIDARG;
    return SetField(m_bLineAttached, attached, MT_DATA_BRI_LINE_LINE_ATTACHED_CHANGED);
}

HRESULT CBRILine::GetAutoDetect(AUTO_DETECT& state)
{
    return Locked([&] {
        state = m_autoDetect;
        return S_OK;
    });
}

HRESULT CBRILine::SetAutoDetect(AUTO_DETECT state)
{
    if (state < 0 || state > 8)
        return E_INVALIDARG;
    return SetField(m_autoDetect, state, MT_DATA_BRI_LINE_AUTO_DETECT_CHANGED);
}

CBRILine& CBRILine::operator=(CBRILine& source)
{
    if (&source == this)
        return *this;
    // Each part is assigned in place. A part the source cannot deliver is skipped, and the own one
    // keeps its contents.
    CSwitch* theirSwitch = nullptr;
    if (SUCCEEDED(source.GetSwitch(&theirSwitch)) && theirSwitch != nullptr)
        *m_pSwitch = *theirSwitch;
    CChannel* theirs = nullptr;
    if (SUCCEEDED(source.GetChannel1(&theirs)) && theirs != nullptr)
        *m_pChannel1 = *theirs;
    theirs = nullptr;
    if (SUCCEEDED(source.GetChannel2(&theirs)) && theirs != nullptr)
        *m_pChannel2 = *theirs;
    int attached = 0;
    AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
    // Both values are read from the source before the own lock is taken, and they are stored
    // together. If either getter fails, neither field changes. The setters are bypassed, so their
    // range checks and message ids play no role here.
    if (SUCCEEDED(source.GetLineAttached(&attached)) && SUCCEEDED(source.GetAutoDetect(state)))
        Locked([&] {
            m_bLineAttached = attached;
            m_autoDetect = state;
            return S_OK;
        });
    return *this;
}

int CBRILine::operator==(CBRILine& other)
{
    if (&other == this)
        return 1;
    CSwitch* theirSwitch = nullptr;
    if (m_pSwitch != nullptr) {
        // The switch is part of the line and shares its configuration section, so one read back
        // from a file has no identity of its own: compare its settings only.
        if (FAILED(other.GetSwitch(&theirSwitch)) || theirSwitch == nullptr)
            return 0;
        SWITCH_TYPE t1 = SWITCH_UNKNOWN, t2 = SWITCH_UNKNOWN;
        SWITCH_SPEED s1 = SWITCH_SPEED_UNKNOWN, s2 = SWITCH_SPEED_UNKNOWN;
        // A getter that fails on either side counts as a difference.
        if (FAILED(m_pSwitch->GetSwitchType(&t1)) || FAILED(theirSwitch->GetSwitchType(&t2)) || t1 != t2 ||
            FAILED(m_pSwitch->GetSpeed(&s1)) || FAILED(theirSwitch->GetSpeed(&s2)) || s1 != s2)
            return 0;
    }
    CChannel* theirs = nullptr;
    // Channels are matched by position: lines holding channels A, B and B, A differ unless A and B
    // compare equal.
    if (FAILED(other.GetChannel1(&theirs)) || theirs == nullptr || !(*m_pChannel1 == *theirs))
        return 0;
    theirs = nullptr;
    if (FAILED(other.GetChannel2(&theirs)) || theirs == nullptr || !(*m_pChannel2 == *theirs))
        return 0;
    int a1 = 0, a2 = 0;
    AUTO_DETECT d1 = AUTO_DETECT_UNKNOWN, d2 = AUTO_DETECT_UNKNOWN;
    if (FAILED(GetLineAttached(&a1)) || FAILED(other.GetLineAttached(&a2)) || a1 != a2)
        return 0;
    if (FAILED(GetAutoDetect(d1)) || FAILED(other.GetAutoDetect(d2)) || d1 != d2)
        return 0;
    return 1;
}

long CBRILine::OnSaveToArchive(CArchiver& ar)
{
    return Locked([&] {
        // The order is fixed by OnRestoreFromArchive, which extracts switch, channel 1, channel 2,
        // attached value and state. Changing it on one side alone would put values into the wrong
        // members. The state is written as an int because it is read back as one.
        ar << static_cast<CArchiveObject&>(*m_pSwitch) << static_cast<CArchiveObject&>(*m_pChannel1)
           << static_cast<CArchiveObject&>(*m_pChannel2) << m_bLineAttached << static_cast<int>(m_autoDetect);
        return S_OK;
    });
}

long CBRILine::OnRestoreFromArchive(CArchiver& ar)
{
    return Locked([&] {
        // The two values go through locals, so an exception during extraction leaves both fields
        // as they were. The switch and the channels are filled directly and may already have
        // changed by then.
        int attached = 0, state = 0;
        ar >> static_cast<CArchiveObject&>(*m_pSwitch) >> static_cast<CArchiveObject&>(*m_pChannel1) >>
            static_cast<CArchiveObject&>(*m_pChannel2) >> attached >> state;
        m_bLineAttached = attached;
        m_autoDetect = static_cast<AUTO_DETECT>(state);
        return S_OK;
    });
}

long CBRILine::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT result = S_OK;
    HRESULT hr = Locked([&] {
        // The switch's result is kept aside and returned at the end, so a failure there does not
        // stop the line's own keys or the channels from being written.
        result = m_pSwitch->SaveConfigFile(file, section);
        bool ok = devstore::WriteIniInt(file, section, "LineAttachedFlag", m_bLineAttached) &&
                  devstore::WriteIniInt(file, section, "AutoDetect", m_autoDetect);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    if (!devstore::WriteIniInt(file, section, "ChannelListCnt", 2))
        return E_FAIL;
    CChannel* channels[2] = {m_pChannel1, m_pChannel2};
    for (int i = 0; i < 2; ++i) {
        const std::string member = Indexed("ChannelMember", i);
        // For section "X" and index 0, the key ChannelMember(0) in "X" gets the value
        // "Channel(0)X", and channel 1 is saved under that name. Including the caller's section
        // keeps the channels of different lines apart.
        const std::string channelSection = Indexed("Channel", i) + section;
        if (!devstore::WriteIniString(file, section, member.c_str(), channelSection.c_str()) ||
            FAILED(channels[i]->SaveConfigFile(file, channelSection.c_str())))
            return E_FAIL;
    }
    return result;
}

long CBRILine::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT result = S_OK;
    HRESULT hr = Locked([&] {
        result = m_pSwitch->ReadConfigFile(file, section, type);
        m_bLineAttached = devstore::ReadIniInt(file, section, "LineAttachedFlag", m_bLineAttached);
        m_autoDetect = static_cast<AUTO_DETECT>(devstore::ReadIniInt(file, section, "AutoDetect", m_autoDetect));
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // Without this key the count is 0, the loop does not run, and both channels keep their
    // contents.
    const int count = devstore::ReadIniInt(file, section, "ChannelListCnt", 0);
    CChannel* channels[2] = {m_pChannel1, m_pChannel2};
    devstore::ListedSections listed;
    for (int i = 0; i < count; ++i) {
        // There are only two channel objects. A count of 3 reads both of them and then fails here,
        // so the channels have changed although the result is E_FAIL.
        if (i >= 2)
            return E_FAIL;
        const std::string member = Indexed("ChannelMember", i);
        // The section name comes from the file and is not rebuilt from the index, so the entry's
        // position alone decides which channel it fills.
        const std::string channelSection =
            devstore::ReadIniString(file, section, member.c_str(), std::string(), kMaxFileText);
        // The name must be accepted by the list before its section is read; a refused name ends
        // the whole read.
        if (!listed.Add(channelSection) || FAILED(channels[i]->ReadConfigFile(file, channelSection.c_str(), type)))
            return E_FAIL;
    }
    return result;
}

HRESULT CBRILine::MoveToRoot(CRouterData* root)
{
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CSwitch* sw = nullptr;
    std::vector<CChannel*> channels;
    // The pointers are copied under the lock and the parts are moved after it is released. A
    // failure stops the sequence, and what has moved before it stays on the new root.
    Locked([&] {
        sw = m_pSwitch;
        channels = {m_pChannel1, m_pChannel2};
        return S_OK;
    });
    if (sw != nullptr && FAILED(hr = sw->MoveToRoot(root)))
        return hr;
    return devstore::MoveEachToRoot(channels, root);
}
