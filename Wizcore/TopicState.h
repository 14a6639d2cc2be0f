// CTopicState: a state that shows one wizard page. It keeps the page it is given and answers
// ITLTaskList with one entry (its GetName, whether it is current, its completed flag).
#pragma once

#include "Wizcore/ITLTaskList.h"
#include "Wizcore/TrellanState.h"

class CWizardTopic;

class CTopicState : public CTrellanState, public ITLTaskList {
public:
    BEGIN_INTERFACE_MAP(CTopicState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLTaskList ----
    // E_FAIL: a page heads no group.
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;
    // E_POINTER for a null argument; E_FAIL (no entry) while OnOKToSkip answers non-zero, when
    // ShowOnTask answers 0 or GetName fails; else the name, IsCurrentState and the completed flag.
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;
    // *skip = OnOKToSkip() != 0.
    HRESULT get_TaskListOKToSkip(int* skip) override;

    // The page of this state (not owned by the base).
    virtual HRESULT SetTopic(CWizardTopic* topic);
    // A page without a title takes the state's name (GetName) as its title. S_OK; E_FAIL without
    // a page.
    virtual HRESULT SetTopicTitle();
    // Non-zero: the state has a task-list entry. Default 1.
    virtual BOOL ShowOnTask();

    CWizardTopic* GetTopic() const { return m_pTopic; }
    // Shows the kept page in the wizard frame (SetTopicTitle, then CWizardFrame::NewTopic), or
    // records that it is no longer shown (the frame hides a page when it shows the next). Without a
    // frame only the record is kept. E_FAIL without a page; the frame's failure.
    HRESULT ShowTopic(bool show);
    bool IsTopicShown() const { return m_bShown; }

private:
    CWizardTopic* m_pTopic = nullptr;
    bool m_bShown = false;
};
