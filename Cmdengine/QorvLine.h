// Base of the router line command generators: async, console, aux, VTY. Made by
// CQorvLineFactory for one line. Operations as those of CQorvLayer2.
#pragma once

#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;
class CLine;
class CRouterData;

class CQorvLine {
public:
    explicit CQorvLine(DWORD group);
    CQorvLine(const CQorvLine&) = delete;
    CQorvLine& operator=(const CQorvLine&) = delete;

    virtual HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    // The line's commands (configuration mode).
    virtual HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) = 0;
    virtual ~CQorvLine();

    // E_POINTER for null.
    HRESULT SetLine(CLine* line);
    CLine* GetLine() const { return m_pLine; }
    DWORD GetGroup() const { return m_dwGroup; }

protected:
    CLine* m_pLine = nullptr;
    DWORD m_dwGroup;
};
