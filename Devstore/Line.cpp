/*
 * Models a router line: its type, number range, login type, exec timeout and login password.
 * InstantiateLine chooses CAsyncLine or CLine by type, and TypeFitsClass later keeps a loaded
 * record from contradicting that choice. The setters check their values and pass a message code
 * along with each change, while loading writes the members directly under the lock. The password
 * is sealed before it is saved, and opened and checked again when it is loaded. Identity is left
 * to CUniqueListMember, which is called after the line's own fields.
 */
#include "Devstore/Line.h"

#include "Devstore/AsyncLine.h"
#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

#include <cstring>

namespace {

struct LineHeading {
    LINE_TYPE type;
    const char* text;
};

// Tested in this order; the last match wins.
const LineHeading kHeadings[] = {
    {LINE_ASYNC, "LINE_ASYNC"},
    {LINE_CONSOLE, "LINE_CONSOLE"},
    {LINE_AUX, "LINE_AUX"},
    {LINE_VTY, "LINE_VTY"},
};

// A stored password as read back: opened (from a file: one that cannot be opened is noted), and
// refused when it could not go into a command.
bool UsablePassword(const std::string& stored, std::string& clear, bool fromFile = false)
{
    clear = fromFile ? devstore::OpenFileSecret(stored, "Login password of the router's lines")
                     : devstore::OpenSecret(stored);
    // The opened text is in clear even when it is refused, so callers may take it over only when
    // the result is true.
    return !devstore::HasCommandBreaker(clear.c_str());
}

}  // namespace

CLine::CLine(CRouterData** root) : CUniqueListMember(root) {}

CLine::CLine(CLine& source) : CUniqueListMember(source)
{
    CLine::operator=(source);
}

CLine::~CLine() = default;

// Copies member to member, without lock, range check, message or identity; operator= is the way
// that goes through the getters and setters.
void CLine::CopyFields(const CLine& source)
{
    m_type = source.m_type;
    m_nStartNumber = source.m_nStartNumber;
    m_nEndNumber = source.m_nEndNumber;
    m_nLoginType = source.m_nLoginType;
    m_nExecTimeout = source.m_nExecTimeout;
    m_strLoginPassword = source.m_strLoginPassword;
}

// Null for a type without a heading, such as LINE_UNKNOWN, which GetConfigHeading turns into
// E_INVALIDARG.
const char* CLine::HeadingOf(LINE_TYPE type)
{
    for (const auto& h : kHeadings)
        if (h.type == type)
            return h.text;
    return nullptr;
}

HRESULT CLine::InstantiateLine(CRouterData** root, LINE_TYPE type, CLine** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    CLine* line = nullptr;
    if (type == LINE_ASYNC)
        line = new CAsyncLine(root);
    else if (type == LINE_CONSOLE || type == LINE_AUX || type == LINE_VTY)
        line = new CLine(root);
    else
        return E_FAIL;
    // The caller gets the line only once it has its type; if that fails, the line is deleted here
    // and *out stays null.
    HRESULT hr = line->SetType(type);
    if (FAILED(hr)) {
        delete line;
        return hr;
    }
    *out = line;
    return hr;
}

bool CLine::TypeFitsClass(int type) const
{
    // The class was chosen by the type the line was made with; a record may not change it.
    const bool async = dynamic_cast<const CAsyncLine*>(this) != nullptr;
    // CAsyncLine takes only LINE_ASYNC, and a plain CLine any of the other three. Once a type is
    // set, only that one fits: a LINE_AUX line refuses a LINE_VTY record although both use the
    // same class.
    const bool fits = async ? type == LINE_ASYNC : type == LINE_CONSOLE || type == LINE_AUX || type == LINE_VTY;
    return fits && (m_type == LINE_UNKNOWN || type == m_type);
}

HRESULT CLine::GetType(const char* heading, LINE_TYPE* type)
{
    if (heading == nullptr || type == nullptr)
        return E_POINTER;
    // Compares only as many characters as the heading has, so "LINE_VTY 1" is recognised by its
    // first 8. Without a match *type keeps the caller's value.
    for (const auto& h : kHeadings)
        if (std::strncmp(heading, h.text, std::strlen(h.text)) == 0)
            *type = h.type;
    return S_OK;
}

CLine& CLine::operator=(CLine& source)
{
    if (&source == this)
        return *this;
    LINE_TYPE type = LINE_UNKNOWN;
    if (SUCCEEDED(source.GetType(&type)))
        SetType(type);
    // Start must be copied before end, because SetEndNumber compares with the start already
    // stored. Copying 0..4 onto a line with 5..9 in the other order would fail, as 4 is below 5.
    int value = 0;
    if (SUCCEEDED(source.GetStartNumber(&value)))
        SetStartNumber(value);
    if (SUCCEEDED(source.GetEndNumber(&value)))
        SetEndNumber(value);
    if (SUCCEEDED(source.GetLoginType(&value)))
        SetLoginType(value);
    if (SUCCEEDED(source.GetExecTimeout(&value)))
        SetExecTimeout(value);
    char password[64] = {};
    if (SUCCEEDED(source.GetLoginPassword(password, sizeof password)))
        SetLoginPassword(password);
    CUniqueListMember::operator=(source);
    return *this;
}

int CLine::operator==(CLine& other)
{
    if (!CUniqueListMember::operator==(other))
        return 0;
    LINE_TYPE ta = LINE_UNKNOWN, tb = LINE_UNKNOWN;
    if (FAILED(GetType(&ta)) || FAILED(other.GetType(&tb)) || ta != tb)
        return 0;
    // The four int properties share one signature, so a single loop compares them; a new int
    // property has to be added here to count in the comparison.
    HRESULT (CLine::*getters[])(int*) = {&CLine::GetStartNumber, &CLine::GetEndNumber,
                                        &CLine::GetLoginType, &CLine::GetExecTimeout};
    for (auto getter : getters) {
        int a = 0, b = 0;
        // A value that cannot be read on either side counts as a difference.
        if (FAILED((this->*getter)(&a)) || FAILED((other.*getter)(&b)) || a != b)
            return 0;
    }
    char pa[64] = {}, pb[64] = {};
    if (FAILED(GetLoginPassword(pa, sizeof pa)) || FAILED(other.GetLoginPassword(pb, sizeof pb)))
        return 0;
    return std::strcmp(pa, pb) == 0 ? 1 : 0;
}

HRESULT CLine::GetType(LINE_TYPE* type)
{
    return GetField(m_type, type);
}

HRESULT CLine::SetType(LINE_TYPE type)
{
    return SetField(m_type, type, MT_DATA_LINE_TYPE_CHANGED);
}

HRESULT CLine::GetStartNumber(int* number)
{
    return GetField(m_nStartNumber, number);
}

// Not compared with the end number, so a range can be moved by setting start first and end second:
// going from 0..4 to 5..9, start 5 is accepted while the end is still 4.
HRESULT CLine::SetStartNumber(int number)
{
    if (number < 0)
        return E_INVALIDARG;
    return SetField(m_nStartNumber, number, MT_DATA_LINE_START_NUMBER_CHANGED);
}

HRESULT CLine::GetEndNumber(int* number)
{
    return GetField(m_nEndNumber, number);
}

// The end may equal the start, which gives a range of one line: with start 5, 5 is accepted and 4
// is refused. The start is read in a locked step of its own before the field is set.
HRESULT CLine::SetEndNumber(int number)
{
    int start = -1;
    HRESULT hr = GetStartNumber(&start);
    if (FAILED(hr))
        return hr;
    if (number < 0 || number < start)
        return E_INVALIDARG;
    return SetField(m_nEndNumber, number, MT_DATA_LINE_END_NUMBER_CHANGED);
}

HRESULT CLine::GetLoginType(int* type)
{
    return GetField(m_nLoginType, type);
}

// Accepts 1 to 5; 0 or 6 gives E_INVALIDARG and leaves the field as it was.
HRESULT CLine::SetLoginType(int type)
{
    if (type < 1 || type > 5)
        return E_INVALIDARG;
    return SetField(m_nLoginType, type, MT_DATA_LINE_LOGIN_TYPE_CHANGED);
}

HRESULT CLine::GetExecTimeout(int* timeout)
{
    return GetField(m_nExecTimeout, timeout);
}

HRESULT CLine::SetExecTimeout(int timeout)
{
    if (timeout < 0)
        return E_INVALIDARG;
    return SetField(m_nExecTimeout, timeout, MT_DATA_LINE_EXEC_TIMEOUT_CHANGED);
}

HRESULT CLine::GetLoginPassword(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // Copied under the lock, so the buffer cannot receive a password that is being replaced at
    // that moment.
    return Locked([&] { return devstore::CopyCut(m_strLoginPassword, buffer, size); });
}

HRESULT CLine::SetLoginPassword(const char* password)
{
    if (password == nullptr)
        return E_POINTER;
    // Empty text is refused, so this setter can replace a password but not clear it. The
    // HasCommandBreaker test is the same one that UsablePassword applies to stored passwords.
    if (*password == '\0' || devstore::HasCommandBreaker(password))
        return E_INVALIDARG;
    return SetField(m_strLoginPassword, std::string(password), MT_DATA_LINE_LOGIN_PASSWORD_CHANGED);
}

HRESULT CLine::GetConfigHeading(char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    LINE_TYPE type = LINE_UNKNOWN;
    HRESULT hr = GetType(&type);
    if (FAILED(hr))
        return hr;
    const char* heading = HeadingOf(type);
    if (heading == nullptr)
        return E_INVALIDARG;
    return devstore::CopyWhole(heading, buffer, size);
}

long CLine::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Sealed and written under one lock, so the six values belong to the same state of the
        // line.
        std::string sealed = devstore::SealSecret(m_strLoginPassword);
        ar << static_cast<int>(m_type) << m_nStartNumber << m_nEndNumber << m_nLoginType
           << m_nExecTimeout << sealed;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CLine::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int type = 0;
        std::string stored;
        // The order must match OnSaveToArchive exactly, since the archive is read as a plain
        // sequence without names.
        ar >> type >> m_nStartNumber >> m_nEndNumber >> m_nLoginType >> m_nExecTimeout >> stored;
        if (!TypeFitsClass(type))
            return E_FAIL;
        m_type = static_cast<LINE_TYPE>(type);
        std::string clear;
        // A password that fails the check does not fail the restore; the line keeps the one it
        // has.
        if (UsablePassword(stored, clear))
            m_strLoginPassword = clear;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CLine::SaveConfigFile(CIniFile& file, const char* section)
{
    HRESULT hr = Locked([&] {
        std::string sealed = devstore::SealSecret(m_strLoginPassword);
        // The writes are chained, so the first one that fails ends the rest and the method returns
        // E_FAIL before the identity is written.
        bool ok = devstore::WriteIniInt(file, section, "Type", static_cast<int>(m_type)) &&
                  devstore::WriteIniInt(file, section, "StartNumber", m_nStartNumber) &&
                  devstore::WriteIniInt(file, section, "EndNumber", m_nEndNumber) &&
                  devstore::WriteIniInt(file, section, "LoginType", m_nLoginType) &&
                  devstore::WriteIniInt(file, section, "ExecTimeout", m_nExecTimeout) &&
                  devstore::WriteIniString(file, section, "LoginPassword", sealed.c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

long CLine::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    HRESULT hr = Locked([&] {
        // The current value is the default here and for the numbers below, so a missing key leaves
        // its field unchanged. The type is checked before anything is assigned, so a section of
        // the wrong type leaves the line untouched.
        const int type = devstore::ReadIniInt(file, section, "Type", m_type);
        if (!TypeFitsClass(type))
            return E_FAIL;
        m_type = static_cast<LINE_TYPE>(type);
        m_nStartNumber = devstore::ReadIniInt(file, section, "StartNumber", m_nStartNumber);
        m_nEndNumber = devstore::ReadIniInt(file, section, "EndNumber", m_nEndNumber);
        m_nLoginType = devstore::ReadIniInt(file, section, "LoginType", m_nLoginType);
        m_nExecTimeout = devstore::ReadIniInt(file, section, "ExecTimeout", m_nExecTimeout);
        // The stored form of a password is longer than the 128 characters of its clear text.
        std::string stored = devstore::ReadIniString(file, section, "LoginPassword", "\x01", 1023);
        std::string clear;
        // "\x01" is the default handed to the read, so it stands for a missing key and the current
        // password is kept, as it is when the opened text is refused. Otherwise at most 128
        // characters are taken: of 130, the last two are dropped.
        if (stored != "\x01" && UsablePassword(stored, clear, true))
            m_strLoginPassword = clear.substr(0, 128);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, section, kind);
}
