/*
 * Keeps the state of one B channel together with the calls made on it, adds up connected time from
 * those calls, and carries both to and from archives and configuration files. Callers change
 * values through setters that check them and hand a change message to SetField; SPIDs and LDNs
 * from files meet the same checks but are stored directly. The channel owns its call list from
 * construction to destruction, and the usage totals are computed by GetUsageRange, which walks
 * that list. The list's channel number also decides the key under which the SPID is filed, so it
 * must be right before a configuration file is read or written.
 */
#include "Devstore/Channel.h"

#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Devstore/DataMessages.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/Switch.h"
#include "Localsys/IniFile.h"
#include "Localsys/Phone.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr const char* kHeading = "Channel";
// Longest text read from a configuration file.
constexpr size_t kMaxFileText = 127;
// SPIDs are compared and copied on at most this many characters.
constexpr size_t kMaxSpidCompare = 63;

}  // namespace

CChannel::CChannel(CRouterData** root) : CUniqueListMember(root), m_pCallList(new CCallList(root)) {}

// The new list has to exist before the assignment runs, because operator= copies calls into the
// list already there and skips that step when the pointer is null. The two channels end up with
// separate lists.
CChannel::CChannel(CChannel& source) : CUniqueListMember(source)
{
    CRouterData* root = nullptr;
    source.GetRouterDataPtr(&root);
    m_pCallList = new CCallList(&root);
    CChannel::operator=(source);
}

CChannel::~CChannel()
{
    delete m_pCallList;
    m_pCallList = nullptr;
}

HRESULT CChannel::GetSPIDStatus(SPID_STATUS* status) { return GetField(m_spidStatus, status); }
HRESULT CChannel::SetSPIDStatus(SPID_STATUS status)
{
    if (status < 0)
        return E_INVALIDARG;
    return SetField(m_spidStatus, status, MT_DATA_CHANNEL_SPID_STATUS_CHANGED);
}

HRESULT CChannel::GetChannelStatus(CHANNEL_STATUS* status) { return GetField(m_channelStatus, status); }
HRESULT CChannel::SetChannelStatus(CHANNEL_STATUS status)
{
    if (status < 0)
        return E_INVALIDARG;
    return SetField(m_channelStatus, status, MT_DATA_CHANNEL_CHANNEL_STATUS_CHANGED);
}

HRESULT CChannel::GetDesireDisconnectChannel(int* desire) { return GetField(m_bDesireDisconnect, desire); }
HRESULT CChannel::SetDesireDisconnectChannel(int desire)
{
    // Only negative values are refused, so 0 clears the wish and a value such as 2 would be stored
    // as it stands.
    if (desire < 0)
        return E_INVALIDARG;
    return SetField(m_bDesireDisconnect, desire, MT_DATA_CHANNEL_DESIRE_DISCONNECT_CHANNEL_CHANGED);
}

HRESULT CChannel::GetDesireConnectChannel(int* desire) { return GetField(m_bDesireConnect, desire); }
HRESULT CChannel::SetDesireConnectChannel(int desire)
{
    if (desire < 0)
        return E_INVALIDARG;
    return SetField(m_bDesireConnect, desire, MT_DATA_CHANNEL_DESIRE_CONNECT_CHANNEL_CHANGED);
}

HRESULT CChannel::GetSPID(char* buffer, unsigned long length)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(m_strSPID, buffer, length); });
}

// Answers three ways: "555123" has 6 characters and fails, "5551234" gives S_OK, and 15 digits
// give S_SPID_LONG, which counts as success. A null text is reported as an invalid SPID, not as
// E_POINTER.
HRESULT CChannel::ValidateSpid(const char* spid)
{
    if (spid == nullptr)
        return E_SPID_INVALID;
    const size_t n = std::strlen(spid);
    if (n < 7)
        return E_SPID_INVALID;
    // Comparing with '0' and '9' directly keeps the test independent of the locale and of the sign
    // of char.
    for (size_t i = 0; i < n; ++i)
        if (spid[i] < '0' || spid[i] > '9')
            return E_SPID_INVALID;
    return n >= 15 ? S_SPID_LONG : S_OK;
}

HRESULT CChannel::SetSPID(const char* spid)
{
    if (spid == nullptr)
        return E_POINTER;
    HRESULT check = S_OK;
    // ValidateSpid would refuse an empty text for its length, so the way to clear the SPID has to
    // go round it.
    if (*spid != '\0') {
        check = ValidateSpid(spid);
        if (FAILED(check))
            return check;
    }
    HRESULT hr = SetField(m_strSPID, std::string(spid), MT_DATA_CHANNEL_SPID_CHANGED);
    // A failure to store comes first; otherwise the caller gets the check's result, so a SPID of
    // 15 digits is stored and still answers S_SPID_LONG.
    return FAILED(hr) ? hr : check;
}

// A SPID or LDN as found in a file: acceptable when empty or when it passes the setter's check.
static bool AcceptableSpid(const std::string& spid)
{
    // The empty text needs its own test because ValidateSpid wants at least 7 characters. A long
    // SPID passes, since S_SPID_LONG is a success code.
    return spid.empty() || SUCCEEDED(CChannel::ValidateSpid(spid.c_str()));
}

HRESULT CChannel::ValidatePhoneNumber(const char* number)
{
    if (number == nullptr)
        return E_FAIL;
    CPhone phone;
    phone = number;
    return phone.isValid() ? S_OK : E_FAIL;
}

std::string CChannel::StripPhoneNumber(const std::string& number)
{
    if (number.empty())
        return number;
    CPhone phone;
    phone = number.c_str();
    // The digits are copied into a new string here because the text belongs to the local CPhone,
    // which is gone after the return.
    return std::string(static_cast<const char*>(phone.GetValue()));
}

// Takes a copy of the number inside Locked and does the stripping and the copy to the caller's
// buffer afterwards, so no phone parsing happens there. With strip, "(555) 123-4567" comes out as
// "5551234567".
HRESULT CChannel::GetLDN(char* buffer, unsigned long length, int strip)
{
    if (buffer == nullptr)
        return E_POINTER;
    std::string ldn;
    HRESULT hr = Locked([&] {
        ldn = m_strLDN;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (strip != 0)
        ldn = StripPhoneNumber(ldn);
    return devstore::CopyCut(ldn, buffer, length);
}

HRESULT CChannel::SetLDN(const char* ldn)
{
    if (ldn == nullptr)
        return E_POINTER;
    // The empty text is let through before the check, which demands at least one digit.
    if (*ldn != '\0' && FAILED(ValidatePhoneNumber(ldn)))
        return E_FAIL;
    return SetField(m_strLDN, std::string(ldn), MT_DATA_CHANNEL_LDN_CHANGED);
}

HRESULT CChannel::GetLoggedInUserName(char* buffer, unsigned long length)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(m_strLoggedInUserName, buffer, length); });
}

HRESULT CChannel::SetLoggedInUserName(const char* name)
{
    if (name == nullptr)
        return E_POINTER;
    return SetField(m_strLoggedInUserName, std::string(name), MT_DATA_CHANNEL_LOGGED_IN_USER_NAME_CHANGED);
}

// Hands out the channel's own list, not a copy: the caller must not delete it and must not use it
// after the channel is destroyed. Locked covers only the reading of the pointer, not what the
// caller then does with the list.
HRESULT CChannel::GetCallList(CCallList** list)
{
    if (list == nullptr)
        return E_POINTER;
    return Locked([&] {
        *list = m_pCallList;
        return S_OK;
    });
}

HRESULT CChannel::GetConfigHeading(char* buffer, unsigned long length)
{
    if (buffer == nullptr)
        return E_POINTER;
    return devstore::CopyWhole(kHeading, buffer, length);
}

// Sums, over the calls of the list, the part of each call that lies between from and to. The total
// starts at zero and grows call by call, so after a failure it is not a usable result.
HRESULT CChannel::GetUsageRange(const CTime& from, const CTime& to, CTimeSpan& total)
{
    total = CTimeSpan(0);
    CCallList* list = nullptr;
    HRESULT hr = GetCallList(&list);
    if (FAILED(hr))
        return hr;
    if (list == nullptr)
        return E_FAIL;
    int count = 0;
    hr = list->GetNumberOfCalls(&count);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CCallDetail* call = nullptr;
        hr = list->GetCall(i, &call);
        if (FAILED(hr))
            return hr;
        CTime start, end;
        call->GetStart(start);
        // GetEnd answers S_FALSE for a call that has no end yet; such a call is measured up to the
        // current time instead.
        const bool running = call->GetEnd(end) == S_FALSE;
        const CTime now = CTime::GetCurrentTime();
        // Both ends are clipped to the period. For a period starting at 00:00, a call from 23:50
        // the evening before to 00:20 counts as 20 minutes.
        const CTime clippedStart = std::max(from, start);
        const CTime clippedEnd = std::min(running ? now : end, to);
        // A call wholly outside the period has a clipped start at or after its clipped end.
        // Without this test it would subtract time from the total.
        if (clippedStart < clippedEnd)
            total += clippedEnd - clippedStart;
    }
    return S_OK;
}

HRESULT CChannel::GetTodaysUsage(CTimeSpan& total)
{
    const CTime now = CTime::GetCurrentTime();
    const int y = now.GetYear(), m = now.GetMonth(), d = now.GetDay();
    // The end is built from calendar fields and not by adding 24 hours, so a day of 23 or 25 hours
    // at a clock change is covered exactly. On 31 January it asks for day 32 and relies on CTime
    // to turn that into 1 February.
    return GetUsageRange(CTime(y, m, d, 0, 0, 0), CTime(y, m, d + 1, 0, 0, 0), total);
}

HRESULT CChannel::GetCurrentWeeksUsage(CTimeSpan& total)
{
    const CTime now = CTime::GetCurrentTime();
    // GetDayOfWeek counts Sunday as 1. On Wednesday the 17th it gives 4, so the week starts on 17
    // - 3 = 14 and ends at the start of the 21st. Early in a month the result can be 0 or
    // negative, which CTime must carry back into the month before.
    const int sunday = now.GetDay() - (now.GetDayOfWeek() - 1);
    const int y = now.GetYear(), m = now.GetMonth();
    return GetUsageRange(CTime(y, m, sunday, 0, 0, 0), CTime(y, m, sunday + 7, 0, 0, 0), total);
}

HRESULT CChannel::GetCurrentMonthsUsage(CTimeSpan& total)
{
    const CTime now = CTime::GetCurrentTime();
    const int y = now.GetYear(), m = now.GetMonth();
    // December is carried over by hand: month 12 of 2023 ends at month 1 of 2024, and other months
    // simply end at the first of month m + 1.
    return GetUsageRange(CTime(y, m, 1, 0, 0, 0), CTime(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1, 0, 0, 0),
                         total);
}

HRESULT CChannel::GetLastMonthsUsage(CTimeSpan& total)
{
    const CTime now = CTime::GetCurrentTime();
    const int y = now.GetYear(), m = now.GetMonth();
    // January looks back to December of the year before. The period ends at the first second of
    // the current month, so a call running across that midnight is split between the two months'
    // totals.
    return GetUsageRange(CTime(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1, 1, 0, 0, 0), CTime(y, m, 1, 0, 0, 0),
                         total);
}

// Copies value by value, mostly through the getters and setters, so the setters' checks and
// messages apply here too. A value that cannot be read from the source leaves this channel's own
// value in place, and the copying goes on.
CChannel& CChannel::operator=(CChannel& source)
{
    if (&source == this)
        return *this;
    SPID_STATUS spidStatus = SPID_STATUS_UNKNOWN;
    if (SUCCEEDED(source.GetSPIDStatus(&spidStatus)))
        SetSPIDStatus(spidStatus);
    CHANNEL_STATUS channelStatus = CHANNEL_STATUS_UNKNOWN;
    if (SUCCEEDED(source.GetChannelStatus(&channelStatus)))
        SetChannelStatus(channelStatus);
    int desire = 0;
    if (SUCCEEDED(source.GetDesireDisconnectChannel(&desire)))
        SetDesireDisconnectChannel(desire);
    if (SUCCEEDED(source.GetDesireConnectChannel(&desire)))
        SetDesireConnectChannel(desire);
    // Room for 63 characters and the terminator. A longer SPID arrives as its first 63 digits,
    // which still pass the check in SetSPID.
    char text[kMaxSpidCompare + 1];
    if (SUCCEEDED(source.GetSPID(text, sizeof text)))
        SetSPID(text);
    std::string name;
    if (SUCCEEDED(source.Locked([&] {
            name = source.m_strLoggedInUserName;
            return S_OK;
        })))
        SetLoggedInUserName(name.c_str());
    // Copies the contents from list to list; the pointers stay as they are, so each channel goes
    // on owning its own list.
    CCallList* theirs = nullptr;
    if (SUCCEEDED(source.GetCallList(&theirs)) && theirs != nullptr && m_pCallList != nullptr)
        *m_pCallList = *theirs;
    std::string ldn;
    if (SUCCEEDED(source.Locked([&] {
            ldn = source.m_strLDN;
            return S_OK;
        })))
        Locked([&] {
            m_strLDN = ldn;
            return S_OK;
        });
    CUniqueListMember::operator=(source);
    return *this;
}

namespace {

// The call list is part of its channel and shares its configuration section, so a list read back
// from a file has no identity of its own: compare its contents only.
bool SameCalls(CCallList& mine, CCallList& theirs)
{
    if (&mine == &theirs)
        return true;
    int c1 = 0, c2 = 0, n1 = 0, n2 = 0;
    // The channel numbers must agree as well as the calls, so two empty lists with different
    // numbers are not equal.
    if (FAILED(mine.GetChannelNumber(&c1)) || FAILED(theirs.GetChannelNumber(&c2)) || c1 != c2)
        return false;
    if (FAILED(mine.GetNumberOfCalls(&n1)) || FAILED(theirs.GetNumberOfCalls(&n2)) || n1 != n2)
        return false;
    // Looks for an equal call anywhere in the other list, so order plays no part: A, B matches B,
    // A. The equal counts tested above are what rule out extra calls in mine.
    for (int i = 0; i < n2; ++i) {
        CCallDetail* other = nullptr;
        if (FAILED(theirs.GetCall(i, &other)) || other == nullptr)
            continue;
        bool found = false;
        for (int j = 0; j < n1 && !found; ++j) {
            CCallDetail* call = nullptr;
            found = SUCCEEDED(mine.GetCall(j, &call)) && call != nullptr && *call == *other;
        }
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

// Takes a snapshot of each channel in turn and compares the snapshots, so the two channels are not
// held in Locked at the same time. The calls themselves are compared afterwards through the lists'
// own methods.
int CChannel::operator==(CChannel& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    struct Values {
        SPID_STATUS spidStatus;
        CHANNEL_STATUS channelStatus;
        int disconnect, connect;
        std::string spid, user, ldn;
        CCallList* list;
    };
    auto read = [](CChannel& c, Values& v) {
        return c.Locked([&] {
            // SPID and user name are cut to 63 characters here. Because assignment carries over no
            // more than that of a SPID, a copy of a channel with a longer one still compares equal
            // to its source.
            v = {c.m_spidStatus, c.m_channelStatus, c.m_bDesireDisconnect, c.m_bDesireConnect,
                 c.m_strSPID.substr(0, kMaxSpidCompare), c.m_strLoggedInUserName.substr(0, kMaxSpidCompare),
                 c.m_strLDN, c.m_pCallList};
            return S_OK;
        });
    };
    Values a, b;
    if (FAILED(read(*this, a)) || FAILED(read(other, b)))
        return 0;
    if (a.spidStatus != b.spidStatus || a.channelStatus != b.channelStatus || a.disconnect != b.disconnect ||
        a.connect != b.connect || a.spid != b.spid || a.user != b.user)
        return 0;
    // Two missing lists are equal, one missing list is not; SameCalls takes references and so
    // needs both.
    if (a.list == nullptr || b.list == nullptr) {
        if (a.list != b.list)
            return 0;
    } else if (!SameCalls(*a.list, *b.list)) {
        return 0;
    }
    return a.ldn == b.ldn ? 1 : 0;
}

// The order of the values is the archive format: OnRestoreFromArchive reads them back in exactly
// this order, with the call list before the LDN and the base class's part last. Change both
// methods together.
long CChannel::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << static_cast<int>(m_spidStatus) << static_cast<int>(m_channelStatus) << m_bDesireDisconnect
           << m_bDesireConnect << m_strSPID << m_strLoggedInUserName;
        ar << static_cast<CArchiveObject&>(*m_pCallList);
        ar << m_strLDN;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CChannel::OnRestoreFromArchive(CArchiver& ar)
{
    // A refused SPID or LDN is only noted here. Reading goes on, because the later values and the
    // base class's part can be found only if everything before them has been consumed.
    bool accepted = true;
    HRESULT hr = Locked([&] {
        int spidStatus = 0, channelStatus = 0;
        std::string spid, ldn;
        ar >> spidStatus >> channelStatus >> m_bDesireDisconnect >> m_bDesireConnect >> spid >>
            m_strLoggedInUserName;
        ar >> static_cast<CArchiveObject&>(*m_pCallList);
        ar >> ldn;
        m_spidStatus = static_cast<SPID_STATUS>(spidStatus);
        m_channelStatus = static_cast<CHANNEL_STATUS>(channelStatus);
        // SPID and LDN go into router commands: a value that fails its check is not taken.
        if (AcceptableSpid(spid))
            m_strSPID = spid;
        else
            accepted = false;
        if (ldn.empty() || SUCCEEDED(ValidatePhoneNumber(ldn.c_str())))
            m_strLDN = ldn;
        else
            accepted = false;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    hr = CUniqueListMember::OnRestoreFromArchive(ar);
    // When a value was refused, E_FAIL replaces the base class's result, although the other values
    // have been taken over.
    return accepted ? hr : E_FAIL;
}

// Derives the key from the call list's channel number: 0 gives SPID1, 1 gives SPID2, and the -1 of
// a list without a number gives SPID0.
HRESULT CChannel::SpidKey(std::string* key)
{
    CCallList* list = nullptr;
    int number = -1;
    if (FAILED(GetCallList(&list)) || list == nullptr || FAILED(list->GetChannelNumber(&number)))
        return E_FAIL;
    *key = "SPID" + std::to_string(number + 1);
    return S_OK;
}

namespace {

// A channel of a BRI line (SPID1, SPID2) also keeps its SPID in its own section, so that two lines
// in one file keep theirs; the channels of a T1 or E1 line share the one key SPID0.
bool OwnSpidKey(const std::string& key) { return key != "SPID0"; }

}  // namespace

long CChannel::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    std::string key;
    if (FAILED(SpidKey(&key)))
        return E_FAIL;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // The chain stops at the first key that cannot be written; those before it are already in
        // the file object. For SPID1 and SPID2 the SPID is written twice, under the ISDN section's
        // key and in the channel's own section.
        bool ok = WriteIniInt(file, section, "SPIDStatus", m_spidStatus) &&
                  WriteIniInt(file, section, "ChannelStatus", m_channelStatus) &&
                  WriteIniInt(file, section, "DesireDisconnectChannel", m_bDesireDisconnect) &&
                  WriteIniInt(file, section, "DesireConnectChannel", m_bDesireConnect) &&
                  WriteIniString(file, CSwitch::kIsdnSection, key.c_str(), m_strSPID.c_str()) &&
                  (!OwnSpidKey(key) || WriteIniString(file, section, "SPID", m_strSPID.c_str())) &&
                  WriteIniString(file, section, "LoggedInUserName", m_strLoggedInUserName.c_str()) &&
                  WriteIniString(file, section, "LDN", m_strLDN.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    // The list writes into the same section as the channel, so its key names must not collide with
    // the ones above.
    if (FAILED(m_pCallList->SaveConfigFile(file, section)))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CChannel::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    std::string key;
    const bool isdnKeys = type == CFG_2_3_FORMAT || type == CFG_BOTH;
    // The key follows from the number the list holds now. The list reads its own number from the
    // file only near the end of this method, too late to affect the choice.
    if (isdnKeys && FAILED(SpidKey(&key)))
        return E_FAIL;
    bool accepted = true;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // Each read is given the present value as its fallback, so a key absent from the file
        // leaves that member unchanged.
        m_spidStatus = static_cast<SPID_STATUS>(ReadIniInt(file, section, "SPIDStatus", m_spidStatus));
        m_channelStatus = static_cast<CHANNEL_STATUS>(ReadIniInt(file, section, "ChannelStatus", m_channelStatus));
        m_bDesireDisconnect = ReadIniInt(file, section, "DesireDisconnectChannel", m_bDesireDisconnect);
        m_bDesireConnect = ReadIniInt(file, section, "DesireConnectChannel", m_bDesireConnect);
        m_strLoggedInUserName = ReadIniString(file, section, "LoggedInUserName", m_strLoggedInUserName, kMaxFileText);
        // Picks the source of the SPID. In the two ISDN formats the channel's own section wins
        // when it has the key, and otherwise the ISDN section's key is read; CFG_ROUTER_DATA looks
        // only in the own section, and other types keep the present SPID.
        std::string spid = m_strSPID;
        if (isdnKeys && OwnSpidKey(key) && IniHasKey(file, section, "SPID"))
            spid = ReadIniString(file, section, "SPID", m_strSPID, kMaxFileText);
        else if (isdnKeys)
            spid = ReadIniString(file, CSwitch::kIsdnSection, key.c_str(), m_strSPID, kMaxFileText);
        else if (type == CFG_ROUTER_DATA)
            spid = ReadIniString(file, section, "SPID", m_strSPID, kMaxFileText);
        const std::string ldn = ReadIniString(file, section, "LDN", m_strLDN, kMaxFileText);
        // SPID and LDN go into router commands: a value that fails its check is not taken.
        if (AcceptableSpid(spid))
            m_strSPID = spid;
        else
            accepted = false;
        if (ldn.empty() || SUCCEEDED(ValidatePhoneNumber(ldn.c_str())))
            m_strLDN = ldn;
        else
            accepted = false;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // In a whole file the shared key, when edited, is taken by the channels whose SPID it showed.
    if (isdnKeys && OwnSpidKey(key)) {
        std::string own;
        Locked([&] {
            own = m_strSPID;
            return S_OK;
        });
        // The callback carries its own copy of key but a bare pointer to this channel, so the
        // channel must still exist whenever the callback runs. It answers true only when the SPID
        // found was acceptable and has been stored.
        devstore::ClaimTemplateKey(CSwitch::kIsdnSection, key.c_str(), own, [this, key](const CIniFile& f) {
            return Locked([&] {
                const std::string spid =
                    devstore::ReadIniString(f, CSwitch::kIsdnSection, key.c_str(), m_strSPID, kMaxFileText);
                if (!AcceptableSpid(spid))
                    return E_FAIL;
                m_strSPID = spid;
                return S_OK;
            }) == S_OK;
        });
    }
    // This also empties the call list, since calls are kept in files of their own.
    if (FAILED(m_pCallList->ReadConfigFile(file, section, type)))
        return E_FAIL;
    hr = CUniqueListMember::ReadConfigFile(file, section, type);
    return accepted ? hr : E_FAIL;
}

HRESULT CChannel::MoveToRoot(CRouterData* root)
{
    // The base class moves first; if it fails, the list is left on its old root along with the
    // channel.
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    CCallList* list = nullptr;
    if (FAILED(hr = GetCallList(&list)))
        return hr;
    return list != nullptr ? list->MoveToRoot(root) : S_OK;
}
