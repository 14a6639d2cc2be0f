// The wizard and application options of a router's model: flags that templates and pages set to
// steer the wizard, options of the generated configuration, how the PC's TCP/IP settings may be
// changed, and the texts of the technical-support page. Setters send no change messages.
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Platform/CString.h"

#include <string>

class CKVTSettings : public CUniqueListMember {
public:
    // Longest text kept from a configuration file, and longest template flag line.
    static constexpr size_t kMaxText = 127;
    static constexpr size_t kMaxFlagLine = 511;
    // When a key goes into the configuration file: what the model's WAN side holds.
    enum KeyCond { Always, IspBri, RcnBri, Bri, Isp, Rcn, Backup, Serial, Never };

    explicit CKVTSettings(CRouterData** root);
    // Every property but the force-router-LAN flag.
    CKVTSettings(CKVTSettings& source);
    ~CKVTSettings() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Section "KVT" gets only "UniqueID"; the flags go into the template layer's sections.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    // Only files with the template layer (kinds 2 and 3) give values; the identity always.
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Every property but the two WAN-negotiated flags and the force-router-LAN flag.
    virtual CKVTSettings& operator=(CKVTSettings& source);
    virtual int operator==(CKVTSettings& other);

    // Flags a template sets in "!" comment lines. S_FALSE when the file cannot be opened.
    HRESULT ReadTemplateFileForCFGFlags(const char* templatePath);
    // 1 for hours 0..23 ":" minutes 0..59 (digits only), else 0.
    static int IsTimeValid(const char* text);

    // ---- flags (a null out answers E_POINTER unless noted) ----
    HRESULT GetSetDefaultOnRouter(int* v);
    HRESULT SetSetDefaultOnRouter(int v);
    HRESULT GetDHCPRelayEnabled(int* v);
    HRESULT SetDHCPRelayEnabled(int v);
    HRESULT GetNetbiosFilterOnISPEnabled(int* v);
    HRESULT SetNetbiosFilterOnISPEnabled(int v);
    HRESULT GetNetbiosFilterOnRCNEnabled(int* v);
    HRESULT SetNetbiosFilterOnRCNEnabled(int v);
    HRESULT GetNetbiosFilterOnE0Enabled(int* v);
    HRESULT SetNetbiosFilterOnE0Enabled(int v);
    HRESULT GetNetbiosFilterOnE1Enabled(int* v);
    HRESULT SetNetbiosFilterOnE1Enabled(int v);
    HRESULT GetWizardSetupEnabled(int* v);
    HRESULT SetWizardSetupEnabled(int v);
    HRESULT GetSkipToSetupAndTest(int* v);
    HRESULT GetSkipTestInSetupAndTest(int* v);
    HRESULT SetSkipTestInSetupAndTest(int v);
    HRESULT GetRCAPIEnabled(int* v);
    HRESULT SetRCAPIEnabled(int v);
    HRESULT GetAOCTimeoutEnabled(int* v);
    HRESULT SetAOCTimeoutEnabled(int v);
    // S_FALSE for a null out.
    HRESULT GetAOCShortHoldTime(CString* v);
    HRESULT GetHideCentralRouterNameISP(int* v);
    HRESULT SetHideCentralRouterNameISP(int v);
    HRESULT GetHideCentralRouterNameRCN(int* v);
    HRESULT SetHideCentralRouterNameRCN(int v);
    HRESULT GetHideCentralRouterNameISDNBackup(int* v);
    HRESULT SetHideCentralRouterNameISDNBackup(int v);
    HRESULT GetHidePAT(int* v);
    HRESULT SetHidePAT(int v);
    HRESULT GetHideAddressRange(int* v);
    HRESULT SetHideAddressRange(int v);
    HRESULT GetHideNetworkAddress(int* v);
    HRESULT SetHideNetworkAddress(int v);
    HRESULT GetHideProtocolNotSure(int* v);
    HRESULT SetHideProtocolNotSure(int v);
    // Derived getters (a null out answers E_FAIL).
    HRESULT GetPCGatewayAsRouterLANIP(int* v);
    HRESULT SetPCGatewayAsRouterLANIP(int v);
    HRESULT GetRouterLANIPAsPCGateway(int* v);
    HRESULT SetRouterLANIPAsPCGateway(int v);
    HRESULT GetAutomaticStackChangeByTrellan(int* v);
    HRESULT SetAutomaticStackChangeByTrellan(int v);
    HRESULT GetChgIPStackOnConsole(int* v);
    HRESULT SetChgIPStackOnConsole(int v);
    HRESULT GetForceStaticOnPC(int* v);
    HRESULT SetForceStaticOnPC(int v);
    // Empty stored values become "10.0.0.2" and "255.0.0.0".
    HRESULT GetForceStaticIPAddress(CString* v);
    HRESULT GetForceStaticIPMask(CString* v);
    HRESULT GetPCAsDHCPClient(int* v);
    HRESULT GetPCAsDHCPClientOnConsole(int* v);
    HRESULT GetWANIPAddressNegotiatedISP(int* v);
    HRESULT SetWANIPAddressNegotiatedISP(int v);
    HRESULT GetWANIPAddressNegotiatedRCN(int* v);
    HRESULT SetWANIPAddressNegotiatedRCN(int v);
    HRESULT GetPCandDHCPSubnetOK(int* v);
    HRESULT SetPCandDHCPSubnetOK(int v);
    HRESULT GetRouterConnectionType(int* v);
    HRESULT SetRouterConnectionType(int v);
    HRESULT GetSaveFileAs(int* v);
    HRESULT SetSaveFileAs(int v);
    HRESULT GetStartMonitor(int* v);
    HRESULT SetStartMonitor(int v);
    HRESULT GetRCTypeIsNetwork(int* v);
    HRESULT SetRCTypeIsNetwork(int v);
    HRESULT GetForceRouterLanIPAsGateway(int* v);
    HRESULT SetForceRouterLanIPAsGateway(int v);
    HRESULT GetRestrictDataToOneBChannel(int* v);
    HRESULT SetRestrictDataToOneBChannel(int v);
    HRESULT GetRestrictTimeDurationForDataCall(int* v);
    HRESULT SetRestrictTimeDurationForDataCall(int v);

    // ---- texts: getters cut to size; setters E_POINTER for null, E_INVALIDARG for empty, for a
    // control character or for more than kMaxText characters ----
    // The remote DHCP server address may be empty.
    HRESULT GetRemoteDHCPServerAddress(char* buffer, unsigned long size);
    HRESULT SetRemoteDHCPServerAddress(const char* text);
    HRESULT GetPredefinedFilePath(char* buffer, unsigned long size);
    HRESULT SetPredefinedFilePath(const char* text);
    HRESULT GetTechSupportInfoDetailsTitle(char* buffer, unsigned long size);
    HRESULT SetTechSupportInfoDetailsTitle(const char* text);
    HRESULT GetPhoneDescription1(char* buffer, unsigned long size);
    HRESULT SetPhoneDescription1(const char* text);
    HRESULT GetPhoneDescription2(char* buffer, unsigned long size);
    HRESULT SetPhoneDescription2(const char* text);
    HRESULT GetPhoneDescription3(char* buffer, unsigned long size);
    HRESULT SetPhoneDescription3(const char* text);
    HRESULT GetPhoneDescription4(char* buffer, unsigned long size);
    HRESULT SetPhoneDescription4(const char* text);
    HRESULT GetPhone1(char* buffer, unsigned long size);
    HRESULT SetPhone1(const char* text);
    HRESULT GetPhone2(char* buffer, unsigned long size);
    HRESULT SetPhone2(const char* text);
    HRESULT GetPhone3(char* buffer, unsigned long size);
    HRESULT SetPhone3(const char* text);
    HRESULT GetPhone4(char* buffer, unsigned long size);
    HRESULT SetPhone4(const char* text);
    HRESULT GetEmail(char* buffer, unsigned long size);
    HRESULT SetEmail(const char* text);
    HRESULT GetHomePageURL(char* buffer, unsigned long size);
    HRESULT SetHomePageURL(const char* text);
    HRESULT GetStartTime(char* buffer, unsigned long size);
    // The form is not checked (a stored time is checked where a file is read).
    HRESULT SetStartTime(const char* text);
    HRESULT GetEndTime(char* buffer, unsigned long size);
    HRESULT SetEndTime(const char* text);

private:
    struct KVTKey;
    static const KVTKey* KVTKeys(size_t* count);
    HRESULT GetFlag(const int& field, int* v, HRESULT nullAnswer = E_POINTER);
    HRESULT SetFlag(int& field, int v);
    HRESULT GetTextField(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetTextField(std::string& field, const char* text, bool allowEmpty, bool commandText);
    // Copies the properties that operator= copies.
    void CopyValues(CKVTSettings& source);

    int m_bSetDefaultOnRouter = 1;
    int m_bDHCPRelayEnabled = 0;
    int m_bNetbiosFilterOnISP = 1;
    int m_bNetbiosFilterOnRCN = 1;
    int m_bNetbiosFilterOnE0 = 1;
    int m_bNetbiosFilterOnE1 = 1;
    int m_bWizardSetup = 0;
    int m_bSkipToSetupAndTest = 0;
    int m_bSkipTest = 0;
    int m_bRCAPI = 0;
    int m_bAOCTimeout = 0;
    std::string m_strAOCShortHoldTime = "120";
    int m_bHideCentralRouterNameISP = 0;
    int m_bHideCentralRouterNameRCN = 0;
    int m_bHideCentralRouterNameISDNBackup = 0;
    int m_bHidePAT = 0;
    int m_bHideAddressRange = 0;
    int m_bHideNetworkAddress = 0;
    int m_bHideProtocolNotSure = 0;
    int m_bPCGatewayAsRouterLANIP = 0;
    int m_bRouterLANIPAsPCGateway = 0;
    std::string m_strRemoteDHCPServerAddress;
    std::string m_strPredefinedFilePath;
    int m_bAutomaticStackChange = 1;
    int m_bChgIPStackOnConsole = 0;
    int m_bForceStaticOnPC = 0;
    std::string m_strForceStaticIPAddress;
    std::string m_strForceStaticIPMask;
    int m_bPCAsDHCPClient = 0;
    int m_bPCAsDHCPClientOnConsole = 0;
    std::string m_strTitle;
    std::string m_strPhoneDescription[4];
    std::string m_strPhone[4];
    std::string m_strEmail;
    std::string m_strHomePageURL;
    int m_bWANNegotiatedISP = 0;
    int m_bWANNegotiatedRCN = 0;
    int m_bPCandDHCPSubnetOK = 1;
    int m_nRouterConnectionType = 0;
    int m_bSaveFileAs = 0;
    int m_bStartMonitor = 0;
    int m_bRCTypeIsNetwork = 1;
    int m_bReviewSettings = 0;
    int m_bTestingISP = 0;
    int m_bTestingRCN = 0;
    int m_bForceRouterLanIPAsGateway = 0;
    int m_bRestrictOneBChannel = 0;
    int m_bRestrictTime = 0;
    std::string m_strStartTime = "00:00";
    std::string m_strEndTime = "23:59";
};
