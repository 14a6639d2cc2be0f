/*
 * Holds the setup program's flags and texts in one object and carries them between memory, the
 * configuration file, a template's header lines and the archive. KVTKeys ties properties to
 * section, key and saving condition, and SaveConfigFile and ReadConfigFile both walk that table;
 * ScanRoot supplies the facts about the router's WAN interfaces that the conditions ask for.
 * Members are read and written inside Locked, and the file and archive methods do their own part
 * first and then hand over to CUniqueListMember. Text from outside is checked before it is kept,
 * or, for the archive, before the restore may succeed. Some getters answer from several flags
 * together, so a stored flag and its reported value can differ.
 */
#include "Devstore/KVTSettings.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IniFile.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Filled in by GetForceStaticIPAddress and GetForceStaticIPMask when the field is still empty.
constexpr const char* kDefaultStaticAddress = "10.0.0.2";
constexpr const char* kDefaultStaticMask = "255.0.0.0";
// The whole day. ReadConfigFile uses the two as fallbacks for absent keys and also as the
// replacement pair when either time read is not valid.
constexpr const char* kDefaultStart = "00:00";
constexpr const char* kDefaultEnd = "23:59";
// Shared by the key table and by the separate reads of the two times in ReadConfigFile, so that
// saving and reading name the same section.
constexpr const char* kCostControl = "Cost Control Settings";

// What the router's serial and BRI interfaces offer, gathered once per save. All false is the
// state for a router that cannot be asked, and then the Always rows alone are written.
struct WanFacts {
    bool serial = false, bri = false, isp = false, rcn = false, backup = false;
    // Answers whether a key with condition c belongs in the file. IspBri needs both facts: with
    // isp true and bri false the ISP NetBIOS filter key is left out, while a plain Isp key is
    // still written.
    bool Holds(int c) const
    {
        switch (c) {
        case CKVTSettings::Always: return true;
        case CKVTSettings::IspBri: return isp && bri;
        case CKVTSettings::RcnBri: return rcn && bri;
        case CKVTSettings::Bri: return bri;
        case CKVTSettings::Isp: return isp;
        case CKVTSettings::Rcn: return rcn;
        case CKVTSettings::Backup: return backup;
        case CKVTSettings::Serial: return serial;
        case CKVTSettings::Never: return false;
        }
        // Reached for a number outside the listed conditions, which then counts as not met.
        return false;
    }
};

// Walks the interfaces and ORs what it finds into the facts, so one match is enough and a later
// interface cannot undo it. An interface or node that cannot be fetched is passed over and the
// scan goes on.
WanFacts ScanRoot(CRouterData* root)
{
    WanFacts f;
    int count = 0;
    // A null root or a failed count returns the facts with everything still false.
    if (root == nullptr || FAILED(root->GetNumberOfInterfaces(&count)))
        return f;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(root->GetInterface(i, &itf)) || itf == nullptr || FAILED(itf->GetType(&type)))
            continue;
        if (type == INTERFACE_SERIAL)
            f.serial = true;
        if (type == INTERFACE_BRI)
            f.bri = true;
        // Destinations count on serial and BRI interfaces alone; an Ethernet node with DEST_ISP
        // leaves isp false.
        if (type != INTERFACE_SERIAL && type != INTERFACE_BRI)
            continue;
        // Starts at 0 because the result of the next call is not looked at: if it fails without
        // setting the count, the loop has nothing to visit.
        int nodes = 0;
        itf->GetNumberOfLayer2Nodes(&nodes);
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            DEST_TYPE dest = DEST_NONE;
            if (FAILED(itf->GetLayer2Node(n, &node)) || node == nullptr || FAILED(node->GetDestinationType(&dest)))
                continue;
            // Backup is one fact for both kinds: DEST_BACKUP_ISP sets backup but not isp.
            // DEST_NONE, the starting value, sets nothing.
            f.isp = f.isp || dest == DEST_ISP;
            f.rcn = f.rcn || dest == DEST_RCN;
            f.backup = f.backup || dest == DEST_BACKUP_ISP || dest == DEST_BACKUP_RCN;
        }
    }
    return f;
}

// True for a byte below 0x20 or equal to 0x7F, so tab, CR and LF count as well. Such a character
// would break the one-line-per-value form of the configuration file. An empty text has none; the
// pointer must not be null.
bool HasControl(const char* text)
{
    // Read as unsigned so that bytes from 0x80 up are not taken for negative numbers, which would
    // fall below 0x20 and refuse accented letters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return true;
    return false;
}

bool IsDottedQuad(const std::string& text)
{
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// An empty text is not a number here. ReadConfigFile therefore keeps the old hold time when the
// new one is empty, and IsTimeValid refuses ":30".
bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    // The cast matters because isdigit is undefined for negative values, which a plain char may
    // hold.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

// One property in the configuration file; at most one of flag and text is set (neither: the
// support page's phone texts, in their order).
struct CKVTSettings::KVTKey {
    const char* section;
    const char* key;
    // A pointer to member, so one constant table serves every object: this->*k.flag picks the
    // field in the object being saved or read.
    int CKVTSettings::*flag;
    std::string CKVTSettings::*text;
    // A value for WanFacts::Holds. It decides about writing alone; ReadConfigFile does not consult
    // it and takes whatever keys the file has.
    int cond;
    bool written;  // false: read only
};

CKVTSettings::CKVTSettings(CRouterData** root) : CUniqueListMember(root) {}

// CopyValues has no entry for the two WAN negotiation flags, so they are fetched from the source
// and stored here through their accessors. Assignment does not do this: it leaves the target's own
// two flags as they were.
CKVTSettings::CKVTSettings(CKVTSettings& source) : CUniqueListMember(source)
{
    CopyValues(source);
    int isp = 0, rcn = 0;
    source.GetWANIPAddressNegotiatedISP(&isp);
    source.GetWANIPAddressNegotiatedRCN(&rcn);
    SetWANIPAddressNegotiatedISP(isp);
    SetWANIPAddressNegotiatedRCN(rcn);
}

CKVTSettings::~CKVTSettings() = default;

// Copies the listed properties by way of a local buffer. Copy construction, assignment and
// comparison all rest on this list. A property added to the class has to be added here, in
// operator==, in both archive methods and, if it belongs in the configuration file, in KVTKeys.
void CKVTSettings::CopyValues(CKVTSettings& source)
{
    // Copy the source out under its lock, then store under ours (never both at once).
    struct Values {
        // Room to spare: 35 flags and 18 texts are in use now, the latter being the 10 listed
        // below plus 4 phone descriptions and 4 phones.
        int flags[40];
        std::string texts[20];
    } v{};
    // Pointers to members, so that the loop that reads the source and the loop that stores here
    // use the same index for the same property.
    int CKVTSettings::*flags[] = {
        &CKVTSettings::m_bSetDefaultOnRouter, &CKVTSettings::m_bDHCPRelayEnabled,
        &CKVTSettings::m_bNetbiosFilterOnISP, &CKVTSettings::m_bNetbiosFilterOnRCN,
        &CKVTSettings::m_bNetbiosFilterOnE0, &CKVTSettings::m_bNetbiosFilterOnE1,
        &CKVTSettings::m_bWizardSetup, &CKVTSettings::m_bSkipToSetupAndTest, &CKVTSettings::m_bSkipTest,
        &CKVTSettings::m_bRCAPI, &CKVTSettings::m_bAOCTimeout, &CKVTSettings::m_bHideCentralRouterNameISP,
        &CKVTSettings::m_bHideCentralRouterNameRCN, &CKVTSettings::m_bHideCentralRouterNameISDNBackup,
        &CKVTSettings::m_bHidePAT, &CKVTSettings::m_bHideAddressRange, &CKVTSettings::m_bHideNetworkAddress,
        &CKVTSettings::m_bHideProtocolNotSure, &CKVTSettings::m_bPCGatewayAsRouterLANIP,
        &CKVTSettings::m_bRouterLANIPAsPCGateway, &CKVTSettings::m_bAutomaticStackChange,
        &CKVTSettings::m_bChgIPStackOnConsole, &CKVTSettings::m_bForceStaticOnPC,
        &CKVTSettings::m_bPCAsDHCPClient, &CKVTSettings::m_bPCAsDHCPClientOnConsole,
        &CKVTSettings::m_bPCandDHCPSubnetOK, &CKVTSettings::m_nRouterConnectionType,
        &CKVTSettings::m_bSaveFileAs, &CKVTSettings::m_bStartMonitor, &CKVTSettings::m_bRCTypeIsNetwork,
        &CKVTSettings::m_bReviewSettings, &CKVTSettings::m_bTestingISP, &CKVTSettings::m_bTestingRCN,
        &CKVTSettings::m_bRestrictOneBChannel, &CKVTSettings::m_bRestrictTime,
    };
    std::string CKVTSettings::*texts[] = {
        &CKVTSettings::m_strAOCShortHoldTime, &CKVTSettings::m_strRemoteDHCPServerAddress,
        &CKVTSettings::m_strPredefinedFilePath, &CKVTSettings::m_strForceStaticIPAddress,
        &CKVTSettings::m_strForceStaticIPMask, &CKVTSettings::m_strTitle,
        &CKVTSettings::m_strEmail, &CKVTSettings::m_strHomePageURL, &CKVTSettings::m_strStartTime,
        &CKVTSettings::m_strEndTime,
    };
    constexpr size_t nFlags = sizeof flags / sizeof flags[0];
    constexpr size_t nTexts = sizeof texts / sizeof texts[0];
    // Stops the build when a longer list would run past the buffers. Today that is 35 <= 40 and 10
    // + 8 <= 20.
    static_assert(nFlags <= 40 && nTexts + 8 <= 20);
    source.Locked([&] {
        for (size_t i = 0; i < nFlags; ++i)
            v.flags[i] = source.*flags[i];
        for (size_t i = 0; i < nTexts; ++i)
            v.texts[i] = source.*texts[i];
        // The array members follow the listed texts: with nTexts = 10 the descriptions land in
        // slots 10 to 13 and the phones in 14 to 17. The storing loop below must use the same
        // offsets.
        for (size_t i = 0; i < 4; ++i) {
            v.texts[nTexts + i] = source.m_strPhoneDescription[i];
            v.texts[nTexts + 4 + i] = source.m_strPhone[i];
        }
        return S_OK;
    });
    // The source's lock has been given up by now. Two threads assigning a pair of objects to each
    // other therefore cannot each hold one lock while waiting for the other.
    Locked([&] {
        for (size_t i = 0; i < nFlags; ++i)
            this->*flags[i] = v.flags[i];
        for (size_t i = 0; i < nTexts; ++i)
            this->*texts[i] = v.texts[i];
        for (size_t i = 0; i < 4; ++i) {
            m_strPhoneDescription[i] = v.texts[nTexts + i];
            m_strPhone[i] = v.texts[nTexts + 4 + i];
        }
        return S_OK;
    });
}

// Takes over the listed properties and then the base part; the source is not changed. Assigning an
// object to itself does nothing.
CKVTSettings& CKVTSettings::operator=(CKVTSettings& source)
{
    if (&source == this)
        return *this;
    CopyValues(source);
    CUniqueListMember::operator=(source);
    return *this;
}

// Returns 1 when the base part and the properties copied by CopyValues agree, otherwise 0. The WAN
// negotiation flags and m_bForceRouterLanIPAsGateway take no part.
int CKVTSettings::operator==(CKVTSettings& other)
{
    if (&other == this)
        return 1;
    // Checked first because it is cheap: a difference here saves copying both objects.
    if (!CUniqueListMember::operator==(other))
        return 0;
    // A copy of each side compared field by field; the copies take no identity of their own.
    CKVTSettings a(nullptr), b(nullptr);
    // Each call locks one object for the time of its copy, and the long comparison then runs
    // without holding either original. A property missing from CopyValues would keep its
    // constructed value in both copies, so adding it to the comparison alone would achieve
    // nothing.
    a.CopyValues(*this);
    b.CopyValues(other);
    bool same = a.m_bSetDefaultOnRouter == b.m_bSetDefaultOnRouter &&
                a.m_bDHCPRelayEnabled == b.m_bDHCPRelayEnabled &&
                a.m_bNetbiosFilterOnISP == b.m_bNetbiosFilterOnISP &&
                a.m_bNetbiosFilterOnRCN == b.m_bNetbiosFilterOnRCN &&
                a.m_bNetbiosFilterOnE0 == b.m_bNetbiosFilterOnE0 &&
                a.m_bNetbiosFilterOnE1 == b.m_bNetbiosFilterOnE1 && a.m_bWizardSetup == b.m_bWizardSetup &&
                a.m_bSkipToSetupAndTest == b.m_bSkipToSetupAndTest && a.m_bSkipTest == b.m_bSkipTest &&
                a.m_bRCAPI == b.m_bRCAPI && a.m_bAOCTimeout == b.m_bAOCTimeout &&
                a.m_strAOCShortHoldTime == b.m_strAOCShortHoldTime &&
                a.m_bHideCentralRouterNameISP == b.m_bHideCentralRouterNameISP &&
                a.m_bHideCentralRouterNameRCN == b.m_bHideCentralRouterNameRCN &&
                a.m_bHideCentralRouterNameISDNBackup == b.m_bHideCentralRouterNameISDNBackup &&
                a.m_bHidePAT == b.m_bHidePAT && a.m_bHideAddressRange == b.m_bHideAddressRange &&
                a.m_bHideNetworkAddress == b.m_bHideNetworkAddress &&
                a.m_bHideProtocolNotSure == b.m_bHideProtocolNotSure &&
                a.m_bPCGatewayAsRouterLANIP == b.m_bPCGatewayAsRouterLANIP &&
                a.m_bRouterLANIPAsPCGateway == b.m_bRouterLANIPAsPCGateway &&
                a.m_strRemoteDHCPServerAddress == b.m_strRemoteDHCPServerAddress &&
                a.m_strPredefinedFilePath == b.m_strPredefinedFilePath &&
                a.m_bAutomaticStackChange == b.m_bAutomaticStackChange &&
                a.m_bChgIPStackOnConsole == b.m_bChgIPStackOnConsole &&
                a.m_bForceStaticOnPC == b.m_bForceStaticOnPC &&
                a.m_strForceStaticIPAddress == b.m_strForceStaticIPAddress &&
                a.m_strForceStaticIPMask == b.m_strForceStaticIPMask &&
                a.m_bPCAsDHCPClient == b.m_bPCAsDHCPClient &&
                a.m_bPCAsDHCPClientOnConsole == b.m_bPCAsDHCPClientOnConsole && a.m_strTitle == b.m_strTitle &&
                a.m_strEmail == b.m_strEmail && a.m_strHomePageURL == b.m_strHomePageURL &&
                a.m_bPCandDHCPSubnetOK == b.m_bPCandDHCPSubnetOK &&
                a.m_nRouterConnectionType == b.m_nRouterConnectionType && a.m_bSaveFileAs == b.m_bSaveFileAs &&
                a.m_bStartMonitor == b.m_bStartMonitor && a.m_bRCTypeIsNetwork == b.m_bRCTypeIsNetwork &&
                a.m_bReviewSettings == b.m_bReviewSettings && a.m_bTestingISP == b.m_bTestingISP &&
                a.m_bTestingRCN == b.m_bTestingRCN && a.m_bRestrictOneBChannel == b.m_bRestrictOneBChannel &&
                a.m_bRestrictTime == b.m_bRestrictTime && a.m_strStartTime == b.m_strStartTime &&
                a.m_strEndTime == b.m_strEndTime;
    // Stops at the first difference and is not entered at all when the fields above already
    // differ.
    for (int i = 0; i < 4 && same; ++i)
        same = a.m_strPhoneDescription[i] == b.m_strPhoneDescription[i] && a.m_strPhone[i] == b.m_strPhone[i];
    return same ? 1 : 0;
}

// ---- configuration file ----

const CKVTSettings::KVTKey* CKVTSettings::KVTKeys(size_t* count)
{
    using K = CKVTSettings;
    // One row per key, in the order in which the keys are written. The eight rows with neither
    // flag nor text stand for the phone arrays and are told apart by their order alone: the first
    // four are descriptions 1 to 4, the next four phones 1 to 4. Moving one of them past another
    // would swap their values. A property without a row, such as m_bRCAPI, travels in the archive
    // but not in the configuration file. The last two rows are read but not written.
    static const KVTKey keys[] = {
        {"Setup Type", "SetRouterToDefaultConfig", &K::m_bSetDefaultOnRouter, nullptr, Always, true},
        {"DHCP Relay Settings", "SetDHCPRelay", &K::m_bDHCPRelayEnabled, nullptr, Always, true},
        {"Remote Network Interface Settings", "SetNetBiosFilterOnISP", &K::m_bNetbiosFilterOnISP, nullptr, IspBri, true},
        {"Remote Network Interface Settings", "SetNetBiosFilterOnRCN", &K::m_bNetbiosFilterOnRCN, nullptr, RcnBri, true},
        {"Local LAN Ethernet0 Settings", "SetNetBiosFilterOnE0", &K::m_bNetbiosFilterOnE0, nullptr, Bri, true},
        {"PC Settings", "SetAutomaticChangeIPStackWhenNeededByTrellan", &K::m_bAutomaticStackChange, nullptr, Always, true},
        {"PC Settings", "SetChangeIPStackOnConsole", &K::m_bChgIPStackOnConsole, nullptr, Always, true},
        {"PC Settings", "SetForceStaticAddressOnPCAlways", &K::m_bForceStaticOnPC, nullptr, Always, true},
        {"PC Settings", "ForceStaticIPAddress", nullptr, &K::m_strForceStaticIPAddress, Always, true},
        {"PC Settings", "ForceStaticIPMask", nullptr, &K::m_strForceStaticIPMask, Always, true},
        {"PC Settings", "SetPCAsDHCPClientAlwaysOnConsole", &K::m_bPCAsDHCPClientOnConsole, nullptr, Always, true},
        {"Skipped Dialogs", "SkipToSetupAndTest", &K::m_bSkipToSetupAndTest, nullptr, Always, true},
        {"Setup Type", "SetSkipTesting", &K::m_bSkipTest, nullptr, Always, true},
        {"ISDN Settings", "EnableAOCTimeout", &K::m_bAOCTimeout, nullptr, Always, true},
        {"ISDN Settings", "AOCShortHoldTimeOut", nullptr, &K::m_strAOCShortHoldTime, Always, true},
        {"PPP Settings", "HideCentralRouterNameISP", &K::m_bHideCentralRouterNameISP, nullptr, Isp, true},
        {"PPP Settings", "HideCentralRouterNameRCN", &K::m_bHideCentralRouterNameRCN, nullptr, Rcn, true},
        {"PPP Settings", "HideCentralRouterNameISDNBackup", &K::m_bHideCentralRouterNameISDNBackup, nullptr, Backup, true},
        {"NAT Settings", "HidePAT", &K::m_bHidePAT, nullptr, Always, true},
        {"NAT Settings", "HideAddressRange", &K::m_bHideAddressRange, nullptr, Always, true},
        {"NAT Settings", "HideNetworkAddress", &K::m_bHideNetworkAddress, nullptr, Always, true},
        {"Serial Settings", "HideProtocolNotSure", &K::m_bHideProtocolNotSure, nullptr, Serial, true},
        {"DHCP Relay Settings", "RemoteDHCPServerAddress", nullptr, &K::m_strRemoteDHCPServerAddress, Always, true},
        {"PC Settings", "UsePCGatewayAsRouterLANIP", &K::m_bPCGatewayAsRouterLANIP, nullptr, Always, true},
        {"PC Settings", "UseRouterLANIPAsPCGateway", &K::m_bRouterLANIPAsPCGateway, nullptr, Always, true},
        {"TechSupportInfoDetail", "Title", nullptr, &K::m_strTitle, Always, true},
        {"TechSupportInfoDetail", "PhoneDescription1", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "PhoneDescription2", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "PhoneDescription3", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "PhoneDescription4", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "Phone1", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "Phone2", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "Phone3", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "Phone4", nullptr, nullptr, Always, true},
        {"TechSupportInfoDetail", "EmailAddress", nullptr, &K::m_strEmail, Always, true},
        {"TechSupportInfoDetail", "ServiceProviderURL", nullptr, &K::m_strHomePageURL, Always, true},
        {"Skipped Dialogs", "PCToRouterConnection", &K::m_nRouterConnectionType, nullptr, Always, true},
        {"Skipped Dialogs", "ReviewSettings", &K::m_bReviewSettings, nullptr, Always, true},
        {"Skipped Dialogs", "SaveFileAs", &K::m_bSaveFileAs, nullptr, Always, true},
        {"Skipped Dialogs", "StartMonitoring", &K::m_bStartMonitor, nullptr, Always, true},
        {"PC Settings", "SetAdjustPCStackSettings", &K::m_bRCTypeIsNetwork, nullptr, Always, true},
        {"Skipped Dialogs", "TestingInterfaceConnectionISP", &K::m_bTestingISP, nullptr, Isp, true},
        {"Skipped Dialogs", "TestingInterfaceConnectionRCN", &K::m_bTestingRCN, nullptr, Rcn, true},
        {kCostControl, "SetRestrictToOneDataChannel", &K::m_bRestrictOneBChannel, nullptr, Bri, true},
        {kCostControl, "SetRestrictTimeOfDayWhenDataCallsCanBeMade", &K::m_bRestrictTime, nullptr, Bri, true},
        {kCostControl, "SetStartTime", nullptr, &K::m_strStartTime, Bri, true},
        {kCostControl, "SetEndTime", nullptr, &K::m_strEndTime, Bri, true},
        {"Setup Type", "SetWizardSetup", &K::m_bWizardSetup, nullptr, Never, false},
        {"Setup Type", "PredefinedFilePath", nullptr, &K::m_strPredefinedFilePath, Never, false},
    };
    *count = sizeof keys / sizeof keys[0];
    return keys;
}

// Writes the rows whose condition the router meets. The section argument goes to the base class
// alone, since each row names its own section. The first failed write ends the walk, with the
// earlier rows already handed to the file.
long CKVTSettings::SaveConfigFile(CIniFile& file, const char* section)
{
    // Stays null if the pointer cannot be had, which ScanRoot accepts; the call's result is
    // therefore not needed.
    CRouterData* root = nullptr;
    GetRouterDataPtr(&root);
    // Done before Locked, so the calls into the router's interfaces and nodes are not made while
    // this object's own lock is held.
    WanFacts facts = ScanRoot(root);
    size_t count = 0;
    const KVTKey* keys = KVTKeys(&count);
    HRESULT hr = Locked([&] {
        // Counts the phone rows met so far: 0 to 3 choose a description, 4 to 7 a phone. At 5, for
        // instance, the text is m_strPhone[1].
        int phoneText = 0;
        for (size_t i = 0; i < count; ++i) {
            const KVTKey& k = keys[i];
            const std::string* text = k.text ? &(this->*k.text) : nullptr;
            if (!k.flag && !k.text) {
                // The four descriptions, then the four phones.
                text = phoneText < 4 ? &m_strPhoneDescription[phoneText] : &m_strPhone[phoneText - 4];
                // Advanced before the test that may skip the row. Were it done after, a skipped
                // phone row would shift the ones behind it.
                ++phoneText;
            }
            // A row that is left out is not an error; its key is simply not written by this save.
            if (!k.written || !facts.Holds(k.cond))
                continue;
            // The text pointer is null for flag rows and is not touched there; every other row has
            // set it above.
            bool ok = k.flag ? devstore::WriteIniInt(file, k.section, k.key, this->*k.flag)
                             : devstore::WriteIniString(file, k.section, k.key, text->c_str());
            if (!ok)
                return E_FAIL;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, section);
}

// Reads the properties for CFG_2_3_FORMAT and CFG_BOTH; with another type they stay as they are
// and the base class alone reads. A refused value is not a failure either: the field keeps what it
// held.
long CKVTSettings::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type)
{
    if (type == CFG_2_3_FORMAT || type == CFG_BOTH) {
        size_t count = 0;
        const KVTKey* keys = KVTKeys(&count);
        HRESULT hr = Locked([&] {
            int phoneText = 0;
            for (size_t i = 0; i < count; ++i) {
                const KVTKey& k = keys[i];
                if (k.flag) {
                    // The present value is passed as the fallback, so a key the file does not have
                    // is meant to leave the flag alone.
                    this->*k.flag = devstore::ReadIniInt(file, k.section, k.key, this->*k.flag);
                    continue;
                }
                std::string* field = k.text ? &(this->*k.text) : nullptr;
                // The same counting as in SaveConfigFile, over the same table, so that both agree
                // on which phone row is which.
                if (field == nullptr) {
                    field = phoneText < 4 ? &m_strPhoneDescription[phoneText] : &m_strPhone[phoneText - 4];
                    ++phoneText;
                }
                // Left for the block after the loop, because the two times depend on
                // m_bRestrictTime and must be judged as a pair.
                if (field == &m_strStartTime || field == &m_strEndTime)
                    continue;
                // Support page texts fall back to an empty string, not to the present value. A
                // file without a Phone3 key thus clears the third phone, and details of one
                // provider do not linger beside those of another.
                bool support = std::strcmp(k.section, "TechSupportInfoDetail") == 0;
                std::string value = devstore::ReadIniString(file, k.section, k.key, support ? "" : *field, kMaxText);
                // The three addresses are put through CIPAddress::Canonical before the checks, so
                // the checks and the stored field see the same form.
                const bool address = field == &m_strForceStaticIPAddress || field == &m_strForceStaticIPMask ||
                                     field == &m_strRemoteDHCPServerAddress;
                if (address)
                    value = CIPAddress::Canonical(value);
                // Values read go through the setters' checks.
                bool ok = !HasControl(value.c_str());
                // Static address and mask may be empty or a dotted quad. The hold time needs at
                // least one digit. The DHCP server text is held to the rule for router commands,
                // not to the dotted form.
                if (field == &m_strForceStaticIPAddress || field == &m_strForceStaticIPMask)
                    ok = ok && (value.empty() || IsDottedQuad(value));
                else if (field == &m_strAOCShortHoldTime)
                    ok = ok && AllDigits(value);
                else if (field == &m_strRemoteDHCPServerAddress)
                    ok = ok && !devstore::HasCommandBreaker(value.c_str());
                if (ok)
                    *field = value;
            }
            // Tests the flag just read in the loop. When it is 0 the times in the file are not
            // looked at and the present ones stay.
            if (m_bRestrictTime != 0) {
                std::string start = devstore::ReadIniString(file, kCostControl, "SetStartTime", kDefaultStart, kMaxText);
                std::string end = devstore::ReadIniString(file, kCostControl, "SetEndTime", kDefaultEnd, kMaxText);
                // Both times must be valid or neither is kept: "08:00" with "25:00" gives 00:00 to
                // 23:59, not a mix of a read start and a default end.
                if (IsTimeValid(start.c_str()) && IsTimeValid(end.c_str())) {
                    m_strStartTime = start;
                    m_strEndTime = end;
                } else {
                    m_strStartTime = kDefaultStart;
                    m_strEndTime = kDefaultEnd;
                }
            }
            return S_OK;
        });
        if (FAILED(hr))
            return E_FAIL;
    }
    return CUniqueListMember::ReadConfigFile(file, section, type);
}

// Returns 1 for hours 0 to 23 and minutes 0 to 59 around exactly one colon, otherwise 0, also for
// null. "7:05" is valid, since leading zeros are not required; "24:00" and "10:20:30" are not.
int CKVTSettings::IsTimeValid(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || std::strchr(colon + 1, ':') != nullptr)
        return 0;
    std::string hours(text, colon), minutes(colon + 1);
    // The length limit keeps the numbers at 9999 or below. Without it a long row of digits would
    // make std::stoi throw.
    if (!AllDigits(hours) || !AllDigits(minutes) || hours.size() > 4 || minutes.size() > 4)
        return 0;
    int h = std::stoi(hours), m = std::stoi(minutes);
    return (h >= 0 && h <= 23 && m >= 0 && m <= 59) ? 1 : 0;
}

// Picks a few settings out of the "!" lines at the head of a template. Everything is collected in
// locals first and stored under the lock at the end, so file reading does not hold the lock. A
// null path or a file that does not open gives S_FALSE and changes nothing; callers that test with
// SUCCEEDED will not notice the difference.
HRESULT CKVTSettings::ReadTemplateFileForCFGFlags(const char* templatePath)
{
    if (templatePath == nullptr)
        return S_FALSE;
    std::string path = templatePath;
    // Lets a path written with backslashes open on a system that separates with "/".
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Binary mode leaves line ends untouched, which is why a trailing CR is taken off by hand
    // below. Without that, the blank line of a CR LF file would not look empty.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return S_FALSE;
    int forceStatic = 0, dhcpClient = 0, setDefault = 0;
    std::string address, mask;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first empty line ends the head of the template. A line of blanks is not empty here;
        // it is skipped further down and reading goes on.
        if (line.empty())
            break;
        // Bounds the line, and with it the value that the word scan below may copy into its fixed
        // buffer.
        if (line.size() > kMaxFlagLine)
            line.resize(kMaxFlagLine);
        size_t start = line.find_first_not_of(" \t\v\f");
        if (start == std::string::npos || line[start] != '!')
            continue;
        // Takes off the leading blanks. The line must not be changed after this, since the value
        // pointer below points into it.
        line.erase(0, start);
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const char* value = line.c_str() + eq + 1;
        // Reads a leading decimal number and leaves the local alone when there is none. In "!
        // SetRouterToDefaultConfig = 1" the text after "=" is " 1"; the blank is skipped and 1 is
        // stored. A key that appears twice keeps its last readable value.
        auto number = [&](int& out) {
            int v = 0;
            if (std::sscanf(value, "%d", &v) == 1)
                out = v;
        };
        // Takes the first word after "=". The width 511 in the format leaves one byte for the
        // terminator and must not exceed kMaxFlagLine, which sizes the buffer.
        auto word = [&](std::string& out) {
            char w[kMaxFlagLine + 1] = {};
            if (std::sscanf(value, "%511s", w) == 1)
                out = w;
        };
        // Names are looked for anywhere in the line and the first match decides. None of the five
        // names is contained in another, so the order of the tests does not matter.
        if (line.find("SetForceStaticAddressOnPCAlways") != std::string::npos)
            number(forceStatic);
        else if (line.find("ForceStaticIPAddress") != std::string::npos)
            word(address);
        else if (line.find("ForceStaticIPMask") != std::string::npos)
            word(mask);
        else if (line.find("SetForcePCAsDHCPClientAlways") != std::string::npos)
            number(dhcpClient);
        else if (line.find("SetRouterToDefaultConfig") != std::string::npos)
            number(setDefault);
    }
    // The three flags are stored even if the template does not mention them, in which case they
    // become 0. The address pair, in contrast, is replaced only when a usable one was found.
    return Locked([&] {
        m_bForceStaticOnPC = forceStatic;
        m_bPCAsDHCPClient = dhcpClient;
        m_bSetDefaultOnRouter = setDefault;
        // Forcing a static address or DHCP on the PC excludes the automatic stack change.
        // GetForceStaticOnPC and GetPCAsDHCPClient both answer 0 while m_bAutomaticStackChange is
        // set, so without clearing it here the forced choice would have no effect.
        if (forceStatic != 0 || dhcpClient != 0) {
            m_bChgIPStackOnConsole = 1;
            m_bAutomaticStackChange = 0;
        }
        // Addresses go through the same check as those read from a configuration file.
        address = CIPAddress::Canonical(address);
        mask = CIPAddress::Canonical(mask);
        // Accepted as a pair: a good address with a missing or malformed mask leaves both old
        // values in place, so an address is not joined to a mask meant for another.
        if (!address.empty() && !mask.empty() && IsDottedQuad(address) && IsDottedQuad(mask)) {
            m_strForceStaticIPAddress = address;
            m_strForceStaticIPMask = mask;
        }
        return S_OK;
    });
}

// ---- archive ----

long CKVTSettings::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar << m_bSetDefaultOnRouter << m_bDHCPRelayEnabled << m_bNetbiosFilterOnISP << m_bNetbiosFilterOnRCN
           << m_bNetbiosFilterOnE0 << m_bNetbiosFilterOnE1 << m_bWizardSetup << m_bSkipToSetupAndTest
           << m_bSkipTest << m_bRCAPI << m_bAOCTimeout << m_strAOCShortHoldTime
           << m_bHideCentralRouterNameISP << m_bHideCentralRouterNameRCN << m_bHideCentralRouterNameISDNBackup
           << m_bHidePAT << m_bHideAddressRange << m_bHideNetworkAddress << m_bHideProtocolNotSure
           << m_strRemoteDHCPServerAddress << m_strPredefinedFilePath << m_bPCGatewayAsRouterLANIP
           << m_bRouterLANIPAsPCGateway << m_bAutomaticStackChange << m_bChgIPStackOnConsole
           << m_bForceStaticOnPC << m_strForceStaticIPAddress << m_strForceStaticIPMask << m_bPCAsDHCPClient
           << m_bPCAsDHCPClientOnConsole << m_strTitle;
        // All four descriptions come before the four phones, not in pairs; the restore loops
        // follow the same pattern.
        for (int i = 0; i < 4; ++i)
            ar << m_strPhoneDescription[i];
        for (int i = 0; i < 4; ++i)
            ar << m_strPhone[i];
        // The two WAN negotiation flags are stored here although the configuration file has no key
        // for them.
        ar << m_strEmail << m_strHomePageURL << m_bWANNegotiatedISP << m_bWANNegotiatedRCN
           << m_bPCandDHCPSubnetOK << m_nRouterConnectionType << m_bSaveFileAs << m_bStartMonitor
           << m_bRCTypeIsNetwork << m_bReviewSettings << m_bTestingISP << m_bTestingRCN
           << m_bRestrictOneBChannel << m_bRestrictTime << m_strStartTime << m_strEndTime;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // The base part comes after the properties, so it must also be read last.
    return CUniqueListMember::OnSaveToArchive(ar);
}

// Reads straight into the members in the order of OnSaveToArchive and checks afterwards. On E_FAIL
// the members therefore already hold what was read, and the base part has not been read.
long CKVTSettings::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        ar >> m_bSetDefaultOnRouter >> m_bDHCPRelayEnabled >> m_bNetbiosFilterOnISP >> m_bNetbiosFilterOnRCN >>
            m_bNetbiosFilterOnE0 >> m_bNetbiosFilterOnE1 >> m_bWizardSetup >> m_bSkipToSetupAndTest >>
            m_bSkipTest >> m_bRCAPI >> m_bAOCTimeout >> m_strAOCShortHoldTime >> m_bHideCentralRouterNameISP >>
            m_bHideCentralRouterNameRCN >> m_bHideCentralRouterNameISDNBackup >> m_bHidePAT >>
            m_bHideAddressRange >> m_bHideNetworkAddress >> m_bHideProtocolNotSure >>
            m_strRemoteDHCPServerAddress >> m_strPredefinedFilePath >> m_bPCGatewayAsRouterLANIP >>
            m_bRouterLANIPAsPCGateway >> m_bAutomaticStackChange >> m_bChgIPStackOnConsole >>
            m_bForceStaticOnPC >> m_strForceStaticIPAddress >> m_strForceStaticIPMask >> m_bPCAsDHCPClient >>
            m_bPCAsDHCPClientOnConsole >> m_strTitle;
        for (int i = 0; i < 4; ++i)
            ar >> m_strPhoneDescription[i];
        for (int i = 0; i < 4; ++i)
            ar >> m_strPhone[i];
        ar >> m_strEmail >> m_strHomePageURL >> m_bWANNegotiatedISP >> m_bWANNegotiatedRCN >>
            m_bPCandDHCPSubnetOK >> m_nRouterConnectionType >> m_bSaveFileAs >> m_bStartMonitor >>
            m_bRCTypeIsNetwork >> m_bReviewSettings >> m_bTestingISP >> m_bTestingRCN >>
            m_bRestrictOneBChannel >> m_bRestrictTime >> m_strStartTime >> m_strEndTime;
        // Brought into canonical form before the checks, as in the other ways in, so an address
        // compares equal however it arrived.
        for (std::string* address : {&m_strRemoteDHCPServerAddress, &m_strForceStaticIPAddress, &m_strForceStaticIPMask})
            *address = CIPAddress::Canonical(*address);
        // Texts pass the checks of the setters and of the configuration-file reader.
        bool ok = AllDigits(m_strAOCShortHoldTime) &&
                  (m_strForceStaticIPAddress.empty() || IsDottedQuad(m_strForceStaticIPAddress)) &&
                  (m_strForceStaticIPMask.empty() || IsDottedQuad(m_strForceStaticIPMask));
        // All 18 texts are covered: no control characters and at most kMaxText characters, the
        // limits a value must meet to be written as one line of the configuration file. Note that
        // the hold time must also be digits, so an empty one fails the restore.
        for (const std::string* text :
             {&m_strAOCShortHoldTime, &m_strRemoteDHCPServerAddress, &m_strPredefinedFilePath,
              &m_strForceStaticIPAddress, &m_strForceStaticIPMask, &m_strTitle, &m_strPhoneDescription[0],
              &m_strPhoneDescription[1], &m_strPhoneDescription[2], &m_strPhoneDescription[3], &m_strPhone[0],
              &m_strPhone[1], &m_strPhone[2], &m_strPhone[3], &m_strEmail, &m_strHomePageURL, &m_strStartTime,
              &m_strEndTime})
            ok = ok && !HasControl(text->c_str()) && text->size() <= kMaxText;
        // The same three texts whose setters pass commandText as true. A text that newly goes into
        // router commands has to be added in both places.
        for (const std::string* text : {&m_strRemoteDHCPServerAddress, &m_strStartTime, &m_strEndTime})
            ok = ok && !devstore::HasCommandBreaker(text->c_str());
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}

// ---- accessors ----

HRESULT CKVTSettings::GetFlag(const int& field, int* v, HRESULT nullAnswer)
{
    if (v == nullptr)
        return nullAnswer;
    return Locked([&] {
        *v = field;
        return S_OK;
    });
}

// Stores the number as given, without reducing it to 0 or 1. The same helper serves
// m_nRouterConnectionType, which is a number and not a flag.
HRESULT CKVTSettings::SetFlag(int& field, int v)
{
    return Locked([&] {
        field = v;
        return S_OK;
    });
}

// The copy is made under the lock, so another thread cannot change the string halfway. The result
// is that of CopyCut, which gets the caller's buffer size.
HRESULT CKVTSettings::GetTextField(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

// Common body of the text setters. Null gives E_POINTER; a text that breaks a rule gives
// E_INVALIDARG and the field keeps its value. The checks look at the argument alone and so run
// before the lock is taken. A text of exactly kMaxText characters is still accepted.
HRESULT CKVTSettings::SetTextField(std::string& field, const char* text, bool allowEmpty, bool commandText)
{
    if (text == nullptr)
        return E_POINTER;
    if (!allowEmpty && *text == '\0')
        return E_INVALIDARG;
    // The file keeps one line of at most kMaxText characters per value; texts for router
    // commands take no "|" either.
    if (HasControl(text) || std::strlen(text) > kMaxText || (commandText && devstore::HasCommandBreaker(text)))
        return E_INVALIDARG;
    return Locked([&] {
        if (field != text)
            field = text;
        return S_OK;
    });
}

// The one-line accessors from here on report and store the raw field. Getters that weigh several
// flags against each other are written out further below.
HRESULT CKVTSettings::GetSetDefaultOnRouter(int* v) { return GetFlag(m_bSetDefaultOnRouter, v); }
HRESULT CKVTSettings::SetSetDefaultOnRouter(int v) { return SetFlag(m_bSetDefaultOnRouter, v); }
HRESULT CKVTSettings::GetDHCPRelayEnabled(int* v) { return GetFlag(m_bDHCPRelayEnabled, v); }
HRESULT CKVTSettings::SetDHCPRelayEnabled(int v) { return SetFlag(m_bDHCPRelayEnabled, v); }
HRESULT CKVTSettings::GetNetbiosFilterOnISPEnabled(int* v) { return GetFlag(m_bNetbiosFilterOnISP, v); }
HRESULT CKVTSettings::SetNetbiosFilterOnISPEnabled(int v) { return SetFlag(m_bNetbiosFilterOnISP, v); }
HRESULT CKVTSettings::GetNetbiosFilterOnRCNEnabled(int* v) { return GetFlag(m_bNetbiosFilterOnRCN, v); }
HRESULT CKVTSettings::SetNetbiosFilterOnRCNEnabled(int v) { return SetFlag(m_bNetbiosFilterOnRCN, v); }
HRESULT CKVTSettings::GetNetbiosFilterOnE0Enabled(int* v) { return GetFlag(m_bNetbiosFilterOnE0, v); }
HRESULT CKVTSettings::SetNetbiosFilterOnE0Enabled(int v) { return SetFlag(m_bNetbiosFilterOnE0, v); }
HRESULT CKVTSettings::GetNetbiosFilterOnE1Enabled(int* v) { return GetFlag(m_bNetbiosFilterOnE1, v); }
HRESULT CKVTSettings::SetNetbiosFilterOnE1Enabled(int v) { return SetFlag(m_bNetbiosFilterOnE1, v); }
HRESULT CKVTSettings::GetWizardSetupEnabled(int* v) { return GetFlag(m_bWizardSetup, v); }
HRESULT CKVTSettings::SetWizardSetupEnabled(int v) { return SetFlag(m_bWizardSetup, v); }
// Has no setter beside it here: the value arrives with a configuration file, an archive or a copy.
HRESULT CKVTSettings::GetSkipToSetupAndTest(int* v) { return GetFlag(m_bSkipToSetupAndTest, v); }
HRESULT CKVTSettings::GetSkipTestInSetupAndTest(int* v) { return GetFlag(m_bSkipTest, v); }
HRESULT CKVTSettings::SetSkipTestInSetupAndTest(int v) { return SetFlag(m_bSkipTest, v); }
HRESULT CKVTSettings::GetRCAPIEnabled(int* v) { return GetFlag(m_bRCAPI, v); }
HRESULT CKVTSettings::SetRCAPIEnabled(int v) { return SetFlag(m_bRCAPI, v); }
HRESULT CKVTSettings::GetAOCTimeoutEnabled(int* v) { return GetFlag(m_bAOCTimeout, v); }
HRESULT CKVTSettings::SetAOCTimeoutEnabled(int v) { return SetFlag(m_bAOCTimeout, v); }
HRESULT CKVTSettings::GetHideCentralRouterNameISP(int* v) { return GetFlag(m_bHideCentralRouterNameISP, v); }
HRESULT CKVTSettings::SetHideCentralRouterNameISP(int v) { return SetFlag(m_bHideCentralRouterNameISP, v); }
HRESULT CKVTSettings::GetHideCentralRouterNameRCN(int* v) { return GetFlag(m_bHideCentralRouterNameRCN, v); }
HRESULT CKVTSettings::SetHideCentralRouterNameRCN(int v) { return SetFlag(m_bHideCentralRouterNameRCN, v); }
HRESULT CKVTSettings::GetHideCentralRouterNameISDNBackup(int* v)
{
    return GetFlag(m_bHideCentralRouterNameISDNBackup, v);
}
HRESULT CKVTSettings::SetHideCentralRouterNameISDNBackup(int v)
{
    return SetFlag(m_bHideCentralRouterNameISDNBackup, v);
}
HRESULT CKVTSettings::GetHidePAT(int* v) { return GetFlag(m_bHidePAT, v); }
HRESULT CKVTSettings::SetHidePAT(int v) { return SetFlag(m_bHidePAT, v); }
HRESULT CKVTSettings::GetHideAddressRange(int* v) { return GetFlag(m_bHideAddressRange, v); }
HRESULT CKVTSettings::SetHideAddressRange(int v) { return SetFlag(m_bHideAddressRange, v); }
HRESULT CKVTSettings::GetHideNetworkAddress(int* v) { return GetFlag(m_bHideNetworkAddress, v); }
HRESULT CKVTSettings::SetHideNetworkAddress(int v) { return SetFlag(m_bHideNetworkAddress, v); }
HRESULT CKVTSettings::GetHideProtocolNotSure(int* v) { return GetFlag(m_bHideProtocolNotSure, v); }
HRESULT CKVTSettings::SetHideProtocolNotSure(int v) { return SetFlag(m_bHideProtocolNotSure, v); }
// The value set here need not be the value read back: GetPCGatewayAsRouterLANIP also weighs the
// automatic stack change and the forced router address. The next setter has such a getter too.
HRESULT CKVTSettings::SetPCGatewayAsRouterLANIP(int v) { return SetFlag(m_bPCGatewayAsRouterLANIP, v); }
HRESULT CKVTSettings::SetRouterLANIPAsPCGateway(int v) { return SetFlag(m_bRouterLANIPAsPCGateway, v); }
HRESULT CKVTSettings::GetAutomaticStackChangeByTrellan(int* v) { return GetFlag(m_bAutomaticStackChange, v, E_FAIL); }
// Reaches further than its own getter: a nonzero value turns the answers of GetForceStaticOnPC and
// GetPCAsDHCPClient to 0 and, unless the router address is forced, that of
// GetPCGatewayAsRouterLANIP to 1.
HRESULT CKVTSettings::SetAutomaticStackChangeByTrellan(int v) { return SetFlag(m_bAutomaticStackChange, v); }
HRESULT CKVTSettings::GetChgIPStackOnConsole(int* v) { return GetFlag(m_bChgIPStackOnConsole, v, E_FAIL); }
HRESULT CKVTSettings::SetChgIPStackOnConsole(int v) { return SetFlag(m_bChgIPStackOnConsole, v); }
// Stores the wish; GetForceStaticOnPC reports it only while the automatic stack change is off.
HRESULT CKVTSettings::SetForceStaticOnPC(int v) { return SetFlag(m_bForceStaticOnPC, v); }
HRESULT CKVTSettings::GetPCAsDHCPClientOnConsole(int* v) { return GetFlag(m_bPCAsDHCPClientOnConsole, v, E_FAIL); }
HRESULT CKVTSettings::GetWANIPAddressNegotiatedISP(int* v) { return GetFlag(m_bWANNegotiatedISP, v); }
// This flag and the RCN one are carried by copy construction and by the archive, but not by
// assignment, comparison or the configuration file.
HRESULT CKVTSettings::SetWANIPAddressNegotiatedISP(int v) { return SetFlag(m_bWANNegotiatedISP, v); }
HRESULT CKVTSettings::GetWANIPAddressNegotiatedRCN(int* v) { return GetFlag(m_bWANNegotiatedRCN, v); }
HRESULT CKVTSettings::SetWANIPAddressNegotiatedRCN(int v) { return SetFlag(m_bWANNegotiatedRCN, v); }
HRESULT CKVTSettings::GetPCandDHCPSubnetOK(int* v) { return GetFlag(m_bPCandDHCPSubnetOK, v); }
HRESULT CKVTSettings::SetPCandDHCPSubnetOK(int v) { return SetFlag(m_bPCandDHCPSubnetOK, v); }
HRESULT CKVTSettings::GetRouterConnectionType(int* v) { return GetFlag(m_nRouterConnectionType, v); }
HRESULT CKVTSettings::SetRouterConnectionType(int v) { return SetFlag(m_nRouterConnectionType, v); }
HRESULT CKVTSettings::GetSaveFileAs(int* v) { return GetFlag(m_bSaveFileAs, v); }
HRESULT CKVTSettings::SetSaveFileAs(int v) { return SetFlag(m_bSaveFileAs, v); }
HRESULT CKVTSettings::GetStartMonitor(int* v) { return GetFlag(m_bStartMonitor, v); }
HRESULT CKVTSettings::SetStartMonitor(int v) { return SetFlag(m_bStartMonitor, v); }
HRESULT CKVTSettings::GetRCTypeIsNetwork(int* v) { return GetFlag(m_bRCTypeIsNetwork, v); }
HRESULT CKVTSettings::SetRCTypeIsNetwork(int v) { return SetFlag(m_bRCTypeIsNetwork, v); }
HRESULT CKVTSettings::GetForceRouterLanIPAsGateway(int* v) { return GetFlag(m_bForceRouterLanIPAsGateway, v, E_FAIL); }
// Overrides both gateway getters below. The flag belongs to this object alone: it is not copied,
// compared, archived or written to the configuration file.
HRESULT CKVTSettings::SetForceRouterLanIPAsGateway(int v) { return SetFlag(m_bForceRouterLanIPAsGateway, v); }
HRESULT CKVTSettings::GetRestrictDataToOneBChannel(int* v) { return GetFlag(m_bRestrictOneBChannel, v); }
HRESULT CKVTSettings::SetRestrictDataToOneBChannel(int v) { return SetFlag(m_bRestrictOneBChannel, v); }
HRESULT CKVTSettings::GetRestrictTimeDurationForDataCall(int* v) { return GetFlag(m_bRestrictTime, v); }
// Also governs the next ReadConfigFile: unless the file changes the flag, a nonzero value here
// makes it read the start and end times.
HRESULT CKVTSettings::SetRestrictTimeDurationForDataCall(int v) { return SetFlag(m_bRestrictTime, v); }

// A null pointer gives S_FALSE, which SUCCEEDED accepts, unlike the E_FAIL of the getters below.
HRESULT CKVTSettings::GetAOCShortHoldTime(CString* v)
{
    if (v == nullptr)
        return S_FALSE;
    return Locked([&] {
        *v = CString(m_strAOCShortHoldTime);
        return S_OK;
    });
}

// Answers 1 when the PC's gateway is to serve as the router's LAN address, chosen directly or
// implied by the automatic stack change, unless the override is set. With the flag 0, automatic
// change 1 and override 0 the answer is 1; with override 1 it is 0.
HRESULT CKVTSettings::GetPCGatewayAsRouterLANIP(int* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        *v = ((m_bPCGatewayAsRouterLANIP || m_bAutomaticStackChange) && !m_bForceRouterLanIPAsGateway) ? 1 : 0;
        return S_OK;
    });
}

// The opposite choice, which yields to the other one: flag 1 together with
// m_bPCGatewayAsRouterLANIP 1 gives 0. The override gives 1 whatever the rest. For the same stored
// flags this getter and the one above cannot both answer 1, though both can answer 0.
HRESULT CKVTSettings::GetRouterLANIPAsPCGateway(int* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        *v = ((m_bRouterLANIPAsPCGateway && !m_bPCGatewayAsRouterLANIP && !m_bAutomaticStackChange) ||
              m_bForceRouterLanIPAsGateway)
                 ? 1
                 : 0;
        return S_OK;
    });
}

// The stored flag is hidden, not cleared, by the automatic stack change: 1 and 1 give 0 here, and
// the 1 shows again once the automatic change is switched off. File and archive carry the stored
// flag, not this answer.
HRESULT CKVTSettings::GetForceStaticOnPC(int* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        *v = (m_bForceStaticOnPC && !m_bAutomaticStackChange) ? 1 : 0;
        return S_OK;
    });
}

// The same rule as for the static address. Nothing here stops both from answering 1 if both flags
// are stored.
HRESULT CKVTSettings::GetPCAsDHCPClient(int* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        *v = (m_bPCAsDHCPClient && !m_bAutomaticStackChange) ? 1 : 0;
        return S_OK;
    });
}

HRESULT CKVTSettings::GetForceStaticIPAddress(CString* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        if (m_strForceStaticIPAddress.empty())
            m_strForceStaticIPAddress = kDefaultStaticAddress;
        *v = CString(m_strForceStaticIPAddress);
        return S_OK;
    });
}

// Filled in independently of the address, so an address stored without a mask is reported with
// 255.0.0.0. As above, the default stays in the field.
HRESULT CKVTSettings::GetForceStaticIPMask(CString* v)
{
    if (v == nullptr)
        return E_FAIL;
    return Locked([&] {
        if (m_strForceStaticIPMask.empty())
            m_strForceStaticIPMask = kDefaultStaticMask;
        *v = CString(m_strForceStaticIPMask);
        return S_OK;
    });
}

HRESULT CKVTSettings::GetRemoteDHCPServerAddress(char* b, unsigned long n) { return GetTextField(m_strRemoteDHCPServerAddress, b, n); }
// Null is passed on as null so that SetTextField answers E_POINTER and Canonical is not called
// with it. The temporary string lives until the end of the full expression, so its c_str() is good
// throughout the call. An empty text is allowed and clears the address; "|" is refused.
HRESULT CKVTSettings::SetRemoteDHCPServerAddress(const char* t)
{
    return SetTextField(m_strRemoteDHCPServerAddress, t ? CIPAddress::Canonical(t).c_str() : nullptr, true, true);
}
HRESULT CKVTSettings::GetPredefinedFilePath(char* b, unsigned long n) { return GetTextField(m_strPredefinedFilePath, b, n); }
// An empty path is refused, so this setter cannot clear the field. ReadConfigFile can also fill
// it, but SaveConfigFile does not write it back.
HRESULT CKVTSettings::SetPredefinedFilePath(const char* t) { return SetTextField(m_strPredefinedFilePath, t, false, false); }
HRESULT CKVTSettings::GetTechSupportInfoDetailsTitle(char* b, unsigned long n) { return GetTextField(m_strTitle, b, n); }
// This and the other support page setters refuse an empty text. Clearing one of these fields
// happens through ReadConfigFile, when the file lacks the key.
HRESULT CKVTSettings::SetTechSupportInfoDetailsTitle(const char* t) { return SetTextField(m_strTitle, t, false, false); }
HRESULT CKVTSettings::GetPhoneDescription1(char* b, unsigned long n) { return GetTextField(m_strPhoneDescription[0], b, n); }
// The public names count from 1 and the arrays from 0: description 1 is element 0, and phone 4
// further down is element 3.
HRESULT CKVTSettings::SetPhoneDescription1(const char* t) { return SetTextField(m_strPhoneDescription[0], t, false, false); }
HRESULT CKVTSettings::GetPhoneDescription2(char* b, unsigned long n) { return GetTextField(m_strPhoneDescription[1], b, n); }
HRESULT CKVTSettings::SetPhoneDescription2(const char* t) { return SetTextField(m_strPhoneDescription[1], t, false, false); }
HRESULT CKVTSettings::GetPhoneDescription3(char* b, unsigned long n) { return GetTextField(m_strPhoneDescription[2], b, n); }
HRESULT CKVTSettings::SetPhoneDescription3(const char* t) { return SetTextField(m_strPhoneDescription[2], t, false, false); }
HRESULT CKVTSettings::GetPhoneDescription4(char* b, unsigned long n) { return GetTextField(m_strPhoneDescription[3], b, n); }
HRESULT CKVTSettings::SetPhoneDescription4(const char* t) { return SetTextField(m_strPhoneDescription[3], t, false, false); }
HRESULT CKVTSettings::GetPhone1(char* b, unsigned long n) { return GetTextField(m_strPhone[0], b, n); }
HRESULT CKVTSettings::SetPhone1(const char* t) { return SetTextField(m_strPhone[0], t, false, false); }
HRESULT CKVTSettings::GetPhone2(char* b, unsigned long n) { return GetTextField(m_strPhone[1], b, n); }
HRESULT CKVTSettings::SetPhone2(const char* t) { return SetTextField(m_strPhone[1], t, false, false); }
HRESULT CKVTSettings::GetPhone3(char* b, unsigned long n) { return GetTextField(m_strPhone[2], b, n); }
HRESULT CKVTSettings::SetPhone3(const char* t) { return SetTextField(m_strPhone[2], t, false, false); }
HRESULT CKVTSettings::GetPhone4(char* b, unsigned long n) { return GetTextField(m_strPhone[3], b, n); }
HRESULT CKVTSettings::SetPhone4(const char* t) { return SetTextField(m_strPhone[3], t, false, false); }
HRESULT CKVTSettings::GetEmail(char* b, unsigned long n) { return GetTextField(m_strEmail, b, n); }
HRESULT CKVTSettings::SetEmail(const char* t) { return SetTextField(m_strEmail, t, false, false); }
HRESULT CKVTSettings::GetHomePageURL(char* b, unsigned long n) { return GetTextField(m_strHomePageURL, b, n); }
HRESULT CKVTSettings::SetHomePageURL(const char* t) { return SetTextField(m_strHomePageURL, t, false, false); }
HRESULT CKVTSettings::GetStartTime(char* b, unsigned long n) { return GetTextField(m_strStartTime, b, n); }
// Both times count as command text, so "|" is refused along with control characters. The hour and
// minute ranges are not judged here; IsTimeValid is a separate call for that.
HRESULT CKVTSettings::SetStartTime(const char* t) { return SetTextField(m_strStartTime, t, false, true); }
HRESULT CKVTSettings::GetEndTime(char* b, unsigned long n) { return GetTextField(m_strEndTime, b, n); }
HRESULT CKVTSettings::SetEndTime(const char* t) { return SetTextField(m_strEndTime, t, false, true); }
