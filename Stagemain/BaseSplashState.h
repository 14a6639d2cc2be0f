// CBaseSplashState: the welcome-page state, the base of "SplashState" and of a family's own
// splash. It passes over the page when routers are recorded already and, for the single Wren
// package, applies "autoload.cfg" on Next by handing the wizard over to the family setup root.
#pragma once

#include "Hubcore/RtrInfo.h"
#include "Platform/CString.h"
#include "Stagemain/StagemainShared.h"
#include "Wizcore/TrellanState.h"

class CWizardTopic;

class STAGEMAIN_EXPORT CBaseSplashState : public CTrellanState {
public:
    CBaseSplashState();
    // Deletes the page.
    ~CBaseSplashState() override;

    int AutoLoad() const { return m_bAutoLoad; }
    int HandedOver() const { return m_bHandedOver; }
    const CString& SetupStateName() const { return m_szSetupStateName; }
    CWizardTopic* Page() const { return m_pPage; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;

    // Non-zero: the page is passed over (routers recorded and nothing to apply).
    HRESULT OnOKToSkip() override;
    // 1 for the single Wren package with service selection on and "autoload.cfg" present.
    static int IsAutoLoadExists();
    HRESULT ReadSkippedDialogs();

    // The derived class makes the page in its OnInit; the base deletes it.
    void SetPage(CWizardTopic* page) { m_pPage = page; }

private:
    HRESULT AutoLoadFailed();

    int m_bAutoLoad;
    int m_bHandedOver = 0;
    CString m_szSetupStateName;
    RTR_INFO m_RtrInfo{};
    CWizardTopic* m_pPage = nullptr;
};
