/*
 * Fetches the "show tech" report over the open connection and hands it to the model's service
 * object in one call. The target's time-out, prompt and debug-file switch are changed for this
 * exchange and set back before its result is looked at, so a failed exchange does not leave them
 * to the next command.
 */
#include "Cmdengine/QorvTechSupportInfoService.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/TechSupportInfoService.h"
#include "Parcelo/AsyncObject.h"

#include <string>

HRESULT CQorvTechSupportInfoService::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* info = dynamic_cast<CTechSupportInfoService*>(m_pService);
    if (!info)
        return E_FAIL;
    // the whole report, or none: support never reads a cut one as the router's
    std::string report;
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        HRESULT hr = target->SetTimeout(145000, &old);
        if (FAILED(hr))
            return hr;
        target->SetPrompt("#");
        target->UseDebugFile(0);
        hr = target->SendWhole("show tech\r\n", report);
        target->UseDebugFile(1);
        const HRESULT restored = target->SetTimeout(old, nullptr);
        target->SetPrompt(">#");
        if (FAILED(hr))
            return hr;
        if (FAILED(restored))
            return restored;
        if (request->IsShutdown(0))
            return E_ABORT;
    }
    // Stored outside the block above, so the connection lock is already released.
    return info->SetInfo(report.c_str());
}
