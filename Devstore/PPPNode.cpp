/*
 * Holds the PPP settings of a connection: authentication, secrets, names, phone numbers and dialer
 * values. Text from setters, archives and configuration files goes through CheckText or, for
 * dialer values in a file, a digit test. The setters store one field and announce a change; the
 * loaders gather all values in locals, check them and only then store them. Secrets are in clear
 * in memory and sealed when written out. Configuration keys come in two layouts, one with shared
 * sections and a suffix per destination, the other with everything in the node's own section.
 */
#include "Devstore/PPPNode.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Localsys/Phone.h"

#include <cctype>

namespace {

constexpr const char* kPPPSection = "PPP Settings";
constexpr const char* kPhoneSection = "Remote Phone";
constexpr const char* kISDNSection = "ISDN Settings";

bool IsNumericText(const char* text)
{
    // Empty text is not a number here, although CheckText accepts it for a numeric field because
    // it returns before this test. The configuration reader calls this directly, so there an empty
    // value counts as unusable.
    if (text == nullptr || *text == '\0')
        return false;
    // Digits only: "120" passes, while "-1", "1.5" and "12 " do not. The length and size of the
    // number are not limited here.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

std::string StripPhone(const std::string& number)
{
    // Empty text is returned at once and never goes through CPhone.
    if (number.empty())
        return number;
    CPhone phone;
    phone = number.c_str();
    return phone.GetValue().GetString();
}

// Endings that tell connections apart within the shared sections. For an ISP connection they give
// the keys "UserNameISP", "RemotePhoneNumberISP1" and "IdleTimeoutISP".
struct Suffixes {
    const char* phone1;
    const char* phone2;
    const char* other;
};

bool SuffixesOf(DEST_TYPE dest, Suffixes* out)
{
    switch (dest) {
    case DEST_NONE:
        *out = {"", "", ""};
        return true;
    case DEST_ISP:
        *out = {"ISP1", "ISP2", "ISP"};
        return true;
    case DEST_RCN:
        *out = {"RCN1", "RCN2", "RCN"};
        return true;
    // Both kinds of backup use the same endings, so a backup to the ISP and one to the corporate
    // network are stored under the same keys.
    case DEST_BACKUP_ISP:
    case DEST_BACKUP_RCN:
        *out = {"ISDNBackup1", "ISDNBackup2", "ISDNBackup"};
        return true;
    default:
        // A destination without endings makes both the save and the suffixed read fail, rather
        // than use keys that belong to another connection.
        return false;
    }
}

// A secret as stored in a file or archive, back in clear.
std::string OpenStoredSecret(const std::string& stored)
{
    return devstore::OpenSecret(stored);
}

// A secret of a configuration file, back in clear; one that cannot be opened is noted as what it
// is for a connection to dest, with the skip name of the PPP page that asks for it.
std::string OpenFileSecret(const std::string& stored, const char* what, int dest)
{
    // The destination is added to the label so that a note about a password that cannot be opened
    // says which connection it belongs to. For the ISP this gives "PPP password (connection to the
    // ISP)".
    std::string label = what;
    const char* skip = "";
    switch (dest) {
    case DEST_ISP:
        label += " (connection to the ISP)";
        skip = "PPPUserNameAndPasswordISP";
        break;
    case DEST_RCN:
        label += " (connection to the corporate network)";
        skip = "PPPUserNameAndPasswordRCN";
        break;
    case DEST_BACKUP_ISP:
    // A backup gets a label but no page name, so skip keeps its initial value.
    case DEST_BACKUP_RCN:
        label += " (ISDN backup)";
        break;
    default:
        break;
    }
    // The function of the same name in devstore takes a text as its third argument. ReadConfigFile
    // sees both names, and its int destination selects the one in this file, so changing that type
    // could change which one is called.
    return devstore::OpenFileSecret(stored, label.c_str(), skip);
}

}  // namespace

HRESULT CPPPNode::CheckText(TextKind kind, const char* text)
{
    if (text == nullptr)
        return E_POINTER;
    // Empty is valid for every kind, which lets a setter clear a field and lets a loader accept a
    // field that was never filled in.
    if (*text == '\0')
        return S_OK;
    switch (kind) {
    case TextKind::Secret:
        // Secrets, user names and router names are tested for command breakers before their own
        // rules, since the later rule alone need not exclude them.
        if (devstore::HasCommandBreaker(text))
            return E_FAIL;
        return CRouterData::ValidatePassword(text);
    case TextKind::UserName:
        if (devstore::HasCommandBreaker(text))
            return E_FAIL;
        return CRouterData::ValidateUserName(text);
    case TextKind::RouterName:
        if (devstore::HasCommandBreaker(text))
            return E_FAIL;
        return CRouterData::ValidateRouterName(text);
    case TextKind::Phone: {
        CPhone phone;
        phone = text;
        // A bad phone number gives E_INVALIDARG while a bad numeric text gives E_FAIL, so callers
        // of the setters can see different codes for the same kind of mistake.
        return phone.isValid() ? S_OK : E_INVALIDARG;
    }
    case TextKind::Numeric:
        return IsNumericText(text) ? S_OK : E_FAIL;
    }
    // Reached only for a kind that the switch does not list; a new kind is refused until it has a
    // case.
    return E_FAIL;
}

CPPPNode::CPPPNode(CRouterData** root) : CLayer2Node(root) {}

CPPPNode::CPPPNode(CPPPNode& source) : CLayer2Node(source)
{
    // The qualified name and the argument type choose the CPPPNode overload, which copies the
    // fields directly. The CLayer2Node overload would run the setters and announce changes on an
    // object still being built.
    CPPPNode::operator=(source);
}

CPPPNode::~CPPPNode() = default;

HRESULT CPPPNode::GetText(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

HRESULT CPPPNode::SetText(std::string& field, const char* text, TextKind kind, unsigned int message)
{
    // Must come first: it turns null away before the comparison and the assignment below read the
    // text, and a refused text leaves the field as it was.
    HRESULT hr = CheckText(kind, text);
    if (FAILED(hr))
        return hr;
    bool changed = false;
    hr = Locked([&] {
        // Compared before the assignment, as afterwards the two would match every time. Storing
        // the same text again therefore announces nothing.
        changed = field != text;
        field = text;
        return S_OK;
    });
    // Sent after Locked has returned, so whoever handles the message can call the getters of this
    // node without running inside that Locked call.
    if (SUCCEEDED(hr) && changed)
        SendChangedMessage(message);
    return hr;
}

HRESULT CPPPNode::GetPhone(const std::string& field, char* buffer, unsigned long size, int strip)
{
    if (buffer == nullptr)
        return E_POINTER;
    // Stripping works on this copy, so the field keeps the number as the user typed it.
    std::string copy;
    HRESULT hr = Locked([&] {
        copy = field;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    if (strip)
        copy = StripPhone(copy);
    return devstore::CopyCut(copy, buffer, size);
}

HRESULT CPPPNode::GetAuthenticationType(AUTHENTICATION_TYPE* type)
{
    if (type == nullptr)
        return E_POINTER;
    return Locked([&] {
        *type = m_authType;
        return S_OK;
    });
}

HRESULT CPPPNode::SetAuthenticationType(AUTHENTICATION_TYPE type)
{
    // Relies on the enumeration running without gaps from AUTHENTICATION_UNKNOWN to
    // AUTHENTICATION_PAP_CHAP. A new type added after the last one is refused here and by both
    // loaders until the three limits are changed.
    if (type < AUTHENTICATION_UNKNOWN || type > AUTHENTICATION_PAP_CHAP)
        return E_INVALIDARG;
    return SetField(m_authType, type, MT_DATA_PPP_NODE_AUTHENTICATION_TYPE_CHANGED);
}

HRESULT CPPPNode::GetMultiLink(int* value) { return GetIntField(m_bMultiLink, value); }
HRESULT CPPPNode::SetMultiLink(int value) { return SetField(m_bMultiLink, value, MT_DATA_PPP_NODE_MULTI_LINK_CHANGED); }
HRESULT CPPPNode::GetCallin(int* value) { return GetIntField(m_bCallin, value); }
HRESULT CPPPNode::SetCallin(int value) { return SetField(m_bCallin, value, MT_DATA_PPP_NODE_CALLIN_CHANGED); }

HRESULT CPPPNode::GetCHAPSecret(char* buffer, unsigned long size) { return GetText(m_strCHAPSecret, buffer, size); }
HRESULT CPPPNode::SetCHAPSecret(const char* secret)
{
    return SetText(m_strCHAPSecret, secret, TextKind::Secret, MT_DATA_PPP_NODE_CHAP_SECRET_CHANGED);
}
HRESULT CPPPNode::GetPAPPassword(char* buffer, unsigned long size) { return GetText(m_strPAPPassword, buffer, size); }
HRESULT CPPPNode::SetPAPPassword(const char* password)
{
    return SetText(m_strPAPPassword, password, TextKind::Secret, MT_DATA_PPP_NODE_PAP_PASSWORD_CHANGED);
}
HRESULT CPPPNode::GetUserName(char* buffer, unsigned long size) { return GetText(m_strUserName, buffer, size); }
HRESULT CPPPNode::SetUserName(const char* name)
{
    return SetText(m_strUserName, name, TextKind::UserName, MT_DATA_PPP_NODE_USER_NAME_CHANGED);
}
HRESULT CPPPNode::GetCentralName(char* buffer, unsigned long size) { return GetText(m_strCentralName, buffer, size); }
HRESULT CPPPNode::SetCentralName(const char* name)
{
    return SetText(m_strCentralName, name, TextKind::RouterName, MT_DATA_PPP_NODE_CENTRAL_NAME_CHANGED);
}
HRESULT CPPPNode::GetPhoneNumber1(char* buffer, unsigned long size, int strip)
{
    return GetPhone(m_strPhoneNumber1, buffer, size, strip);
}
HRESULT CPPPNode::SetPhoneNumber1(const char* number)
{
    return SetText(m_strPhoneNumber1, number, TextKind::Phone, MT_DATA_PPP_NODE_PHONE_NUMBER1_CHANGED);
}
HRESULT CPPPNode::GetPhoneNumber2(char* buffer, unsigned long size, int strip)
{
    return GetPhone(m_strPhoneNumber2, buffer, size, strip);
}
HRESULT CPPPNode::SetPhoneNumber2(const char* number)
{
    return SetText(m_strPhoneNumber2, number, TextKind::Phone, MT_DATA_PPP_NODE_PHONE_NUMBER2_CHANGED);
}
HRESULT CPPPNode::GetLoadThreshold(char* buffer, unsigned long size) { return GetText(m_strLoadThreshold, buffer, size); }
// The three dialer values pass 0 as their message, unlike the other texts, which have a message id
// of their own.
HRESULT CPPPNode::SetLoadThreshold(const char* value) { return SetText(m_strLoadThreshold, value, TextKind::Numeric, 0); }
HRESULT CPPPNode::GetIdleTimeout(char* buffer, unsigned long size) { return GetText(m_strIdleTimeout, buffer, size); }
HRESULT CPPPNode::SetIdleTimeout(const char* value) { return SetText(m_strIdleTimeout, value, TextKind::Numeric, 0); }
HRESULT CPPPNode::GetHoldQueue(char* buffer, unsigned long size) { return GetText(m_strHoldQueue, buffer, size); }
HRESULT CPPPNode::SetHoldQueue(const char* value) { return SetText(m_strHoldQueue, value, TextKind::Numeric, 0); }

// ---- copy and comparison ----

CLayer2Node& CPPPNode::operator=(CLayer2Node& source)
{
    if (&source == this)
        return *this;
    auto* other = dynamic_cast<CPPPNode*>(&source);
    // Copies value by value through getters and setters, so the usual checks run and each changed
    // value is announced. A value that cannot be read, or that a setter refuses, leaves the one
    // here in place and the copy goes on.
    if (other != nullptr) {
        AUTHENTICATION_TYPE auth = AUTHENTICATION_UNKNOWN;
        if (SUCCEEDED(other->GetAuthenticationType(&auth)))
            SetAuthenticationType(auth);
        int multi = 0;
        if (SUCCEEDED(other->GetMultiLink(&multi)))
            SetMultiLink(multi);
        using Getter = HRESULT (CPPPNode::*)(char*, unsigned long);
        using Setter = HRESULT (CPPPNode::*)(const char*);
        struct Pair {
            Getter get;
            Setter set;
        };
        // Pairs of member function pointers let one loop copy texts of the same form. The phone
        // getters take a further strip argument, so they do not fit this type and are called one
        // by one below.
        const Pair texts[] = {
            {&CPPPNode::GetCHAPSecret, &CPPPNode::SetCHAPSecret},
            {&CPPPNode::GetPAPPassword, &CPPPNode::SetPAPPassword},
            {&CPPPNode::GetUserName, &CPPPNode::SetUserName},
            {&CPPPNode::GetCentralName, &CPPPNode::SetCentralName},
        };
        for (const Pair& p : texts) {
            char buf[64] = {};
            if (SUCCEEDED((other->*p.get)(buf, sizeof buf)))
                (this->*p.set)(buf);
        }
        char buf[64] = {};
        // Strip is 0 so that the number arrives as it was typed and not in its normalised form.
        if (SUCCEEDED(other->GetPhoneNumber1(buf, sizeof buf, 0)))
            SetPhoneNumber1(buf);
        if (SUCCEEDED(other->GetPhoneNumber2(buf, sizeof buf, 0)))
            SetPhoneNumber2(buf);
        const Pair dialer[] = {
            {&CPPPNode::GetLoadThreshold, &CPPPNode::SetLoadThreshold},
            {&CPPPNode::GetIdleTimeout, &CPPPNode::SetIdleTimeout},
            {&CPPPNode::GetHoldQueue, &CPPPNode::SetHoldQueue},
        };
        for (const Pair& p : dialer) {
            char value[64] = {};
            if (SUCCEEDED((other->*p.get)(value, sizeof value)))
                (this->*p.set)(value);
        }
    }
    // Runs for every source, so a node of another class still gives its common part.
    return CLayer2Node::operator=(source);
}

CPPPNode& CPPPNode::operator=(CPPPNode& source)
{
    if (&source == this)
        return *this;
    // The qualified call runs the base version itself. An unqualified one through the cast
    // reference could be dispatched to the override above and send all values through the setters.
    CLayer2Node::operator=(static_cast<CLayer2Node&>(source));
    // Carries the source's fields between two separate Locked calls, so neither object is locked
    // inside the other. The initialiser below is positional: its order must follow this
    // declaration, and a swap of two texts would still compile.
    struct Fields {
        AUTHENTICATION_TYPE auth;
        int multi, callin;
        std::string chap, pap, user, phone1, phone2, central, load, idle, hold;
    } f{};
    source.Locked([&] {
        f = {source.m_authType, source.m_bMultiLink, source.m_bCallin, source.m_strCHAPSecret,
             source.m_strPAPPassword, source.m_strUserName, source.m_strPhoneNumber1,
             source.m_strPhoneNumber2, source.m_strCentralName, source.m_strLoadThreshold,
             source.m_strIdleTimeout, source.m_strHoldQueue};
        return S_OK;
    });
    Locked([&] {
        // Stored directly, without checks or messages, since the values come from fields of
        // another node of the same class.
        m_authType = f.auth;
        m_bMultiLink = f.multi;
        m_bCallin = f.callin;
        m_strCHAPSecret = f.chap;
        m_strPAPPassword = f.pap;
        m_strUserName = f.user;
        m_strPhoneNumber1 = f.phone1;
        m_strPhoneNumber2 = f.phone2;
        m_strCentralName = f.central;
        m_strLoadThreshold = f.load;
        m_strIdleTimeout = f.idle;
        m_strHoldQueue = f.hold;
        return S_OK;
    });
    return *this;
}

int CPPPNode::operator==(CLayer2Node& other)
{
    // The base part is compared first, and a node of another class is told apart by the cast that
    // follows.
    if (!CLayer2Node::operator==(other))
        return 0;
    auto* o = dynamic_cast<CPPPNode*>(&other);
    if (o == nullptr)
        return 0;
    if (o == this)
        return 1;
    AUTHENTICATION_TYPE a1 = AUTHENTICATION_UNKNOWN, a2 = AUTHENTICATION_UNKNOWN;
    int m1 = 0, m2 = 0;
    if (FAILED(GetAuthenticationType(&a1)) || FAILED(o->GetAuthenticationType(&a2)) || a1 != a2 ||
        FAILED(GetMultiLink(&m1)) || FAILED(o->GetMultiLink(&m2)) || m1 != m2)
        return 0;
    // Each side is copied in its own Locked call and compared afterwards. Both lists must name the
    // fields in the same order, because element i of one is compared with element i of the other.
    std::string mine[6], theirs[6];
    HRESULT hr = Locked([&] {
        std::string v[6] = {m_strCHAPSecret, m_strPAPPassword, m_strUserName,
                            m_strCentralName, m_strPhoneNumber1, m_strPhoneNumber2};
        for (int i = 0; i < 6; ++i)
            mine[i] = v[i];
        return S_OK;
    });
    if (FAILED(hr))
        return 0;
    hr = o->Locked([&] {
        std::string v[6] = {o->m_strCHAPSecret, o->m_strPAPPassword, o->m_strUserName,
                            o->m_strCentralName, o->m_strPhoneNumber1, o->m_strPhoneNumber2};
        for (int i = 0; i < 6; ++i)
            theirs[i] = v[i];
        return S_OK;
    });
    if (FAILED(hr))
        return 0;
    // The callin flag and the three dialer values do not take part, so nodes that differ only in
    // those count as equal.
    for (int i = 0; i < 6; ++i)
        if (mine[i] != theirs[i])
            return 0;
    return 1;
}

// ---- archive ----

long CPPPNode::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The order and number of values are the archive format: the restore reads the same twelve
        // and then the base part. The two secrets are sealed on the way out and the fields keep
        // the clear text.
        ar << static_cast<int>(m_authType) << m_bMultiLink << m_bCallin
           << devstore::SealSecret(m_strCHAPSecret) << devstore::SealSecret(m_strPAPPassword)
           << m_strUserName << m_strCentralName << m_strPhoneNumber1 << m_strPhoneNumber2
           << m_strLoadThreshold << m_strIdleTimeout << m_strHoldQueue;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnSaveToArchive(ar);
}

long CPPPNode::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        int auth = 0, multi = 0, callin = 0;
        std::string chap, pap, user, central, phone1, phone2, load, idle, hold;
        ar >> auth >> multi >> callin >> chap >> pap >> user >> central >> phone1 >> phone2 >> load >>
            idle >> hold;
        // The secrets have to be opened before the checks, which are rules for clear text and
        // would be applied to the sealed form otherwise.
        chap = OpenStoredSecret(chap);
        pap = OpenStoredSecret(pap);
        // All values are checked before the first field is set, so one bad value refuses the
        // archive and leaves the fields of this class unchanged. The base part is then not read
        // either.
        if (auth < AUTHENTICATION_UNKNOWN || auth > AUTHENTICATION_PAP_CHAP ||
            FAILED(CheckText(TextKind::Secret, chap.c_str())) ||
            FAILED(CheckText(TextKind::Secret, pap.c_str())) ||
            FAILED(CheckText(TextKind::UserName, user.c_str())) ||
            FAILED(CheckText(TextKind::RouterName, central.c_str())) ||
            FAILED(CheckText(TextKind::Phone, phone1.c_str())) ||
            FAILED(CheckText(TextKind::Phone, phone2.c_str())) ||
            FAILED(CheckText(TextKind::Numeric, load.c_str())) ||
            FAILED(CheckText(TextKind::Numeric, idle.c_str())) ||
            FAILED(CheckText(TextKind::Numeric, hold.c_str())))
            return E_FAIL;
        m_authType = static_cast<AUTHENTICATION_TYPE>(auth);
        m_bMultiLink = multi;
        m_bCallin = callin;
        m_strCHAPSecret = chap;
        m_strPAPPassword = pap;
        m_strUserName = user;
        m_strCentralName = central;
        m_strPhoneNumber1 = phone1;
        m_strPhoneNumber2 = phone2;
        m_strLoadThreshold = load;
        m_strIdleTimeout = idle;
        m_strHoldQueue = hold;
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::OnRestoreFromArchive(ar);
}

// ---- configuration file ----

long CPPPNode::SaveConfigFile(CIniFile& file, const char* section)
{
    if (section == nullptr)
        return E_POINTER;
    DEST_TYPE dest = DEST_NONE;
    Suffixes sfx{};
    // The destination is settled before anything is written, so an unsupported one leaves the file
    // untouched by this call.
    if (FAILED(GetDestinationType(&dest)) || !SuffixesOf(dest, &sfx))
        return E_FAIL;
    std::string s = sfx.other;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // The PAP password is the one secret written. The reader of the suffixed layout uses it
        // for CHAP too, so that layout holds one password for both.
        std::string password = SealSecret(m_strPAPPassword);
        // Texts go to the shared sections under suffixed names, the three numbers to the node's
        // own section. The chain stops at the first failed write, and keys already written are not
        // taken back here.
        bool ok =
            WriteIniString(file, kPPPSection, ("UserName" + s).c_str(), m_strUserName.c_str()) &&
            WriteIniString(file, kPPPSection, ("Password" + s).c_str(), password.c_str()) &&
            WriteIniString(file, kPPPSection, ("CentralRouter" + s).c_str(), m_strCentralName.c_str()) &&
            WriteIniString(file, kPhoneSection, (std::string("RemotePhoneNumber") + sfx.phone1).c_str(),
                           m_strPhoneNumber1.c_str()) &&
            WriteIniString(file, kPhoneSection, (std::string("RemotePhoneNumber") + sfx.phone2).c_str(),
                           m_strPhoneNumber2.c_str()) &&
            WriteIniString(file, kISDNSection, ("IdleTimeout" + s).c_str(), m_strIdleTimeout.c_str()) &&
            WriteIniString(file, kISDNSection, ("LoadThreshold" + s).c_str(), m_strLoadThreshold.c_str()) &&
            WriteIniString(file, kISDNSection, ("HoldQueue" + s).c_str(), m_strHoldQueue.c_str()) &&
            WriteIniInt(file, section, "AuthenticationType", m_authType) &&
            WriteIniInt(file, section, "MultiLink", m_bMultiLink) &&
            WriteIniInt(file, section, "Callin", m_bCallin);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLayer2Node::SaveConfigFile(file, section);
}

long CPPPNode::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (section == nullptr)
        return E_POINTER;
    HRESULT hr = Locked([&] {
        using namespace devstore;
        // The locals start with the present values and are the defaults of the reads below, so a
        // missing key changes nothing.
        std::string chap = m_strCHAPSecret, pap = m_strPAPPassword, user = m_strUserName,
                    central = m_strCentralName, phone1 = m_strPhoneNumber1, phone2 = m_strPhoneNumber2;
        std::string load = m_strLoadThreshold, idle = m_strIdleTimeout, hold = m_strHoldQueue;
        // CFG_BOTH counts as the suffixed layout, so the node's own section is then used just for
        // the destination and the three numbers read at the end.
        if (type == CFG_2_3_FORMAT || type == CFG_BOTH) {
            Suffixes sfx{};
            // Taken from the file because the base part is read last, so the node itself may still
            // have its former destination. A number that SuffixesOf does not know ends the read
            // with nothing stored.
            int dest = ReadIniInt(file, section, "Destination Type", DEST_NONE);
            if (!SuffixesOf(static_cast<DEST_TYPE>(dest), &sfx))
                return E_FAIL;
            std::string s = sfx.other;
            user = ReadIniString(file, kPPPSection, ("UserName" + s).c_str(), user, 127);
            std::string stored = ReadIniString(file, kPPPSection, ("Password" + s).c_str(), pap, 1023);
            // When the key is missing, the read returns the default, which is the present password
            // in clear. Opening that as if it were sealed would be wrong, so equal text is kept as
            // it is and anything else is opened.
            pap = stored == m_strPAPPassword ? stored : OpenFileSecret(stored, "PPP password", dest);
            // There is a single password key in this layout, so the CHAP secret gets the same
            // text.
            chap = pap;
            central = ReadIniString(file, kPPPSection, ("CentralRouter" + s).c_str(), central, 127);
            phone1 = ReadIniString(file, kPhoneSection, (std::string("RemotePhoneNumber") + sfx.phone1).c_str(),
                                   phone1, 127);
            phone2 = ReadIniString(file, kPhoneSection, (std::string("RemotePhoneNumber") + sfx.phone2).c_str(),
                                   phone2, 127);
            std::string v = ReadIniString(file, kISDNSection, ("IdleTimeout" + s).c_str(), idle, 127);
            // An unusable dialer value is ignored instead of failing the read: with "120" present,
            // "abc" or an empty value in the file leaves "120". This is why the three are missing
            // from the checks further down.
            if (IsNumericText(v.c_str()))
                idle = v;
            v = ReadIniString(file, kISDNSection, ("LoadThreshold" + s).c_str(), load, 127);
            if (IsNumericText(v.c_str()))
                load = v;
            v = ReadIniString(file, kISDNSection, ("HoldQueue" + s).c_str(), hold, 127);
            if (IsNumericText(v.c_str()))
                hold = v;
        } else {
            // Needed here just to label a secret that cannot be opened. No suffix is looked up, so
            // an unknown destination does not stop the read in this layout.
            const int dest = ReadIniInt(file, section, "Destination Type", DEST_NONE);
            std::string stored = ReadIniString(file, section, "CHAPSecret", chap, 1023);
            // This layout has a key for each secret, so CHAP and PAP can differ. The comparison
            // with the present text serves the same purpose as in the suffixed layout.
            chap = stored == m_strCHAPSecret ? stored : OpenFileSecret(stored, "PPP CHAP secret", dest);
            stored = ReadIniString(file, section, "PAPPassword", pap, 1023);
            pap = stored == m_strPAPPassword ? stored : OpenFileSecret(stored, "PPP password", dest);
            user = ReadIniString(file, section, "UserName", user, 127);
            central = ReadIniString(file, section, "CentralName", central, 127);
            phone1 = ReadIniString(file, section, "PhoneNumber1", phone1, 127);
            phone2 = ReadIniString(file, section, "PhoneNumber2", phone2, 127);
        }
        // Kept as an int until its range has been checked, so that a number outside the
        // enumeration is never stored as a type.
        int auth = ReadIniInt(file, section, "AuthenticationType", m_authType);
        // What a file gives passes the setters' checks.
        if (auth < AUTHENTICATION_UNKNOWN || auth > AUTHENTICATION_PAP_CHAP ||
            FAILED(CheckText(TextKind::Secret, chap.c_str())) ||
            FAILED(CheckText(TextKind::Secret, pap.c_str())) ||
            FAILED(CheckText(TextKind::UserName, user.c_str())) ||
            FAILED(CheckText(TextKind::RouterName, central.c_str())) ||
            FAILED(CheckText(TextKind::Phone, phone1.c_str())) ||
            FAILED(CheckText(TextKind::Phone, phone2.c_str())))
            return E_FAIL;
        // From here on nothing can refuse the file, so the fields change together or not at all.
        // They are set directly and no change messages are sent.
        m_strCHAPSecret = chap;
        m_strPAPPassword = pap;
        m_strUserName = user;
        m_strCentralName = central;
        m_strPhoneNumber1 = phone1;
        m_strPhoneNumber2 = phone2;
        m_strLoadThreshold = load;
        m_strIdleTimeout = idle;
        m_strHoldQueue = hold;
        m_authType = static_cast<AUTHENTICATION_TYPE>(auth);
        // The two flags are read straight into the fields, as any number is accepted for them, and
        // a missing key keeps the present value.
        m_bMultiLink = ReadIniInt(file, section, "MultiLink", m_bMultiLink);
        m_bCallin = ReadIniInt(file, section, "Callin", m_bCallin);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    // Reached only after the values above were accepted, so a refused file does not change the
    // base part either.
    return CLayer2Node::ReadConfigFile(file, section, type);
}
