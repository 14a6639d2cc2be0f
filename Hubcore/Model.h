// CModel: one router while it is set up or watched. It owns the router's data (unless given
// one), the router session, the command target the session talks through and the request engine
// with its worker pool, and holds one error manager. Pages ask it for work as asynchronous
// requests (E_PENDING and a handle at once; MT_MODEL_REQUEST_COMPLETE with the handle at the
// end; progress as the session's own messages).
//
// It is a bus member of its owner's group and reacts to: 5004 (records the router on the host
// PC, installs the line-lost callback), 15016 (saves the configuration file and the host PC's
// bookkeeping), 15025/15029 and 15026/15030/15043 (suspends and resumes the line-lost reaction
// around an address change or reload), 15035 (cancels every request unless suspended) and 20503
// (answers whether the wizard state must be kept, and then first stops and waits for every
// request). While a worker writes a copy of the
// configuration into a file (SaveToQorvConfigFile), what the session reports is about the file:
// the model then only saves its configuration file on 15016. Every message but 5007 is first
// offered to the error manager; when it logs an error the model sends 5007.
//
// Threads: construction, NewRouter and destruction on the owner's thread; requests start on any
// thread; OnMessage and the bookkeeping run on whichever thread sent the message (as a rule a
// worker). Release never deletes the model: its owner deletes it.
#pragma once

#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/ITLModel.h"
#include "Hubcore/RequestEngine.h"
#include "Hubcore/RtrInfo.h"
#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Com.h"
#include "Platform/CString.h"
#include "Platform/Guids.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <mutex>

class CCommandTarget;
class CInterface;
class CLayer2Node;
class CLine;
class CQorv;
class CRouterData;
class CService;
class CTemplateFileParser;

class CModel : public CMessageTarget, public CArchiveObject, public CCOMObject, public ITLModel {
public:
    // group: the router's message group; minMajor..minRelease: the lowest router OS version the
    // family supports; routerData: an existing model to use (left to its owner), or null to make
    // one. Joins the bus, makes the session and the pool (150 workers), registers the engine's
    // message names and creates the error manager (null when it cannot be made).
    CModel(DWORD group, DWORD minMajor, DWORD minMinor, DWORD minRelease, CRouterData* routerData);
    // Cancels every request and waits, logs out, closes the session and the command target,
    // ends the pool, and frees what the model owns.
    ~CModel() override;

    BEGIN_INTERFACE_MAP(CModel)
    INTERFACE_ENTRY(ITLModel)
    END_INTERFACE_MAP()

    // ---- IUnknown: interlocked count; Release never deletes ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- ITLModel ----
    HRESULT get_ErrorManager(ITLErrorManager** manager) override;
    HRESULT get_RouterName(BSTR* name) override;
    HRESULT get_Application(IUnknown** application) override;
    HRESULT put_Application(IUnknown* application) override;
    HRESULT get_ProductManager(IUnknown** manager) override;
    HRESULT get_Group(DWORD* group) override;
    // The three texts converted whole; then as SendMail below.
    HRESULT SendMail(BSTR from, BSTR subject, BSTR body) override;
    HRESULT get_Model(CModel** model) override;

    // ---- bus and archive ----
    // Always 0.
    long OnMessage(DWORD group, DWORD message, LPARAM param) override;
    // The router data as a nested object; E_UNEXPECTED without router data.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;

    // ---- router and bookkeeping ----
    // Takes the router to set up or watch: package, resource module, name, command target and
    // desired connection, and (bReadConfigFile) the router's configuration file "<name>.cfg".
    // info null (a model read back from the wizard's archive): only a command target for the
    // current desired connection; a router found by discovery is closed again by the next opening
    // (the session's HTTP set-up rule). S_OK; E_UNEXPECTED
    // while requests are outstanding (nothing changes); E_INVALIDARG for an unknown target kind
    // or a name that would leave the program's folder; E_OUTOFMEMORY; E_FAIL when the file
    // parsed but could not be read into the model. A replaced target is closed and deleted.
    HRESULT NewRouter(RTR_INFO* info, BOOL bReadConfigFile);
    // S_OK; E_POINTER; E_UNEXPECTED without router data.
    HRESULT GetRouterData(CRouterData** routerData);
    // The target's answer (S_OK connected, S_FALSE not); S_FALSE without a target.
    HRESULT IsConnected();
    // DEVICE_TYPE_ROUTER or DEVICE_TYPE_FILE; E_POINTER without a target or for a null out.
    HRESULT GetDeviceType(DWORD* type);
    // The template whose output the next ConfigureRouter sends (null: none; not owned). S_OK.
    HRESULT SetTFP(CTemplateFileParser* parser);
    // S_OK; E_POINTER; E_UNEXPECTED when none is set.
    HRESULT GetTFP(CTemplateFileParser** parser);
    // Records the connected router on the host PC ("Routers" and "LastConfiguredIPAddress").
    // S_FALSE (nothing written) after SaveNewRouterInfo(0); S_OK without writing for a file.
    HRESULT SaveRouterInfo();
    HRESULT SaveNewRouterInfo(BOOL save);
    // TRUE (the default): a request that finds the session lost logs in again; FALSE: it tells
    // the loss (MT_QORV_ROUTER_DISCONNECTED) and fails, and only EstablishConnection opens a
    // session. S_OK; E_UNEXPECTED without a session.
    HRESULT ReopenLostSession(BOOL reopen);
    // This model's ITLModel with a reference.
    ITLModel* GetModel();
    // The command target's line-lost callback: code 10 sends MT_MODEL_ROUTER_NOT_CONNECTED
    // (NCR_CONNECT_FAILED) to the context model's group.
    static void _notify(DWORD code, DWORD_PTR context);

    // ---- requests (see CRequestEngine) ----
    HRESULT IsRequestComplete(DWORD handle, BOOL* done);
    HRESULT GetRequestResult(DWORD handle, LONG* result);
    // The line of the last command the router refused (the one that ended a request with
    // CMDTARGET_E_REFUSED), credentials masked: S_OK; S_FALSE and the empty text when none was
    // refused since the last configuration run began; E_UNEXPECTED without a command target.
    HRESULT GetRefusedCommand(CString& line);
    // The router's words that refused that line, as they may be shown (CCommandTarget::
    // GetRefusalWords): S_OK; S_FALSE and the empty text when not known; E_UNEXPECTED without a
    // command target.
    HRESULT GetRefusalWords(CString& words);
    // What the running router lacks since the last configuration run began: an old form's lines a
    // change took back and could not put back (CCommandTarget::GetLacking), one a line. S_OK;
    // S_FALSE and the empty text when nothing; E_UNEXPECTED without a command target.
    HRESULT GetLacking(CString& lines);
    // What the last configuration run held back unsent (a value or a line too long to send, or
    // unfit for a command): the setting's name, or a line's start with its credentials masked.
    // S_OK; S_FALSE and the empty text when nothing; E_UNEXPECTED without a command target.
    HRESULT GetUnsent(CString& what);
    // What the last configuration run left on the router as it stood for want of a record that this
    // program wrote it, or as its owner's (CCommandTarget::GetLeft): the router's lines or what it
    // left whole, one a line. S_OK; S_FALSE and the empty text when nothing; E_UNEXPECTED without a
    // command target.
    HRESULT GetLeft(CString& lines);
    HRESULT CancelRequest(DWORD handle, BOOL bWait);
    HRESULT CancelAllRequests(BOOL bWait);
    // Requests started and not yet ended.
    int GetOutstandingRequests();

    // ---- request operations ----
    // Each queues one request and answers E_PENDING (and the handle where one is taken); a null
    // object answers E_POINTER and queues nothing; a refusal of the engine is answered as it
    // comes (E_UNEXPECTED during a cancel of all requests, E_OUTOFMEMORY without a slot, E_FAIL
    // with every worker busy), and a refused request's parameter record is freed.
    HRESULT DiscoverNewDevice();
    HRESULT Connect();               // also E_UNEXPECTED without a session
    HRESULT EstablishConnection();   // also E_UNEXPECTED without a session
    HRESULT Disconnect();
    HRESULT Login();
    HRESULT Logout();
    HRESULT QueryHardware();
    HRESULT QueryVersion();
    HRESULT ReloadRouter();
    HRESULT EraseConfig();
    HRESULT SearchForSupportedServices();
    HRESULT TestConnection(CLayer2Node* node, DWORD* handle);
    HRESULT TestInterface(CInterface* item, DWORD* handle);
    HRESULT ConfigureInterface(CInterface* item);
    HRESULT ShutdownInterface(CInterface* item);
    HRESULT StartupInterface(CInterface* item);
    // handle required (E_POINTER); repeat 0: until cancelled; waitMs: pause before each call.
    HRESULT KeepInterfaceCurrent(DWORD* handle, CInterface* item, int repeat, DWORD waitMs);
    HRESULT TestService(CService* service, DWORD* handle = nullptr);
    HRESULT ConfigureService(CService* service);
    HRESULT CheckIfServiceCurrent(CService* service);
    HRESULT KeepServiceCurrent(DWORD* handle, CService* service, int repeat, DWORD waitMs);
    HRESULT ConfigureLine(CLine* line);
    HRESULT KeepRouterCurrent(DWORD* handle, int repeat, DWORD waitMs);
    // Sends the template's output when a parser is set, else the model's configuration.
    HRESULT ConfigureRouter(DWORD* handle = nullptr);
    HRESULT FindNeighborhood();
    // The whole configuration into `path` through a file target of the request's own, deleted
    // when the request ends; no handle. E_POINTER for a null path.
    HRESULT SaveToQorvConfigFile(const char* path);
    // Mail through the host PC (from, subject, body); no handle.
    HRESULT SendMail(const char* from, const char* subject, const char* body);
    // At once, on the caller's thread: the router data's configuration file at `path`.
    // E_POINTER; E_UNEXPECTED without router data; else the save's answer.
    HRESULT SaveToINIConfigFile(const char* path);

private:
    // Queues through the engine; E_PENDING when queued. routerFree: as the engine's StartRequest.
    HRESULT Queue(ASYNC_BODY_PROC body, DWORD_PTR parameter, DWORD* handle, CCommandTarget* target = nullptr,
                  bool routerFree = false);
    HRESULT QueueKeepCurrent(ASYNC_BODY_PROC body, DWORD* handle, void* object, int repeat, DWORD waitMs);
    // Makes target the model's command target; the old one is closed and deleted.
    void ReplaceCommandTarget(CCommandTarget* target);
    // Reads "<name>.cfg" into the model when it holds services and interfaces.
    HRESULT ReadRouterConfigFile(const char* routerName);
    // MT_QORV_ROUTER_CONFIGURED: configuration file and host PC bookkeeping.
    HRESULT SetupComplete();
    // Leaving the wizard now keeps the setup to come back to: it is not set up and tested yet.
    bool KeepsSetup();
    HRESULT RecordNeighbors(CHostPC* host);
    CString ConnectedRouterName();

    IUnknown* m_pApplication = nullptr;         // the host's application object (ITLApplication)
    ITLErrorManager* m_pErrorManager = nullptr;
    std::atomic<BOOL> m_bSaveRouterInfo{TRUE};
    const DWORD m_dwGroup;
    BOOL m_bOwnsRouterData = FALSE;
    CRouterData* m_pRouterData = nullptr;
    CQorv* m_pQorv = nullptr;
    std::atomic<BOOL> m_bNotifySuspended{FALSE};
    std::atomic<CTemplateFileParser*> m_pTFP{nullptr};
    std::mutex m_csName;                        // guards m_strConnectedRouterName
    CString m_strConnectedRouterName;
    CRequestEngine m_RequestEngine;             // the request slots, the worker pool and the
                                                // command target (owned by the model)
};
