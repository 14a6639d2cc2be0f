// The frame of CQorv's per-object operations: log in when the target is not connected, make the
// object's generator, bring the router to mode, run the generator's operation. A failure of the
// operation other than E_ABORT closes the session. make answers the factory's code; S_OK without
// a generator is E_FAIL.
#pragma once

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/Qorv.h"

#include <memory>

namespace cmdengine {

template <class Generator, class Make, class Run>
HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CAsyncObject* request, CRouterData* root,
                          CCommandTarget* target, Make make, Run run)
{
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE && FAILED(hr = session->Login(request, root, target)))
        return hr;
    Generator* made = nullptr;
    if (FAILED(hr = make(&made)))
        return hr;
    if (!made)
        return E_FAIL;
    std::unique_ptr<Generator> generator(made);
    if (FAILED(hr = session->GoToState(request, root, target, mode)))
        return hr;
    hr = run(generator.get());
    generator.reset();
    if (FAILED(hr) && hr != E_ABORT)
        session->Disconnect(request, root, target);
    return hr;
}

} // namespace cmdengine
