// CTopicState: a state that shows one wizard page. It keeps the page it is given and answers
// ITLTaskList with one entry (its GetName, whether it is current, its completed flag).
#pragma once

#include "Wizcore/ITLTaskList.h"
#include "Wizcore/TrellanState.h"

#include <new>

class CWizardFrame;
class CWizardTopic;
class CWnd;

class CTopicState : public CTrellanState, public ITLTaskList {
public:
    // Destroys the page the state owns (CreateTopic), not one given with SetTopic.
    ~CTopicState() override;

    BEGIN_INTERFACE_MAP(CTopicState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLTaskList ----
    // E_FAIL: a page heads no group.
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;
    // E_POINTER for a null argument; E_FAIL (no entry) while OnOKToSkip answers non-zero (unless
    // KeepsTaskEntry), when ShowOnTask answers 0 or GetName fails; else the name, IsCurrentState
    // and the completed flag.
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;
    // *skip = OnOKToSkip() != 0, 0 while KeepsTaskEntry.
    HRESULT get_TaskListOKToSkip(int* skip) override;

    // The page of this state (not owned by the base).
    virtual HRESULT SetTopic(CWizardTopic* topic);
    // A page without a title takes its caption, else the state's display name (OnGetDisplayName),
    // else its task-list name (GetName). S_OK; E_FAIL without a page.
    virtual HRESULT SetTopicTitle();
    // Non-zero: the state has a task-list entry. Default 1.
    virtual BOOL ShowOnTask();

    CWizardTopic* GetTopic() const { return m_pTopic; }
    // Creates the state's own page, Page(CWnd* parent) with its template, as a child of the wizard
    // frame and keeps it (SetTopic); the state destroys it. The page is reachable as *page when
    // given. GetWizardFrame's failure; E_OUTOFMEMORY; E_FAIL when the window cannot be made.
    template <class Page>
    HRESULT CreateTopic(Page** page = nullptr)
    {
        CWizardFrame* frame = nullptr;
        HRESULT hr = GetWizardFrame(frame);
        if (FAILED(hr))
            return hr;
        if (!frame)
            return E_FAIL;
        Page* made = new (std::nothrow) Page(FrameWindow(frame));
        if (!made)
            return E_OUTOFMEMORY;
        hr = AdoptTopic(made);
        if (SUCCEEDED(hr) && page)
            *page = made;
        return hr;
    }
    // Shows the kept page in the wizard frame (SetTopicTitle, then CWizardFrame::NewTopic), or
    // records that it is no longer shown (the frame hides a page when it shows the next). Without a
    // frame only the record is kept. E_FAIL without a page; the frame's failure.
    HRESULT ShowTopic(bool show);
    bool IsTopicShown() const { return m_bShown; }

private:
    // Creates the page's window and takes it as the state's own page; on failure the page is
    // deleted. E_FAIL when the window cannot be made.
    HRESULT AdoptTopic(CWizardTopic* page);
    static CWnd* FrameWindow(CWizardFrame* frame);
    void DestroyOwnTopic();

    CWizardTopic* m_pTopic = nullptr;
    CWizardTopic* m_pOwnTopic = nullptr;
    bool m_bShown = false;
};
