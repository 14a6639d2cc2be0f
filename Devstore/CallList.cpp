/*
 * Owns the calls of one channel and stores them as a text file, an archive or ini sections. The
 * text and archive loaders build a complete new set of calls first and swap it in under Locked, so
 * bad input leaves the old calls in place. Objects are deleted after the locked step, and messages
 * about calls are sent only once the calls are in the list. Pointers handed out by the getters
 * still belong to the list and end with the call they point to.
 */
#include "Devstore/CallList.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Files.h"
#include "Platform/LastError.h"
#include "Platform/Path.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// ParseDateTime expects exactly this layout: backslashes in the date, one space, colons in the
// time. SaveCallList checks its own output against it.
constexpr const char* kDateFormat = "%m\\%d\\%Y %H:%M:%S";
// Years the file's four-digit date-times carry.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 9999;

// The integer at the front of text: blanks, an optional sign, then digits; none gives 0.
int LeadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after every digit keeps value small enough that the next multiplication by 10
        // cannot overflow long long, however many digits follow.
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

// One date-time field "m\d\y h:m:s" (any number of digits) as a local time.
bool ParseDateTime(const std::string& field, CTime& out)
{
    const size_t fb = field.find('\\');
    const size_t lb = field.rfind('\\');
    const size_t sp = field.find(' ');
    const size_t fc = field.find(':');
    const size_t lc = field.rfind(':');
    if (fb == std::string::npos || sp == std::string::npos || fc == std::string::npos)
        return false;
    // The strict order proves that there are two separate backslashes and two separate colons, and
    // it keeps the substr lengths below from going negative. A leading space fails too, because sp
    // is the first space.
    if (!(fb < lb && lb < sp && sp < fc && fc < lc))
        return false;
    // For "3\7\2024 9:05:00" the pieces are month 3, day 7, year 2024, hour 9, minute 5 and second
    // 0.
    const int month = LeadingInt(field.substr(0, fb));
    const int day = LeadingInt(field.substr(fb + 1, lb - fb - 1));
    const int year = LeadingInt(field.substr(lb + 1, sp - lb - 1));
    const int hour = LeadingInt(field.substr(sp + 1, fc - sp - 1));
    const int minute = LeadingInt(field.substr(fc + 1, lc - fc - 1));
    const int second = LeadingInt(field.substr(lc + 1));
    if (year < kFirstYear || year > kLastYear)
        return false;
    // Fields roll over (13\01 is January of the next year), but only within the years the file
    // can write back.
    CTime t(year, month, day, hour, minute, second, -1);
    // The year is checked again because of the roll-over: 13\01\9999 passes the first check but
    // lands in the year 10000. Times of 0 or less are refused as well, since 0 stands for a
    // running call.
    if (t.GetTime() <= 0 || t.GetYear() < kFirstYear || t.GetYear() > kLastYear)
        return false;
    out = t;
    return true;
}

// The next comma-ended field of rest; rest continues two characters after that comma (empty when
// there is none).
std::string NextField(std::string& rest)
{
    // Fields are separated by a comma and a space, hence the step of two: "a, b, c" returns "a"
    // and leaves "b, c".
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) {
        std::string field = rest;
        rest.clear();
        return field;
    }
    std::string field = rest.substr(0, comma);
    rest = comma + 2 <= rest.size() ? rest.substr(comma + 2) : std::string();
    return field;
}

// Holds one line of the file as plain values, so that the whole text can be checked before a call
// object is created.
struct ParsedCall {
    int channel;  // the list's number when the line was reached
    CTime start;
    CTime end;
};

// "Channel <n>, <start>, <end>": the number and both times.
bool ParseLine(const std::string& line, int& number, CTime& start, CTime& end)
{
    static const std::string kWord = "Channel";
    if (line.size() < kWord.size() || line.compare(0, kWord.size(), kWord) != 0)
        return false;
    const size_t comma = line.find(',');
    if (comma == std::string::npos)
        return false;
    // The number starts at offset 8, after "Channel" and a space. In "Channel 12, ..." the comma
    // is at 10, so two characters are read; with nothing between the word and the comma the number
    // is 0.
    number = comma > 8 ? LeadingInt(line.substr(8, comma - 8)) : 0;
    std::string rest = comma + 2 <= line.size() ? line.substr(comma + 2) : std::string();
    if (!ParseDateTime(NextField(rest), start))
        return false;
    // Text after a further comma stays in rest and is ignored.
    return ParseDateTime(NextField(rest), end);
}

// Full name of a file given relative to the current folder.
std::string FullName(const char* name)
{
    std::string path = platform::NormalizeSlashes(name);
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    DWORD n = GetCurrentDirectory(sizeof cwd, cwd);
    // GetCurrentDirectory returns 0 on failure and the needed size when the buffer is too small.
    // In both cases cwd is unusable, and the relative path is returned.
    if (n == 0 || n >= sizeof cwd)
        return path;
    return platform::JoinPath(cwd, path);
}

}  // namespace

CCallList::CCallList(CRouterData** root) : CUniqueListMember(root) {}

CCallList::CCallList(CCallList& source) : CUniqueListMember(source)
{
    CCallList::operator=(source);
}

CCallList::~CCallList()
{
    // The list owns its calls, so they go with it.
    DeleteCalls(m_calls);
}

void CCallList::DeleteCalls(std::vector<CCallDetail*>& calls)
{
    for (CCallDetail* call : calls)
        delete call;
    calls.clear();
}

// Sends msg with the call pointer as its parameter and the root's group id, or group 0 when there
// is no root or it gives no id. The pointer stays the list's property, so a receiver must not
// delete it.
void CCallList::Notify(unsigned int msg, CCallDetail* param)
{
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    unsigned long group = 0;
    if (root != nullptr && FAILED(root->GetGroupID(&group)))
        group = 0;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, msg, reinterpret_cast<LPARAM>(param),
                                  static_cast<DWORD>(group));
}

HRESULT CCallList::GetNumberOfCalls(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    return Locked([&] {
        *count = static_cast<int>(m_calls.size());
        return S_OK;
    });
}

// The index counts from 0. On a bad index *call is left untouched, which is why the callers here
// start from a null pointer.
HRESULT CCallList::GetCall(int index, CCallDetail** call)
{
    if (call == nullptr)
        return E_POINTER;
    return Locked([&] {
        if (index < 0 || index >= static_cast<int>(m_calls.size()))
            return E_FAIL;
        *call = m_calls[static_cast<size_t>(index)];
        return S_OK;
    });
}

HRESULT CCallList::GetCallByID(long id, CCallDetail** call)
{
    if (call == nullptr)
        return E_POINTER;
    *call = nullptr;
    return Locked([&] {
        for (CCallDetail* c : m_calls) {
            // Calls whose id cannot be read are passed over, and the first match wins.
            long cid = -1;
            if (SUCCEEDED(c->GetUniqueID(&cid)) && cid == id) {
                *call = c;
                return S_OK;
            }
        }
        return E_UNEXPECTED;
    });
}

HRESULT CCallList::AddCall(CCallDetail** out, int notify)
{
    if (out != nullptr)
        *out = nullptr;
    int channel = -1;
    GetChannelNumber(&channel);
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // The unique_ptr owns the call until it is in the vector. If push_back throws or Locked fails,
    // the call is freed and not leaked.
    std::unique_ptr<CCallDetail> call(new (std::nothrow) CCallDetail(&root, channel));
    if (!call)
        return E_FAIL;
    CCallDetail* added = call.get();
    HRESULT hr = Locked([&] {
        m_calls.push_back(added);
        // Release must follow push_back: from here on the list is the owner, and a second owner
        // would delete the call twice.
        call.release();
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (out != nullptr)
        *out = added;
    // Sent when the call is already in the list, so a receiver can look it up. The list assignment
    // passes 0 to copy calls silently.
    if (notify != 0)
        Notify(MT_DATA_CALL_LIST_CALL_ADDED, added);
    return S_OK;
}

HRESULT CCallList::ClearList()
{
    std::vector<CCallDetail*> old;
    HRESULT hr = Locked([&] {
        // The swap empties the list under Locked, and the destructors run afterwards. If Locked
        // fails, old is still empty and nothing is deleted.
        old.swap(m_calls);
        return S_OK;
    });
    DeleteCalls(old);
    return hr;
}

HRESULT CCallList::GetChannelNumber(int* channel) { return GetField(m_nChannel, channel); }

HRESULT CCallList::SetChannelNumber(int channel)
{
    return SetField(m_nChannel, channel, MT_DATA_CALL_LIST_CHANNEL_NUMBER_CHANGED);
}

HRESULT CCallList::GetCallListFile(std::string* path)
{
    if (path == nullptr)
        return E_POINTER;
    return Locked([&] {
        *path = m_strFile;
        // The path is set by ReadCallList. S_FALSE, still a success code, tells that no file name
        // has been recorded yet.
        return m_strFile.empty() ? S_FALSE : S_OK;
    });
}

HRESULT CCallList::SaveCallList(const char* name)
{
    if (name == nullptr || *name == '\0')
        return E_INVALIDARG;
    int channel = -1;
    if (FAILED(GetChannelNumber(&channel)))
        return E_FAIL;
    // Every line carries the list's own channel number, not the number stored in each call.
    const std::string prefix = "Channel " + std::to_string(channel) + ", ";
    int count = 0;
    if (FAILED(GetNumberOfCalls(&count)))
        return E_FAIL;
    std::string text;
    for (int i = 0; i < count; ++i) {
        CCallDetail* call = nullptr;
        if (FAILED(GetCall(i, &call)) || call == nullptr)
            return E_FAIL;
        CTime start, end;
        if (FAILED(call->GetStart(start)) || FAILED(call->GetEnd(end)))
            return E_FAIL;
        // A running call has end 0, which is not after its start, so the current time is written
        // instead. Read back from the file, such a call is a finished one.
        if (!(end > start))
            end = CTime::GetCurrentTime();
        const std::string startText = static_cast<const char*>(start.Format(kDateFormat));
        const std::string endText = static_cast<const char*>(end.Format(kDateFormat));
        // A time the file cannot carry would make the whole file unreadable: the old file stays.
        CTime check;
        if (!ParseDateTime(startText, check) || !ParseDateTime(endText, check))
            return E_FAIL;
        text += prefix;
        text += startText;
        text += ", ";
        text += endText;
        // The CR LF pair is what ReadCallList splits on, and it refuses text that has no CR at
        // all.
        text += "\r\n";
    }
    // An empty list writes an empty file, which ReadCallList accepts as a list without calls.
    return platform::WriteFileAtomically(name, text) ? S_OK : E_FAIL;
}

HRESULT CCallList::ReadCallList(const char* name)
{
    if (name == nullptr || *name == '\0')
        return E_INVALIDARG;
    const std::string fullName = FullName(name);
    std::string text;
    if (!platform::ReadWholeFile(name, text)) {
        // The error code is fetched at once, before another call can overwrite it.
        const DWORD err = GetLastError();
        // A file that does not exist yet is still remembered as the list's file, although the read
        // itself fails and the calls stay.
        if (err == static_cast<DWORD>(ERROR_FILE_NOT_FOUND) || err == static_cast<DWORD>(ERROR_PATH_NOT_FOUND))
            Locked([&] {
                m_strFile = fullName;
                return S_OK;
            });
        return E_FAIL;
    }
    const size_t zero = text.find('\0');
    // Only the text before the first zero byte counts.
    if (zero != std::string::npos)
        text.resize(zero);

    int channel = -1;
    if (FAILED(GetChannelNumber(&channel)))
        return E_FAIL;
    std::vector<ParsedCall> parsed;
    size_t pos = 0;
    size_t cr = text.find('\r');
    if (cr == std::string::npos && !text.empty())
        return E_FAIL;  // no complete line (LF-only line ends, or one cut short)
    // Each pass takes the text up to the next CR. For "A\r\nB\r\n" the first line is 0..1, then
    // pos is 2, the LF there is skipped, and "B" is read from 3. Whatever follows the last CR is
    // not examined.
    for (bool first = true; cr != std::string::npos; first = false) {
        if (!first) {
            if (pos >= text.size() || text[pos] != '\n')
                return E_FAIL;
            ++pos;
        }
        const std::string line = text.substr(pos, cr - pos);
        int number = 0;
        CTime start, end;
        // One bad line ends the whole read, and the list has not been touched yet.
        if (!ParseLine(line, number, start, end))
            return E_FAIL;
        // A call gets the number in force before its line, and the line's number applies from the
        // next one on. With list number 1 and lines for channels 2 and 3, the calls get 1 and 2,
        // and the list ends with 3.
        parsed.push_back({channel, start, end});
        channel = number;
        pos = cr + 1;
        cr = text.find('\r', pos);
    }

    std::vector<CCallDetail*> calls;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    for (const ParsedCall& p : parsed) {
        CCallDetail* call = new (std::nothrow) CCallDetail(&root, p.channel);
        if (call == nullptr) {
            DeleteCalls(calls);
            return E_FAIL;
        }
        // Set without messages, because the call is not in the list yet; AnnounceTimes follows
        // after the swap.
        call->SetTimes(p.start, p.end);
        calls.push_back(call);
    }
    HRESULT hr = Locked([&] {
        m_calls.swap(calls);
        m_strFile = fullName;
        return S_OK;
    });
    // After a successful swap this vector holds the old calls; if Locked failed it still holds the
    // new ones. Either way it is the set to delete.
    DeleteCalls(calls);
    if (FAILED(hr))
        return E_FAIL;
    // An empty file leaves the channel number as it was.
    if (!parsed.empty())
        SetChannelNumber(channel);
    int count = 0;
    GetNumberOfCalls(&count);
    for (int i = 0; i < count; ++i) {
        CCallDetail* call = nullptr;
        if (SUCCEEDED(GetCall(i, &call)) && call != nullptr)
            call->AnnounceTimes();
    }
    return S_OK;
}

CCallList& CCallList::operator=(CCallList& source)
{
    if (&source == this)
        return *this;
    int channel = -1;
    // The number must be set before the calls are added, because AddCall stamps it on each new
    // call and assigning a call does not change it.
    if (SUCCEEDED(source.GetChannelNumber(&channel)))
        SetChannelNumber(channel);
    ClearList();
    int count = 0;
    if (SUCCEEDED(source.GetNumberOfCalls(&count))) {
        for (int i = 0; i < count; ++i) {
            CCallDetail* theirs = nullptr;
            if (FAILED(source.GetCall(i, &theirs)) || theirs == nullptr)
                continue;
            CCallDetail* mine = nullptr;
            // Each call is created here and then assigned, so the two lists never share a call
            // object. The assignment also brings over the times and the identity.
            if (SUCCEEDED(AddCall(&mine, 0)) && mine != nullptr)
                *mine = *theirs;
        }
    }
    CUniqueListMember::operator=(source);
    return *this;
}

int CCallList::operator==(CCallList& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    int c1 = 0, c2 = 0;
    if (FAILED(GetChannelNumber(&c1)) || FAILED(other.GetChannelNumber(&c2)) || c1 != c2)
        return 0;
    int n1 = 0, n2 = 0;
    if (FAILED(GetNumberOfCalls(&n1)) || FAILED(other.GetNumberOfCalls(&n2)) || n1 != n2)
        return 0;
    for (int i = 0; i < n2; ++i) {
        CCallDetail* theirs = nullptr;
        if (FAILED(other.GetCall(i, &theirs)) || theirs == nullptr)
            continue;
        // Position does not matter: each call of the other list may match a call anywhere in this
        // one, by start and end.
        bool found = false;
        for (int j = 0; j < n1 && !found; ++j) {
            CCallDetail* mine = nullptr;
            found = SUCCEEDED(GetCall(j, &mine)) && mine != nullptr && *mine == *theirs;
        }
        if (!found)
            return 0;
    }
    return 1;
}

long CCallList::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The count goes first because the restore needs it to know how many calls follow; the
        // channel number comes last.
        ar << static_cast<int>(m_calls.size());
        for (CCallDetail* call : m_calls)
            ar << static_cast<CArchiveObject&>(*call);
        ar << m_nChannel;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CCallList::OnRestoreFromArchive(CArchiver& ar)
{
    // Restored beside the list and swapped in whole, so a damaged archive leaves the calls.
    std::vector<CCallDetail*> calls;
    int channel = -1;
    GetChannelNumber(&channel);
    int readChannel = channel;
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // Everything that can throw while reading ends in the catch below, which frees the calls built
    // so far and turns the exception into E_FAIL.
    try {
        int count = 0;
        ar >> count;
        if (count < 0)
            throw CArchiveException(CArchiveException::badLength, "negative call count");
        for (int i = 0; i < count; ++i) {
            // The call goes into the vector before it is read, so the catch block frees it even if
            // reading it throws. It gets the number the list has now, because the archived one
            // comes only after the calls.
            calls.push_back(new CCallDetail(&root, channel));
            ar >> static_cast<CArchiveObject&>(*calls.back());
        }
        ar >> readChannel;
    } catch (...) {
        DeleteCalls(calls);
        return E_FAIL;
    }
    HRESULT hr = Locked([&] {
        m_calls.swap(calls);
        // Calls and number change in the same locked step. The field is written directly, not
        // through SetField, so no change message id is passed on.
        m_nChannel = readChannel;
        return S_OK;
    });
    DeleteCalls(calls);
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CCallList::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        return devstore::WriteIniInt(file, section, "ChannelNumber", m_nChannel) ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    int count = 0;
    if (FAILED(GetNumberOfCalls(&count)) || !devstore::WriteIniInt(file, section, "CallListCnt", count))
        return E_FAIL;
    for (int i = 0; i < count; ++i) {
        CCallDetail* call = nullptr;
        if (FAILED(GetCall(i, &call)) || call == nullptr)
            continue;
        char member[48];
        std::snprintf(member, sizeof member, "CallDetailMember(%d)", i);
        // Each call gets a section of its own, named for example CallDetailMember(0), and the
        // list's section holds a key of that name pointing to it. The longest possible name fits
        // easily in the 48 characters.
        if (!devstore::WriteIniString(file, section, member, member) || FAILED(call->SaveConfigFile(file, member)))
            return E_FAIL;
    }
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CCallList::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        m_nChannel = devstore::ReadIniInt(file, section, "ChannelNumber", m_nChannel);
        return S_OK;
    });
    // After the number has been read the list is emptied, so calls held before do not outlive the
    // new settings.
    if (FAILED(hr) || FAILED(ClearList()))
        return E_FAIL;
    return CUniqueListMember::ReadConfigFile(file, section, type);
}

HRESULT CCallList::MoveToRoot(CRouterData* root)
{
    // The list moves first; if that fails, none of its calls is moved.
    HRESULT hr = CUniqueListMember::MoveToRoot(root);
    if (FAILED(hr))
        return hr;
    std::vector<CCallDetail*> calls;
    Locked([&] {
        // Only the pointers are copied, and the list stays the owner. The calls are then moved
        // outside the locked step.
        calls = m_calls;
        return S_OK;
    });
    return devstore::MoveEachToRoot(calls, root);
}
