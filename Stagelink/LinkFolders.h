// The two folders of a WAN connection's line and link pages: "SetupLayer12\WANLayer1DSState"
// (the ISDN line: analog port numbers, local numbers, switch type and SPIDs, detection) and
// "SetupLayer12\WANLayer2DSState" (the link: connection type, connection information, remote
// numbers, PPP, DLCI). The link folder keeps whether the user does not know the encapsulation
// (STATE_DATA_ENCAPSULATION_UNKNOWN) and archives it with the wizard's state.
#pragma once

#include "Wizcore/TopicState.h"
#include "Wizcore/TrellanState.h"

class CWANLayer1DSState : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
};

class CWANLayer2DSState : public CTopicState {
protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    // MT_SETUP_STREAM_IN / OUT (param: the archiver): the one int of the folder's record.
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    // E_FAIL: the folder has no title.
    HRESULT GetName(CString& name) override;
};
