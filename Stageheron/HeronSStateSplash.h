// CHeronSStateSplash: the family welcome page ("HeronSetup\HeronSStateSplash", template 3105),
// which the wizard's first folder adds when a single package is installed. It is never skipped and
// registers no skip name; on Next the base hands the wizard to the family setup root.
#pragma once

#include "Stagemain/BaseSplashState.h"

class CHeronSStateSplash : public CBaseSplashState {
protected:
    // E_FAIL without the application; makes the page with the wizard frame as parent, titled
    // string 3022, and shows it.
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT IsSkippable(int* skipped) override;
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    HRESULT OnSetStateUnskippable() override { return 0; }
};
