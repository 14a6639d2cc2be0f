// ITLModel: the COM face of one router's model object.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"

class CModel;
struct ITLErrorManager;

struct ITLModel : IUnknown {
    // The model's error manager, AddRef'd; E_POINTER.
    virtual HRESULT get_ErrorManager(ITLErrorManager** manager) = 0;
    // The router's name as a new BSTR; E_POINTER; E_UNEXPECTED without router data.
    virtual HRESULT get_RouterName(BSTR* name) = 0;
    virtual HRESULT get_Application(IUnknown** application) = 0;
    virtual HRESULT put_Application(IUnknown* application) = 0;
    virtual HRESULT get_ProductManager(IUnknown** productManager) = 0;
    // The model's message group; E_POINTER.
    virtual HRESULT get_Group(DWORD* group) = 0;
    // Queues a notification mail (sender, subject, body) as a request: E_PENDING when queued.
    virtual HRESULT SendMail(BSTR from, BSTR subject, BSTR body) = 0;
    // The model object itself, not AddRef'd; E_POINTER.
    virtual HRESULT get_Model(CModel** model) = 0;
};
