// The frame of CQorv's per-object operations: log in when the target is not connected (inside
// ConfigureRouter a closed session answers ROUTER_E_NOT_CONNECTED instead), make the
// object's generator, bring the router to mode, run the generator's operation. A failure of the
// operation other than E_ABORT closes the session, but for a reading (privileged mode) that the
// router refused. A command the router refuses stops the operation at once (CRefusalStop) and
// answers CMDTARGET_E_REFUSED. E_POINTER for a null
// argument; the factory's code when it makes no generator (S_OK without one is E_FAIL).
// Also the walk over the model's objects that the whole-router operations share.
#pragma once

#include "Cmdengine/Qorv.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"

class CQorvInterface;
class CQorvLine;
class CQorvService;

namespace cmdengine {

template <class Generator>
using GeneratorOp = HRESULT (Generator::*)(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CService* service, GeneratorOp<CQorvService> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target);
HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CInterface* itf, GeneratorOp<CQorvInterface> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target);
HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CLine* line, GeneratorOp<CQorvLine> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target);

// The end of a run under CRefusalStop that failed with hr: when the router refused a command, the
// thread may send again, an open session is brought back to the privileged prompt (out of
// configuration mode) and CMDTARGET_E_REFUSED is answered; otherwise hr.
HRESULT EndRefusedRun(CQorv* session, CAsyncObject* request, CRouterData* root, CCommandTarget* target, HRESULT hr);

// Runs op on each of the root's count objects of one kind (get: &CRouterData::GetInterface,
// GetService or GetLine), in order. The first failure of get or op ends the walk with its code; a
// missing object ends it with E_FAIL, a cancelled request (checked before each op) with E_ABORT.
template <class Object, class Op>
HRESULT ForEachModelObject(CAsyncObject* request, CRouterData* root, int count,
                           HRESULT (CRouterData::*get)(int, Object**), Op op)
{
    for (int i = 0; i < count; ++i) {
        Object* object = nullptr;
        HRESULT hr = (root->*get)(i, &object);
        if (FAILED(hr))
            return hr;
        if (!object)
            return E_FAIL;
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = op(object)))
            return hr;
    }
    return S_OK;
}

} // namespace cmdengine
