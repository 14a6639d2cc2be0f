// The process-wide host object: the PC's network settings, the registry store of packages,
// routers, cost control and mail settings, the country and service-provider files, shortcuts and
// the command line. Made by CHostPC::Instance as the subclass of the PC's Windows family.
#pragma once

#include "Localsys/Country.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/ProductManager.h"
#include "Platform/Collections.h"
#include "Platform/Com.h"
#include "Platform/CString.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "Platform/WinTypes.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class CRASClient;
class CTAPILine;

// Folder of a shortcut.
enum SHORTCUT_TYPE {
    SCT_DESKTOP = 1,
    SCT_START_MENU = 2,
    SCT_PROGRAMS = 4,
    SCT_STARTUP = 8,
    SCT_CURRENT_DIR = 16,  // only for creating
};

// One registered product package.
struct _PACKAGE_INFO {
    char szName[129];            // the "Packages" subkey name
    char szSupportedTypes[129];  // "SVT": models separated by commas (blanks also separate)
    IProductManager* pProductManager;  // null when the package's object could not be made
};

// One recorded router.
struct _ROUTER_INFO {
    DWORD cbSize;
    char szName[25];
    char szAddress[19];
    DWORD dwConnect;
    DWORD dwCOMPort;
    DWORD dwTelnetPort;
    DWORD dwUser;  // non-zero: entered by the user; 0: written by setup
    const _PACKAGE_INFO* pPackage;
};

// Mail-notification settings.
struct MAIL_INFO {
    char szServer[26];
    char szUser[26];
    char szPass[26];
    char szAddress[51];
    DWORD bUseEMail;
    DWORD bUseSMTP;
};

// The host object's COM identity (IUnknown only).
struct IHostPC : IUnknown {};

class CHostPC : public CCOMObject, public IHostPC {
public:
    // Registry key of the product under HKEY_LOCAL_MACHINE (and of "Monitor" under
    // HKEY_CURRENT_USER).
    static constexpr const char* kProductKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan";
    // Room the unsized text getters fill (callers pass buffers of 32 characters).
    static constexpr size_t kTextSize = 32;
    // Room assumed for the unsized registry-text and command-line outputs.
    static constexpr size_t kLongTextSize = 256;

    virtual ~CHostPC();

    // ---- creation and lifetime ----
    // Makes the host object on the first call; S_OK also when that failed (*out is then null).
    static HRESULT Instance(CHostPC** out);
    // Deletes the host object (a pending restart happens here).
    static HRESULT ReleaseInstance();
    static HRESULT GetSystemType(SYSTEM_TYPE* out);

    // ---- COM identity: Release never deletes the object ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    IHostPC* GetHostPC();
    static const _INT_ENTRY* GetInterfaceMap();

    // ---- network-settings operations, one implementation per Windows family ----
    virtual HRESULT SetPrimaryDNS(const char* address) = 0;
    virtual HRESULT GetNetworkCardKey(char* out) = 0;
    virtual HRESULT IsStackValid(int* out) = 0;
    virtual HRESULT IsDHCPEnabled(int* out) = 0;
    virtual HRESULT Reboot(int* done, const char* message) = 0;
    virtual HRESULT IsNetBIOSIPXInstalled(int* out) = 0;
    virtual HRESULT CanChangeNetworkSettings(int* out) = 0;
    virtual HRESULT DetectLaptop() = 0;
    virtual HRESULT EnableDHCP() = 0;
    virtual HRESULT InstallStack() = 0;
    virtual HRESULT SetStaticIPAddress(const char* ip, const char* mask) = 0;
    virtual HRESULT WriteIPAddress(const char* ip, const char* mask) = 0;
    virtual HRESULT GetColorDepth(int* out) = 0;
    virtual HRESULT SetDefaultGateway(const char* gateway) = 0;
    virtual HRESULT ReadDefaultGateway(char* out) = 0;
    virtual HRESULT ReadIPAddress(char* out) = 0;
    virtual HRESULT ReadSubnetMask(char* out) = 0;
    virtual HRESULT RenewDHCPLease() = 0;

    // ---- guarded accessors ----
    HRESULT GetComPort(int* out);
    HRESULT SetComPort(int port);
    HRESULT GetCountry(CCountryType* out);
    HRESULT SetCountry(CCountryType country);
    HRESULT IsStackInstalled(int* out);
    HRESULT SetStackInstalled(int installed);
    HRESULT SetStackValid(int valid);
    HRESULT NeedWinsAddress(int* out);
    HRESULT SetNeedWins(int need);
    HRESULT GetLaptop(int* out);
    HRESULT Get24HourFormat(int* out);
    HRESULT Set24HourFormat(int on);
    HRESULT IsServiceSelectionEnabled(int* out);
    // Text getters copy into out of kTextSize bytes (or of size bytes), cut to fit.
    HRESULT GetDomainName(char* out);
    HRESULT GetDomainName(char* out, size_t size);
    HRESULT SetDomainName(const char* name);
    HRESULT GetPrimaryDNS(char* out);
    HRESULT GetPrimaryDNS(char* out, size_t size);
    HRESULT GetSecondaryDNS(char* out);
    HRESULT GetSecondaryDNS(char* out, size_t size);
    HRESULT SetSecondaryDNS(const char* address);
    HRESULT GetPrimaryWINS(char* out);
    HRESULT GetPrimaryWINS(char* out, size_t size);
    HRESULT SetPrimaryWINS(const char* address);
    HRESULT GetSecondaryWINS(char* out);
    HRESULT GetSecondaryWINS(char* out, size_t size);
    HRESULT SetSecondaryWINS(const char* address);
    HRESULT GetIPAddress(CIPAddress* out);
    HRESULT GetSubnetMask(CIPAddress* out);
    HRESULT GetRebootOnExit(int* out);
    HRESULT SetRebootOnExit(int reboot);
    HRESULT GetRebootOnExit(int* out, char* message, unsigned long length);
    HRESULT SetRebootOnExit(int reboot, const char* message);
    HRESULT GetRASClient(CRASClient** out);
    HRESULT SetRASClient(CRASClient** client);
    HRESULT GetTAPILine(CTAPILine** out);
    HRESULT SetTAPILine(CTAPILine** line);

    // E_FAIL (not E_POINTER) for a missing out-argument.
    HRESULT GetIPNetwork(CIPNetwork** out);

    HRESULT IsValid(int* out);
    HRESULT SetTimeFormatFromRegistry();
    // Network part of the PC's address as a prefix text ("10.1.2.").
    HRESULT GetIPHelper(char* out);
    // First host address of the network of address and the PC's mask.
    HRESULT GetFirstIPAddress(CIPAddress* out, const char* address);

    // ---- packages (fixed after construction, no lock) ----
    HRESULT GetNumberOfPackages(int* count);
    HRESULT GetPackage(int index, const _PACKAGE_INFO** out);
    // First package whose "SVT" list holds exactly model; S_FALSE when none.
    HRESULT FindPackage(const char* model, const _PACKAGE_INFO** out);
    // Package named name without regard to case; E_INVALIDARG when none.
    HRESULT FindPackageEx(const char* name, const _PACKAGE_INFO** out);

    // ---- routers, cost control, last address (host lock) ----
    HRESULT GetNumberOfRouters(int* count);
    HRESULT GetRouter(int index, _ROUTER_INFO* info);
    HRESULT GetRouter(const char* name, _ROUTER_INFO* info);
    // A record with a non-zero "User" keeps its connection values unless overwrite is set.
    HRESULT SaveRouter(_ROUTER_INFO* info, int overwrite);
    HRESULT ClearRouter(const char* name);
    // Removes every record written by setup ("User" 0 or missing). The argument has no effect.
    HRESULT ClearRouterList(int unused);
    // start and end receive at most 255 characters (buffers of kLongTextSize).
    HRESULT GetCostControlInfo(const char* name, int* useOneB, int* useTimeRange, char* start, char* end);
    HRESULT SaveCostControlInfo(const char* name, int useOneB, int useTimeRange, const char* start,
                                const char* end);
    // out receives at most 255 characters (a buffer of kLongTextSize).
    HRESULT GetLastConnectedIPAddress(char* out);
    HRESULT SaveLastConnectedIPAddress(const char* address);

    // ---- mail settings (no lock) ----
    HRESULT GetEMailInfo(MAIL_INFO* info);
    HRESULT SetEMailInfo(MAIL_INFO* info);

    // ---- mail ----
    HRESULT IsMAPIAvailable(int* ok, char* profile, char* password);
    HRESULT IsSMTPAvailable(int* ok, char* server, int port);
    HRESULT SendMAPIMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                         const char* profile, const char* password);
    HRESULT SendSMTPMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                         const char* server, int port);
    HRESULT SendMail(const char* from, const char* subject, const char* body);

    // ---- service-provider files ----
    // One entry per "*.CFG" file of the folder: folder, a backslash and the file name.
    HRESULT GetConfigFilenames(const char* folder, CStringArray* names);

    // ---- command line, shortcuts, detection ----
    // path, name and arguments each receive at most kLongTextSize bytes.
    HRESULT ParseCommandLine(const char* commandLine, char* path, char* name, char* arguments);
    HRESULT CreateShortCut(const char* target, const char* name, const char* arguments, SHORTCUT_TYPE folder);
    HRESULT DeleteShortcut(const char* name, SHORTCUT_TYPE folder);
    HRESULT ShortcutExists(const char* name, SHORTCUT_TYPE folder, int* exists);
    HRESULT StackInstalled(int* installed);
    HRESULT IsEthernetCardInstalled(int* installed);

    // ---- shared choices of the wizard's plug-ins ----
    static CHostPC* m_pHostPC;
    static int bWrenUnListed;
    static int bWren_HeronUnListed;
    static int bRenewDHCPLease;
    static CString strCFG_FileName;
    static CString strCountryName;

protected:
    CHostPC();
    static HRESULT Create(CHostPC** out);

    // Shortcut file of name in folder; empty when the folder cannot be had or the name is unusable.
    std::string ShortcutPath(const char* name, SHORTCUT_TYPE folder, bool forCreate);

    // For the family constructors: fills the members from the PC (the family's reads, stack,
    // laptop, country and time format).
    void InitFromSystem();
    // For the family destructors: restarts Windows when the restart-on-exit flag is set.
    void RebootIfPending();
    // Slot 1 of every family: stores the primary DNS server.
    HRESULT StorePrimaryDNS(const char* address);
    // Stores one of the four name servers; they are known from then on.
    HRESULT SetNameServer(CIPAddress& server, const char* address);
    // Asks the system object for a restart with the message; done is 1 when it was started.
    HRESULT RestartWindows(int* done, const char* message);
    // Called before the name servers are read: a family that reads them only when they are first
    // asked for does so here, unless they are known (m_bNameServersKnown). Nothing by default.
    virtual void ReadNameServersOnDemand() {}

    std::recursive_mutex m_lock;

    int m_nComPort = 0;
    int m_bRebootOnExit = 0;
    int m_bStackInstalled = 0;
    int m_bStackValid = 0;
    int m_bNeedWins = 0;
    int m_bServiceSelection = 0;
    CCountryType m_country = COUNTRY_NONE;
    CString m_strDomainName;
    CString m_strRebootMessage;
    CIPAddress m_ipPrimaryWINS;
    CIPAddress m_ipSecondaryDNS;
    CIPAddress m_ipSecondaryWINS;
    CRASClient* m_pRASClient = nullptr;
    CTAPILine* m_pTAPILine = nullptr;
    int m_bLaptop = 0;
    int m_b24Hour = 0;
    CIPAddress m_ipSubnetMask;
    CIPAddress m_ipAddress;
    CIPNetwork m_ipNetwork{"0.0.0.0", "0.0.0.0"};
    CIPAddress m_ipPrimaryDNS;
    bool m_bNameServersKnown = false;  // a DNS or WINS server was stored
    std::vector<_PACKAGE_INFO> m_packages;

private:
    int DisplayServiceProvider();
    void LoadPackages();
    HRESULT CopyText(const CString& text, char* out, size_t size);
    HRESULT ReadRouterRecord(HKEY key, const char* name, _ROUTER_INFO* info);
};
