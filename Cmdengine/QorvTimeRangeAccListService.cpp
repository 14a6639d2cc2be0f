/*
 * Writes the time-range access list and its bindings through the shared extended-list functions,
 * and brings changed times to a running router. For the latter, the model's values are gathered
 * and checked before the first command, so a bad one leaves the router untouched. The commands
 * then go out under one lock with a longer time-out, and the configuration is saved last.
 */
#include "Cmdengine/QorvTimeRangeAccListService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvAccessList.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"
#include "Platform/Time.h"

using platform::FormatString;

namespace {

constexpr cmdengine::ExtendedListForm kList{
    .entryText = cmdengine::TimeRangeEntryText,
    .closingDeny = true,
    .nothingWhenEmpty = true
};

constexpr DWORD kConfigReply = 1024;

// The multilink lines of the first basic-rate interface that has exactly one layer-2 node, a
// PPP one; empty when there is none.
HRESULT MultilinkText(CRouterData* root, std::string* text)
{
    text->clear();
    CInterface* bri = nullptr;
    // No such interface is no error: the text stays empty and KeepCurrent leaves out the multilink
    // step.
    if (FAILED(root->GetInterface(&bri, INTERFACE_BRI, -1, -1)) || !bri)
        return S_OK;
    int nodes = 0;
    HRESULT hr = bri->GetNumberOfLayer2Nodes(&nodes);
    // With no node or several, hr is a success here, so the caller gets S_OK and an empty text.
    if (FAILED(hr) || nodes != 1)
        return hr;
    int number = -1, slot = -1;
    if (FAILED(hr = bri->GetInterfaceNumber(&number)) || FAILED(hr = bri->GetSlotNumber(&slot)))
        return hr;
    CLayer2Node* node = nullptr;
    if (FAILED(bri->GetLayer2Node(&node, LAYER_2_PPP, 0)) || !node)
        return S_OK;
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    if (!ppp)
        return S_OK;
    int multilink = 0;
    if (FAILED(hr = ppp->GetMultiLink(&multilink)))
        return hr;
    // The same setting goes to the basic-rate interface and to dialer 1. For number 0, slot 0 and
    // multilink on, the commands are "interface bri 0", "ppp multilink", "exit", "interface dialer
    // 1", "ppp multilink", "exit".
    const char* setting = multilink ? "ppp multilink" : "no ppp multilink";
    *text = slot >= 1 ? FormatString("interface bri %d/%d\r\n|", number, slot)
                      : FormatString("interface bri %d\r\n|", number);
    *text += FormatString("%s\r\n|exit\r\n|interface dialer 1\r\n|%s\r\n|exit\r\n", setting, setting);
    return S_OK;
}

} // namespace

HRESULT CQorvTimeRangeAccListService::ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* list = dynamic_cast<CTimeRangeAccListService*>(m_pService);
    if (!list)
        return E_FAIL;
    return cmdengine::WriteExtendedList(root, target, list, &CTimeRangeAccListService::GetProtocol, kList);
}

// The request is not looked at: a cancel does not stop the binding here.
HRESULT CQorvTimeRangeAccListService::ConfigureLayer2Node(CAsyncObject*, CRouterData* root, CCommandTarget* target,
                                                          CLayer2Node* node)
{
    if (!root || !target || !node)
        return E_POINTER;
    auto* list = dynamic_cast<CTimeRangeAccListService*>(m_pService);
    if (!list)
        return E_FAIL;
    return cmdengine::BindExtendedList(root, target, list, node);
}

HRESULT CQorvTimeRangeAccListService::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    // Only the presence of the list is needed; the times come from the settings below.
    CService* service = nullptr;
    HRESULT hr = root->GetService(&service, SERVICE_TIMERANGEACCLIST, 0);
    if (FAILED(hr))
        return hr;
    if (!service)
        return E_FAIL;
    CKVTSettings* settings = nullptr;
    if (FAILED(hr = root->GetKVTSettings(&settings)))
        return hr;
    if (!settings)
        return E_FAIL;
    char start[512] = "", end[512] = "";
    if (FAILED(hr = settings->GetStartTime(start, sizeof start)) || FAILED(hr = settings->GetEndTime(end, sizeof end)))
        return hr;
    // Both texts are placed in a command line, so they must have passed as times first.
    if (FAILED(hr = CheckTimeArgument(start)) || FAILED(hr = CheckTimeArgument(end)))
        return hr;
    std::string multilink;
    if (FAILED(hr = MultilinkText(root, &multilink)))
        return hr;
    bool file = false;
    if (FAILED(hr = cmdengine::IsFileTarget(target, &file)))
        return hr;

    CConnectionLock hold(target);
    DWORD old = 0;
    if (FAILED(hr = target->SetTimeout(145000, &old)))
        return hr;
    // A lambda, so that a failing step still comes to the lines that put the time-out and prompt
    // back.
    auto run = [&]() -> HRESULT {
        char reply[kConfigReply] = "";
        const CString clock = CTime::GetCurrentTime().Format("\r\nclock set %H:%M:%S %d %B %Y\r\n\r\n");
        target->Send(clock, reply, sizeof reply);  // a refused clock leaves the rest to do
        HRESULT h = target->Send("\r\nconfigure terminal\r\n", reply, sizeof reply);
        if (FAILED(h))
            return h;
        if (!multilink.empty() && FAILED(h = target->MultiSend(multilink.c_str(), reply, sizeof reply)))
            return h;
        // A time range can hold several periodic lines, so the old range is removed first;
        // otherwise the former hours would go on applying beside the new ones.
        if (!file && FAILED(h = target->Send("no time-range TIME\r\n\r\n", reply, sizeof reply)))
            return h;
        // With start 18:00 and end 8:00 the line reads "periodic daily 18:00 to 8:00". The closing
        // "end" leaves configuration mode, ready for the save.
        const std::string range = FormatString("time-range TIME\r\n|periodic daily %s to %s\r\n|end\r\n", start, end);
        return target->MultiSend(range.c_str(), reply, sizeof reply);
    };
    hr = run();
    const HRESULT restored = target->SetTimeout(old, nullptr);
    target->SetPrompt(">#");
    // The commands' failure is reported ahead of a failure to restore the time-out.
    if (FAILED(hr))
        return hr;
    if (FAILED(restored))
        return restored;
    // A cancel seen here skips the save: the router already runs with the new times, but they are
    // not yet in its saved configuration.
    if (request->IsShutdown(0))
        return E_ABORT;
    return cmdengine::SaveConfiguration(request, root, target, m_dwGroup);
}
