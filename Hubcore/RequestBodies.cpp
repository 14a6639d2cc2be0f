/*
 * Turns the four integers that the request engine hands to a worker back into typed pointers and
 * runs one operation with them. Most bodies go through Call or CallOn, which refuse a missing
 * session or request with E_POINTER and otherwise return the session's answer unchanged. The
 * keep-current bodies put RunKeepCurrent around such a call and own their parameter record. Two
 * bodies can also own their command target and delete it at the end. A thread-local flag, raised
 * by CopyScope around a configuration into a file, lets code further down the call chain ask
 * WritesConfigurationCopy what kind of run it is in.
 */
#include "Hubcore/RequestBodies.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/Qorv.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"

#include <memory>

namespace {

// Set while this thread runs a configuration into a file target of the request's own.
thread_local bool t_writingCopy = false;

// The typed view of one body's arguments. It owns nothing; a body that has to free the parameter
// or the target does so itself.
struct Args {
    CQorv* session;
    CAsyncObject* request;
    CRouterData* routerData;
    CCommandTarget* target;
    DWORD_PTR param;
};

Args Unpack(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target)
{
    // The parameter is read from the request, not passed to the body, so a null request yields
    // param 0 and the callers can unpack first and check afterwards.
    auto* r = reinterpret_cast<CAsyncObject*>(request);
    return {reinterpret_cast<CQorv*>(session), r, reinterpret_cast<CRouterData*>(routerData),
            reinterpret_cast<CCommandTarget*>(target), r ? r->m_dwParameter : 0};
}

// A plain reinterpretation without a check or a base-class adjustment: the integer must have been
// made from a pointer to exactly T, not to a base or derived class of it.
template <class T>
T* As(DWORD_PTR param)
{
    return reinterpret_cast<T*>(param);
}

// Runs op(session, args) when the request carries a session.
template <class Op>
HRESULT WithSession(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target, Op op)
{
    const Args a = Unpack(session, request, routerData, target);
    // The router data and the target are not checked here; a null in either reaches the session
    // operation as it is.
    if (!a.session || !a.request)
        return E_POINTER;
    return op(a);
}

// Runs one session operation on the request's session.
using SessionCall = HRESULT (CQorv::*)(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
// Takes the operation as a member pointer, so a body with the standard three arguments is one
// line. Operations with more arguments use WithSession with their own lambda instead.
HRESULT Call(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target, SessionCall call)
{
    return WithSession(session, request, routerData, target,
                       [call](const Args& a) { return (a.session->*call)(a.request, a.routerData, a.target); });
}

// The same for an operation on the model object the request's parameter points to.
template <class Object>
HRESULT CallOn(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target,
               HRESULT (CQorv::*call)(Object*, CAsyncObject*, CRouterData*, CCommandTarget*))
{
    // Object is deduced from the member pointer's first parameter, so the chosen session operation
    // alone decides what the request's parameter is cast to. A parameter of 0 is not refused but
    // arrives as a null object.
    return WithSession(session, request, routerData, target, [call](const Args& a) {
        return (a.session->*call)(As<Object>(a.param), a.request, a.routerData, a.target);
    });
}

// The keep-current bodies: the loop over one session call, then the record is freed.
template <class Call>
HRESULT KeepCurrent(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData, DWORD_PTR target, Call call)
{
    const Args a = Unpack(session, request, routerData, target);
    // Ownership is taken before the checks, so the record is freed on the E_POINTER path as well
    // as after the loop. The caller must not touch it once the request has been accepted.
    std::unique_ptr<KEEP_CURRENT_PARAM> param(As<KEEP_CURRENT_PARAM>(a.param));
    if (!a.session || !a.request || !param)
        return E_POINTER;
    // The loop runs inside this call, so the references captured by the lambda and the record
    // itself outlive all the calls made.
    return RunKeepCurrent(a.request, *param, [&] { return call(a, param->pObject); });
}

// Marks this worker as writing a copy of the configuration into a file target of the request's
// own, and keeps the current connection's type and login flag as they were before.
class CopyScope {
public:
    explicit CopyScope(CRouterData* routerData)
    {
        // Raised before the connection is looked up, and kept even when there is nothing to
        // restore, because the flag and the saved state are independent.
        t_writingCopy = true;
        // The chain stops at the first failure and m_kept stays false, so the destructor puts back
        // both values or neither, never a default that was not read from the connection.
        if (routerData && SUCCEEDED(routerData->GetCurrentConnection(&m_connection)) && m_connection &&
            SUCCEEDED(m_connection->GetCurrentConnectionType(&m_type)) && SUCCEEDED(m_connection->GetLoggedIn(&m_loggedIn)))
            m_kept = true;
    }
    ~CopyScope()
    {
        // Restored while the flag is still up, so anything the two setters run on this thread
        // still counts as part of the copy. The connection is held by plain pointer and must
        // outlive the scope.
        if (m_kept) {
            m_connection->SetCurrentConnectionType(m_type);
            m_connection->SetLoggedIn(m_loggedIn);
        }
        // The flag belongs to the thread, not to the request: left set, it would mark later work
        // on the same worker as a copy too.
        t_writingCopy = false;
    }
    // A second copy would restore the connection and lower the flag twice, the first time too
    // early.
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

private:
    CCurrentConnection* m_connection = nullptr;
    CONNECTION_C_TYPE m_type = CONNECTION_C_UNKNOWN;
    int m_loggedIn = 0;
    bool m_kept = false;
};

} // namespace

bool WritesConfigurationCopy()
{
    // Answers for the calling thread alone; asked from another thread while a copy is running, it
    // says false.
    return t_writingCopy;
}

HRESULT RunKeepCurrent(CAsyncObject* request, const KEEP_CURRENT_PARAM& param, const std::function<HRESULT()>& call)
{
    // Kept apart from the counter, because remaining also reaches 0 at the normal end of a counted
    // run. A negative nRepeat makes no call.
    const bool untilCancelled = param.nRepeat == 0;
    int remaining = param.nRepeat;
    HRESULT last = S_OK;
    // The count is tested before the pause, so nothing is waited for after the last call. With
    // nRepeat 2 and dwWaitMs 500 the order is pause, call, pause, call, return.
    while ((untilCancelled || remaining > 0) && !request->IsShutdown(param.dwWaitMs)) {
        // A failed call does not end the loop; its answer is simply replaced by the next one.
        last = call();
        --remaining;
    }
    return last;
}

HRESULT BE_DiscoverNewDevice(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::DiscoverNewDevice);
}

HRESULT BE_Connect(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::Connect);
}

HRESULT BE_EstablishConnection(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::EstablishConnection);
}

HRESULT BE_Disconnect(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::Disconnect);
}

HRESULT BE_Login(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::Login);
}

HRESULT BE_Logout(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::Logout);
}

HRESULT BE_QueryHardware(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::QueryDevice);
}

HRESULT BE_QueryVersion(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return WithSession(s, r, rd, ct, [](const Args& a) {
        // The three trailing arguments are null because the body has nowhere to hand further
        // values: a request returns just its HRESULT.
        return a.session->QueryVersion(a.request, a.routerData, a.target, nullptr, nullptr, nullptr);
    });
}

HRESULT BE_ReloadRouter(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return WithSession(s, r, rd, ct, [](const Args& a) {
        return a.session->ReloadRouter(a.request, a.routerData, a.target, 1);
    });
}

HRESULT BE_EraseConfig(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::EraseConfig);
}

HRESULT BE_SearchForSupportedServices(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return Call(s, r, rd, ct, &CQorv::SearchForSupportedServices);
}

HRESULT BE_TestConnection(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::TestConnection);
}

HRESULT BE_TestInterface(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::TestInterface);
}

HRESULT BE_ConfigureInterface(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::ConfigureInterface);
}

HRESULT BE_ShutdownInterface(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::ShutdownInterface);
}

HRESULT BE_StartupInterface(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::StartupInterface);
}

HRESULT BE_TestService(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::TestService);
}

HRESULT BE_ConfigureService(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::ConfigureService);
}

// Runs CheckIfServiceSupported on the service, despite the different name of the body.
HRESULT BE_CheckIfServiceCurrent(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::CheckIfServiceSupported);
}

HRESULT BE_ConfigureLine(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return CallOn(s, r, rd, ct, &CQorv::ConfigureLine);
}

HRESULT BE_KeepInterfaceCurrent(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return KeepCurrent(s, r, rd, ct, [](const Args& a, void* object) {
        return a.session->KeepInterfaceCurrent(static_cast<CInterface*>(object), a.request, a.routerData, a.target);
    });
}

HRESULT BE_KeepServiceCurrent(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    // Unlike BE_KeepInterfaceCurrent, which returns the last call's answer, this body turns a
    // failed last call such as E_FAIL into S_OK.
    const HRESULT hr = KeepCurrent(s, r, rd, ct, [](const Args& a, void* object) {
        return a.session->KeepServiceCurrent(static_cast<CService*>(object), a.request, a.routerData, a.target);
    });
    return hr == E_POINTER ? hr : S_OK;  // whatever the calls answered
}

HRESULT BE_KeepRouterCurrent(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    // The record's pObject is ignored here, but the record itself is still required and freed.
    return KeepCurrent(s, r, rd, ct,
                       [](const Args& a, void*) { return a.session->KeepRouterCurrent(a.request, a.routerData, a.target); });
}

HRESULT BE_ConfigureRouter(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    const auto configure = [&] { return Call(s, r, rd, ct, &CQorv::ConfigureRouter); };
    const Args a = Unpack(s, r, rd, ct);
    // The parameter is just a yes or no here and is never dereferenced. With 0 the target may be
    // the engine's shared default, which must survive the request.
    if (!a.param || !a.target)
        return configure();
    // The file target that SaveToQorvConfigFile made for this request: the session opens and
    // closes it as it would the router, so the model's own session state is put back; the
    // target goes with the request.
    HRESULT hr = S_OK;
    {
        // The inner block ends the scope before the target is deleted, so the connection is put
        // back while the file target still exists.
        CopyScope scope(a.routerData);
        hr = configure();
    }
    // Reached whatever configure answered, also when it refused a null session, so the file target
    // is not leaked on failure.
    delete a.target;
    return hr;
}

HRESULT BE_SendTemplateFile(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    return WithSession(s, r, rd, ct, [](const Args& a) {
        // Checked here because WithSession looks at the session and the request but not at the
        // parameter.
        if (!a.param)
            return E_POINTER;
        CString output;
        const HRESULT hr = As<CTemplateFileParser>(a.param)->GetOutputFileName(output);
        if (FAILED(hr))
            return hr;
        return a.session->SendTemplateFile(output, a.request, a.routerData, a.target);
    });
}

HRESULT BE_FindNeighborhood(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    const HRESULT hr = Call(s, r, rd, ct, &CQorv::FindNeighborhood);
    const Args a = Unpack(s, r, rd, ct);
    // A non-zero parameter means that the request owns its target. Whoever starts such a request
    // must pass a target of its own: StartRequest replaces a null one by the shared default, which
    // would then be deleted here.
    if (a.param && a.target)
        delete a.target;
    return hr;
}

HRESULT BE_SendMail(DWORD_PTR s, DWORD_PTR r, DWORD_PTR rd, DWORD_PTR ct)
{
    const Args a = Unpack(s, r, rd, ct);
    // Needs no session, so it does not go through WithSession; a null request gives param 0 and
    // ends in E_POINTER below. The texts are freed on return, so the pointers given to SendMail
    // are valid only until then.
    std::unique_ptr<MAIL_PARAM> mail(As<MAIL_PARAM>(a.param));
    if (!mail)
        return E_POINTER;
    CHostPC* host = nullptr;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->SendMail(mail->strFrom.c_str(), mail->strSubject.c_str(), mail->strBody.c_str());
    return S_OK;  // whatever the mail answered
}
