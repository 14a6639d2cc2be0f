// Tests of what was configured and the refresh of the model from the router: each runs one
// generator operation in the router's privileged mode (the generators send and read), and the
// router's own load is read here.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvInterfaceFactory.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvGeneratorFrame.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/RequestWait.h"
#include "Cmdengine/SentRecord.h"
#include "Cmdengine/TestLogging.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kConfigReply = 1024;
// The connection test gives the link this long to come up.
constexpr DWORD kLinkWait = 15000;

// Reads one show command's whole reply into the root with the parser of that kind.
HRESULT ShowAndParse(CCommandTarget* target, CRouterData* root, const char* command, int kind, const CString& version)
{
    std::string reply;
    HRESULT hr = target->SendWhole(command, reply);
    if (FAILED(hr))
        return hr;
    CQorvParser* made = nullptr;
    if (FAILED(hr = CQorvParserFactory::Create(kind, version, &made)))
        return hr;
    // Owned from here, so the parser is freed whatever Parse answers.
    std::unique_ptr<CQorvParser> parser(made);
    return parser->Parse(reply.c_str(), root);
}

// "shutdown" or "no shutdown" in the interface's section.
HRESULT SetInterfaceShutdown(CQorv* session, CInterface* itf, CAsyncObject* request, CRouterData* root,
                             CCommandTarget* target, bool down)
{
    if (!request || !target || !itf)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = session->GoToState(request, root, target, QORV_STATE_CONFIG);
    if (FAILED(hr))
        return hr;
    CConnectionLock hold(target);
    char name[254] = "";
    // The name becomes part of a command line, so it is checked before it is joined in. A refused
    // name ends the call with the interface untouched.
    if (FAILED(hr = CInterface::GetQorvInterfaceString(itf, name, sizeof name)) || FAILED(hr = CheckCommandArgument(name)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    // The bar parts the commands for MultiSend. With the name Serial0 and down true, "interface
    // Serial0" goes first and " shutdown" follows in the section it opened.
    const std::string text = std::string("interface ") + name + "\r\n|" + (down ? " shutdown\r\n" : " no shutdown\r\n");
    char reply[kConfigReply] = "";
    return target->MultiSend(text.c_str(), reply, sizeof reply);
}

} // namespace

// Runs the Test of the service's generator in privileged mode through the shared frame. The found
// listing is kept before the test can change anything, and the sent record lives until the return,
// so it spans all that the frame sends.
HRESULT CQorv::TestService(CService* service, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!target)
        return E_POINTER;
    KeepFoundListing(request, root, target);
    // what a test changes on the router is this program's
    cmdengine::SentRecord kept(target, true, &m_unsettledSent);
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_PRIVILEGED, service, &CQorvService::Test, request, root,
                                        target);
}

// The same frame as TestService with KeepCurrent as its step, and no sent record around it.
// KeepRouterCurrent comes through here for each service of the model.
HRESULT CQorv::KeepServiceCurrent(CService* service, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_PRIVILEGED, service, &CQorvService::KeepCurrent, request, root,
                                        target);
}

HRESULT CQorv::KeepLineCurrent(CLine* line, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_PRIVILEGED, line, &CQorvLine::KeepCurrent, request, root,
                                        target);
}

HRESULT CQorv::KeepInterfaceCurrent(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_PRIVILEGED, itf, &CQorvInterface::KeepCurrent, request, root,
                                        target);
}

// Logs in once, then refreshes the interfaces, the services, the lines and last the router's own
// load. The first failing step ends the run with its code; what earlier steps stored in the model
// is not undone here.
HRESULT CQorv::KeepRouterCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = EnsureLoggedIn(request, root, target);
    if (FAILED(hr))
        return hr;
    // Shared by the three loops, so each number must be read just before the loop it bounds.
    int count = 0;
    if (FAILED(hr = root->GetNumberOfInterfaces(&count)))
        return hr;
    if (FAILED(hr = cmdengine::ForEachModelObject(
                   request, root, count, &CRouterData::GetInterface,
                   [&](CInterface* itf) { return KeepInterfaceCurrent(itf, request, root, target); })))
        return hr;
    if (FAILED(hr = root->GetNumberOfServices(&count, SERVICE_UNKNOWN)))
        return hr;
    if (FAILED(hr = cmdengine::ForEachModelObject(
                   request, root, count, &CRouterData::GetService,
                   [&](CService* service) { return KeepServiceCurrent(service, request, root, target); })))
        return hr;
    if (FAILED(hr = root->GetNumberOfLines(&count)))
        return hr;
    if (FAILED(hr = cmdengine::ForEachModelObject(
                   request, root, count, &CRouterData::GetLine,
                   [&](CLine* line) { return KeepLineCurrent(line, request, root, target); })))
        return hr;
    // This step reaches the router without the generator frame, and its failure closes the session
    // here.
    if (FAILED(hr = KeepMBoardCurrent(request, root, target))) {
        Disconnect(request, root, target);
        return hr;
    }
    return S_OK;
}

// Tests one connection in stages: open the session if needed, write the interface in test form,
// wait for the link, run the tests in privileged mode, return to configuration mode and put the
// interface back. Once Configure has been called, each way out must pass through PutBackAfterTest,
// or the router would stay in its test form.
HRESULT CQorv::TestConnection(CLayer2Node* node, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!node || !request || !root || !target)
        return E_POINTER;
    cmdengine::SentRecord kept(target, true, &m_unsettledSent);
    // Tells the listener and hands the code through, so one return does both. The ways out for a
    // cancel go round it.
    auto failed = [&](HRESULT code) {
        Notify(MT_QORV_TEST_CONNECTION_FAIL, reinterpret_cast<LPARAM>(node));
        return code;
    };
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return failed(hr);
    // S_FALSE is a success code, so the check above lets an unconnected target through to this
    // one, where the session is opened again.
    if (hr == S_FALSE) {
        hr = ReopenSession(request, root, target);
        if (hr == E_ABORT)
            return hr;  // cancelled: no failure of the link
        if (FAILED(hr)) {
            Disconnect(request, root, target);
            return failed(hr);
        }
    }
    CInterface* itf = nullptr;
    if (FAILED(hr = node->GetParent(&itf)))
        return failed(hr);
    if (!itf)
        return failed(E_FAIL);
    KeepFoundListing(request, root, target);
    CQorvInterface* madeInterface = nullptr;
    if (FAILED(hr = CQorvInterfaceFactory::Create(m_dwGroup, this, itf, m_strVersion, &madeInterface)))
        return failed(hr);
    if (!madeInterface)
        return failed(E_FAIL);
    std::unique_ptr<CQorvInterface> generator(madeInterface);
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG))) {
        // A cancel shows either as E_ABORT or as some other code with the request shut down. Both
        // must miss the failure notice.
        if (hr != E_ABORT && !request->IsShutdown(0))
            return failed(hr);
        // cancelled while a line was out: whether the router still answers is found out here
        PutBackAfterTest(generator.get(), request, root, target);
        return E_ABORT;
    }

    // the interface written again in connection-test form, for this connection
    generator->SkipLayer3Nodes();
    // Configure is given no node, so the interface has to carry the one under test, and this must
    // come before that call.
    if (FAILED(hr = itf->SetTestingLayer2Node(node)))
        return failed(hr);
    hr = generator->Configure(request, root, target);
    if (FAILED(hr) && hr != E_ABORT)
        Disconnect(request, root, target);
    // from here the interface is in its test form: every way out puts it back
    auto restored = [&](HRESULT code) {
        // The putting back's own answer is dropped, so the caller still learns why the test ended.
        PutBackAfterTest(generator.get(), request, root, target);
        return code;
    };
    // A true answer means that the request was cancelled during the wait.
    if (cmdengine::WaitOnRequest(request, kLinkWait))
        return restored(E_ABORT);

    CQorvLayer2* madeLink = nullptr;
    // a cancel is no failure of the link: only what was put back (or not) is told
    auto ended = [&](HRESULT code) { return code == E_ABORT || request->IsShutdown(0) ? restored(E_ABORT) : failed(restored(code)); };
    // The inner call runs first: the interface is put back before the listener hears of the
    // failure.
    if (FAILED(hr = CQorvLayer2Factory::Create(m_dwGroup, node, m_strVersion, &madeLink)))
        return failed(restored(hr));
    if (!madeLink)
        return failed(restored(E_FAIL));
    std::unique_ptr<CQorvLayer2> link(madeLink);
    // Configure worked in configuration mode, while the tests below read the router's state in
    // privileged mode.
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return ended(hr);
    generator->Test(request, root, target);
    // Starts as no type, so a failed GetType skips the link's own test, which is run for the two
    // basic-rate types alone.
    INTERFACE_TYPE type = INTERFACE_NONE;
    if (SUCCEEDED(itf->GetType(&type)) && (type == INTERFACE_BRI || type == INTERFACE_BRI_LEASED))
        link->Test(request, root, target);
    // On a cancel GoToState is not called and hr still holds the success of the earlier mode
    // change. The lambda asks the request itself, so the caller gets E_ABORT and not that success.
    if (request->IsShutdown(0) || FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
        return ended(hr);
    hr = PutBackAfterTest(generator.get(), request, root, target);
    generator.reset();
    link.reset();
    if (FAILED(hr) && hr != E_ABORT) {
        // With no answer from the router, PutBackAfterTest has already disconnected and told the
        // listener. Other failures still need the session closed here.
        if (!IsNoAnswer(hr))
            Disconnect(request, root, target);
        return failed(hr);
    }
    Notify(MT_QORV_TEST_CONNECTION_SUCCESS, reinterpret_cast<LPARAM>(node));
    return hr;
}

namespace {
// Global configuration and its sections count alike: from each of them the lines that put a test
// form back can be typed without another mode change.
bool IsConfigState(QORV_STATE s)
{
    return s == QORV_STATE_CONFIG || s == QORV_STATE_CONFIG_IF || s == QORV_STATE_CONFIG_ROUTER ||
           s == QORV_STATE_CONFIG_LINE || s == QORV_STATE_CONFIG_OTHER;
}
}  // namespace

// Brings the router to configuration mode for RestoreTestForm. A live request takes the usual way
// through GoToState; a cancelled one reads the prompt itself and sends at most the one command
// that is needed.
HRESULT CQorv::EnterConfigForRestore(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request->IsShutdown(0))
        return GoToState(request, root, target, QORV_STATE_CONFIG);
    // a cancelled request still puts the router's test form back, from configuration mode; an
    // answer of the stopped line may still come first, so a prompt not understood is probed again
    CConnectionLock hold(target);
    HRESULT hr = S_OK;
    // A first probe that finds neither privileged nor configuration mode, such as a late answer's
    // text, gets a second. If that finds neither too, the answer is E_FAIL and nothing has been
    // typed.
    for (int round = 0; round < 2; ++round) {
        QORV_STATE state = QORV_STATE_UNKNOWN;
        if (FAILED(hr = GetCurrentState(&state, target)))
            return hr;
        if (state == QORV_STATE_PRIVILEGED) {
            char reply[kConfigReply] = "";
            // The command's own code is the answer; the prompt is not probed again after it.
            return target->Send("configure terminal\r\n", reply, sizeof reply);
        }
        if (IsConfigState(state))
            return S_OK;
    }
    return FAILED(hr) ? hr : E_FAIL;  // no prompt to type the putting back at
}

// Puts the interface back to its configured form, even for a cancelled request. It neither
// disconnects nor notifies, which is left to PutBackAfterTest or TestInterface.
HRESULT CQorv::RestoreTestForm(CQorvInterface* generator, CAsyncObject* request, CRouterData* root,
                               CCommandTarget* target)
{
    // A cancel stops what the session sends; the putting back goes out all the same. The cancels
    // of one leaving (the page's, the request's, the model's) may each come while it goes out;
    // its lines are never typed at a prompt that is not configuration mode's.
    constexpr int kRounds = 4;
    // Begins as E_ABORT so that the loop is entered.
    HRESULT hr = E_ABORT;
    // Only E_ABORT earns another round. If a cancel stops the first round's RestoreAfterTest, the
    // second clears the cancel, finds the mode afresh and sends the lines again from the start; a
    // success or another failure ends the loop. A fourth E_ABORT goes to the caller.
    for (int round = 0; round < kRounds && hr == E_ABORT; ++round) {
        // Must open each round, since the cancel that ended the last one would stop this one's
        // commands too.
        target->UncancelCommand();
        hr = EnterConfigForRestore(request, root, target);
        if (SUCCEEDED(hr))
            hr = generator->RestoreAfterTest(request, root, target);
    }
    return hr;
}

// RestoreTestForm with the care of a lost router added: when nothing answers, the connection is
// dropped, the model is marked as not connected and the listener is told. With any other code the
// session is left as it is, for the caller to decide.
HRESULT CQorv::PutBackAfterTest(CQorvInterface* generator, CAsyncObject* request, CRouterData* root,
                                CCommandTarget* target)
{
    const HRESULT hr = RestoreTestForm(generator, request, root, target);
    if (!IsNoAnswer(hr))
        return hr;
    target->Disconnect();
    CCurrentConnection* cc = nullptr;
    // A model without a current connection only misses this mark; the notice below goes out all
    // the same.
    if (SUCCEEDED(cmdengine::CurrentConnectionOf(root, &cc)) && cc)
        cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    Notify(MT_QORV_ROUTER_DISCONNECTED);
    return hr;
}

// Sends the commands that undo a test's logging changes, worked out from a text kept in the
// current connection. That text is emptied only after the router has taken the commands, so a
// failure on the way leaves it for another try.
HRESULT CQorv::PutBackLeftTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    CCurrentConnection* cc = nullptr;
    std::string putBack;
    HRESULT hr = root->GetCurrentConnection(&cc);
    // A success that brings no connection object is turned into E_FAIL.
    if (FAILED(hr) || !cc || FAILED(hr = cc->GetTestPutBack(&putBack)))
        return FAILED(hr) ? hr : E_FAIL;
    const std::string commands = cmdengine::LoggingPutBackCommands(putBack);
    // With nothing to send, the text is emptied without a mode change on the router.
    if (commands.empty())
        return cc->SetTestPutBack("");
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
        return hr;
    char reply[kConfigReply] = "";
    {
        // Held for the sending alone: the block ends the lock before the text is emptied and the
        // mode changed back.
        CConnectionLock hold(target);
        if (FAILED(hr = target->MultiSend(commands.c_str(), reply, sizeof reply)))
            return hr;
    }
    cc->SetTestPutBack("");
    return GoToState(request, root, target, QORV_STATE_PRIVILEGED);
}

// Tests one interface and puts back what the test changed, then sends one notice with the outcome.
// The work sits in a lambda so that each early return still reaches that notice, which goes out
// after the lock is released.
HRESULT CQorv::TestInterface(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!itf || !request || !root || !target)
        return E_POINTER;
    cmdengine::SentRecord kept(target, true, &m_unsettledSent);
    HRESULT hr;
    bool ran = false;
    {
        // Held from login to putting back, so that no other holder's commands come between the
        // test and its undoing. EnterConfigForRestore may take the same lock again inside this
        // one, so nested holding on one thread has to work.
        CConnectionLock hold(target);
        hr = [&]() -> HRESULT {
            HRESULT rc = EnsureLoggedIn(request, root, target);
            if (FAILED(rc))
                return rc;
            KeepFoundListing(request, root, target);
            CQorvInterface* made = nullptr;
            if (FAILED(rc = CQorvInterfaceFactory::Create(m_dwGroup, this, itf, m_strVersion, &made)))
                return rc;
            if (!made)
                return E_FAIL;
            std::unique_ptr<CQorvInterface> generator(made);
            if (FAILED(rc = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
                return rc;
            // Set just before the test: from here a cancel no longer counts as a failure in the
            // notice.
            ran = true;
            const HRESULT tested = generator->Test(request, root, target);
            // what the test changed is put back also after a failed or cancelled test, as far
            // as the session still answers
            rc = RestoreTestForm(generator.get(), request, root, target);
            // A real failure of the test outranks the putting back's answer. After a cancelled
            // test the putting back's code stands, so a test ending in E_ABORT with a clean
            // restore gives S_OK.
            if (FAILED(tested) && tested != E_ABORT)
                rc = tested;
            if (FAILED(rc) && rc != E_ABORT)
                Disconnect(request, root, target);
            return rc;
        }();
    }
    // A login that ends in E_ABORT leaves ran false and sends the failure notice; the same code
    // from the putting back, with ran true, does not.
    const bool failed = !ran || (FAILED(hr) && hr != E_ABORT);
    Notify(failed ? MT_QORV_TEST_INTERFACE_FAIL : MT_QORV_TEST_INTERFACE_SUCCESS,
           reinterpret_cast<LPARAM>(itf));
    return hr;
}

// Reads the processor load, then the memory figures. Each parser writes to the model as its reply
// comes, so a cancel between the two leaves new processor figures beside the older memory ones.
HRESULT CQorv::KeepMBoardCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED);
    if (FAILED(hr))
        return hr;
    CConnectionLock hold(target);
    if (FAILED(hr = ShowAndParse(target, root, "show process cpu\r\n", QORV_PARSER_CPU, m_strVersion)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    return ShowAndParse(target, root, "show process mem\r\n", QORV_PARSER_MEMORY, m_strVersion);
}

HRESULT CQorv::ShutdownInterface(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    const HRESULT hr = SetInterfaceShutdown(this, itf, request, root, target, true);
    // Compared with S_OK itself, so another success code also goes back without the notice.
    if (hr != S_OK)
        return hr;
    Notify(MT_QORV_INTERFACE_SHUT_DOWN, reinterpret_cast<LPARAM>(itf));
    return S_OK;
}

// The counterpart of ShutdownInterface: the same helper with the flag turned, and its own notice.
HRESULT CQorv::StartupInterface(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    const HRESULT hr = SetInterfaceShutdown(this, itf, request, root, target, false);
    if (hr != S_OK)
        return hr;
    Notify(MT_QORV_INTERFACE_STARTED, reinterpret_cast<LPARAM>(itf));
    return S_OK;
}
