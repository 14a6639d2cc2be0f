/*
 * Runs one operation of a generator for a service, an interface or a line. The three
 * RunGeneratorFrame overloads check their pointers, wrap the matching factory in a lambda and pass
 * it to the RunFrame template, which makes sure of a session, builds the generator, moves the
 * router to the wanted mode and calls the operation. After a failed operation RunFrame decides
 * whether the session is closed, and EndRefusedRun turns a refused command into its own error
 * code. The SettingsOf overloads supply the wording for a value that was held back.
 */
#include "Cmdengine/QorvGeneratorFrame.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvInterfaceFactory.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvLineFactory.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceFactory.h"
#include "Devstore/Interface.h"
#include "Devstore/Line.h"
#include "Devstore/Service.h"

#include <memory>
#include <string>

namespace cmdengine {

namespace {

// The settings of a model object as the pages name them, for a value its generator held back.
std::string SettingsOf(CService* service)
{
    // GetType's result is not checked; a type still at SERVICE_UNKNOWN takes the default text.
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    service->GetType(&type);
    switch (type) {
    case SERVICE_POTS: return "Analog phone ports";
    case SERVICE_DNS: return "Name servers";
    case SERVICE_DHCP: return "DHCP relay";
    case SERVICE_DHCPSERVER: return "DHCP server";
    case SERVICE_IPROUTING: return "IP routing";
    case SERVICE_IPXROUTING: return "IPX routing";
    case SERVICE_IP_POOL:
    case SERVICE_NAT:
    case SERVICE_PAT: return "Address translation";
    case SERVICE_FIREWALL: return "Firewall";
    case SERVICE_INETSERVER: return "Internet servers";
    case SERVICE_USER_LIST: return "Central router name and password";
    case SERVICE_SECURITY: return "Security server";
    case SERVICE_TIMERANGEACCLIST: return "Time range";
    case SERVICE_IPACCESSLIST:
    case SERVICE_IPXACCESSLIST:
    case SERVICE_NETBIOSACCESSLIST: return "Access lists";
    default: return "Router settings";
    }
}

std::string SettingsOf(CInterface* itf)
{
    char name[256] = "";
    if (FAILED(itf->GetInterfaceString(name, sizeof name)) || !*name)
        return "Connection settings";
    return std::string("Connection on ") + name;
}

std::string SettingsOf(CLine* line)
{
    LINE_TYPE type = LINE_UNKNOWN;
    line->GetType(&type);
    switch (type) {
    case LINE_CONSOLE: return "Console line";
    case LINE_AUX: return "Auxiliary line";
    case LINE_VTY: return "Telnet lines";
    default: return "Asynchronous lines";
    }
}

template <class Generator, class Make, class Object>
HRESULT RunFrame(CQorv* session, QORV_STATE mode, Make make, GeneratorOp<Generator> op, CAsyncObject* request,
                 CRouterData* root, CCommandTarget* target, Object* object)
{
    // S_FALSE stands for a closed session and is a success code, so it passes the FAILED test and
    // is handled in the next steps.
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    // inside a whole configuration a closed session was lost: what it held back is not sent anew
    if (hr == S_FALSE && session->ConfiguringWholeRouter())
        return ROUTER_E_NOT_CONNECTED;
    if (hr == S_FALSE && FAILED(hr = session->ReopenSession(request, root, target)))
        return hr;
    Generator* made = nullptr;
    if (FAILED(hr = make(&made)))
        return hr;
    if (!made)
        return E_FAIL;
    // The factory hands over a bare pointer; from here unique_ptr frees it on each way out, such
    // as a failed GoToState.
    std::unique_ptr<Generator> generator(made);
    if (FAILED(hr = session->GoToState(request, root, target, mode)))
        return hr;
    // Lives until the function returns, so it still covers Disconnect and the EndRefusedRun call
    // in the return statement. That is why EndRefusedRun has to lift the stop itself before
    // anything more is sent.
    CRefusalStop run(target);
    hr = (generator.get()->*op)(request, root, target);
    generator.reset();
    // a value the check refused (too long, or unfit for a command) was not sent: its settings named
    if (hr == E_INVALIDARG)
        target->NoteUnsent(SettingsOf(object));
    // A reading the router refused was answered: the session stays for the next one.
    const bool readingRefused = mode == QORV_STATE_PRIVILEGED && hr == CMDTARGET_E_REFUSED;
    // For example, CMDTARGET_E_REFUSED in privileged mode keeps the session, while the same code
    // in another mode closes it. A cancelled run and a rehearsal keep it too.
    if (FAILED(hr) && hr != E_ABORT && !readingRefused && !session->Rehearsing())
        session->Disconnect(request, root, target);
    // A success code other than S_OK reaches the caller unchanged.
    return FAILED(hr) ? EndRefusedRun(session, request, root, target, hr) : hr;
}

} // namespace

HRESULT EndRefusedRun(CQorv* session, CAsyncObject* request, CRouterData* root, CCommandTarget* target, HRESULT hr)
{
    CString line;
    if (target->GetRefusedCommand(line) != S_OK)
        return hr;
    // Resuming comes first, so that GoToState can send on this thread. The result of GoToState is
    // dropped: the caller is told of the refusal, whatever became of the mode change.
    target->ResumeAfterRefusal();
    if (target->IsConnected() == S_OK)
        session->GoToState(request, root, target, QORV_STATE_PRIVILEGED);
    return CMDTARGET_E_REFUSED;
}

HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CService* service, GeneratorOp<CQorvService> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!service || !request || !root || !target)
        return E_POINTER;
    // The lambda captures by reference, which holds because RunFrame calls it before returning.
    auto make = [&](CQorvService** out) {
        return CQorvServiceFactory::Create(session->GetGroup(), service, session->GetVersionText(), out);
    };
    return RunFrame<CQorvService>(session, mode, make, op, request, root, target, service);
}

HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CInterface* itf, GeneratorOp<CQorvInterface> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!itf || !request || !root || !target)
        return E_POINTER;
    auto make = [&](CQorvInterface** out) {
        // Unlike the other two factories, this one is also given the session.
        return CQorvInterfaceFactory::Create(session->GetGroup(), session, itf, session->GetVersionText(), out);
    };
    return RunFrame<CQorvInterface>(session, mode, make, op, request, root, target, itf);
}

HRESULT RunGeneratorFrame(CQorv* session, QORV_STATE mode, CLine* line, GeneratorOp<CQorvLine> op,
                          CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!line || !request || !root || !target)
        return E_POINTER;
    auto make = [&](CQorvLine** out) {
        return CQorvLineFactory::Create(session->GetGroup(), line, session->GetVersionText(), out);
    };
    return RunFrame<CQorvLine>(session, mode, make, op, request, root, target, line);
}

} // namespace cmdengine
