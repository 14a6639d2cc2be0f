// Base of the layer-3 (protocol) command generators: IP, IPX, AppleTalk, NetBIOS. Made by
// CQorvLayer3Factory for one node; the interface generator that drives it sets the interface
// the node belongs to. Operations as those of CQorvLayer2.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CInterface;
class CLayer3Node;
class CRouterData;

class CQorvLayer3 {
public:
    explicit CQorvLayer3(DWORD group);
    CQorvLayer3(const CQorvLayer3&) = delete;
    CQorvLayer3& operator=(const CQorvLayer3&) = delete;

    virtual HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // The node's commands inside its interface's section.
    virtual HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual ~CQorvLayer3();

    // E_POINTER for null.
    HRESULT SetInterface(CInterface* itf);
    HRESULT SetNode(CLayer3Node* node);
    HRESULT SetVersion(const char* version);
    CInterface* GetInterface() const { return m_pInterface; }
    CLayer3Node* GetNode() const { return m_pNode; }
    const CString& GetVersion() const { return m_strVersion; }
    DWORD GetGroup() const { return m_dwGroup; }

protected:
    CInterface* m_pInterface = nullptr;
    CString m_strVersion;
    CLayer3Node* m_pNode = nullptr;
    DWORD m_dwGroup;
};
