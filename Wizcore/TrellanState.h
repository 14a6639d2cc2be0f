// CTrellanState: the base of every setup and monitor state of the plug-ins. Beside CState it reaches
// the router model published by the family setup root (state data STATE_DATA_MODEL), the router's
// package, the wizard frame (the application's main window), adds children under a package's
// replacement name, and carries the skippable-name override of page states.
#pragma once

#include "Platform/CString.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/State.h"

class CModel;
class CRouterData;
class CWizardFrame;
struct IProductManager;

class CTrellanState : public CState {
public:
    // The model of the setup (STATE_DATA_MODEL on this state or an ancestor); null with the
    // lookup's failure (E_FAIL) when none is published.
    HRESULT GetModel(CModel*& model);
    // The router data of that model (CModel::GetRouterData). E_FAIL when there is no model; the
    // model's failure.
    HRESULT GetRouterData(CRouterData*& routerData);
    // The application's main window. E_UNEXPECTED without a machine or application, E_FAIL
    // while no main window is set.
    HRESULT GetWizardFrame(CWizardFrame*& frame);
    // Asks the host for the wizard frame as the application's main window (the root state does,
    // once); the host owns it. The failures of GetApplication and ITLApplication::CreateWizardFrame.
    HRESULT CreateWizardFrame(CWizardFrame*& frame);
    // The host's application object with a reference for the caller. E_UNEXPECTED without a
    // machine; the query's failure.
    HRESULT GetApplication(ITLApplication** application);
    // The router's package's product manager, borrowed: the model's router package when a model
    // exists, else the first registered package. E_POINTER for null; E_FAIL when there is none.
    HRESULT GetProductManager(IProductManager** manager);
    // ITLState::AddChildState on this state, or on its parent, after the product manager has had
    // the chance to replace the name (GetStateName answering S_OK). E_UNEXPECTED without a parent.
    HRESULT AddChildStateWithOverride(LPCWSTR name, ITLState** child, DWORD initFlags);
    HRESULT AddSiblingStateWithOverride(LPCWSTR name, ITLState** child, DWORD initFlags);

    // The skip name of a page the user may mark "skip" (empty: the state is not skippable).
    const CString& GetSkipName() const { return m_strSkipName; }

protected:
    void SetSkipName(const char* name) { m_strSkipName = name; }
    // The skip name from the current resource module's string id. E_FAIL when it is missing.
    HRESULT LoadSkipName(UINT stringId);
    // Records that the page was left (forward = flags & TRANSITION_FORWARD) when a skip name,
    // a model and its router data exist; their failures are passed over.
    HRESULT RecordSkipVisit(DWORD transitionFlags);

    // With a skip name: whether the user marked it skipped (0 without router data); S_OK.
    HRESULT IsSkippable(int* skippable) override;
    // With a skip name: a new BSTR of it and *registered = 1; without one, CState's default.
    HRESULT OnRegisterStateForSkipping(BSTR* name, int* registered) override;
    // With a skip name and router data: clears the skipped mark. S_OK.
    HRESULT OnSetStateUnskippable() override;
    // Non-zero: the state does not apply now. Default 0.
    virtual HRESULT OnOKToSkip();
    // The short title of the state; default the display name.
    virtual HRESULT GetName(CString& name);
    // Whether the state's task-list entry stays whatever its skip test answers now: the user is on
    // its page, or left it forward on this road (the answers given there may make the test pass
    // it over next time).
    bool KeepsTaskEntry();

private:
    HRESULT AddWithOverride(ITLState* parent, LPCWSTR name, ITLState** child, DWORD initFlags);
    // The wizard frame that call of the application answers; E_FAIL for none.
    HRESULT FrameFromApplication(HRESULT (ITLApplication::*call)(void**), CWizardFrame*& frame);

    CString m_strSkipName;
};
