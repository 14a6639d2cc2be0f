// The root of the model of one router: its lists (interfaces, lines, services, router messages,
// GUI settings), the supported services, seven settings objects, the identity counter of its
// members and the message group with which all of them announce changes.
#pragma once

#include "Devstore/InterfaceTypes.h"
#include "Devstore/ModelTypes.h"
#include "Devstore/ModelUtil.h"
#include "Parcelo/Archiver.h"
#include "Platform/Bstr.h"
#include "Platform/CString.h"
#include "Platform/Collections.h"
#include "Platform/Sync.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <string>
#include <vector>

class CUniqueListMember;
class CInterface;
class CLayer2Node;
class CLayer3Node;
class CLine;
class CService;
class CRouterMessage;
class CGUISetting;
class CCurrentConnection;
class CKVTSettings;
class CRouterMBoard;
class CRouterNeighborhood;
class COstraSystemService;
class CServiceSelection;
class CSkippedDialogs;
class CIniFile;
struct _PACKAGE_INFO;

class CRouterData : public CArchiveObject {
public:
    // Settings of the program ("trellan.ini" in the current folder, section "TrellanAdmin").
    static constexpr const char* kAdminFile = "trellan.ini";
    static constexpr const char* kAdminSection = "TrellanAdmin";
    // Keys holding the default login and enable passwords of a new root (absent: empty).
    static constexpr const char* kDefaultPasswordKey = "DefaultLoginPassword";
    static constexpr const char* kDefaultEnablePasswordKey = "DefaultEnablePassword";
    // Models that are cable modems, separated by "|".
    static constexpr const char* kCableModemModels = "CBX-A|CBX-A CM";

    explicit CRouterData(unsigned long group);
    // A complete value copy of source on a new root of group 0 (items point to this root).
    CRouterData(CRouterData& source);
    CRouterData& operator=(CRouterData& source);
    // 1 equal, 0 not (identities, texts, lists in any order, settings objects).
    int operator==(CRouterData& other);
    ~CRouterData() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    // The router name as a new BSTR for the caller to free.
    virtual HRESULT get_RouterName(BSTR* name);
    virtual HRESULT get_MinimumQorvVersion(unsigned long* major, unsigned long* minor,
                                           unsigned long* release);
    virtual HRESULT set_MinimumQorvVersion(unsigned long major, unsigned long minor,
                                           unsigned long release);

    // ---- identities and group (these take no lock) ----
    HRESULT RegisterNewMember(CUniqueListMember* member);
    HRESULT GetUniqueIDCounter(long* counter);
    HRESULT SetUniqueIDCounter(long counter);
    HRESULT GetGroupID(unsigned long* group);
    HRESULT SetGroupID(unsigned long group);
    // Registers the display names of the change messages on the bus.
    static void RegisterErrors();

    // ---- creating list items ----
    HRESULT AddInterface(INTERFACE_TYPE type, CInterface** out);
    HRESULT AddService(SERVICE_TYPE type, CService** out);
    HRESULT AddLine(LINE_TYPE type, CLine** out);
    HRESULT AddRouterMessage(CRouterMessage** out);
    HRESULT AddGUISetting(CGUISetting** out);
    // The setting of that key, added when there is none; a key the setting refuses
    // (CGUISetting::SetKey) adds nothing.
    HRESULT AddGUISetting(const char* key, CGUISetting** out);
    // The default console and virtual-terminal lines.
    HRESULT AddLines();

    // ---- removing list items ----
    HRESULT ReleaseInterface(int index);
    HRESULT ReleaseService(int index);
    HRESULT ReleaseLine(int index);
    HRESULT ReleaseRouterMessage(int index);
    HRESULT ReleaseGUISetting(int index);
    HRESULT ReleaseInterface(CInterface** item);
    HRESULT ReleaseService(CService** item);
    HRESULT ReleaseLine(CLine** item);
    HRESULT ReleaseRouterMessage(CRouterMessage** item);
    HRESULT ReleaseGUISetting(CGUISetting** item);
    HRESULT ReleaseGUISetting(const char* key);

    // ---- counting and reading the lists ----
    HRESULT GetNumberOfInterfaces(int* count);
    HRESULT GetNumberOfLines(int* count);
    HRESULT GetNumberOfRouterMessages(int* count);
    HRESULT GetNumberOfGUISettings(int* count);
    // A type outside 2..24 counts every service.
    HRESULT GetNumberOfServices(int* count, SERVICE_TYPE type);
    HRESULT GetInterface(int index, CInterface** out);
    HRESULT GetService(int index, CService** out);
    HRESULT GetLine(int index, CLine** out);
    HRESULT GetRouterMessage(int index, CRouterMessage** out);
    HRESULT GetGUISetting(int index, CGUISetting** out);
    // number and slot -1 match any.
    HRESULT GetInterface(CInterface** out, INTERFACE_TYPE type, int number, int slot);
    // The index-th service of that type in the list's order, counting from 0 (0 is the first);
    // E_FAIL with null when there is none, and a negative index names none.
    HRESULT GetService(CService** out, SERVICE_TYPE type, int index);
    HRESULT GetLine(CLine** out, LINE_TYPE type);
    HRESULT GetGUISetting(const char* key, CGUISetting** out);
    HRESULT GetInterfacesIndex(CInterface* item, int* index);

    // ---- lookups by identity ----
    HRESULT GetInterfaceByID(long id, CInterface** out);
    HRESULT GetServiceByID(long id, CService** out);
    HRESULT GetLineByID(long id, CLine** out);
    HRESULT GetRouterMessageByID(long id, CRouterMessage** out);
    HRESULT GetGUISettingByID(long id, CGUISetting** out);
    HRESULT GetLayer2NodeByID(long id, CLayer2Node** out);
    HRESULT GetLayer3NodeByID(long id, CLayer3Node** out);

    // ---- LAN and WAN sides ----
    HRESULT IsLANInterface(CInterface* item);
    HRESULT IsWANInterface(CInterface* item);
    HRESULT get_NumberOfLANInterfaces(int* count);
    HRESULT get_NumberOfWANInterfaces(int* count);
    HRESULT GetNumberOfWANsBeingConfigured(int* count);
    HRESULT GetLANInterface(int index, CInterface** out);
    HRESULT GetWANInterface(int index, CInterface** out);
    HRESULT GetWANBeingConfigured(int index, CInterface** out);
    HRESULT GetLANSideInterfaceIndex(CInterface* item, int* index);
    HRESULT GetWANSideInterfaceIndex(CInterface* item, int* index);

    // ---- supported services ----
    HRESULT AddSupportedService(SERVICE_TYPE type);
    HRESULT RemoveSupportedService(SERVICE_TYPE type);
    HRESULT ClearListOfSupportedServices();
    HRESULT GetNumberOfSupportedServices(int* count);
    HRESULT GetServiceSupported(SERVICE_TYPE type, int* supported);
    // A pointer to the stored value, valid until the list changes.
    HRESULT GetServiceSupported(int index, SERVICE_TYPE** type);

    // ---- router texts (getters cut to the buffer) ----
    HRESULT GetRouterName(char* buffer, unsigned long size);
    HRESULT SetRouterName(const char* name);
    HRESULT GetRouterModel(char* buffer, unsigned long size);
    HRESULT SetRouterModel(const char* model);
    // Does not cut: E_INVALIDARG when the whole text does not fit.
    HRESULT GetQorvVersion(char* buffer, unsigned long size);
    HRESULT SetQorvVersion(const char* version);
    HRESULT GetPassword(char* buffer, unsigned long size);
    HRESULT SetPassword(const char* password);
    HRESULT GetEnablePassword(char* buffer, unsigned long size);
    HRESULT SetEnablePassword(const char* password);
    HRESULT GetUserNameA(char* buffer, unsigned long size);
    HRESULT GetUserName(char* buffer, unsigned long size) { return GetUserNameA(buffer, size); }
    HRESULT SetUserName(const char* name);

    // ---- flags and other values ----
    HRESULT GetStartMonitorOnExit(int* value);
    HRESULT SetStartMonitorOnExit(int value);
    HRESULT GetSkipAllTests(int* value);
    HRESULT SetSkipAllTests(int value);
    HRESULT GetFromCfgFile(int* value);
    HRESULT GetIsSetup(int* value);
    HRESULT SetIsSetup(int value);
    HRESULT GetAdditionalCommandsToRouter(CString& commands);
    HRESULT SetAdditionalCommandsToRouter(const CString& commands);
    HRESULT DiscoveringNewRouter(int* discovering);
    HRESULT IsCableModem(int* cableModem);
    static HRESULT CheckDemoMode(int* demo);
    static HRESULT CheckAllowLeadingNumeric(int* allow);

    // ---- the router's package (no lock) ----
    HRESULT GetRoutersPackage(const _PACKAGE_INFO** package);
    HRESULT SetRoutersPackage(const _PACKAGE_INFO* package);

    // ---- checks of names and passwords: S_OK or E_FAIL ----
    static HRESULT ValidateUserName(const char* name);
    // A router name is at most kLongestRouterName characters: the longest host name a router takes.
    static constexpr size_t kLongestRouterName = 63;
    static HRESULT ValidateRouterName(const char* name);
    static HRESULT ValidatePassword(const char* password);

    // The current folder, "\" and the router name cut to size - 5, then ".CFG".
    HRESULT GetDefCfgFileName(char* name, unsigned long size);

    // ---- router configuration file ----
    // The free settings whose key starts so hold the record of the lines this program wrote on
    // the router: they belong to that router's own file alone.
    static constexpr const char kWrittenLineKey[] = "Written line ";
    // Null file: the default file (S_FALSE when the router name is empty). S_OK or S_FALSE.
    // Only the router's own file (null, or ownFile) carries the record of written lines.
    HRESULT SaveConfigFile(CIniFile* file, bool ownFile = false);
    // S_OK; E_FAIL for a file of no known kind or without interfaces; S_FALSE on other failures.
    // All or nothing: a failed read changes nothing, but a file without interfaces still gives
    // the root's texts, flags and template-layer settings (the lists stay).
    // Only the router's own file (null, or ownFile) brings its record of written lines; any
    // other file leaves this root's record as it was.
    HRESULT ReadConfigFile(CIniFile* file, bool ownFile = false);
    HRESULT SetCFGType(CIniFile& file, CFG_TYPE& type);
    HRESULT SaveAdditionalCommands(CIniFile* file);
    HRESULT ReadAdditionalCommands(CIniFile* file);
    HRESULT Write23HeadingInCFG(CIniFile& file);
    HRESULT RemoveUnWantedFlagsFromCFGFile(CIniFile& file);
    HRESULT CFGFileAllignment(CIniFile& file);

    // ---- validation ----
    HRESULT ValidateIPNetworks();
    // The same; named gets what the refusal is about: E_SERVER_NOT_IN_DMZ_NETWORK the server's
    // address and the DMZ's network ("address mask"), E_NAT_POOL_IN_DMZ_NETWORK the pool
    // ("start - end") and that network, E_IP_ADDRESS_DUPLICATE the address used twice.
    HRESULT ValidateIPNetworks(std::vector<std::string>& named);
    // S_OK, E_FAIL when a network number cannot be read, or the IPX node's own check
    // (E_IPX_NETWORK_DUPLICATE).
    HRESULT ValidateIPXNetworks();
    HRESULT CheckForDupIPs(int* count);
    HRESULT DLCIExists(int* count, int dlci);
    HRESULT PPPPhoneNumberExists(int* count, const char* number);
    HRESULT PPPCentralNameExists(int* count, const char* name);
    HRESULT POTSPhoneNumberExists(int* count, const char* number);
    HRESULT SPIDExists(int* count, const char* spid);
    HRESULT LDNExists(int* count, const char* ldn);
    HRESULT IPExists(int* count, const char* address);
    // IPX nodes whose network number is the same hexadecimal number ("A1" and "00a1" are one).
    HRESULT NetNumExists(int* count, const char* netnum);
    HRESULT InterfaceExists(int* count, INTERFACE_TYPE type, int number);
    HRESULT ValidatePPPNames();
    static HRESULT StripPhoneNumber(char* number);
    static HRESULT ValidatePhoneNumber(const char* number);
    static HRESULT IsNumeric(const char* text);

    // ---- derivation ----
    // Derives everything the user does not enter (NetBIOS filter, time-range list, firewall,
    // access lists, translation pools, routing, DHCP pools, multilink) from the answers; each
    // run first removes what the previous one derived. Every step runs; the answer is the first
    // step that failed, or S_OK. An ISP link without a valid address is no failure.
    HRESULT GenerateEverything();

    // ---- WAN queries and test results ----
    HRESULT GetWANISPAddress(char* address, unsigned long size);
    HRESULT GetWANISPLayer2Node(CLayer2Node** node);
    HRESULT GetDestination(int index, DEST_TYPE& destination);
    HRESULT IsTrellanNetwork(int* result);
    HRESULT IsTrellanHub(int* result);
    HRESULT IsFirstWanLayer2(CLayer2Node* node, int* result);
    HRESULT IsFirstRcnWanLayer2(CLayer2Node* node, int* result);
    HRESULT IsInterfaceBackup(CInterface* item, int& result);
    HRESULT CountConnections(DEST_TYPE destination, RCN_TYPE& kind, int& count);
    HRESULT CountLayer2Nodes(LAYER_2_TYPE type, int* count);
    HRESULT CheckTestResults(CLayer2Node* node, unsigned long* result);
    HRESULT CheckTestResults(CInterface* item, unsigned long* result);

    // ---- settings objects (owned by the root) ----
    HRESULT GetCurrentConnection(CCurrentConnection** out);
    HRESULT GetKVTSettings(CKVTSettings** out);
    HRESULT GetRouterMBoard(CRouterMBoard** out);
    HRESULT GetRouterNeighborhood(CRouterNeighborhood** out);
    HRESULT GetOstraSystemService(COstraSystemService** out);
    HRESULT GetServiceSelection(CServiceSelection** out);
    HRESULT GetSkippedDialogs(CSkippedDialogs** out);

    // ---- values of the configuration file that could not be opened ----
    // The sealed values the configuration file last read into this model held but that could not
    // be opened here (sealed for another user or PC, or damaged): they read as empty. E_POINTER.
    HRESULT GetUnreadableSecrets(std::vector<devstore::UnreadableSecret>* out);

    // ---- skipped dialogs (answer S_OK) ----
    // A page that asks for a value that could not be read is never skipped.
    HRESULT GetSkippedDialogSetting(char* stateName, int* skipped);
    HRESULT SetSkippableStateVisited(char* stateName, int visited);
    HRESULT SetStateSkipped(const char* stateName, int skipped);
    HRESULT SetSkippableDialogStrings(CArray<CString, CString>* names);
    HRESULT GetSkippableDialogStrings(CArray<CString, CString>** names);

protected:
    // Runs body under the root's lock; anything thrown answers E_FAIL. The root's lock comes
    // before every member's (the model's lock order is described in UniqueListMember.h).
    template <class F>
    HRESULT Locked(F&& body)
    {
        try {
            CCriticalSectionLock lock(&m_cs);
            return body();
        } catch (...) {
            return E_FAIL;
        }
    }
    void SendRootMessage(unsigned int message, const char* file = __builtin_FILE(),
                         int line = __builtin_LINE());
    // Shared by the text setters: check, store on change, message after the lock.
    HRESULT SetText(std::string& field, const char* text, HRESULT (*check)(const char*),
                    unsigned int message);
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);
    // Side walk: index -1 counts; otherwise finds the index-th match.
    HRESULT WalkSide(int side, bool configuredOnly, int index, int* count, CInterface** out);
    static HRESULT SideOf(CInterface* item, int* side);
    HRESULT CheckServiceType(SERVICE_TYPE type);
    void ReleaseAll();
    // Every address the user gave the router (services, published servers, neighbours, IP nodes);
    // what the derivation made from them is not counted again. A failing lookup ends it.
    HRESULT GetAllIPs(std::vector<std::string>& list);
    // Raises the identity counter above every identity held by the lists and settings objects.
    void RaiseCounterAboveIDs();
    // Builds the whole file at result (withRecord: with the record of written lines).
    HRESULT WriteConfigBody(const std::string& result, bool withRecord);
    // Reads a file of that kind into this root (a scratch root): S_OK, E_FAIL for a file
    // without interfaces (the settings read), S_FALSE for any other failure.
    HRESULT ReadConfigBody(CIniFile& ini, CFG_TYPE kind);
    // The texts, flags and settings objects of source; with wholeFile also the counter and the
    // from-file flag (else the counter is only raised).
    void TakeSettingsOf(CRouterData& source, bool wholeFile);
    // Replaces the lists by source's (source is left empty) and moves their items onto this root.
    void TakeListsOf(CRouterData& source);
    // Restores the whole archive record into this root (a scratch root).
    HRESULT RestoreArchiveBody(CArchiver& ar);

    // Outside the lock: members draw identities and read the group while holding their own.
    std::atomic<long> m_lUniqueIDCounter = 0;
    // Raises the identity counter to at least the value given.
    void RaiseUniqueIDCounter(long atLeast);
    std::atomic<unsigned long> m_ulGroupID = 0;
    std::string m_strRouterName;
    std::string m_strRouterModel;
    std::string m_strPassword;
    std::string m_strEnablePassword;
    std::string m_strQorvVersion;
    std::string m_strUserName;
    CString m_strAdditionalCommands;
    int m_bFromCfgFile = 0;
    int m_bSkipAllTests = 0;
    int m_bStartMonitorOnExit = 0;
    unsigned long m_ulMinMajor = 0;
    unsigned long m_ulMinMinor = 0;
    unsigned long m_ulMinRelease = 0;
    int m_bFirewallGenned = 0;
    int m_bIsSetup = 0;
    const _PACKAGE_INFO* m_pPackage = nullptr;
    CKVTSettings* m_pKVTSettings = nullptr;
    std::vector<CGUISetting*> m_guiSettings;
    std::vector<CLine*> m_lines;
    std::vector<CInterface*> m_interfaces;
    std::vector<CService*> m_services;
    std::vector<CRouterMessage*> m_routerMessages;
    CArray<CString, CString>* m_pSkippableDialogs = nullptr;
    CCurrentConnection* m_pCurrentConnection = nullptr;
    CRouterMBoard* m_pRouterMBoard = nullptr;
    CRouterNeighborhood* m_pRouterNeighborhood = nullptr;
    std::vector<SERVICE_TYPE> m_supportedServices;
    COstraSystemService* m_pOstraSystemService = nullptr;
    CServiceSelection* m_pServiceSelection = nullptr;
    CSkippedDialogs* m_pSkippedDialogs = nullptr;
    std::vector<devstore::UnreadableSecret> m_unreadableSecrets;
    CRITICAL_SECTION m_cs;
};
