// CTrellanApplication: the host's application object. It owns the state machine, joins the message
// bus (group 0) to route bus messages to the states on the user-interface thread, keeps the main
// window (the wizard frame the loop makes when the root asks for it) and the monitor's frame, and
// runs root states one after the other: ExitAndStart ends the running tree (every state released,
// the frame destroyed, unused plug-ins unloaded) before the next root is created.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/Com.h"
#include "Trellan/HostLoop.h"
#include "Trellan/StateMachine.h"
#include "Wizcore/ITLApplication.h"

#include <memory>
#include <string>
#include <thread>

class CTrellanApplication : public CCOMObject, public ITLApplication {
public:
    // loop: the user-interface loop; the calling thread is the user-interface thread.
    explicit CTrellanApplication(CHostLoop& loop);
    ~CTrellanApplication() override;

    BEGIN_INTERFACE_MAP(CTrellanApplication)
    INTERFACE_ENTRY(ITLApplication)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLApplication ----
    HRESULT get_StateMachine(ITLStateMachine** machine) override;
    HRESULT Exit() override;
    HRESULT ExitAndStart(BSTR stateName) override;
    HRESULT put_Frame(IUnknown* frame) override;
    HRESULT get_Frame(IUnknown** frame) override;
    HRESULT put_MainWindow(void* window) override;
    HRESULT get_MainWindow(void** window) override;
    // The loop's wizard frame becomes the main window. When the wizard's exit (20001) does not
    // end the host (its state could not be saved), the frame tells the user and the host ends
    // with the status of a failure.
    HRESULT CreateWizardFrame(void** frame) override;
    HRESULT get_CommandLine(BSTR* line) override;

    // The arguments get_CommandLine answers, as the program received them.
    void SetCommandLine(std::string line) { m_commandLine = std::move(line); }

    // Starts rootName and runs the loop; after an ExitAndStart the next root, until the host
    // ends. 0 when it ended through Exit (or the end of the loop), 1 when it ended through
    // ExitFailed or a root could not start, 3 when its name is not registered.
    int Run(const char* rootName);
    // Creates the main window and starts a root without running the loop (Run's first step).
    HRESULT Start(const char* rootName);
    // Ends the running tree: releases every state, the frame and the main window.
    void EndTree();
    // The root name that ExitAndStart asked for ("" when none), taken by Run.
    std::string TakeRestart();
    bool ExitRequested() const { return m_exitRequested; }
    // Ends the host as Exit does, with the status of a failure (the wizard's state could not be
    // saved as it ended).
    void ExitFailed();
    // Exit or ExitAndStart was asked for.
    bool IsEnding() const { return m_exitRequested || !m_restart.empty(); }

    CStateMachine& Machine() { return *m_pMachine; }
    CHostLoop& Loop() { return m_loop; }

private:
    class BusMember;
    void OnBusMessage(DWORD group, DWORD msg, LPARAM param);
    static void ExitUnhandled(void* self);

    CHostLoop& m_loop;
    std::thread::id m_uiThread;
    CStateMachine* m_pMachine;
    std::unique_ptr<BusMember> m_bus;
    IUnknown* m_pFrame = nullptr;
    void* m_pMainWindow = nullptr;
    std::string m_restart;
    std::string m_commandLine;
    bool m_exitRequested = false;
    bool m_failed = false;
    bool m_mainWindowCreated = false;
};
