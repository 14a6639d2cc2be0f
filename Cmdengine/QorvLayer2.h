// Base of the layer-2 (link) command generators: PPP, HDLC, Frame Relay, Ethernet. Made by
// CQorvLayer2Factory for one node; every operation takes the request, the model root and the
// command target and answers an HRESULT (E_ABORT when cancelled).
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CLayer2Node;
class CRouterData;

class CQorvLayer2 {
public:
    explicit CQorvLayer2(DWORD group);
    CQorvLayer2(const CQorvLayer2&) = delete;
    CQorvLayer2& operator=(const CQorvLayer2&) = delete;

    virtual HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // The node's commands inside its interface's section.
    virtual HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual ~CQorvLayer2();
    // The node's backup lines inside its interface's section: " backup delay up [down]" when
    // the delays are set and " backup interface serial N" or " backup interface dialer N+1" by
    // the backup interface's kind. S_OK without a backup interface (nothing sent); E_POINTER
    // for a null request or target; a model read's or the send's failure.
    virtual HRESULT ConfigureBackup(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // E_POINTER for null.
    HRESULT SetNode(CLayer2Node* node);
    HRESULT SetVersion(const char* version);
    CLayer2Node* GetNode() const { return m_pNode; }
    const CString& GetVersion() const { return m_strVersion; }
    DWORD GetGroup() const { return m_dwGroup; }

protected:
    CString m_strVersion;
    CLayer2Node* m_pNode = nullptr;
    DWORD m_dwGroup;
};
