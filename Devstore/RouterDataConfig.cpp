// The router configuration file: the wizard-template layer on top, the banner, then the model
// layer ("RouterData", the settings objects and one section per list item).
#include "Devstore/routerdata.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/Encrypt.h"
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/Line.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RootMoveOps.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/Service.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Localsys/IniFile.h"
#include "Platform/Files.h"
#include "Platform/Profile.h"
#include "Platform/Protect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Section of the model layer: the root's own values, the list counts and the names of the items'
// sections. CFGFileAllignment looks for it as the literal text "[RouterData]", so the two
// spellings have to change together.
constexpr const char* kRouterData = "RouterData";
constexpr const char* kSecurity = "Router Security";
constexpr const char* kSetupType = "Setup Type";
constexpr const char* kAdditional = "Additional Qorv Commands";
// A template key that still holds this after the objects have written their sections was set by
// none of them, and RemoveUnWantedFlagsFromCFGFile drops it. A real value of -2 in a removable key
// would be dropped the same way.
constexpr const char* kPlaceholder = "-2";
constexpr const char* kCopyName = "Trellan.cfg";
// Also the mark by which CFGFileAllignment knows a file is already laid out. With a changed
// wording, a file carrying the old text would get a second banner.
constexpr const char* kBannerText =
    "The flags below this line are private to Kolvex Trellan. Please do not modify them.";
// Stands for "key absent" when a read must keep the current value.
constexpr const char* kAbsent = "\x7f<absent>\x7f";
// Read limit for ordinary values, and the longest clear password OpenStoredPassword accepts.
constexpr size_t kMaxValue = 127;
constexpr size_t kMaxCommand = 511;
// Longer stored forms are allowed for protected passwords (the clear text is checked).
constexpr size_t kMaxStoredSecret = 1023;
// No model has anywhere near this many items; a larger count is a damaged file.
constexpr int kMaxItems = 100000;

// One key of the template layer with the value first written to it. The removal step uses the
// section and key and ignores the value.
struct HeadingRow {
    const char* section;
    const char* key;
    const char* value;
};

// The template layer in the order it opens the file.
constexpr HeadingRow kHeading[] = {
    {"PC to Router Connection", "ConnectionType", kPlaceholder},
    {"DHCP Server in Router", "SetRouterAsDHCPServerOnE0", kPlaceholder},
    {"DHCP Relay Settings", "SetDHCPRelay", kPlaceholder},
    {"PC Settings", "UsePCGatewayAsRouterLANIP", kPlaceholder},
    {"Ostra Systems", "SetOstraSystemSupport", kPlaceholder},
    {"Service Selection", "UseServiceSelection", kPlaceholder},
    {"Local LAN Ethernet0 Settings", "SetNetBiosFilterE0", kPlaceholder},
    {"Firewall", "SetFirewallSupport", kPlaceholder},
    {"Router Security", "RouterName", kPlaceholder},
    {"Setup Type", "SetRouterToDefaultConfig", kPlaceholder},
    {"ISDN Settings", "SetAutodetectSPIDS", kPlaceholder},
    {"Cost Control Settings", "SetRestrictToOneDataChannel", kPlaceholder},
    {"Remote Phone", "RemotePhoneNumberISP1", kPlaceholder},
    {"PPP Settings", "HideCentralRouternameISP", kPlaceholder},
    {"NAT Settings", "HidePAT", kPlaceholder},
    {"Remote Network Interface Settings", "SetNetBiosFilterOnISP", kPlaceholder},
    {"Backup Remote Connection", "SetISDNBackupConnection", kPlaceholder},
    {"Local Internet Servers", "IsLocalInternetServers", kPlaceholder},
    {"Serial Settings", "HideProtocolNotSure", kPlaceholder},
    {"FrameRelay Settings", "DLCINumberISP", kPlaceholder},
    {"Skipped Dialogs", "SkipToSetupandTest", kPlaceholder},
    {"TechSupportInfoDetail", "Title", ""},
    {"Additional Qorv Commands", "cmd1", ""},
};
// Covers the rows from "PC to Router Connection" to "FrameRelay Settings". "Skipped Dialogs" is
// row 21 and stays out on purpose: SetCFGType recognises the template layer by its
// SkipToSetupandTest key. A row added among the first 20 must raise this number, or the last
// removable row falls outside it.
constexpr int kRemovableRows = 20;
// Written only when an object writes it, so after the model's own sections.
constexpr const char* kLanE1 = "Local LAN Ethernet1 Settings";

// Builds the numbered names used for keys and sections: "InterfaceListItem" and 2 give
// "InterfaceListItem(2)". The index counts from 0, and a result over 95 characters is cut.
std::string Indexed(const char* key, int i)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s(%d)", key, i);
    return text;
}

// The path is needed wherever the file is reached past CIniFile, through the profile calls or as
// raw bytes.
std::string FileNameOf(const CIniFile& file)
{
    return std::string(file.GetFileName().GetString());
}

std::string CurrentFolder()
{
    // GetCurrentDirectory returns 0 on failure and the needed size when the buffer is too small,
    // so both cases fall back to ".", which still names the current folder.
    char folder[MAX_PATH + 1] = {};
    DWORD n = GetCurrentDirectory(sizeof folder, folder);
    return (n == 0 || n > MAX_PATH) ? std::string(".") : std::string(folder);
}

// A private scratch folder for building a file: in memory-backed storage when there is some,
// else beside the target. The INI layer locks a file's folder, so the folder is our own.
// Empty when none can be made.
std::string MakeScratchFolder(const std::string& target)
{
    // Backslashes become slashes so that one search finds the last separator. A target
    // "conf\r1.cfg" gives "conf/.cfg-XXXXXX", and a bare "r1.cfg" gives "./.cfg-XXXXXX".
    std::string beside = target;
    for (char& c : beside)
        if (c == '\\')
            c = '/';
    size_t slash = beside.rfind('/');
    beside = (slash == std::string::npos ? std::string(".") : beside.substr(0, slash)) + "/.cfg-XXXXXX";
    std::string candidates[2] = {"/dev/shm/trellan-cfg-XXXXXX", beside};
    // mkdtemp replaces the X characters in the string itself, so the loop needs a reference and
    // tmpl then holds the real folder name. The caller has to remove the folder.
    for (std::string& tmpl : candidates)
        if (mkdtemp(tmpl.data()) != nullptr)
            return tmpl;
    return std::string();
}

// A stored password back in clear: the protected form is opened, anything else goes through
// the scrambler (clear text passes unchanged). False when the value is not to be taken.
bool OpenStoredPassword(const std::string& stored, std::string& clear, const char* label)
{
    if (platform::IsProtected(stored)) {
        // A value for another user or PC reads as empty, and is noted.
        clear = devstore::OpenFileSecret(stored, label);
    } else {
        clear = CEncrypt::DecryptStr(CString(stored)).GetString();
    }
    // The length is tested on the clear text, since a protected form may be much longer than the
    // password inside it. On false, clear may already have been filled and must not be used.
    return clear.size() <= kMaxValue && SUCCEEDED(CRouterData::ValidatePassword(clear.c_str()));
}

// Writes a list's count, each item's section name and the item's own keys.
template <class T, class F>
HRESULT SaveList(CIniFile& file, const std::vector<T*>& items, const char* countKey,
                 const char* itemKey, F&& heading)
{
    // Count, item key and section belong together. With the heading "CGUISetting", the third item
    // is stored as GUISettingListItem(2)=CGUISetting(2), and its own keys go into section
    // [CGUISetting(2)]. ReadConfigBody follows the same chain back. Negative results from an item
    // stop the list; S_FALSE does not.
    if (!devstore::WriteIniInt(file, kRouterData, countKey, static_cast<int>(items.size())))
        return E_FAIL;
    for (size_t i = 0; i < items.size(); ++i) {
        char head[64] = {};
        if (FAILED(heading(items[i], head, sizeof head)))
            return E_FAIL;
        std::string section = Indexed(head, static_cast<int>(i));
        if (!devstore::WriteIniString(file, kRouterData, Indexed(itemKey, static_cast<int>(i)).c_str(),
                                      section.c_str()))
            return E_FAIL;
        if (items[i]->SaveConfigFile(file, section.c_str()) < 0)
            return E_FAIL;
    }
    return S_OK;
}

// The file's section names in file order.
std::vector<std::string> SectionNames(const CIniFile& file)
{
    // The names come back as zero-terminated strings followed by an extra zero. A list that was
    // cut returns the buffer size less 2, so n + 2 < size proves that it fitted. Otherwise the
    // buffer grows fourfold, from 65536 up to 16777216 characters, where the loop stops whatever
    // the result.
    std::string path = FileNameOf(file);
    std::vector<char> names(1 << 16);
    for (;;) {
        DWORD n = GetPrivateProfileSectionNames(names.data(), static_cast<DWORD>(names.size()), path.c_str());
        if (n + 2 < names.size() || names.size() >= (1u << 24))
            break;
        names.resize(names.size() * 4);
    }
    std::vector<std::string> out;
    for (const char* p = names.data(); *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}


// A written line is an ordinary GUI setting whose key begins with kWrittenLineKey; rfind with
// position 0 tests just the start of the key. A null setting counts as not written.
bool IsWrittenLine(CGUISetting* setting)
{
    return setting && setting->KeyText().rfind(CRouterData::kWrittenLineKey, 0) == 0;
}

// The record of written lines a root holds: key and value of each.
using WrittenLines = std::vector<std::pair<std::string, std::string>>;

// Keeps the list order and copies the texts, so the record stays valid after the root's settings
// are released. A setting whose value cannot be fetched is left out.
WrittenLines WrittenRecordOf(CRouterData& root)
{
    WrittenLines record;
    int count = 0;
    root.GetNumberOfGUISettings(&count);
    for (int i = 0; i < count; ++i) {
        CGUISetting* setting = nullptr;
        char value[256] = "";
        if (SUCCEEDED(root.GetGUISetting(i, &setting)) && IsWrittenLine(setting) &&
            SUCCEEDED(setting->GetValue(value, sizeof value - 1)))
            record.emplace_back(setting->KeyText(), value);
    }
    return record;
}

// Replaces the root's record of written lines by record.
void PutWrittenRecord(CRouterData& root, const WrittenLines& record)
{
    // After a release the next setting moves into position i, so i stays and the count is asked
    // for again. With written lines W and another setting A, the list W A W goes to A W, then i
    // becomes 1, and the second W is released. A release that fails falls through to the
    // increment, so the loop still ends.
    for (int i = 0, count = 0; SUCCEEDED(root.GetNumberOfGUISettings(&count)) && i < count;) {
        CGUISetting* setting = nullptr;
        if (SUCCEEDED(root.GetGUISetting(i, &setting)) && IsWrittenLine(setting) &&
            SUCCEEDED(root.ReleaseGUISetting(i)))
            continue;
        ++i;
    }
    for (const auto& [key, value] : record) {
        CGUISetting* setting = nullptr;
        if (SUCCEEDED(root.AddGUISetting(key.c_str(), &setting)) && setting)
            setting->SetValue(value.c_str());
    }
}

}  // namespace

// ---- kind of file ----

HRESULT CRouterData::SetCFGType(CIniFile& file, CFG_TYPE& type)
{
    // The kind is judged by two keys. RouterModel marks the model layer, with a default text that
    // stands for its absence. SkipToSetupandTest marks the template layer: absent reads as -100
    // and fails the test, while the placeholder -2 or a real 0 or 1 passes. With neither key the
    // result is E_FAIL and type stays CFG_NONE.
    type = CFG_NONE;
    std::string model = devstore::ReadIniString(file, kRouterData, "RouterModel",
                                                "Routerdata section not present", kMaxValue);
    bool modelLayer = model != "Routerdata section not present";
    bool templateLayer = devstore::ReadIniInt(file, "Skipped Dialogs", "SkipToSetupandTest", -100) >= -2;
    if (modelLayer && templateLayer)
        type = CFG_BOTH;
    else if (modelLayer)
        type = CFG_ROUTER_DATA;
    else if (templateLayer)
        type = CFG_2_3_FORMAT;
    else
        return E_FAIL;
    return S_OK;
}

// ---- additional commands ----

HRESULT CRouterData::SaveAdditionalCommands(CIniFile* file)
{
    if (file == nullptr)
        return S_FALSE;
    // The text is copied under the lock and split outside it, so the lock is not held during file
    // writes.
    std::string commands;
    Locked([&] {
        commands = m_strAdditionalCommands.GetString();
        return S_OK;
    });
    // Splits the text at carriage return, line feed and "|", and numbers the pieces that are not
    // empty. "a\r\n|b" meets three separators in a row but gives just Cmd1=a and Cmd2=b, because
    // flush ignores an empty piece without raising k. A gap in the numbers would end the later
    // read early. Pieces over 511 characters are cut to that length.
    int k = 0;
    std::string piece;
    auto flush = [&] {
        if (piece.empty())
            return;
        if (piece.size() > kMaxCommand)
            piece.resize(kMaxCommand);
        char key[24];
        std::snprintf(key, sizeof key, "Cmd%d", ++k);
        devstore::WriteIniString(*file, kAdditional, key, piece.c_str());
        piece.clear();
    };
    for (char c : commands) {
        if (c == '\r' || c == '\n' || c == '|')
            flush();
        else
            piece += c;
    }
    // The last command needs this when no separator follows it.
    flush();
    return S_OK;
}

HRESULT CRouterData::ReadAdditionalCommands(CIniFile* file)
{
    if (file == nullptr)
        return S_FALSE;
    std::string commands;
    // The first missing or empty CmdN ends the list. Cmd1=a and Cmd2=b become "a\r\n|b\r\n|",
    // which SaveAdditionalCommands splits back into the same two keys. A file without commands
    // sets the member to empty text; it does not keep the earlier commands.
    for (int k = 1; k <= kMaxItems; ++k) {
        char key[24];
        std::snprintf(key, sizeof key, "Cmd%d", k);
        std::string value = devstore::ReadIniString(*file, kAdditional, key, "", kMaxCommand);
        if (value.empty())
            break;
        commands += value;
        commands += "\r\n|";
    }
    return Locked([&] {
        m_strAdditionalCommands = CString(commands);
        return S_OK;
    });
}

// ---- template layer and layout ----

HRESULT CRouterData::Write23HeadingInCFG(CIniFile& file)
{
    // Called before the objects write, so the sections are created in the table's order and the
    // objects then replace the placeholders in them.
    for (const HeadingRow& row : kHeading)
        if (!devstore::WriteIniString(file, row.section, row.key, row.value))
            return S_FALSE;
    return S_OK;
}

HRESULT CRouterData::RemoveUnWantedFlagsFromCFGFile(CIniFile& file)
{
    std::vector<HeadingRow> flags(kHeading, kHeading + kRemovableRows);
    // The second Ethernet's flag is not in the template table, so it is added here, at position 7,
    // right after the Ethernet0 row. Its empty value is not used in this method.
    flags.insert(flags.begin() + 7, HeadingRow{kLanE1, "SetNetBiosFilterE1", ""});
    std::string path = FileNameOf(file);
    for (const HeadingRow& row : flags) {
        // An absent key reads as "-100" and is passed over like one with a real value; just the
        // exact text "-2" leads to removal.
        if (devstore::ReadIniString(file, row.section, row.key, "-100", kMaxValue) != kPlaceholder)
            continue;
        int done = 0;
        // A null value deletes the key, and further down a null key deletes the whole section.
        if (FAILED(file.WriteString(&done, row.section, row.key, nullptr)) || !done)
            return S_FALSE;
        char keys[8] = {};
        // With a null key name the call lists the section's keys. Eight characters are enough,
        // because a first character of zero already says that no key is left. The section goes
        // only then, so one with real values beside the placeholder survives.
        GetPrivateProfileString(row.section, nullptr, "", keys, sizeof keys, path.c_str());
        if (keys[0] == '\0') {
            if (FAILED(file.WriteString(&done, row.section, nullptr, nullptr)) || !done)
                return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT CRouterData::CFGFileAllignment(CIniFile& file)
{
    std::string path = FileNameOf(file);
    std::string text;
    if (!platform::ReadWholeFile(path, text))
        return S_FALSE;
    // A file that has the banner, or has no model section, is left untouched and counts as
    // success. This also keeps the blank lines below from being added again on a second call.
    if (text.find(kBannerText) != std::string::npos)
        return S_OK;
    size_t at = text.find("[RouterData]");
    if (at == std::string::npos)
        return S_OK;
    std::string banner = "\r\n; " + std::string(78, '*') + "\r\n; " + kBannerText + "\r\n; " +
                         std::string(68, '*') + "\r\n";
    // The banner goes straight before "[RouterData]", so what the template layer wrote first stays
    // above it.
    text.insert(at, banner);

    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        // Puts a blank line before every line that starts with "[", except at the very start of
        // the file. "x=1\r\n[B]" becomes "x=1\r\n\r\n[B]". A last line without a line feed is
        // copied as it is.
        if (pos != 0 && text[pos] == '[')
            out += "\r\n";
        out.append(text, pos, next - pos);
        pos = next;
    }
    return platform::WriteFileAtomically(path, out) ? S_OK : S_FALSE;
}

// ---- writing ----

HRESULT CRouterData::WriteConfigBody(const std::string& result, bool withRecord)
{
    // Takes a snapshot of the lists under the lock and writes from it afterwards. The vectors hold
    // pointers, so the items written are the model's own and not copies.
    std::vector<SERVICE_TYPE> supported;
    std::vector<CInterface*> interfaces;
    std::vector<CLine*> lines;
    std::vector<CService*> services;
    std::vector<CRouterMessage*> messages;
    std::vector<CGUISetting*> settings;
    Locked([&] {
        supported = m_supportedServices;
        interfaces = m_interfaces;
        lines = m_lines;
        services = m_services;
        messages = m_routerMessages;
        settings = m_guiSettings;
        return S_OK;
    });
    // Filters the snapshot and leaves the model alone. Because this comes before SaveList, the
    // count and numbers have no gaps: five settings with two written lines are saved as
    // GUISettingCount=3 with items 0 to 2.
    if (!withRecord)
        settings.erase(std::remove_if(settings.begin(), settings.end(), IsWrittenLine), settings.end());

    CIniFile file(result.c_str());
    HRESULT hr = S_OK;
    {
        // The writes are gathered and the file is written once.
        platform::ProfileWriteBatch batch(result.c_str());
        // Has to come before the objects' writes: run later, it would put placeholders over their
        // real values.
        Write23HeadingInCFG(file);
        if (!devstore::WriteIniInt(file, kRouterData, "SupportedService", static_cast<int>(supported.size())))
            return E_FAIL;
        for (size_t i = 0; i < supported.size(); ++i)
            if (!devstore::WriteIniInt(file, kRouterData,
                                       Indexed("ServiceSupportedMember", static_cast<int>(i)).c_str(),
                                       static_cast<int>(supported[i])))
                return E_FAIL;

        if (m_pRouterMBoard && m_pRouterMBoard->SaveConfigFile(file) < 0)
            return E_FAIL;
        if (m_pKVTSettings && m_pKVTSettings->SaveConfigFile(file, "KVT") < 0)
            return E_FAIL;
        if (m_pCurrentConnection && m_pCurrentConnection->SaveConfigFile(file) < 0)
            return E_FAIL;

        // The root's own values are written under one lock, so they belong to the same state. The
        // passwords pass through SealSecret here and come back through OpenStoredPassword.
        hr = Locked([&] {
            bool ok = devstore::WriteIniString(file, kSecurity, "RouterName", m_strRouterName.c_str()) &&
                      devstore::WriteIniString(file, kSecurity, "ReadonlyPassword",
                                               devstore::SealSecret(m_strPassword).c_str()) &&
                      devstore::WriteIniString(file, kSecurity, "EnablePassword",
                                               devstore::SealSecret(m_strEnablePassword).c_str()) &&
                      devstore::WriteIniInt(file, kSetupType, "SetRunMonitorNow", m_bStartMonitorOnExit) &&
                      devstore::WriteIniString(file, kRouterData, "RouterModel", m_strRouterModel.c_str()) &&
                      devstore::WriteIniString(file, kRouterData, "QorvVersion", m_strQorvVersion.c_str()) &&
                      devstore::WriteIniString(file, kRouterData, "UserName", m_strUserName.c_str()) &&
                      devstore::WriteIniInt(file, kRouterData, "UniqueIDCounter",
                                            static_cast<int>(m_lUniqueIDCounter)) &&
                      devstore::WriteIniInt(file, kRouterData, "SkipAllTests", m_bSkipAllTests) &&
                      devstore::WriteIniInt(file, kRouterData, "FirewallGenned", m_bFirewallGenned);
            return ok ? S_OK : E_FAIL;
        });
        if (FAILED(hr))
            return hr;
        // a part that cannot be written fails the save; the earlier file stays
        if ((m_pOstraSystemService && m_pOstraSystemService->SaveConfigFile(file, nullptr) < 0) ||
            (m_pServiceSelection && m_pServiceSelection->SaveConfigFile(file, nullptr) < 0) ||
            FAILED(SaveAdditionalCommands(&file)))
            return E_FAIL;

        auto interfaceHeading = [](CInterface* item, char* head, unsigned long size) {
            return item->GetConfigHeading(head, size);
        };
        if (FAILED(hr = SaveList(file, interfaces, "InterfaceCount", "InterfaceListItem", interfaceHeading)))
            return hr;
        if (m_pSkippedDialogs && m_pSkippedDialogs->SaveConfigFile(file) < 0)
            return E_FAIL;
        auto lineHeading = [](CLine* item, char* head, unsigned long size) {
            return item->GetConfigHeading(head, size);
        };
        if (FAILED(hr = SaveList(file, lines, "LineListCount", "LineListItem", lineHeading)))
            return hr;
        auto serviceHeading = [](CService* item, char* head, unsigned long size) {
            return item->GetConfigHeading(head, size);
        };
        if (FAILED(hr = SaveList(file, services, "ServiceCount", "ServiceListItem", serviceHeading)))
            return hr;
        auto messageHeading = [](CRouterMessage* item, char* head, unsigned long size) {
            return item->GetConfigHeading(head, size);
        };
        if (FAILED(hr = SaveList(file, messages, "RouterMessageCount", "RouterMessageListItem", messageHeading)))
            return hr;
        auto settingHeading = [](CGUISetting* item, char* head, unsigned long size) {
            return item->GetConfigHeading(head, size);
        };
        if (FAILED(hr = SaveList(file, settings, "GUISettingCount", "GUISettingListItem", settingHeading)))
            return hr;
        // Runs after the last list, when a remaining placeholder is known to be unused, and before
        // Commit. It therefore depends on reads seeing the writes gathered in the batch.
        if (RemoveUnWantedFlagsFromCFGFile(file) != S_OK)
            return E_FAIL;
        if (!batch.Commit())
            return E_FAIL;
    }
    // Works on the file's bytes, so it must follow the Commit and the end of the batch's block.
    // Its S_FALSE is turned into E_FAIL because the caller tests with FAILED.
    return CFGFileAllignment(file) == S_OK ? S_OK : E_FAIL;
}

HRESULT CRouterData::SaveConfigFile(CIniFile* file, bool ownFile)
{
    // A null file means the model's own file under its default name, which needs a router name.
    // ownFile also decides whether the written lines are saved: an export to another file goes
    // without them. Failures come back as S_FALSE, which FAILED does not catch, so callers have to
    // compare with S_OK.
    ownFile = ownFile || file == nullptr;
    char defName[256] = {};
    GetDefCfgFileName(defName, sizeof defName);
    std::optional<CIniFile> own;
    if (file == nullptr) {
        std::string name;
        Locked([&] {
            name = m_strRouterName;
            return S_OK;
        });
        if (name.empty())
            return S_FALSE;
        own.emplace(defName);
        file = &*own;
    }
    std::string target = FileNameOf(*file);
    if (target.empty())
        return S_FALSE;

    // The file is built aside and replaces the old one only when complete.
    std::string folder = MakeScratchFolder(target);
    if (folder.empty())
        return S_FALSE;
    std::string scratch = folder + "/model.cfg";
    HRESULT hr = S_OK;
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    if (ownFile && m_pCurrentConnection && SUCCEEDED(m_pCurrentConnection->GetDesiredConnectionType(&desired)) &&
        desired == CONNECTION_C_FILE) {
        // A run that writes a file writes nothing on the router: its own file keeps the record
        // it holds, whatever this model carries.
        unsigned long group = 0;
        GetGroupID(&group);
        WrittenLines held;
        {
            // A second root reads the file now on disk, with ownFile true so that the written
            // lines in it are taken too. If there is no such file, or it does not read completely,
            // held stays empty and the new file gets no record.
            CRouterData aside(group);
            CIniFile disk(target.c_str());
            if (aside.ReadConfigFile(&disk, true) == S_OK)
                held = WrittenRecordOf(aside);
        }
        // The record is exchanged on a copy, so the live model keeps its own written lines.
        CRouterData copy(*this);
        PutWrittenRecord(copy, held);
        hr = copy.WriteConfigBody(scratch, true);
    } else {
        // Here the record follows ownFile: kept in the model's own file, left out of any other.
        hr = WriteConfigBody(scratch, ownFile);
    }
    std::string bytes;
    // The scratch file may lie on another file system, where a rename would not work, so its bytes
    // are read and written over. The target is touched only after the body was written and read
    // back without failure.
    if (SUCCEEDED(hr) && !(platform::ReadWholeFile(scratch, bytes) && platform::WriteFileAtomically(target, bytes)))
        hr = E_FAIL;
    std::error_code ec;
    // Done before the result is tested, so that a failed save leaves no folder behind. The
    // error_code form does not throw on a file system error.
    std::filesystem::remove_all(folder, ec);
    if (FAILED(hr))
        return S_FALSE;

    // The copy read by the after-reboot launcher is always of the default-named file.
    if (GetFileAttributes(defName) != INVALID_FILE_ATTRIBUTES) {
        std::string copy = CurrentFolder() + "/" + kCopyName;
        // FALSE lets CopyFile replace an earlier copy. The result of the save does not depend on
        // this step.
        CopyFile(defName, copy.c_str(), FALSE);
    }
    return S_OK;
}

// ---- reading ----

HRESULT CRouterData::ReadConfigFile(CIniFile* file, bool ownFile)
{
    // Returns S_OK when the whole file was taken over and S_FALSE when it is damaged and the model
    // stays as it was. E_FAIL has two causes: a file of no known kind, which changes nothing, or
    // one without interfaces, which gives its settings while the lists stay.
    ownFile = ownFile || file == nullptr;
    std::optional<CIniFile> own;
    if (file == nullptr) {
        std::string name;
        Locked([&] {
            name = m_strRouterName;
            return S_OK;
        });
        if (name.empty())
            return S_FALSE;
        char defName[256] = {};
        GetDefCfgFileName(defName, sizeof defName);
        own.emplace(defName);
        file = &*own;
    }
    CIniFile& ini = *file;
    CFG_TYPE kind = CFG_NONE;
    if (FAILED(SetCFGType(ini, kind)))
        return E_FAIL;

    // The file is read into a scratch root that this model takes over only when the whole
    // file read; a file without interfaces gives only the root's settings.
    unsigned long group = 0;
    GetGroupID(&group);
    CRouterData scratch(group);
    // The scratch root starts with this model's settings, so a key missing from the file keeps its
    // current value when the settings are taken back.
    scratch.TakeSettingsOf(*this, false);
    // This scope and the claims must exist before ReadConfigBody runs, because both gather what
    // happens during the read. The claims are applied only after a complete read, and a failure
    // there rejects the file like damage would.
    devstore::UnreadableSecretsScope unreadable;
    devstore::TemplateKeyClaims claims;
    HRESULT hr = scratch.ReadConfigBody(ini, kind);
    if (hr == S_OK && !claims.Apply(ini))
        hr = S_FALSE;
    if (hr == S_OK) {
        // Must be fetched before TakeListsOf, which releases this model's settings. A foreign
        // file's written lines are then replaced by the ones this model had; the model's own file
        // brings its own record.
        const WrittenLines kept = ownFile ? WrittenLines{} : WrittenRecordOf(*this);
        TakeSettingsOf(scratch, true);
        TakeListsOf(scratch);
        if (!ownFile)
            PutWrittenRecord(*this, kept);
        // TakeSettingsOf does not carry the skipped dialogs over, so they are read again straight
        // into this model's object.
        if (m_pSkippedDialogs)
            m_pSkippedDialogs->ReadConfigFile(ini, kind);
    } else if (hr == E_FAIL) {
        TakeSettingsOf(scratch, false);
    }
    // With S_FALSE nothing was taken over, so the earlier list of unreadable secrets still
    // describes this model.
    if (hr == S_OK || hr == E_FAIL)
        Locked([&] {
            m_unreadableSecrets = unreadable.Found();
            return S_OK;
        });
    return hr;
}

// Fills this root step by step and releases its old lists on the way, so a failure leaves it half
// filled. ReadConfigFile therefore calls it on a scratch root. E_FAIL means there are no
// interfaces and the values read so far may be used; S_FALSE means the file is to be rejected.
HRESULT CRouterData::ReadConfigBody(CIniFile& ini, CFG_TYPE kind)
{
    // Every object's section ends with its identity, so a model layer whose last section (or
    // an item's section) has none was cut short.
    auto complete = [&](const std::string& name) {
        return !name.empty() && !devstore::ReadIniString(ini, name.c_str(), "UniqueID", "", kMaxValue).empty();
    };
    // The template layer's sections carry no identity; the second Ethernet's may come last.
    auto templateSection = [](const std::string& name) {
        return name == kLanE1 || std::any_of(std::begin(kHeading), std::end(kHeading), [&](const HeadingRow& row) {
                   return name == row.section;
               });
    };
    // Trailing template sections are skipped to reach the model layer's last section. If the file
    // ends with CGUISetting(0) and then "Local LAN Ethernet1 Settings", the second is dropped and
    // CGUISetting(0) must have a UniqueID. A template-only file is not held to this.
    std::vector<std::string> sections = SectionNames(ini);
    while (!sections.empty() && templateSection(sections.back()))
        sections.pop_back();
    if (kind != CFG_2_3_FORMAT && (sections.empty() || !complete(sections.back())))
        return S_FALSE;

    int interfaceCount = 0, lineCount = 0, serviceCount = 0, messageCount = 0, settingCount = 0;
    int supportedCount = 0;
    HRESULT hr = Locked([&]() -> HRESULT {
        // kAbsent tells a missing key from an empty one. A missing name, or one that
        // ValidateRouterName rejects, leaves the current name in place without failing the read.
        auto takeName = [&](const char* section, const char* key) {
            std::string v = devstore::ReadIniString(ini, section, key, kAbsent, kMaxValue);
            if (v != kAbsent && SUCCEEDED(ValidateRouterName(v.c_str())))
                m_strRouterName = v;
        };
        auto takePassword = [&](const char* section, const char* key, const char* label, std::string& field) {
            std::string v = devstore::ReadIniString(ini, section, key, kAbsent, kMaxStoredSecret);
            std::string clear;
            if (v != kAbsent && OpenStoredPassword(v, clear, label))
                field = clear;
        };
        // When both layers are present, the name and passwords come from "Router Security", where
        // WriteConfigBody puts them. A file with the model layer alone has them in "RouterData",
        // with the read-only password under the key "Password".
        if (kind == CFG_2_3_FORMAT || kind == CFG_BOTH) {
            takeName(kSecurity, "RouterName");
            takePassword(kSecurity, "ReadonlyPassword", "Read-only password", m_strPassword);
            takePassword(kSecurity, "EnablePassword", "Read/write (enable) password", m_strEnablePassword);
            m_bStartMonitorOnExit = devstore::ReadIniInt(ini, kSetupType, "SetRunMonitorNow", m_bStartMonitorOnExit);
            if (m_pOstraSystemService)
                m_pOstraSystemService->ReadConfigFile(ini, nullptr, kind);
            if (m_pServiceSelection)
                m_pServiceSelection->ReadConfigFile(ini, nullptr, kind);
            if (m_pKVTSettings && m_pKVTSettings->ReadConfigFile(ini, "KVT", kind) < 0)
                return S_FALSE;
            if (m_pCurrentConnection && m_pCurrentConnection->ReadConfigFile(ini, kind) < 0)
                return S_FALSE;
        } else {
            takeName(kRouterData, "RouterName");
            takePassword(kRouterData, "Password", "Read-only password", m_strPassword);
            takePassword(kRouterData, "EnablePassword", "Read/write (enable) password", m_strEnablePassword);
        }
        std::string model = devstore::ReadIniString(ini, kRouterData, "RouterModel", m_strRouterModel, kMaxValue);
        // An empty text, or one in which HasCommandBreaker finds something, is ignored and the
        // current model stays. The version is treated the same way.
        if (!model.empty() && !devstore::HasCommandBreaker(model.c_str()))
            m_strRouterModel = model;
        std::string version = devstore::ReadIniString(ini, kRouterData, "QorvVersion", m_strQorvVersion, kMaxValue);
        if (!version.empty() && !devstore::HasCommandBreaker(version.c_str()))
            m_strQorvVersion = version;
        std::string user = devstore::ReadIniString(ini, kRouterData, "UserName", m_strUserName, kMaxValue);
        if (SUCCEEDED(ValidateUserName(user.c_str())))
            m_strUserName = user;
        interfaceCount = devstore::ReadIniInt(ini, kRouterData, "InterfaceCount", 0);
        lineCount = devstore::ReadIniInt(ini, kRouterData, "LineListCount", 0);
        serviceCount = devstore::ReadIniInt(ini, kRouterData, "ServiceCount", 0);
        messageCount = devstore::ReadIniInt(ini, kRouterData, "RouterMessageCount", 0);
        settingCount = devstore::ReadIniInt(ini, kRouterData, "GUISettingCount", 0);
        int counter = devstore::ReadIniInt(ini, kRouterData, "UniqueIDCounter", 0);
        m_lUniqueIDCounter = counter < 0 ? 0 : counter;
        m_bSkipAllTests = devstore::ReadIniInt(ini, kRouterData, "SkipAllTests", m_bSkipAllTests);
        m_bFirewallGenned = devstore::ReadIniInt(ini, kRouterData, "FirewallGenned", m_bFirewallGenned);
        supportedCount = devstore::ReadIniInt(ini, kRouterData, "SupportedService", 0);
        // Takes the lock again inside the one already held, so Locked has to allow nesting on one
        // thread.
        ReadAdditionalCommands(&ini);
        return S_OK;
    });
    if (hr != S_OK)
        return S_FALSE;
    // A missing count reads as 0 and ends here too, before any list is touched. This is the one
    // E_FAIL of the method, and the caller relies on that to take just the settings.
    if (interfaceCount <= 0)
        return E_FAIL;
    for (int count : {interfaceCount, lineCount, serviceCount, messageCount, settingCount, supportedCount})
        if (count < 0 || count > kMaxItems)
            return S_FALSE;

    ClearListOfSupportedServices();
    for (int i = 0; i < supportedCount; ++i) {
        std::string v = devstore::ReadIniString(ini, kRouterData,
                                                Indexed("ServiceSupportedMember", i).c_str(), "", kMaxValue);
        char* end = nullptr;
        // The whole text must be a number: "12x" stops at the x and rejects the file. The empty
        // text is tested separately, because strtol leaves end on its closing zero and it would
        // pass as 0.
        long type = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || FAILED(AddSupportedService(static_cast<SERVICE_TYPE>(type))))
            return S_FALSE;
    }

    if (m_pRouterMBoard && m_pRouterMBoard->ReadConfigFile(ini, kind) < 0)
        return S_FALSE;
    if (m_pSkippedDialogs && m_pSkippedDialogs->ReadConfigFile(ini, kind) < 0)
        return S_FALSE;

    // Every object has a section of its own: one listed twice would be read into two objects of
    // one identity, which a saved file cannot hold.
    devstore::ListedSections listed;
    // Gives an empty name when the section is missing, has no identity or was already listed. The
    // loops below turn that into S_FALSE, so one bad entry rejects the whole file.
    auto section = [&](const char* key, int i) {
        std::string name = devstore::ReadIniString(ini, kRouterData, Indexed(key, i).c_str(), "", kMaxValue);
        return complete(name) && listed.Add(name) ? name : std::string();
    };

    // Released from the front until the call fails, which leaves an empty list. The items added
    // next then have the same positions as their numbers in the file.
    while (SUCCEEDED(ReleaseInterface(0))) {
    }
    for (int i = 0; i < interfaceCount; ++i) {
        std::string name = section("InterfaceListItem", i);
        INTERFACE_TYPE type = INTERFACE_NONE;
        CInterface::GetType(name.c_str(), &type);
        // An Ethernet's addresses are read from the place its section names and saved at its
        // place in the list: the two must be one.
        const int place = devstore::EthernetPlaceIn(name.c_str());
        CInterface* item = nullptr;
        // A negative place means there is none to compare. A section naming place 1 but listed as
        // item 0 is rejected, since the next save would use place 0.
        if (name.empty() || type == INTERFACE_NONE || (place >= 0 && place != i) ||
            FAILED(AddInterface(type, &item)) || item == nullptr ||
            item->ReadConfigFile(ini, name.c_str(), kind) < 0)
            return S_FALSE;
    }

    // Services are read after the interfaces they refer to. The file has the lines before the
    // services, but the sections are found by name, so their order in the file does not matter
    // here.
    while (SUCCEEDED(ReleaseService(0))) {
    }
    for (int i = 0; i < serviceCount; ++i) {
        std::string name = section("ServiceListItem", i);
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        CService::GetType(name.c_str(), &type);
        CService* item = nullptr;
        if (name.empty() || type == SERVICE_UNKNOWN || FAILED(AddService(type, &item)) || item == nullptr ||
            item->ReadConfigFile(ini, name.c_str(), kind) < 0)
            return S_FALSE;
    }

    while (SUCCEEDED(ReleaseLine(0))) {
    }
    for (int i = 0; i < lineCount; ++i) {
        std::string name = section("LineListItem", i);
        LINE_TYPE type = LINE_UNKNOWN;
        CLine::GetType(name.c_str(), &type);
        CLine* item = nullptr;
        if (name.empty() || type == LINE_UNKNOWN || FAILED(AddLine(type, &item)) || item == nullptr ||
            item->ReadConfigFile(ini, name.c_str(), kind) < 0)
            return S_FALSE;
    }

    while (SUCCEEDED(ReleaseRouterMessage(0))) {
    }
    for (int i = 0; i < messageCount; ++i) {
        std::string name = section("RouterMessageListItem", i);
        CRouterMessage* item = nullptr;
        // The prefix test also catches the empty name that section() gives for a bad entry, so no
        // separate test is needed. The GUI settings below rely on the same.
        if (name.rfind("RouterMessage", 0) != 0 || FAILED(AddRouterMessage(&item)) || item == nullptr ||
            item->ReadConfigFile(ini, name.c_str(), kind) < 0)
            return S_FALSE;
    }

    while (SUCCEEDED(ReleaseGUISetting(0))) {
    }
    for (int i = 0; i < settingCount; ++i) {
        std::string name = section("GUISettingListItem", i);
        CGUISetting* item = nullptr;
        if (name.rfind("CGUISetting", 0) != 0 || FAILED(AddGUISetting(&item)) || item == nullptr ||
            item->ReadConfigFile(ini, name.c_str(), kind) < 0)
            return S_FALSE;
    }

    // Every object's section carries its identity: later objects must not reuse one.
    long highest = -1;
    // Looks at the remaining sections of the file, including ones that no list names. With 41 as
    // the highest identity the counter is raised to 42; with none found, -1 leads to 0. This
    // covers a stored UniqueIDCounter that is missing or too low.
    for (const std::string& name : sections) {
        int id = devstore::ReadIniInt(ini, name.c_str(), "UniqueID", -1);
        if (id > highest)
            highest = id;
    }
    RaiseCounterAboveIDs();
    RaiseUniqueIDCounter(highest + 1);
    Locked([&] {
        // Set last, so a root whose read stopped early is not marked as coming from a file.
        // TakeSettingsOf passes the mark on when wholeFile is true.
        m_bFromCfgFile = 1;
        return S_OK;
    });
    return S_OK;
}

// ---- taking over what a scratch root read ----

void CRouterData::TakeSettingsOf(CRouterData& source, bool wholeFile)
{
    // Carries the values between the two roots. They are copied under the source's lock and stored
    // under this root's lock afterwards, so this method does not hold both at once and two roots
    // cannot block each other here.
    struct Scalars {
        std::string name, model, password, enable, version, user;
        CString commands;
        int startMonitor = 0, skipAllTests = 0, firewallGenned = 0, fromFile = 0;
        long counter = 0;
        const _PACKAGE_INFO* package = nullptr;
    } v;
    source.Locked([&] {
        // The values are matched by position, and the order must be that of the Scalars members.
        // Six neighbours are plain strings, so two of them swapped would still compile and put,
        // say, a password into the version.
        v = Scalars{source.m_strRouterName,  source.m_strRouterModel, source.m_strPassword,
                    source.m_strEnablePassword, source.m_strQorvVersion, source.m_strUserName,
                    source.m_strAdditionalCommands, source.m_bStartMonitorOnExit, source.m_bSkipAllTests,
                    source.m_bFirewallGenned, source.m_bFromCfgFile, source.m_lUniqueIDCounter,
                    source.m_pPackage};
        return S_OK;
    });
    Locked([&] {
        m_strRouterName = v.name;
        m_strRouterModel = v.model;
        m_strPassword = v.password;
        m_strEnablePassword = v.enable;
        m_strQorvVersion = v.version;
        m_strUserName = v.user;
        m_strAdditionalCommands = v.commands;
        m_bStartMonitorOnExit = v.startMonitor;
        m_bSkipAllTests = v.skipAllTests;
        m_bFirewallGenned = v.firewallGenned;
        // With a whole file the lists are replaced as well, so its counter is taken as it stands,
        // even if lower.
        if (wholeFile) {
            m_bFromCfgFile = v.fromFile;
            m_lUniqueIDCounter = v.counter;
        } else {
            // The lists stay: identities handed out later must not repeat theirs.
            RaiseUniqueIDCounter(v.counter);
        }
        // A package this root already has is kept; the source's pointer just fills an empty place.
        if (m_pPackage == nullptr)
            m_pPackage = v.package;
        return S_OK;
    });

    // The settings objects take the values through their archive records (no messages, the
    // fields the file does not hold kept); the typed assignment where a record cannot be
    // carried.
    CRouterData* self = this;
    // Does nothing when either side lacks the object. After the typed assignment the object is
    // pointed back at this root, so that it does not stay tied to the scratch root, which is
    // destroyed soon after.
    auto take = [&](auto* mine, auto* theirs) {
        if (mine == nullptr || theirs == nullptr)
            return;
        if (!devstore::CopyRecord(*theirs, *mine)) {
            *mine = *theirs;
            mine->SetRouterDataPtr(&self);
        }
    };
    take(m_pOstraSystemService, source.m_pOstraSystemService);
    take(m_pServiceSelection, source.m_pServiceSelection);
    take(m_pCurrentConnection, source.m_pCurrentConnection);
    take(m_pKVTSettings, source.m_pKVTSettings);
    if (m_pKVTSettings != nullptr && source.m_pKVTSettings != nullptr) {
        int force = 0;
        source.m_pKVTSettings->GetForceRouterLanIPAsGateway(&force);
        m_pKVTSettings->SetForceRouterLanIPAsGateway(force);
    }
    take(m_pRouterMBoard, source.m_pRouterMBoard);
}

// Moves the items themselves, not copies, and leaves the source's lists empty. The source can then
// be destroyed without taking the items along.
void CRouterData::TakeListsOf(CRouterData& source)
{
    // Comes first, because the assignments below overwrite the vectors and the old items could no
    // longer be reached to release them.
    ReleaseAll();
    std::vector<SERVICE_TYPE> supported;
    std::vector<CInterface*> interfaces;
    std::vector<CLine*> lines;
    std::vector<CService*> services;
    std::vector<CRouterMessage*> messages;
    std::vector<CGUISetting*> settings;
    source.Locked([&] {
        supported.swap(source.m_supportedServices);
        interfaces.swap(source.m_interfaces);
        lines.swap(source.m_lines);
        services.swap(source.m_services);
        messages.swap(source.m_routerMessages);
        settings.swap(source.m_guiSettings);
        return S_OK;
    });
    Locked([&] {
        // Copied and not swapped, since the local vectors are still needed to move the items to
        // this root once the lock is released.
        m_supportedServices = supported;
        m_interfaces = interfaces;
        m_lines = lines;
        m_services = services;
        m_routerMessages = messages;
        m_guiSettings = settings;
        return S_OK;
    });
    // Interfaces first: the services find their nodes on this root by identity.
    devstore::MoveEachToRoot(interfaces, this);
    // The lists must already be in this root at this point, or a service would look for its
    // interface here and not find it.
    devstore::MoveEachToRoot(services, this);
    devstore::MoveEachToRoot(lines, this);
    devstore::MoveEachToRoot(messages, this);
    devstore::MoveEachToRoot(settings, this);
}
