#include "Cmdengine/QorvTechSupportInfoService.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/TechSupportInfoService.h"
#include "Parcelo/AsyncObject.h"

#include <vector>

namespace {

constexpr DWORD kReportSize = 131072;

} // namespace

HRESULT CQorvTechSupportInfoService::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* info = dynamic_cast<CTechSupportInfoService*>(m_pService);
    if (!info)
        return E_FAIL;
    std::vector<char> report(kReportSize, '\0');
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        HRESULT hr = target->SetTimeout(145000, &old);
        if (FAILED(hr))
            return hr;
        target->SetPrompt("#");
        target->UseDebugFile(0);
        hr = target->Send("show tech\r\n", report.data(), kReportSize);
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
    return info->SetInfo(report.data());
}
