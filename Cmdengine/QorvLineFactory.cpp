#include "Cmdengine/QorvLineFactory.h"

#include "Cmdengine/QorvLine.h"
#include "Devstore/Line.h"

#include <new>

namespace {

// The generator of a kind whose own generator class is not written yet: no commands, S_OK.
class CQorvNoCommandLine : public CQorvLine {
public:
    using CQorvLine::CQorvLine;
    HRESULT KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Test(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Configure(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
};

// One case per LINE_TYPE; a kind gets its own generator class here once it is written.
CQorvLine* Make(DWORD group, LINE_TYPE type)
{
    switch (type) {
    case LINE_ASYNC:
    case LINE_CONSOLE:
    case LINE_AUX:
    case LINE_VTY:
        return new (std::nothrow) CQorvNoCommandLine(group);
    default:
        return nullptr;
    }
}

} // namespace

HRESULT CQorvLineFactory::Create(DWORD group, CLine* line, const char*, CQorvLine** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!line)
        return E_POINTER;
    LINE_TYPE type = LINE_UNKNOWN;
    if (FAILED(line->GetType(&type)) || type < LINE_ASYNC || type > LINE_VTY)
        return E_FAIL;
    CQorvLine* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetLine(line);
    *out = made;
    return S_OK;
}
