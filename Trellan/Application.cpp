/*
 * Runs one root state after another and ties the state machine to the message bus, the loop and
 * the windows. Run calls Start, lets the loop work until Quit, then clears up with EndTree and
 * takes the next root name, if one was left. Exit and ExitAndStart only record a request and quit
 * the loop, so the tree is torn down after the loop has returned. Bus messages reach the machine
 * on the thread that built the application.
 */
#include "Trellan/Application.h"

#include "Trellan/HostNote.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/StateTypes.h"

#include <cstdio>
#include <memory>

// Nested so that it may call the private OnBusMessage. Its lifetime is the membership: building it
// joins the bus and destroying it leaves.
class CTrellanApplication::BusMember : public CMessageTarget {
public:
    explicit BusMember(CTrellanApplication& app) : CMessageTarget(0), m_app(app) { JoinBus(); }
    ~BusMember() override { LeaveBus(); }
    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        m_app.OnBusMessage(group, message, param);
        return 0;
    }

private:
    CTrellanApplication& m_app;
};

CTrellanApplication::CTrellanApplication(CHostLoop& loop)
    : m_loop(loop), m_uiThread(std::this_thread::get_id()), m_pMachine(new CStateMachine(this))
{
    m_pMachine->AddRef();
    m_pMachine->SetExitHandler(&CTrellanApplication::ExitUnhandled, this);
    // A move that failed is told on the page the user stays on.
    m_pMachine->SetFailureHandler([](const MOVE_FAILURE& failure) { host_note::TellFailure(failure); });
    // Joined last, since a message may arrive from here on and OnBusMessage needs the machine.
    m_bus = std::make_unique<BusMember>(*this);
}

CTrellanApplication::~CTrellanApplication()
{
    // Off the bus first, so that no message is routed to a machine being torn down.
    m_bus.reset();
    EndTree();
    m_pMachine->Release();
}

void CTrellanApplication::ExitUnhandled(void* self) { static_cast<CTrellanApplication*>(self)->Exit(); }

void CTrellanApplication::OnBusMessage(DWORD group, DWORD msg, LPARAM param)
{
    // Answered on the calling thread, before the thread check, because the caller reads its
    // pointer as soon as the send returns. A pointer already filled is left alone; a filled one
    // carries a reference the caller must release.
    if (msg == MT_GET_STATE_MACHINE) {
        auto* out = reinterpret_cast<ITLStateMachine**>(param);
        if (out && !*out) {
            m_pMachine->AddRef();
            *out = m_pMachine;
        }
        return;
    }
    // States live on the user-interface thread: messages of other threads wait for the loop.
    if (std::this_thread::get_id() != m_uiThread) {
        // The task holds the machine; a task the loop never runs (posted as the host ends) lets it
        // go when it is dropped.
        struct Held {
            explicit Held(CStateMachine* m) : machine(m) { machine->AddRef(); }
            ~Held() { machine->Release(); }
            Held(const Held&) = delete;
            Held& operator=(const Held&) = delete;
            CStateMachine* machine;
        };
        // Held cannot be copied, so copies of the task share this one and its single reference.
        auto held = std::make_shared<Held>(m_pMachine);
        m_loop.Post([held, group, msg, param] { held->machine->Deliver(group, msg, param); });
        return;
    }
    m_pMachine->Deliver(group, msg, param);
}

// ---- ITLApplication ----

HRESULT CTrellanApplication::get_StateMachine(ITLStateMachine** machine)
{
    if (!machine)
        return E_POINTER;
    m_pMachine->AddRef();
    *machine = m_pMachine;
    return S_OK;
}

HRESULT CTrellanApplication::Exit()
{
    m_exitRequested = true;
    m_loop.Quit(0);
    return S_OK;
}

void CTrellanApplication::ExitFailed()
{
    m_failed = true;
    Exit();
}

HRESULT CTrellanApplication::ExitAndStart(BSTR stateName)
{
    if (!stateName)
        return E_POINTER;
    std::string name = platform::BstrToUtf8(stateName);
    SysFreeString(stateName);
    if (name.empty())
        return E_INVALIDARG;
    // With "Monitor", Run's loop ends, TakeRestart hands over "Monitor" and Start gets it. An Exit
    // before the tree has ended wins over the name.
    m_restart = name;
    m_loop.Quit(0);
    return S_OK;
}

HRESULT CTrellanApplication::put_Frame(IUnknown* frame)
{
    // The new frame gains its reference before the old one loses its own, so setting the same
    // frame again cannot destroy it.
    if (frame)
        frame->AddRef();
    if (m_pFrame)
        m_pFrame->Release();
    m_pFrame = frame;
    m_loop.SetMainWindow(m_pMainWindow);
    return S_OK;
}

HRESULT CTrellanApplication::get_Frame(IUnknown** frame)
{
    if (!frame)
        return E_POINTER;
    *frame = m_pFrame;
    if (!m_pFrame)
        return E_FAIL;
    m_pFrame->AddRef();
    return S_OK;
}

HRESULT CTrellanApplication::put_MainWindow(void* window)
{
    m_pMainWindow = window;
    m_loop.SetMainWindow(m_pMainWindow);
    return S_OK;
}

HRESULT CTrellanApplication::get_CommandLine(BSTR* line)
{
    if (!line)
        return E_POINTER;
    *line = platform::AllocBstrFromUtf8(m_commandLine);
    return *line ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTrellanApplication::get_MainWindow(void** window)
{
    if (!window)
        return E_POINTER;
    *window = m_pMainWindow;
    return m_pMainWindow ? S_OK : E_FAIL;
}

HRESULT CTrellanApplication::CreateWizardFrame(void** frame)
{
    if (!frame)
        return E_POINTER;
    *frame = nullptr;
    void* made = nullptr;
    HRESULT hr = m_loop.CreateWizardFrame(&made);
    if (FAILED(hr))
        return hr;
    // The pointer travels as void*, so the loop must hand out exactly a CWizardFrame* for this
    // cast to hold.
    auto* wizardFrame = static_cast<CWizardFrame*>(made);
    wizardFrame->SetExitCheck([this] { return IsEnding(); }, [this] { ExitFailed(); });
    put_MainWindow(wizardFrame);
    *frame = wizardFrame;
    return S_OK;
}

// ---- running ----

HRESULT CTrellanApplication::Start(const char* rootName)
{
    m_exitRequested = false;
    m_failed = false;
    m_restart.clear();
    // The main window is made once and serves later roots too; after a failure the flag stays
    // false and the next Start tries again.
    if (!m_mainWindowCreated) {
        HRESULT hr = m_loop.CreateMainWindow();
        if (FAILED(hr))
            return hr;
        m_mainWindowCreated = true;
    }
    return m_pMachine->Start(rootName);
}

void CTrellanApplication::EndTree()
{
    // The states go first, while the frame and windows still exist.
    m_pMachine->TearDown();
    if (m_pFrame) {
        IUnknown* frame = m_pFrame;
        // Cleared before the Release, so that a call back into get_Frame finds no dying frame.
        m_pFrame = nullptr;
        frame->Release();
    }
    m_pMainWindow = nullptr;
    // The loop forgets the window before the wizard frame is destroyed.
    m_loop.SetMainWindow(nullptr);
    m_loop.DestroyWizardFrame();
    // Last, because a plug-in can be unloaded only once its objects are gone.
    CoFreeUnusedLibraries();
}

std::string CTrellanApplication::TakeRestart()
{
    std::string name;
    // The swap leaves m_restart empty, so one request starts one root.
    name.swap(m_restart);
    return name;
}

int CTrellanApplication::Run(const char* rootName)
{
    std::string name = rootName ? rootName : "";
    for (;;) {
        HRESULT hr = Start(name.c_str());
        if (FAILED(hr)) {
            std::fprintf(stderr, "trellan: the state \"%s\" could not be started (0x%08X)%s\n", name.c_str(),
                         static_cast<unsigned>(hr), hr == REGDB_E_CLASSNOTREG ? ": it is not registered" : "");
            EndTree();
            return hr == REGDB_E_CLASSNOTREG ? 3 : 1;
        }
        // Returns at once when the root ended the host while it started.
        m_loop.Run();
        EndTree();
        // Taken before the next Start, which clears m_restart.
        name = TakeRestart();
        if (m_exitRequested || name.empty())
            return m_failed ? 1 : 0;
    }
}
