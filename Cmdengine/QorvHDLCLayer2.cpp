/*
 * Puts a connection on HDLC with its backup lines, and finds out by trial whether the link really
 * runs it. Configure sends its one line and leaves the rest to ConfigureBackup. Test changes the
 * live router instead: it switches the interface's encapsulation, waits, and reads the line
 * protocol back. Its replies share one buffer, so each must be read before the next send.
 */
#include "Cmdengine/QorvHDLCLayer2.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kSource = "Cmdengine/QorvHDLCLayer2";
constexpr DWORD kTestReply = 32768;
constexpr DWORD kTrialWaitMs = 10000;

} // namespace

CQorvHDLCLayer2::~CQorvHDLCLayer2() = default;

HRESULT CQorvHDLCLayer2::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvHDLCLayer2::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pNode)
        return E_FAIL;
    HRESULT hr;
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        hr = target->Send(" encapsulation hdlc\r\n", reply, sizeof reply);
    }
    if (FAILED(hr))
        return hr;
    // A request cancelled here leaves the encapsulation line sent but the backup lines unwritten.
    if (request->IsShutdown(0))
        return E_ABORT;
    if (FAILED(hr = ConfigureBackup(request, root, target)))
        return hr;
    CMessageTarget::SendMessageEx(kSource, __LINE__, MT_QORV_HDLC_NODE_CONFIGURED, reinterpret_cast<LPARAM>(m_pNode),
                                  m_dwGroup);
    return S_OK;
}

HRESULT CQorvHDLCLayer2::Test(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pNode)
        return E_FAIL;
    int unknownEncapsulation = 0;
    CInterface* itf = nullptr;
    std::string name;
    HRESULT hr;
    if (FAILED(hr = m_pNode->GetDunnoEncaps(&unknownEncapsulation)) || FAILED(hr = m_pNode->GetParent(&itf)))
        return hr;
    if (!itf)
        return E_FAIL;
    if (FAILED(hr = cmdengine::InterfaceName(itf, &name)))
        return hr;
    const CString show = "show interface " + name + "\r\n";
    std::vector<char> reply(kTestReply, '\0');
    auto send = [&](const CString& text) { return target->MultiSend(text, reply.data(), kTestReply); };
    auto notify = [&](DWORD message) {
        CMessageTarget::SendMessageEx(kSource, __LINE__, message, reinterpret_cast<LPARAM>(m_pNode), m_dwGroup);
    };

    // PPP gets a single reading. If the line protocol is up, the test ends there and the interface
    // stays on PPP, as no command takes it back; otherwise the HDLC trial below replaces the
    // encapsulation.
    if (unknownEncapsulation) {
        notify(MT_QORV_VERIFYING_PPP_ENCAPSULATION);
        if (FAILED(hr = send("configure terminal\r\n|interface " + name + "\r\n|encapsulation ppp\r\n|end\r\n")))
            return hr;
        if (cmdengine::WaitOnRequest(request, kTrialWaitMs))
            return E_ABORT;
        if (FAILED(hr = send(show)))
            return hr;
        if (cmdengine::ReadLineProtocol(reply.data()) == INTERFACE_STATUS_UP) {
            // the link runs PPP, not HDLC
            m_pNode->SetLayer2Valid(0);
            itf->SetInterfaceStatus(INTERFACE_STATUS_UP);
            return S_OK;
        }
    }

    notify(MT_QORV_VERIFYING_HDLC_ENCAPSULATION);
    if (FAILED(hr = send("configure terminal\r\n|interface " + name + "\r\n|encapsulation hdlc\r\n|end\r\n")))
        return hr;
    // Each pass waits kTrialWaitMs before it reads, so success takes about 40 seconds. One reading
    // other than up, on pass 3 for instance, marks the interface down and ends the test at once.
    for (int pass = 1; pass <= 4; ++pass) {
        if (cmdengine::WaitOnRequest(request, kTrialWaitMs))
            return E_ABORT;
        if (FAILED(hr = send(show)))
            return hr;
        if (cmdengine::ReadLineProtocol(reply.data()) != INTERFACE_STATUS_UP) {
            itf->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
            return S_OK;
        }
    }
    // Reached only after four up readings in a row.
    m_pNode->SetLayer2Valid(1);
    itf->SetInterfaceStatus(INTERFACE_STATUS_UP);
    return S_OK;
}
