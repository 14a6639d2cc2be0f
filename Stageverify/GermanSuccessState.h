// CGermanSuccessState ("SetupTest\GermanSuccessState"): the success page of a setup made from a
// provider's service file. Shown only when the service file asks for it; retests the WAN
// interfaces and IP routing into the connection-test dialog, and collects the router's
// technical-support output into the support dialog. "Passed" is reported only on a real result:
// the gateway answered (15010), or the IPX route search found routes and servers (15011). Leaving
// it forward prepares the after-reboot launcher as the last page does.
#pragma once

#include "Wizcore/TopicState.h"

class CGermanSuccessDlg;
class CInterface;
class CServiceSelection;

class CGermanSuccessState : public CTopicState {
public:
    CGermanSuccessDlg* Page() const { return m_pPage; }
    // 0 idle, 1 connection test running, 2 support information being collected.
    int Mode() const { return m_mode; }
    // The help text shown for a result code (9006 when it has none of its own).
    static UINT HelpForResult(unsigned long code);

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override { return m_shown ? 0 : 1; }

private:
    // 1 (pass over) or a failure, else fills the page and answers 0.
    HRESULT DecideAndFill();
    // Logs in when the session is closed: S_OK when logged in, E_PENDING while the login runs,
    // else the failure (problem 9006 shown).
    HRESULT LoginIfNeeded();
    void NextTestStep();
    void CollectInformation();
    void Problem(UINT helpTextId);
    void Passed();

    CGermanSuccessDlg* m_pPage = nullptr;
    CInterface* m_firstWan = nullptr;
    CInterface* m_secondWan = nullptr;
    int m_firstTested = 0, m_secondTested = 0;
    int m_shown = 0;
    int m_mode = 0;
    CServiceSelection* m_selection = nullptr;
};
