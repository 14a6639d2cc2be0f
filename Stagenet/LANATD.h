// CLANATD: the state "SetupLayer3\LANATD": the AppleTalk settings of a LAN. It is registered and
// shows its page, but no folder adds it and it writes nothing.
#pragma once

#include "Wizcore/TopicState.h"

class CARAPTopic;

class CLANATD : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    // Names the LAN ("LAN 99999"), shows the page; 0.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;

private:
    CARAPTopic* m_pPage = nullptr;
};
