// The request bodies of the model: each runs one session operation (or the mail) on a worker,
// with the request, the router data and the command target that the request carries.
#pragma once

#include "Parcelo/AsyncObject.h"
#include "Platform/WinTypes.h"

#include <functional>
#include <string>

// Parameter of the keep-current requests; made by the caller, deleted by the body.
struct KEEP_CURRENT_PARAM {
    void* pObject = nullptr;  // CInterface* or CService*; not used for the router
    int nRepeat = 0;          // calls to make; 0: until the request is cancelled
    DWORD dwWaitMs = 0;       // pause before each call, ended at once by a cancel
};

// Parameter of the mail request: the three texts, whole; deleted by the body.
struct MAIL_PARAM {
    std::string strFrom;
    std::string strSubject;
    std::string strBody;
};

// The keep-current loop: while calls remain (or without end for nRepeat 0) and the request is
// not stopped within the pause, call() and count down. Answers the last call's answer, S_OK when
// no call was made. Does not delete the parameter.
HRESULT RunKeepCurrent(CAsyncObject* request, const KEEP_CURRENT_PARAM& param, const std::function<HRESULT()>& call);

// True on a worker while it writes the model's configuration into a file target of the
// request's own (SaveToQorvConfigFile): what the session then reports is about the file, not
// about the model's router.
bool WritesConfigurationCopy();

// Bodies: (session, request, router data, command target) -> the request's result.
HRESULT BE_DiscoverNewDevice(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_Connect(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_EstablishConnection(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_Disconnect(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_Login(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_Logout(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_QueryHardware(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_QueryVersion(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_ReloadRouter(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_EraseConfig(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_SearchForSupportedServices(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_TestConnection(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_TestInterface(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_ConfigureInterface(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_ShutdownInterface(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_StartupInterface(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_TestService(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_ConfigureService(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_CheckIfServiceCurrent(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_ConfigureLine(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_KeepInterfaceCurrent(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_KeepServiceCurrent(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_KeepRouterCurrent(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
// Parameter non-zero: the request's own command target (a file) is deleted afterwards, and the
// current connection's type and login flag are as they were before.
HRESULT BE_ConfigureRouter(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
// Parameter: the CTemplateFileParser whose output file is sent.
HRESULT BE_SendTemplateFile(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
HRESULT BE_FindNeighborhood(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
// Parameter: a MAIL_PARAM. S_OK whatever the mail answered.
HRESULT BE_SendMail(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target);
