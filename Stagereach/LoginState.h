// CLoginState: the router login page ("QorvConnect\Login"). Passed over unless it claimed a
// refused login (23002); then it opens with help 2306 as an error. Leaving it forward checks the
// router name and the two passwords and makes them the session's credentials; the fields are
// emptied whenever the page is left or replaced, so no password stays on screen. Its archive
// record keeps whether the wizard was left on it: then it opens again as it was.
#pragma once

#include "Wizcore/TopicState.h"

class CRouterLoginTopic;

class CLoginState : public CTopicState {
public:
    bool SentBack() const { return m_bSentBack; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // Forward: the checks in order (name empty 2300, refused 2301; password empty 2302, refused
    // 2303; enable password empty 2304, refused 2305), the first failing one marking its field and
    // answering 1 with nothing stored; then the three go into the current connection.
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override { return m_bSentBack ? 0 : 1; }

private:
    HRESULT Refuse(int control, UINT help);

    CRouterLoginTopic* m_pPage = nullptr;
    bool m_bSentBack = false;
};
