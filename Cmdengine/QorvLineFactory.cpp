/*
 * Picks the generator class from the type stored in the router line, creates it and hands it that
 * line. The caller owns the generator but the line is only borrowed, so it must outlive it.
 */
#include "Cmdengine/QorvLineFactory.h"

#include "Cmdengine/QorvAsyncLine.h"
#include "Cmdengine/QorvAuxLine.h"
#include "Cmdengine/QorvConsoleLine.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvVTYLine.h"
#include "Devstore/Line.h"

#include <new>

namespace {

// Create has already refused types without a case here, so it can read null as lack of memory.
CQorvLine* Make(DWORD group, LINE_TYPE type)
{
    switch (type) {
    case LINE_ASYNC: return new (std::nothrow) CQorvAsyncLine(group);
    case LINE_CONSOLE: return new (std::nothrow) CQorvConsoleLine(group);
    case LINE_AUX: return new (std::nothrow) CQorvAuxLine(group);
    case LINE_VTY: return new (std::nothrow) CQorvVTYLine(group);
    default: return nullptr;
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
    // LINE_ASYNC to LINE_VTY must stay consecutive for this test to admit just the four handled
    // types.
    if (FAILED(line->GetType(&type)) || type < LINE_ASYNC || type > LINE_VTY)
        return E_FAIL;
    CQorvLine* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetLine(line);
    *out = made;
    return S_OK;
}
