// CHubcoreModule: Hubcore's module object. Hubcore is an in-process component server for two
// classes, the error manager (CLSID_ErrorManager) and its own error handler
// (CLSID_InterfaceErrorHandler), and exports DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer and DllUnregisterServer.
//
// Registration writes each class id's "InprocServer32" entry and the handler's key under
// HKEY_LOCAL_MACHINE "...\Errors\", so every error manager made afterwards loads the handler;
// unregistration removes every one of those keys with all below them. Both answer E_FAIL when a
// key could not be written or removed (a key already gone is no failure).
#pragma once

#include "Platform/Com.h"

class CHubcoreModule : public CStateModule {
public:
    // Creates (or opens) the handler's key under "Errors".
    HRESULT RegisterServer() override;
    // Deletes the handler's key with everything below it.
    HRESULT UnregisterServer() override;
};

// The library's one module object.
CHubcoreModule& HubcoreModule();
