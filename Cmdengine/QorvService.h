// Base of the service command generators. A generator is made by CQorvServiceFactory for one
// service (or, for the support search, for a service type alone), runs one operation and is
// deleted by its caller. Every operation takes the request, the model root and the command
// target and answers an HRESULT; a cancelled request answers E_ABORT.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CInterface;
class CLayer2Node;
class CRouterData;
class CService;

class CQorvService {
public:
    explicit CQorvService(DWORD group);
    CQorvService(const CQorvService&) = delete;
    CQorvService& operator=(const CQorvService&) = delete;

    // Global commands that need the interfaces to exist; the base sends nothing (S_OK).
    virtual HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Commands inside one layer-2 node's interface section; the base sends nothing (S_OK).
    virtual HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                        CLayer2Node* node);
    // Reads the service's state back from the router (privileged mode).
    virtual HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // Commands inside an interface's section, from the interface generator.
    virtual HRESULT ConfigureInterface(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                       CInterface* itf) = 0;
    // Tests the service (privileged mode).
    virtual HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // The service's global commands (configuration mode).
    virtual HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // Asks the router whether it knows the service and records it in the root's supported list
    // (configuration mode). Generators answer with CheckSupport for their type.
    virtual HRESULT CheckIfSupported(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual ~CQorvService();

    // E_POINTER for null (the member stays unset).
    HRESULT SetService(CService* service);
    CService* GetService() const { return m_pService; }
    DWORD GetGroup() const { return m_dwGroup; }

    // The support probe of a service type: types the router is asked about get their keyword and
    // " ?" typed in global configuration mode, and a reply without "Unrecognized" records the
    // type; the half-typed line is then wiped with Ctrl-U, so a probe never runs a command.
    // Some types are recorded without asking, some never; on a file target every asked type is
    // recorded without writing anything. S_OK when the probe ran (supported or not); E_POINTER
    // for a null argument; E_ABORT when cancelled (also during the 500 ms after a probe); a
    // failing send's code. The connection lock is held for the whole probe.
    static HRESULT CheckSupport(CAsyncObject* request, CRouterData* root, CCommandTarget* target, SERVICE_TYPE type);

protected:
    DWORD m_dwGroup;
    CService* m_pService = nullptr;
};
