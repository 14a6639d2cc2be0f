/*
 * Ties a state to its wizard page and its task-list entry. m_pTopic is the page to show and
 * m_pOwnTopic the one to delete; AdoptTopic makes them equal, but a later SetTopic can part them.
 * ShowTopic titles the page before handing it to the frame. Both skip tests of the task list let a
 * passed-over mark outrank KeepsTaskEntry, which in turn outranks OnOKToSkip.
 */
#include "Wizcore/TopicState.h"

#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"

CTopicState::~CTopicState() { DestroyOwnTopic(); }

// This conversion needs the full CWizardFrame type, which the header's CreateTopic template sees
// only as a forward declaration.
CWnd* CTopicState::FrameWindow(CWizardFrame* frame) { return frame; }

HRESULT CTopicState::AdoptTopic(CWizardTopic* page)
{
    if (!page->CreateTopic()) {
        delete page;
        return E_FAIL;
    }
    // The old page goes only after the new window exists, so a failed creation leaves the previous
    // page usable.
    DestroyOwnTopic();
    m_pOwnTopic = page;
    return SetTopic(page);
}

void CTopicState::DestroyOwnTopic()
{
    if (!m_pOwnTopic)
        return;
    // A page given through SetTopic is not owned, so m_pTopic is cleared only when it would
    // dangle.
    if (m_pTopic == m_pOwnTopic)
        m_pTopic = nullptr;
    delete m_pOwnTopic;  // its window goes with it
    m_pOwnTopic = nullptr;
}

HRESULT CTopicState::get_TaskListTitle(BSTR* title, int* flag)
{
    if (title)
        *title = nullptr;
    if (flag)
        *flag = 0;
    return E_FAIL;
}

HRESULT CTopicState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (!text || !isCurrent || !completed)
        return E_POINTER;
    *text = nullptr;
    *isCurrent = 0;
    *completed = 0;
    DWORD done = STATE_NOT_DONE;
    get_Completed(&done);
    if (done == STATE_PASSED_OVER)
        return E_FAIL;
    HRESULT skip = KeepsTaskEntry() ? 0 : OnOKToSkip();
    if (FAILED(skip))
        return skip;
    if (skip != 0 || !ShowOnTask())
        return E_FAIL;
    CString name;
    HRESULT hr = GetName(name);
    if (FAILED(hr))
        return hr;
    BOOL current = FALSE;
    if (SUCCEEDED(IsCurrentState(&current)))
        *isCurrent = current ? 1 : 0;
    *completed = done == STATE_DONE ? 1 : 0;
    *text = platform::AllocBstrFromUtf8(name.View());
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTopicState::get_TaskListOKToSkip(int* skip)
{
    if (!skip)
        return E_POINTER;
    DWORD done = STATE_NOT_DONE;
    get_Completed(&done);
    // A failing OnOKToSkip gives *skip = 0 here, whereas get_TaskListDlg returns the failure
    // itself.
    HRESULT hr = done == STATE_PASSED_OVER ? 1 : KeepsTaskEntry() ? 0 : OnOKToSkip();
    *skip = (SUCCEEDED(hr) && hr != 0) ? 1 : 0;
    return S_OK;
}

HRESULT CTopicState::SetTopic(CWizardTopic* topic)
{
    m_pTopic = topic;
    return S_OK;
}

HRESULT CTopicState::SetTopicTitle()
{
    if (!m_pTopic)
        return E_FAIL;
    CString title;
    m_pTopic->GetTitle(title);
    if (!title.IsEmpty())
        return S_OK;
    CString name;
    if (::IsWindow(m_pTopic->m_hWnd))
        m_pTopic->GetWindowText(name);
    // Each source is tried only while name is still empty; GetName comes last.
    if (name.IsEmpty() && (FAILED(OnGetDisplayName(name)) || name.IsEmpty()) && FAILED(GetName(name)))
        name = "";
    if (!name.IsEmpty())
        m_pTopic->SetTitle(name);
    return S_OK;
}

BOOL CTopicState::ShowOnTask() { return TRUE; }

HRESULT CTopicState::ShowTopic(bool show)
{
    if (!m_pTopic)
        return E_FAIL;
    m_bShown = show;
    CWizardFrame* frame = nullptr;
    if (!show || FAILED(GetWizardFrame(frame)) || !frame)
        return S_OK;
    SetTopicTitle();
    return frame->NewTopic(&m_pTopic);
}
