/*
 * Runs the monitor's root state around a list of entries, each tying a router's child state to its
 * window, message group and listener. OnInit takes the mutexes and creates the main frame, on
 * which the commands depend. MonitorRouter builds an entry and adds it once everything in it
 * works; OnChildFrameClosed takes it out and removes the state. Connection results arrive through
 * the current state or, for the other routers, through a listener that posts them to the
 * user-interface thread; OnMessage sorts the two paths so that a result counts once.
 */
#include "Watchcore/MonitorState.h"

#include "Cmdengine/QorvMessages.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RtrInfo.h"
#include "Platform/Bstr.h"
#include "Platform/NamedMutex.h"
#include "Platform/Resource.h"
#include "Platform/Sync.h"
#include "Watchcore/ConnectDialogs.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Window/CmdUI.h"
#include "Window/MessageQueue.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/ITLStateMachine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

// ---- named mutex ----

CNamedMutex::~CNamedMutex()
{
    // A wait that timed out leaves an open handle without ownership, so the handle is closed in
    // both cases but released only when owned. Windows accepts the release only from the thread
    // that took the mutex.
    if (m_handle) {
        if (m_owned)
            ::ReleaseMutex(m_handle);
        ::CloseHandle(m_handle);
    }
}

HRESULT CNamedMutex::Acquire(const char* name)
{
    // Once a handle exists, a second call repeats the first outcome without looking at the name or
    // waiting again. One object therefore stands for one mutex; only a failed CreateMutex leaves
    // room for a new try.
    if (m_handle)
        return m_owned ? S_OK : E_FAIL;
    m_handle = ::CreateMutex(nullptr, FALSE, name);
    if (!m_handle)
        return E_FAIL;
    const DWORD wait = ::WaitForSingleObject(m_handle, 100);
    // WAIT_ABANDONED means the former owner's thread ended without releasing the mutex. Windows
    // then gives ownership to the waiter, so it counts as taken; a timeout after the 100 ms does
    // not.
    m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    return m_owned ? S_OK : E_FAIL;
}

HRESULT CNamedMutex::AcquireAll(CNamedMutex& first, const char* firstName, CNamedMutex& second, const char* secondName)
{
    // When the second mutex fails, the first stays held until its own object is destroyed; nothing
    // is given back here.
    HRESULT hr = first.Acquire(firstName);
    if (FAILED(hr))
        return hr;
    return second.Acquire(secondName);
}

CMonitorEntry::~CMonitorEntry() = default;

namespace {

// Hears one router's bus messages on any thread and hands them to the root on the
// user-interface thread.
class RouterListener : public CMessageTarget {
public:
    // The queue is that of the constructing thread, so a listener has to be created on the
    // user-interface thread. Joining the bus comes last, when queue and token are already set,
    // because a message may arrive from another thread at once.
    RouterListener(DWORD group, std::shared_ptr<CMonitorState::Token> token)
        : CMessageTarget(group), m_queue(window::MessageQueue::ForThisThread()), m_token(std::move(token))
    {
        JoinBus();
    }
    ~RouterListener() override { LeaveBus(); }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        // The task captures its own copy of the token and not the listener, which may be deleted
        // before the task runs. The token outlives the root too, and its null root then turns the
        // task into nothing.
        std::shared_ptr<CMonitorState::Token> token = m_token;
        m_queue->PostTask([token, group, message, param] {
            if (token->root)
                token->root->DeliverRouterMessage({group, message, param});
        });
        return 0;
    }

private:
    std::shared_ptr<window::MessageQueue> m_queue;
    std::shared_ptr<CMonitorState::Token> m_token;
};

// The caller owns the reference returned and must release it. A null machine or a failed step
// gives null.
ITLApplication* Application(ITLStateMachine* machine)
{
    if (!machine)
        return nullptr;
    IUnknown* unknown = nullptr;
    ITLApplication* app = nullptr;
    if (SUCCEEDED(machine->get_Application(&unknown)) && unknown) {
        unknown->QueryInterface(IID_ITLApplication, reinterpret_cast<void**>(&app));
        unknown->Release();
    }
    return app;
}

// Compares without regard to case and stops at the terminator or after size bytes, so "Office" and
// "OFFICE" are the same router name.
bool SameText(const char* a, const char* b, size_t size) { return ::strncasecmp(a, b, size) == 0; }

// A monitor child state's base part (its model and connection), null for another kind of state.
_CMonitorBaseState* MonitorPart(ITLState* state)
{
    IMonitorChildState* child = nullptr;
    if (!state || FAILED(state->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child))) || !child)
        return nullptr;
    // The reference is given back before the cast, so the result is a borrowed pointer, good only
    // while the state itself lives.
    child->Release();
    return dynamic_cast<_CMonitorBaseState*>(child);
}

}  // namespace

// ---- construction ----

CMonitorState::CMonitorState()
    : m_pSetupMutex(std::make_unique<CNamedMutex>()),
      m_pMonitorMutex(std::make_unique<CNamedMutex>()),
      m_token(std::make_shared<Token>(Token{this}))
{
    // The resources have to be there before OnInit, whose refusal message is already a resource
    // text.
    if (watchcore::LoadResourceModule())
        watchcore::UseResourceModule();
}

CMonitorState::~CMonitorState()
{
    // This comes first because tasks posted by the listeners may still be waiting in the queue.
    // They hold the token, find no root in it and do nothing, where they would otherwise call a
    // destroyed object.
    m_token->root = nullptr;
    for (CMonitorEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
    m_templates.clear();
    m_pSetupMutex.reset();
    m_pMonitorMutex.reset();
    if (m_pFrame) {
        m_pFrame->RegisterState(StateInterface(), 2);
        m_pFrame->Release();
        m_pFrame = nullptr;
    }
    if (m_pMainFrame) {
        // The member is cleared before the release, so code that runs while the frame goes down
        // finds no main frame instead of one half gone.
        CMainFrame* frame = m_pMainFrame;
        m_pMainFrame = nullptr;
        frame->Release();
    }
}

HRESULT CMonitorState::OnInit(DWORD)
{
    const CString name = GetRegisteredName().IsEmpty() ? CString("Monitor") : GetRegisteredName();
    // The second mutex carries the registered name, or "Monitor" when that is empty, so two
    // monitors exclude each other only under the same name. A refusal leaves before any window is
    // created.
    if (FAILED(CNamedMutex::AcquireAll(*m_pSetupMutex, "SetupMainState", *m_pMonitorMutex, name.GetString()))) {
        CWnd* main = AfxGetMainWnd();
        watchcore::MessageBoxIds(main ? main->GetSafeHwnd() : nullptr, 3724, 3727, MB_OK | MB_SYSTEMMODAL);
        return E_FAIL;
    }
    HRESULT hr = CMainFrame::CreateInstance(&m_pMainFrame);
    if (FAILED(hr))
        return hr;
    // This is a second reference to the same frame object, beside the one from CreateInstance. The
    // destructor gives back both.
    hr = m_pMainFrame->QueryInterface(IID_IMonitorFrame, reinterpret_cast<void**>(&m_pFrame));
    if (FAILED(hr))
        return hr;
    ITLApplication* app = Application(StateMachine());
    // Keeps the first failure: once a step fails, the later guarded steps are skipped and its code
    // is returned. With no application the result is E_UNEXPECTED and the frame is not shown.
    HRESULT first = app ? S_OK : E_UNEXPECTED;
    if (app) {
        if (SUCCEEDED(first))
            first = m_pFrame->put_Application(app);
        if (SUCCEEDED(first))
            first = m_pFrame->RegisterState(StateInterface(), 1);
        if (SUCCEEDED(first))
            first = m_pFrame->ShowFrame(1);
        app->put_Frame(m_pFrame);
        app->Release();
    }
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    return first;
}

// ---- IMonitorState ----

CMonitorEntry* CMonitorState::EntryOf(ITLState* child) const
{
    for (CMonitorEntry* entry : m_entries)
        if (entry->pChildState == child)
            return entry;
    return nullptr;
}

CMonitorEntry* CMonitorState::EntryOfGroup(DWORD group) const
{
    // An entry whose state named no group holds 0, so a search for 0 could hit it. OnMessage
    // therefore tests for a nonzero group before it asks.
    for (CMonitorEntry* entry : m_entries)
        if (entry->group == group)
            return entry;
    return nullptr;
}

CMonitorEntry* CMonitorState::EntryOfModel(CModel* model) const
{
    for (CMonitorEntry* entry : m_entries) {
        // A child state of another kind has no monitor part and is passed over.
        _CMonitorBaseState* part = MonitorPart(entry->pChildState);
        if (part && part->GetModel() == model)
            return entry;
    }
    return nullptr;
}

void CMonitorState::FollowRouterInFront(CMonitorEntry* entry)
{
    if (!m_pMainFrame || !entry)
        return;
    _CMonitorBaseState* part = MonitorPart(entry->pChildState);
    // While the router is not connected, the main window keeps the current router it had.
    if (part && part->GetModel() && part->IsConnected())
        m_pMainFrame->SetCurrentRouter(part->GetModel());
}

bool CMonitorState::IsCurrent(ITLState* state) const
{
    ITLState* current = nullptr;
    return StateMachine() && SUCCEEDED(StateMachine()->GetCurrentState(&current)) && current == state;
}

HRESULT CMonitorState::OnChildFrameActivated(CMonitorChildFrame* frame)
{
    CRouterListBar* bar = nullptr;
    HRESULT hr = m_pMainFrame ? m_pMainFrame->GetRouterListBar(&bar) : E_UNEXPECTED;
    if (FAILED(hr))
        return hr;
    for (CMonitorEntry* entry : m_entries) {
        if (entry->pChildFrame != frame)
            continue;
        // The transition is made only when another state is current. With router A current,
        // activating B's window moves the machine to B; activating A's window again changes no
        // state and only brings the list and the current router into line.
        if (StateMachine() && !IsCurrent(entry->pChildState))
            StateMachine()->GotoStateEx(entry->pChildState, TRANSITION_FORWARD);
        bar->Pane().SelectRouterByState(entry->pChildState);
        // The commands that need a router act on the one in front.
        FollowRouterInFront(entry);
    }
    return S_OK;
}

HRESULT CMonitorState::OnChildFrameClosed(CMonitorChildFrame* frame)
{
    CWaitCursor wait;
    CRouterListBar* bar = nullptr;
    if (m_pMainFrame)
        m_pMainFrame->GetRouterListBar(&bar);
    // The order matters. The list and the main window are cleared while the child state and its
    // model still exist. The entry leaves the vector before RemoveState, so a lookup made during
    // the removal no longer finds it, and deleting it ends its listener. The loop must stop after
    // the erase, which shifts the later entries down.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CMonitorEntry* entry = m_entries[i];
        if (entry->pChildFrame != frame)
            continue;
        if (bar)
            bar->Pane().ClearRouterState(entry->pChildState);
        // The router's model goes with its state: nothing may act on it from now on.
        if (m_pMainFrame)
            if (_CMonitorBaseState* part = MonitorPart(entry->pChildState))
                m_pMainFrame->ForgetRouter(part->GetModel());
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        // The state pointer is copied out because the entry holding it is deleted on the next
        // line.
        ITLState* child = entry->pChildState;
        delete entry;
        if (StateMachine())
            StateMachine()->RemoveState(child);
        break;
    }
    // Asked only after the removal, so it names the state the machine has settled on. If that
    // state has no entry, EntryOf gives null and FollowRouterInFront leaves the main window alone.
    ITLState* current = nullptr;
    const HRESULT hr = StateMachine() ? StateMachine()->GetCurrentState(&current) : E_UNEXPECTED;
    if (bar && current)
        bar->Pane().SelectRouterByState(current);
    FollowRouterInFront(current ? EntryOf(current) : nullptr);
    // OnMessage keeps silent about failures while this is set; clearing it lets the next failed
    // connection be reported.
    m_bRouterConnected = FALSE;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CMonitorState::GetUserInfo(CModel* model)
{
    if (!model)
        return E_POINTER;
    CRouterData* data = nullptr;
    HRESULT hr = model->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    char name[256] = {};
    if (FAILED(hr = data->GetRouterName(name, sizeof name)))
        return hr;
    CRouterListBar* bar = nullptr;
    if (!m_pMainFrame)
        return E_UNEXPECTED;
    if (FAILED(hr = m_pMainFrame->GetRouterListBar(&bar)))
        return hr;
    // Taken before the dialog because its modal loop lets other windows work and the list's
    // context item may change meanwhile. It is put back only when the login is given up.
    const int remembered = bar->Pane().GetContextItem();
    // Starts the attempt as not connected, so a failure that arrives while the dialog is open
    // reaches ReportNotConnected.
    m_bRouterConnected = FALSE;
    CSecurityInfoDlg dialog(CString(name), model, m_pMainFrame);
    const INT_PTR result = dialog.DoModal();
    // IDCONNECTED is the code OnMessage hands to AbortPopup when a router connects, so it counts
    // as success just like the OK button.
    if (result == IDOK || result == IDCONNECTED) {
        // A router logging in behind another one's window does not take the commands over.
        CMonitorEntry* entry = EntryOfModel(model);
        if (entry && !IsCurrent(entry->pChildState))
            return S_OK;
        return m_pMainFrame->SetCurrentRouter(model);
    }
    bar->Pane().SetContextItem(remembered);
    // A login given up is a success code, not an error: FAILED lets it pass, so a caller has to
    // compare with S_OK to know that the user logged in.
    return S_FALSE;
}

HRESULT CMonitorState::get_Frame(IUnknown** frame)
{
    if (!frame)
        return E_POINTER;
    *frame = nullptr;
    if (!m_pFrame)
        return E_UNEXPECTED;
    // The caller receives a reference of its own and must release it.
    return m_pFrame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(frame));
}

HRESULT CMonitorState::ExitMonitor()
{
    if (m_pFrame)
        m_pFrame->ShowFrame(2);
    if (ITLApplication* app = Application(StateMachine())) {
        app->Exit();
        app->Release();
    }
    return S_OK;
}

// ---- commands ----

HRESULT CMonitorState::OnCommand(DWORD id)
{
    // S_OK says only that the id belongs here. The handler's own result is dropped, so a command
    // that failed or was cancelled still counts as handled.
    switch (id) {
    case ID_MON_MONITOR:
        MonitorRouter();
        return S_OK;
    case ID_MON_NEW_ROUTER:
        NewRouter();
        return S_OK;
    case ID_MON_PROPERTIES:
        RouterProperties();
        return S_OK;
    case ID_MON_REMOVE:
        RemoveRouter();
        return S_OK;
    case ID_MON_STOP:
        StopMonitoring();
        return S_OK;
    default:
        return S_FALSE;
    }
}

HRESULT CMonitorState::OnUpdateCommandUI(CCmdUI* cmdUI)
{
    if (!cmdUI)
        return E_POINTER;
    const UINT id = cmdUI->m_nID;
    // Adding a router needs no selection, so it is answered before the selected router is asked
    // for; with an empty list that request may fail.
    if (id == ID_MON_NEW_ROUTER) {
        cmdUI->Enable(TRUE);
        return S_OK;
    }
    if (id != ID_MON_REMOVE && id != ID_MON_STOP)
        return S_FALSE;
    _ROUTER_ITEM* item = nullptr;
    const HRESULT hr = SelectedRouter(&item);
    if (FAILED(hr))
        return hr;
    const bool monitored = item->pChildState && EntryOf(item->pChildState);
    // The two commands are opposites: a monitored router can be stopped but not removed, any other
    // removed but not stopped. A leftover state pointer without an entry counts as not monitored.
    cmdUI->Enable(id == ID_MON_REMOVE ? !monitored : monitored);
    return S_OK;
}

HRESULT CMonitorState::SelectedRouter(_ROUTER_ITEM** item)
{
    if (!m_pMainFrame)
        return E_UNEXPECTED;
    CRouterListBar* bar = nullptr;
    HRESULT hr = m_pMainFrame->GetRouterListBar(&bar);
    if (FAILED(hr))
        return hr;
    return bar->GetSelectedRouter(item);
}

HRESULT CMonitorState::ActivateRouterWindow(ITLState* child)
{
    CMonitorEntry* entry = EntryOf(child);
    if (!entry || !entry->pChildFrame)
        return E_FAIL;
    // BringWindowToTop does not restore a minimized window, so that is done first.
    if (entry->pChildFrame->IsIconic())
        entry->pChildFrame->ShowWindow(SW_RESTORE);
    entry->pChildFrame->BringWindowToTop();
    entry->pChildFrame->MDIActivate();
    return S_OK;
}

HRESULT CMonitorState::MonitorRouter()
{
    if (!m_pMainFrame)
        return E_UNEXPECTED;
    _ROUTER_ITEM* item = nullptr;
    HRESULT hr = SelectedRouter(&item);
    if (FAILED(hr))
        return hr;
    // A router that already has a state only gets its window brought forward, so it is never
    // monitored twice.
    if (item->pChildState)
        return ActivateRouterWindow(item->pChildState);
    if (!item->pPackage || !item->pPackage->pPackage)
        return E_FAIL;
    IProductManager* manager = item->pPackage->pPackage->pProductManager;
    if (!manager)
        return E_UNEXPECTED;
    BSTR key = platform::AllocBstrFromUtf8("MONITOR");
    BSTR name = nullptr;
    hr = manager->GetStateName(key, &name);
    SysFreeString(key);
    // Only S_OK is accepted, so a plain S_FALSE is refused like an error. SysFreeString takes a
    // null name.
    if (hr != S_OK || !name) {
        SysFreeString(name);
        return E_UNEXPECTED;
    }
    ITLState* child = nullptr;
    hr = AddChildState(name, &child, INIT_NEW);
    SysFreeString(name);
    if (FAILED(hr) || !child)
        return E_FAIL;

    auto* entry = new (std::nothrow) CMonitorEntry;
    IMonitorChildState* monitor = nullptr;
    CMultiDocTemplate* templ = nullptr;
    DWORD group = 0;
    // Each test runs only when the one before it held, so templ and group may be relied on only
    // when ok is true. The entry comes first because the nothrow new can return null.
    bool ok = entry && SUCCEEDED(child->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&monitor))) &&
              monitor && SUCCEEDED(monitor->GetStateInfo(&templ, &group)) && templ;
    CMonitorChildFrame* frame = nullptr;
    if (ok) {
        entry->pChildState = child;
        entry->group = group;
        CDocument* document = templ->CreateNewDocument();
        CFrameWnd* made = document ? templ->CreateNewFrame(document, nullptr) : nullptr;
        frame = dynamic_cast<CMonitorChildFrame*>(made);
        if (made && !frame)
            made->DestroyWindow();
        ok = frame != nullptr;
        if (ok) {
            entry->pChildFrame = frame;
            templ->InitialUpdateFrame(frame, document, TRUE);
            ok = SUCCEEDED(monitor->SetState(reinterpret_cast<DWORD_PTR>(frame),
                                             reinterpret_cast<DWORD_PTR>(frame->GetActiveView())));
        } else if (document && !made) {
            // A document without a frame has no window to look after it and is deleted here. Once
            // a frame was made, the document is left to that frame.
            delete document;
        }
    }
    // Undoes a half-built router. The window goes first, since it was made from the template
    // deleted below. The entry is not yet in m_entries and the list item does not yet hold the
    // state, so neither is left pointing at something deleted.
    if (!ok) {
        if (monitor)
            monitor->Release();
        if (frame && ::IsWindow(frame->GetSafeHwnd()))
            frame->DestroyWindow();
        if (StateMachine())
            StateMachine()->RemoveState(child);
        delete templ;
        delete entry;
        return E_FAIL;
    }
    monitor->Release();
    m_templates.emplace_back(templ);
    item->pChildState = child;
    // Group 0 means the state named no group, so there is nothing to listen to. The listener is
    // created only after every step that can fail, and here on the user-interface thread whose
    // queue it takes.
    if (group != 0)
        entry->listener = std::make_unique<RouterListener>(group, m_token);
    // The entry must be in the vector before OnChildFrameActivated, which searches it by window
    // and makes the new state current. That in turn has to precede the router data sent below,
    // because OnMessage ignores a result from a state that is not current unless a listener
    // carried it.
    m_entries.push_back(entry);
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    OnChildFrameActivated(frame);

    RTR_INFO info;
    info.dwTargetKind = RTR_TARGET_ROUTER;
    info.bNewRouter = FALSE;
    IMonitorState* self = this;
    info.pSenderState = self;
    info.cbRouterInfo = sizeof(_ROUTER_INFO);
    // Copies as many bytes as the target array holds, so the item's arrays must not be shorter
    // than those of RTR_INFO.
    std::memcpy(info.szRouterName, item->info.szName, sizeof info.szRouterName);
    std::memcpy(info.szIPAddress, item->info.szAddress, sizeof info.szIPAddress);
    info.dwConnectionType = item->info.dwConnect;
    info.nCOMPortNumber = static_cast<int>(item->info.dwCOMPort);
    info.nTelnetPortNumber = static_cast<int>(item->info.dwTelnetPort);
    info.dwUser = item->info.dwUser;
    info.pPackage = item->info.pPackage;
    // The data lives on this stack frame and is good only during the call; a receiver has to copy
    // what it wants to keep.
    child->ProcessMessage(group, MT_MODEL_ROUTER_INFO, reinterpret_cast<LPARAM>(&info), FALSE);
    return S_OK;
}

HRESULT CMonitorState::NewRouter()
{
    CRouterListBar* bar = nullptr;
    HRESULT hr = m_pMainFrame ? m_pMainFrame->GetRouterListBar(&bar) : E_UNEXPECTED;
    if (FAILED(hr))
        return hr;
    CRouterConnectionDlg dialog(watchcore::LoadText(3713), AfxGetMainWnd(), 0);
    if (dialog.DoModal() != IDOK)
        return S_OK;
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return S_OK;
    _ROUTER_INFO& record = dialog.m_RouterInfo;
    int count = 0;
    host->GetNumberOfRouters(&count);
    // A recorded name is never stored over (the dialog refuses it; the record may have come
    // meanwhile): an identical router, or one that differs, leaves the record as it is.
    for (int i = 0; i < count; ++i) {
        _ROUTER_INFO known{};
        known.cbSize = sizeof known;
        if (SUCCEEDED(host->GetRouter(i, &known)) && SameText(known.szName, record.szName, sizeof known.szName))
            return S_OK;
    }
    // The 0 goes with adding a record; RouterProperties passes 1, where the stored one is to be
    // replaced.
    if (FAILED(host->SaveRouter(&record, 0)))
        return S_OK;
    bar->Pane().Refresh();
    // The list shows the router just added.
    m_pMainFrame->Splitter().ShowPane();
    // The number is read again because the earlier one dates from before the save. The very first
    // router takes it from 0 to 1 and is monitored at once; a second makes it 2 and nothing
    // starts. The command is posted, so it runs after this one has returned.
    host->GetNumberOfRouters(&count);
    if (count == 1) {
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, ID_MON_MONITOR, 0);
    }
    return S_OK;
}

HRESULT CMonitorState::RouterProperties()
{
    _ROUTER_ITEM* item = nullptr;
    HRESULT hr = SelectedRouter(&item);
    if (FAILED(hr))
        return hr;
    CHostPC* host = nullptr;
    if (FAILED(hr = CHostPC::Instance(&host)))
        return hr;
    const bool monitored = item->pChildState && EntryOf(item->pChildState);
    // The last argument tells the dialog its use: 0 for a new router, 1 for one at rest, 2 for one
    // being monitored.
    CRouterConnectionDlg dialog(watchcore::LoadText(3719), AfxGetMainWnd(), monitored ? 2 : 1);
    dialog.m_RouterInfo.cbSize = sizeof dialog.m_RouterInfo;
    if (FAILED(hr = host->GetRouter(item->info.szName, &dialog.m_RouterInfo)))
        return hr;
    if (dialog.DoModal() == IDOK) {
        // The user's own values replace the stored connection, whoever recorded the router.
        host->SaveRouter(&dialog.m_RouterInfo, 1);
        // Nothing here passes the new values to the running state, so the user gets a notice when
        // the router is being monitored.
        if (monitored)
            watchcore::MessageBoxIds(nullptr, 3720, 57344, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
        CRouterListBar* bar = nullptr;
        if (SUCCEEDED(m_pMainFrame->GetRouterListBar(&bar)))
            bar->Pane().Refresh();
    }
    return S_OK;
}

void CMonitorState::CloseEntryWindow(CMonitorEntry* entry)
{
    CMonitorChildFrame* frame = entry->pChildFrame;
    if (!frame || !::IsWindow(frame->GetSafeHwnd()))
        return;
    // SendMessage returns only after the window has dealt with the close, so the user's answer is
    // known on the next line. The window may be gone by then, hence the second IsWindow. The entry
    // may be deleted when this method returns.
    frame->SendMessage(WM_CLOSE, 0, 0);
    // The window posts its closing to the main window; a Yes is carried out now, so what comes
    // next sees the router no longer monitored (the posted request then finds no entry).
    if (::IsWindow(frame->GetSafeHwnd()) && frame->CloseRequested())
        OnChildFrameClosed(frame);
}

HRESULT CMonitorState::RemoveRouter()
{
    CRouterListBar* bar = nullptr;
    HRESULT hr = m_pMainFrame ? m_pMainFrame->GetRouterListBar(&bar) : E_UNEXPECTED;
    if (FAILED(hr))
        return hr;
    int index = -1;
    // The index is taken before the window closes, because OnChildFrameClosed selects the current
    // state's router in the list. Asked for later, it could name another router.
    bar->GetSelectedIndex(&index);
    _ROUTER_ITEM* item = nullptr;
    if (FAILED(hr = bar->GetSelectedRouter(&item)))
        return hr;
    if (CMonitorEntry* entry = item->pChildState ? EntryOf(item->pChildState) : nullptr) {
        const size_t before = m_entries.size();
        CloseEntryWindow(entry);
        // The entry may be deleted by now, so the count is compared instead. With three routers
        // monitored, a Yes leaves two and the removal goes on; a No leaves three and the command
        // ends without an error.
        if (m_entries.size() == before)
            return S_OK;
    }
    if (watchcore::MessageBoxIds(nullptr, 3718, 57344, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return S_OK;
    return bar->RemoveRouter(index);
}

HRESULT CMonitorState::StopMonitoring()
{
    _ROUTER_ITEM* item = nullptr;
    HRESULT hr = SelectedRouter(&item);
    if (FAILED(hr))
        return hr;
    if (CMonitorEntry* entry = item->pChildState ? EntryOf(item->pChildState) : nullptr)
        CloseEntryWindow(entry);
    return S_OK;
}

// ---- connection results ----

void CMonitorState::DeliverRouterMessage(const ROUTER_MESSAGE& message)
{
    CMonitorEntry* entry = EntryOfGroup(message.group);
    // The host brings the current state's messages itself.
    if (!entry || IsCurrent(entry->pChildState))
        return;
    ITLState* child = entry->pChildState;
    // Tells OnMessage that a message bubbling up from this state was carried here and counts
    // although the state is not current. A counter keeps the mark on an outer delivery when a
    // message box opened inside it lets another one run.
    ++m_nForwarding;
    child->ProcessMessage(message.group, message.msg, message.param, TRUE);
    --m_nForwarding;
}

HRESULT CMonitorState::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    // Other messages are not the root's business. Of these two, one with group 0 or a group
    // without an entry skips the test below and counts as it is.
    if (msg != MT_MODEL_ROUTER_CONNECTED && msg != MT_MODEL_ROUTER_NOT_CONNECTED)
        return S_FALSE;
    // A router's message counts once: from its own state, bubbled up while that state is
    // current, or carried here by the router's listener.
    if (CMonitorEntry* entry = group ? EntryOfGroup(group) : nullptr)
        if (m_nForwarding == 0 && !IsCurrent(entry->pChildState))
            return S_OK;
    if (msg == MT_MODEL_ROUTER_CONNECTED) {
        // From now on a failure message is ignored, until GetUserInfo starts another login or a
        // router window closes.
        m_bRouterConnected = TRUE;
        if (m_pFrame)
            m_pFrame->AbortPopup(IDCONNECTED, TRUE, nullptr);
    } else if (!m_bRouterConnected) {
        ReportNotConnected(param);
    }
    return S_OK;
}

void CMonitorState::ReportNotConnected(LPARAM reason)
{
    // Only the attempt's progress ends: the login under it stays open for another try, also when
    // the failure comes after the progress gave up.
    if (m_pMainFrame && m_pFrame && !m_pMainFrame->Popups().empty() &&
        dynamic_cast<CConnectProgressDlg*>(m_pMainFrame->Popups().back()))
        m_pFrame->AbortPopup(IDCANCEL, FALSE, nullptr);
    // This general text serves each reason that has no case of its own.
    UINT text = 3705;
    switch (reason) {
    case NCR_LOGIN_FAILED:
        text = 3706;
        break;
    case NCR_QUERY_FAILED:
        text = 3721;
        break;
    case NCR_NO_ANSWER:  // reached, then silent: not a router out of reach
        text = 3726;
        break;
    case NCR_VERSION_TOO_OLD:
        text = 3722;
        break;
    case NCR_MODEL_NOT_SUPPORTED:
        text = 3723;
        break;
    case NCR_OTHER_ROUTER:
        text = 3708;
        break;
    default:
        break;
    }
    watchcore::MessageBoxIds(m_pMainFrame ? m_pMainFrame->GetSafeHwnd() : nullptr, text, 3200,
                             MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}
