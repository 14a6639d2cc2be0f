/*
 * Holds what is needed to reach and log in to a router: names and passwords, the desired and the
 * current address and connection type, ports, the connected interface and some session flags. The
 * text setters refuse empty input and pass a change message to SetField, while most of the BSTR
 * properties store quietly and accept an empty text. Copying and comparing first take a snapshot
 * of the other object and then work on this one. The archive keeps the passwords in sealed form;
 * the configuration file gets just the desired connection type, besides what the base class
 * writes.
 */
#include "Devstore/CurrentConnection.h"

#include <algorithm>

#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

namespace {
// The connection type has its own section in the file, separate from the one passed to the base
// class.
constexpr const char* kConnectionSection = "PC to Router Connection";
constexpr const char* kOwnSection = "CurrentConnection";
// Longest desired address that the COM-style accessors carry.
constexpr size_t kMaxAddress = 255;

// A plain range test, so it depends on CONNECTION_C_UNKNOWN being the lowest and
// CONNECTION_C_NOT_CONNECTED the highest of the accepted enumerators. A new type has to lie
// between them or the setters will refuse it.
bool ValidType(CONNECTION_C_TYPE type)
{
    return type >= CONNECTION_C_UNKNOWN && type <= CONNECTION_C_NOT_CONNECTED;
}
}  // namespace

CCurrentConnection::CCurrentConnection(CRouterData** root) : CUniqueListMember(root) {}

// Ports, interface and the setup flag are copied here because operator= does not touch them; a
// later plain assignment therefore leaves the target's own ports and interface in place.
CCurrentConnection::CCurrentConnection(CCurrentConnection& source) : CUniqueListMember(source)
{
    source.Locked([&] {
        m_nCOMPort = source.m_nCOMPort;
        m_nTelnetPort = source.m_nTelnetPort;
        m_lConnectedInterface = source.m_lConnectedInterface;
        return S_OK;
    });
    // The flag is an atomic, which cannot be copied as an object, so its value is loaded and then
    // stored.
    m_bSetupAndTestComplete = source.m_bSetupAndTestComplete.load();
    CCurrentConnection::operator=(source);
}

CCurrentConnection::~CCurrentConnection() = default;

// Reads the source's seven values in one go inside Locked and then applies them through the
// setters, so the two objects are not held at once and changes are announced. If the source cannot
// be read, only the base class's part is assigned.
CCurrentConnection& CCurrentConnection::operator=(CCurrentConnection& source)
{
    if (&source == this)
        return *this;
    std::string user, password, enable, current, desired;
    CONNECTION_C_TYPE currentType = CONNECTION_C_UNKNOWN, desiredType = CONNECTION_C_UNKNOWN;
    HRESULT hr = source.Locked([&] {
        user = source.m_strUserName;
        password = source.m_strPassword;
        enable = source.m_strEnablePassword;
        current = source.m_strCurrentIPAddress;
        desired = source.m_strDesiredIPAddress;
        currentType = source.m_currentType;
        desiredType = source.m_desiredType;
        return S_OK;
    });
    if (SUCCEEDED(hr)) {
        // Empty texts are refused by the setters and leave this object's values.
        SetUserName(user.c_str());
        // Applies the same rule as for the user name: a source with no password does not clear the
        // one held here, so the target can end up with a mix of both objects' logins.
        SetPassword(password.c_str());
        SetEnablePassword(enable.c_str());
        SetCurrentIPAddress(current.c_str());
        SetDesiredIPAddress(desired.c_str());
        SetCurrentConnectionType(currentType);
        SetDesiredConnectionType(desiredType);
    }
    CUniqueListMember::operator=(source);
    return *this;
}

// Compares the base class's part and the seven values that assignment carries over. Ports,
// interface, flags and the recorded session texts do not count, so two objects differing only in
// those are equal.
int CCurrentConnection::operator==(CCurrentConnection& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    std::string user, password, enable, current, desired;
    CONNECTION_C_TYPE currentType = CONNECTION_C_UNKNOWN, desiredType = CONNECTION_C_UNKNOWN;
    if (FAILED(other.Locked([&] {
            user = other.m_strUserName;
            password = other.m_strPassword;
            enable = other.m_strEnablePassword;
            current = other.m_strCurrentIPAddress;
            desired = other.m_strDesiredIPAddress;
            currentType = other.m_currentType;
            desiredType = other.m_desiredType;
            return S_OK;
        })))
        return 0;
    // Starts as unequal, so the answer is 0 as well when Locked fails and the comparison does not
    // run.
    int equal = 0;
    Locked([&] {
        equal = (m_strUserName == user && m_strPassword == password &&
                 m_strEnablePassword == enable && m_strCurrentIPAddress == current &&
                 m_strDesiredIPAddress == desired && m_currentType == currentType &&
                 m_desiredType == desiredType)
                    ? 1
                    : 0;
        return S_OK;
    });
    return equal;
}

// ---- plain flags ----

HRESULT CCurrentConnection::GetEraseConfig(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = m_bEraseConfig;
    return S_OK;
}

HRESULT CCurrentConnection::SetEraseConfig(int value)
{
    m_bEraseConfig = value;
    return S_OK;
}

HRESULT CCurrentConnection::GetTrellanRouter(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = m_bTrellanRouter;
    return S_OK;
}

HRESULT CCurrentConnection::SetTrellanRouter(int value)
{
    m_bTrellanRouter = value;
    return S_OK;
}

// A getter that also writes: once the current connection type says not connected, it drops the
// login flag for good. After a reconnect the flag stays 0 until SetLoggedIn is called again.
HRESULT CCurrentConnection::GetLoggedIn(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(GetCurrentConnectionType(&type)) && type == CONNECTION_C_NOT_CONNECTED)
        m_bLoggedIn = 0;
    *value = m_bLoggedIn;
    return S_OK;
}

HRESULT CCurrentConnection::SetLoggedIn(int value)
{
    m_bLoggedIn = value;
    return S_OK;
}

HRESULT CCurrentConnection::GetSetupAndTestComplete(int* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = m_bSetupAndTestComplete;
    return S_OK;
}

HRESULT CCurrentConnection::SetSetupAndTestComplete(int value)
{
    m_bSetupAndTestComplete = value;
    return S_OK;
}

// ---- texts ----

HRESULT CCurrentConnection::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    // The field comes in as a reference to a member and is read only inside Locked, so callers can
    // pass the member without locking first.
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

// Common path of the char setters. Null gives E_POINTER and an empty text E_INVALIDARG, and in
// both cases the field keeps its value. The secret flag marks texts that go into the session, the
// user name included, and not just the passwords.
HRESULT CCurrentConnection::SetText(std::string& field, const char* text, unsigned int message,
                                    bool secret)
{
    if (text == nullptr)
        return E_POINTER;
    if (*text == '\0')
        return E_INVALIDARG;
    // Names and passwords are sent to the router as lines of the session.
    if (secret && devstore::HasCommandBreaker(text))
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CCurrentConnection::GetUserNameA(char* buffer, unsigned long size)
{
    return GetText(m_strUserName, buffer, size);
}

HRESULT CCurrentConnection::SetUserName(const char* text)
{
    return SetText(m_strUserName, text, MT_DATA_CURRENT_CONNECTION_USER_NAME_CHANGED, true);
}

HRESULT CCurrentConnection::GetPassword(char* buffer, unsigned long size)
{
    return GetText(m_strPassword, buffer, size);
}

HRESULT CCurrentConnection::SetPassword(const char* text)
{
    return SetText(m_strPassword, text, MT_DATA_CURRENT_CONNECTION_PASSWORD_CHANGED, true);
}

HRESULT CCurrentConnection::GetEnablePassword(char* buffer, unsigned long size)
{
    return GetText(m_strEnablePassword, buffer, size);
}

HRESULT CCurrentConnection::SetEnablePassword(const char* text)
{
    return SetText(m_strEnablePassword, text, MT_DATA_CURRENT_CONNECTION_ENABLE_PASSWORD_CHANGED,
                   true);
}

HRESULT CCurrentConnection::GetDesiredIPAddress(char* buffer, unsigned long size)
{
    return GetText(m_strDesiredIPAddress, buffer, size);
}

HRESULT CCurrentConnection::SetDesiredIPAddress(const char* text)
{
    // Canonical returns a temporary string that lives until the whole call is finished, so the
    // pointer stays valid inside SetText. It must not be kept in a local variable beyond this
    // statement. A null is passed on as null, so that SetText answers E_POINTER.
    return SetText(m_strDesiredIPAddress, text ? CIPAddress::Canonical(text).c_str() : nullptr,
                   MT_DATA_CURRENT_CONNECTION_DESIRED_IP_ADDRESS_CHANGED, false);
}

// SetText refuses an empty text, so clearing the address goes straight to SetField. The message is
// the same one as for a change, and listeners have to read the value to tell the two apart.
HRESULT CCurrentConnection::BlankDesiredIPAddress()
{
    return SetField(m_strDesiredIPAddress, std::string(),
                    MT_DATA_CURRENT_CONNECTION_DESIRED_IP_ADDRESS_CHANGED);
}

HRESULT CCurrentConnection::GetCurrentIPAddress(char* buffer, unsigned long size)
{
    return GetText(m_strCurrentIPAddress, buffer, size);
}

HRESULT CCurrentConnection::SetCurrentIPAddress(const char* text)
{
    // As with the desired address, the canonical form is what gets stored and compared, so two
    // spellings that Canonical maps to one text count as the same address.
    return SetText(m_strCurrentIPAddress, text ? CIPAddress::Canonical(text).c_str() : nullptr,
                   MT_DATA_CURRENT_CONNECTION_CURRENT_IP_ADDRESS_CHANGED, false);
}

HRESULT CCurrentConnection::GetQorvConfigFilename(CString& name)
{
    return Locked([&] {
        name = m_strQorvConfigFilename;
        return S_OK;
    });
}

HRESULT CCurrentConnection::SetQorvConfigGilename(const char* name)
{
    return Locked([&] {
        // Null is turned into the empty text and so clears the name. No change message is sent
        // from here.
        m_strQorvConfigFilename = name ? name : "";
        return S_OK;
    });
}

// ---- types, interface, discovered ----

HRESULT CCurrentConnection::GetDesiredConnectionType(CONNECTION_C_TYPE* type)
{
    return GetField(m_desiredType, type);
}

HRESULT CCurrentConnection::SetDesiredConnectionType(CONNECTION_C_TYPE type)
{
    // Refuses a number outside the enumeration, which a caller could produce with a cast, before
    // it reaches SetField.
    if (!ValidType(type))
        return E_INVALIDARG;
    return SetField(m_desiredType, type, MT_DATA_CURRENT_CONNECTION_DESIRED_CONNECTION_TYPE_CHANGED);
}

HRESULT CCurrentConnection::GetCurrentConnectionType(CONNECTION_C_TYPE* type)
{
    return GetField(m_currentType, type);
}

HRESULT CCurrentConnection::SetCurrentConnectionType(CONNECTION_C_TYPE type)
{
    if (!ValidType(type))
        return E_INVALIDARG;
    return SetField(m_currentType, type, MT_DATA_CURRENT_CONNECTION_CURRENT_CONNECTION_TYPE_CHANGED);
}

// Only the ID of the interface is stored, so the object is looked up anew in the root at each call
// and no pointer can go stale here. The result is set to null first, so a failure before the
// lookup leaves null behind.
HRESULT CCurrentConnection::GetConnectedInterface(CInterface** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    long id = 0;
    CRouterData* root = nullptr;
    // The ID is copied out inside Locked and the lookup is done after leaving it, so the root's
    // method is not entered from within.
    HRESULT hr = Locked([&] {
        id = m_lConnectedInterface;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    GetRouterDataPtr(&root);
    if (root == nullptr)
        return E_UNEXPECTED;
    return root->GetInterfaceByID(id, out);
}

// Keeps the ID and not the pointer: the interface stays the property of its owner. If the ID
// cannot be read, the earlier one remains.
HRESULT CCurrentConnection::SetConnectedInterface(CInterface* item)
{
    if (item == nullptr)
        return E_POINTER;
    long id = -1;
    HRESULT hr = item->GetUniqueID(&id);
    if (FAILED(hr))
        return hr;
    return Locked([&] {
        m_lConnectedInterface = id;
        return S_OK;
    });
}

HRESULT CCurrentConnection::GetDiscovered(int* value)
{
    return GetField(m_bDiscovered, value);
}

HRESULT CCurrentConnection::SetDiscovered(int value)
{
    return SetField(m_bDiscovered, value, MT_DATA_CURRENT_CONNECTION_DISCOVERED_CHANGED);
}

namespace {

// A put-back as the session may send it: printable lines, of a bounded size.
bool IsPutBackText(const std::string& lines)
{
    // The limit counts bytes and includes line ends: 1024 bytes pass, 1025 do not. An empty text
    // passes too, which is how a put-back is cleared.
    constexpr size_t kLongest = 1024;
    return lines.size() <= kLongest && std::all_of(lines.begin(), lines.end(), [](char c) {
               // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20;
               // the cast makes them compare as 128 to 255.
               const auto u = static_cast<unsigned char>(c);
               // Line feed is the one control character let through, so lines must end in LF
               // alone: a text with CR LF or a tab is refused. The characters '|' and '?' are
               // refused as well, while bytes from 0x80 up pass.
               return c == '\n' || (u >= 0x20 && u != 0x7f && c != '|' && c != '?');
           });
}

// A router's identity as the session records it: printable lines, of a bounded size.
bool IsIdentityText(const std::string& text)
{
    constexpr size_t kLongest = 2048;
    return text.size() <= kLongest && std::all_of(text.begin(), text.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               // Stricter than the put-back test at the top end, as nothing from 0x7f up passes,
               // but '|' and '?' are allowed here.
               return c == '\n' || (u >= 0x20 && u < 0x7f);
           });
}

} // namespace

HRESULT CCurrentConnection::GetTestPutBack(std::string* lines)
{
    if (lines == nullptr)
        return E_POINTER;
    return Locked([&] {
        *lines = m_strTestPutBack;
        return S_OK;
    });
}

HRESULT CCurrentConnection::SetTestPutBack(const std::string& lines)
{
    // The check comes before anything is stored, so a refused text leaves the earlier lines in
    // place.
    if (!IsPutBackText(lines))
        return E_INVALIDARG;
    return Locked([&] {
        m_strTestPutBack = lines;
        return S_OK;
    });
}

HRESULT CCurrentConnection::GetRouterIdentity(std::string* identity)
{
    if (identity == nullptr)
        return E_POINTER;
    return Locked([&] {
        *identity = m_strRouterIdentity;
        return S_OK;
    });
}

HRESULT CCurrentConnection::SetRouterIdentity(const std::string& identity)
{
    // Uses the same test as the restore from an archive, so an identity accepted here is accepted
    // again when it is read back.
    if (!IsIdentityText(identity))
        return E_INVALIDARG;
    return Locked([&] {
        m_strRouterIdentity = identity;
        return S_OK;
    });
}

// ---- COM-style properties ----

HRESULT CCurrentConnection::GetBstr(const std::string& field, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    return Locked([&] {
        *out = platform::AllocBstrFromUtf8(field);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

// Differs from SetText in two ways: an empty text is stored, so a name or password can be cleared
// this way, and no change message is sent from here. The check for texts that would break up a
// session line is the same.
HRESULT CCurrentConnection::SetBstr(std::string& field, BSTR value, bool secret)
{
    std::string text = platform::BstrToUtf8(value);
    if (secret && devstore::HasCommandBreaker(text.c_str()))
        return E_INVALIDARG;
    return Locked([&] {
        field = text;
        return S_OK;
    });
}

HRESULT CCurrentConnection::get_UserName(BSTR* out)
{
    return GetBstr(m_strUserName, out);
}

HRESULT CCurrentConnection::set_UserName(BSTR value)
{
    return SetBstr(m_strUserName, value, true);
}

HRESULT CCurrentConnection::get_Password(BSTR* out)
{
    return GetBstr(m_strPassword, out);
}

HRESULT CCurrentConnection::set_Password(BSTR value)
{
    return SetBstr(m_strPassword, value, true);
}

HRESULT CCurrentConnection::get_EnablePassword(BSTR* out)
{
    return GetBstr(m_strEnablePassword, out);
}

HRESULT CCurrentConnection::set_EnablePassword(BSTR value)
{
    return SetBstr(m_strEnablePassword, value, true);
}

HRESULT CCurrentConnection::get_COMPortNumber(int* out)
{
    return GetField(m_nCOMPort, out);
}

HRESULT CCurrentConnection::set_COMPortNumber(int value)
{
    return Locked([&] {
        // Every value below 1 is stored as -1, so 0 and -5 both read back as -1, while 3 stays 3.
        m_nCOMPort = value < 1 ? -1 : value;
        return S_OK;
    });
}

HRESULT CCurrentConnection::get_TelnetPortNumber(int* out)
{
    return GetField(m_nTelnetPort, out);
}

HRESULT CCurrentConnection::set_TelnetPortNumber(int value)
{
    return Locked([&] {
        // Falls back to 23, the standard Telnet port, for values below 1, so the getter does not
        // hand out 0 or a negative port after this call.
        m_nTelnetPort = value < 1 ? 23 : value;
        return S_OK;
    });
}

HRESULT CCurrentConnection::get_DesiredIPAddress(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    std::string address;
    HRESULT hr = Locked([&] {
        // Cuts to 255 bytes, the same bound that set_DesiredIPAddress puts on its input; an
        // address set through the char setter may be longer.
        address = m_strDesiredIPAddress.substr(0, kMaxAddress);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    *out = platform::AllocBstrFromUtf8(address);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCurrentConnection::set_DesiredIPAddress(BSTR value)
{
    if (value == nullptr)
        return E_POINTER;
    std::string text = platform::BstrToUtf8(value);
    if (text.size() > kMaxAddress)
        text.resize(kMaxAddress);
    // Goes through the char setter, unlike the other BSTR properties, so the address is made
    // canonical, a change message is passed along and an empty text is refused.
    return SetDesiredIPAddress(text.c_str());
}

// ---- persistence ----

long CCurrentConnection::OnSaveToArchive(CArchiver& ar)
{
    // The order written here is the archive format and must match OnRestoreFromArchive. The
    // passwords are sealed into local strings first, so the members stay readable and the archive
    // gets the sealed text. Current address, current type and ports are not written: they do not
    // outlast the session through this archive.
    HRESULT hr = Locked([&] {
        std::string password = devstore::SealSecret(m_strPassword);
        std::string enable = devstore::SealSecret(m_strEnablePassword);
        ar << m_strUserName << password << enable << m_strDesiredIPAddress << m_lConnectedInterface
           << static_cast<int>(m_desiredType) << m_strQorvConfigFilename << m_strTestPutBack << m_strRouterIdentity;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CCurrentConnection::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Values that must pass a check are read into locals first, and the whole group is read
        // before any of them is judged, so a refused one does not shift the reading of the next.
        std::string user, password, enable, putBack, identity;
        int desiredType = 0;
        ar >> user >> password >> enable >> m_strDesiredIPAddress >> m_lConnectedInterface >>
            desiredType >> m_strQorvConfigFilename >> putBack >> identity;
        // A put-back or identity that fails its test is dropped without an error, and this object
        // keeps the text it had.
        if (IsPutBackText(putBack))
            m_strTestPutBack = putBack;
        if (IsIdentityText(identity))
            m_strRouterIdentity = identity;
        m_desiredType = static_cast<CONNECTION_C_TYPE>(desiredType);
        m_strDesiredIPAddress = CIPAddress::Canonical(m_strDesiredIPAddress);
        // Values that could not go into the session are not taken.
        if (!devstore::HasCommandBreaker(user.c_str()))
            m_strUserName = user;
        // Opened before the check, because a test on the sealed text would say nothing about the
        // characters that end up in the session.
        password = devstore::OpenSecret(password);
        if (!devstore::HasCommandBreaker(password.c_str()))
            m_strPassword = password;
        enable = devstore::OpenSecret(enable);
        if (!devstore::HasCommandBreaker(enable.c_str()))
            m_strEnablePassword = enable;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

long CCurrentConnection::SaveConfigFile(CIniFile& file)
{
    HRESULT hr = Locked([&] {
        // A desired type of file is written as Telnet, so a configuration read back later asks for
        // a Telnet connection. The member itself is not changed by saving.
        CONNECTION_C_TYPE type = m_desiredType == CONNECTION_C_FILE ? CONNECTION_C_TELNET : m_desiredType;
        return devstore::WriteIniInt(file, kConnectionSection, "ConnectionType", type) ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kOwnSection);
}

long CCurrentConnection::ReadConfigFile(CIniFile& file, CFG_TYPE& type)
{
    HRESULT hr = Locked([&] {
        // The type is looked up only in these two formats, with the present value as fallback when
        // the key is absent. The base class's part is read for every format.
        if (type == CFG_2_3_FORMAT || type == CFG_BOTH)
            m_desiredType = static_cast<CONNECTION_C_TYPE>(
                devstore::ReadIniInt(file, kConnectionSection, "ConnectionType", m_desiredType));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::ReadConfigFile(file, kOwnSection, type);
}
