// CDummyDState: a placeholder page ("HeronSetup\DummyDState", template 3100): a picture and "This
// space intentionally left blank.". Added by name only.
#pragma once

#include "Platform/CString.h"
#include "Wizcore/TopicState.h"

class CDummyDState : public CTopicState {
protected:
    // Title string 3002 (E_FAIL without it) and the page.
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward with checks: the completed flag.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;

private:
    CString m_strTitle;
};
