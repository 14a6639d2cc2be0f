#include "Cmdengine/QorvBRILeasedInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/BRIInterface.h"
#include "Parcelo/AsyncObject.h"

CQorvBRILeasedInterface::CQorvBRILeasedInterface(DWORD group, CQorv* session) : CQorvInterface(group, session) {}
CQorvBRILeasedInterface::~CQorvBRILeasedInterface() = default;

// The interface's numbers; its line and switch must be there (they are not otherwise used).
HRESULT CQorvBRILeasedInterface::ReadNumbers(int* number, int* slot)
{
    auto* bri = dynamic_cast<CBRIInterface*>(m_pInterface);
    if (!bri)
        return E_POINTER;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    HRESULT hr;
    if (FAILED(hr = bri->GetInterfaceNumber(number)) || FAILED(hr = bri->GetSlotNumber(slot)) ||
        FAILED(hr = bri->GetBRILine(&line)) || !line || FAILED(hr = line->GetSwitch(&sw)) || !sw)
        return FAILED(hr) ? hr : E_FAIL;
    return S_OK;
}

HRESULT CQorvBRILeasedInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int number = 0, slot = -1, nodes = 0;
    HRESULT hr = ReadNumbers(&number, &slot);
    if (FAILED(hr) || FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
        return hr;
    CString text, channel;
    if (slot >= 0) {
        text.Format("isdn leased-line bri %d/%d\r\n|interface bri %d/%d\r\n| no ip address\r\n|", number, slot, number, slot);
        channel.Format("\r\n|interface bri %d/%d:1\r\n|", number, slot);
    } else {
        text.Format("isdn leased-line bri %d\r\n|interface bri %d\r\n| no ip address\r\n|", number, number);
        channel.Format("\r\n|interface bri %d:1\r\n|", number);
    }
    text += nodes > 0 ? " no shutdown\r\n|" : " shutdown\r\n|";
    text += channel;
    text += nodes > 0 ? " no shutdown\r\n" : " shutdown\r\n";
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        if (SUCCEEDED(hr = target->MultiSend(text, reply, sizeof reply)) &&
            SUCCEEDED(hr = ConfigureLayer2Nodes(request, root, target, -1)) &&
            SUCCEEDED(hr = ConfigureServices(request, root, target)) && request->IsShutdown(0))
            hr = E_ABORT;
    }
    Notify("Cmdengine/QorvBRILeasedInterface", MT_QORV_BRI_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return hr;
}

HRESULT CQorvBRILeasedInterface::ChannelStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    int number = 0, slot = -1;
    HRESULT hr = ReadNumbers(&number, &slot);
    if (FAILED(hr))
        return hr;
    CString show;
    if (slot >= 0)
        show.Format("show interface bri %d/%d:1\r\n", number, slot);
    else
        show.Format("show interface bri %d:1\r\n", number);
    return ParseInterfaceStatus(request, root, target, show, 1, 1);
}

HRESULT CQorvBRILeasedInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int number = 0, slot = -1;
    HRESULT hr = ReadNumbers(&number, &slot);
    if (FAILED(hr))
        return hr;
    {
        CConnectionLock hold(target);
        ChannelStatus(request, root, target);
    }
    hr = TestLayer2Nodes(request, root, target);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CQorvBRILeasedInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CConnectionLock hold(target);
    if (request->IsShutdown(0))
        return E_ABORT;
    const HRESULT hr = ChannelStatus(request, root, target);
    return hr == S_OK ? S_OK : hr;
}
