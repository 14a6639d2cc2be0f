// CInterfaceErrorHandler: Hubcore's own error handler (class CLSID_InterfaceErrorHandler). It
// watches the interface status messages of the router model (10055 and 10056) and reports six
// error kinds: a WAN link down (0), shut down (1) or up (2), a LAN link down (3), shut down (4)
// or up (5). 10055 is logged; 10056 is mailed with the router's details when the user marked the
// kind critical. The marks are REG_DWORD values named by the kind's number under HKEY_LOCAL_MACHINE
// "...\Errors\{class id}\Critical". The kinds with a troubleshoot test the interface through the
// model and name the help topic of the test's result.
//
// A report names its interface by the interface's unique identity, and the handler keeps the
// tested interface's identity: each use looks the interface up again through the model. Texts
// are strings of the common resources (LoadCommonText).
#pragma once

#include "Hubcore/ErrorHandler.h"

#include <mutex>
#include <string>

class CInterface;
class CModel;
class CRouterData;

inline constexpr LONG INTERFACE_ERROR_COUNT = 6;
inline constexpr DWORD INTERFACE_TROUBLESHOOT_SECONDS = 180;
inline constexpr const char* INTERFACE_HELP_FILE = "HeronAll_RTF.rtf";

class CInterfaceErrorHandler : public CErrorHandler {
public:
    CInterfaceErrorHandler() = default;
    ~CInterfaceErrorHandler() override;

    using CErrorHandler::GetCritical;
    using CErrorHandler::GetCustomTroubleshootInfo;
    using CErrorHandler::GetErrorDescription;
    using CErrorHandler::GetErrorFlags;
    using CErrorHandler::GetErrorName;
    using CErrorHandler::GetHelpTopic;
    using CErrorHandler::HandleError;
    using CErrorHandler::HandleMessage;

    // The error kind of an interface's type and status: S_OK with 0 to 5; S_FALSE (-1) for a type
    // outside 3 to 12 or a status other than up, down and shut down; a failure of the reads.
    static HRESULT ChooseErrorKind(CInterface* item, LONG* kind);
    // The handler's key under HKEY_LOCAL_MACHINE "...\Errors\{class id}", which registration
    // writes; the critical marks live in its "Critical" subkey.
    static std::string RegistryKey();

protected:
    BOOL GetErrorName(LONG errorIndex, CString& name) override;
    HRESULT HandleMessage(DWORD messageId, LPARAM lParam) override;
    LONG GetErrorCount() override { return INTERFACE_ERROR_COUNT; }
    void HandleError(LONG) override {}
    DWORD GetErrorFlags(LONG errorIndex) override;
    BOOL GetErrorDescription(LONG errorIndex, CString& text) override;
    BOOL GetCritical(LONG errorIndex) override;
    void OnSetCritical(LONG errorIndex, BOOL critical) override;
    BOOL GetName(CString&) override { return FALSE; }
    int GetCustomTroubleshootInfo(LONG errorIndex, CString& progressText, DWORD* seconds) override;
    BOOL OnStartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle) override;
    int GetHelpTopic(DWORD messageId, CString& helpFile, DWORD* topicId) override;

private:
    // The report texts; S_FALSE when a needed text is empty or missing, a read's failure as it
    // comes.
    static HRESULT StatusText(CInterface* item, CString& text);
    static HRESULT DetailsText(CInterface* item, CString& text);
    // Under m_keyLock: the "Critical" key, created when missing; null when it cannot be.
    HKEY CriticalKey();
    // The model of the remembered manager and its router data; false when there is none.
    bool ModelOf(CModel** model, CRouterData** routerData);

    std::mutex m_keyLock;
    HKEY m_hCritical = nullptr;
    std::mutex m_testLock;
    bool m_bTested = false;
    long m_nTestInterface = -1;  // unique identity of the tested interface
};
