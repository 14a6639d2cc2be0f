// CWizardSState: the folder of the configuration steps proper ("HeronSetup\WizardSState"): WAN
// connections, firewall, router security, LAN addressing, DNS and WINS. It is passed over when a
// configuration template drives the setup, but for its security page where the template goes to a
// router a discovery found; leaving it forward generates the router's configuration from the
// answers (none with a template).
#pragma once

#include "Wizcore/FolderState.h"

class CWizardSState : public CFolderState {
public:
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override { return E_FAIL; }

protected:
    // A new folder adds its six children, stopping at the first failure; a restored one nothing.
    HRESULT OnInit(DWORD initFlags) override;
    // E_INVALIDARG for null next; E_POINTER without a model; 1 while a template is set (naming
    // "SetupMisc\RouterSecurity" in *next when the template goes to a router a discovery found),
    // else 0.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // E_INVALIDARG for null next; backward 0, so Back is never held; 0 with a template; otherwise
    // the result of generating the configuration (E_POINTER without a model).
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // 0 when a model exists and no template is set; else 1.
    HRESULT OnOKToSkip() override;
};
