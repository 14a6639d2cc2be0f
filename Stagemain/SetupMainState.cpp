#include "Stagemain/SetupMainState.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Platform/Files.h"
#include "Stagemain/StagemainShared.h"
#include "Stagemain/WizardArchive.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardTopic.h"
#include "Window/App.h"
#include "Wizcore/ITLTaskList.h"

namespace {

// The model's answer to MT_SETUP_SAVE_RESTORE_FILE: a message queued by the host for later
// delivery may still carry its address, so it never lives on a stack.
int g_saveAnswer = 0;

std::string TextOf(BSTR text)
{
    std::string out = platform::BstrToUtf8(text);
    SysFreeString(text);
    return out;
}

}  // namespace

CSetupMainState::~CSetupMainState()
{
    // The host owns the frame and destroys it with the tree; the mutexes go with their holders.
    m_pFrame = nullptr;
}

// ---- ITLSetupMain ----

HRESULT CSetupMainState::get_StartOnExit(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = platform::AllocBstrFromUtf8(m_strStartOnExit.View());
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSetupMainState::put_StartOnExit(BSTR name)
{
    if (!name)
        return E_POINTER;
    std::string text = platform::BstrToUtf8(name);
    if (text.size() > 255)
        text.resize(255);
    m_strStartOnExit = text;
    return S_OK;
}

// ---- start ----

HRESULT CSetupMainState::OnInit(DWORD)
{
    stagemain::UsePackageResources(stagemain::Package(0));

    if (FAILED(CNamedMutex::AcquireAll({{&m_ownMutex, "SetupMainState"}, {&m_monitorMutex, "Monitor"}}))) {
        const CString text = stagemain::ResourceText(IDS_SETUP_RUNNING);
        const CString caption = stagemain::ResourceText(IDS_SETUP_CAPTION);
        MessageBox(nullptr, text.GetString(), caption.GetString(), MB_OK);
        return E_FAIL;
    }

    CMessageTarget::RegisterMesageName(MT_SETUP_STREAM_IN, "Stream In");
    CMessageTarget::RegisterMesageName(MT_SETUP_STREAM_OUT, "Stream Out");
    CMessageTarget::RegisterMesageName(MT_SETUP_SAVE_RESTORE_FILE, "Save Restore File");
    CMessageTarget::RegisterMesageName(MT_SETUP_AUTOLOAD_CFG_INVALID, "Autoload CFG Invalid");

    HRESULT hr = CreateWizardFrame(m_pFrame);
    if (FAILED(hr))
        return hr;

    const DWORD attributes = GetFileAttributes(kWizardArchiveFile);
    m_nRestore = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (m_nRestore)
        return S_OK;
    return AddChildState(u"CommonSuperState", nullptr, INIT_NEW);
}

HRESULT CSetupMainState::OnEnterState(DWORD, ITLState** next)
{
    *next = nullptr;
    if (m_pFrame)
        m_pFrame->ShowWindow(SW_SHOW);
    if (!m_nRestore)
        return STATE_SHOW;
    m_nRestore = 0;
    const HRESULT restored = RestoreWizardState();
    if (restored == S_OK) {
        *next = m_pJumpTarget;
        return STATE_PASS_OVER;
    }
    // A damaged, truncated, foreign or earlier archive: nothing of it stays, the wizard starts
    // afresh.
    DeleteFile(kWizardArchiveFile);
    const CString text = stagemain::ResourceText(restored == S_FALSE ? IDS_RESTORE_EARLIER_VERSION : IDS_RESTORE_FAILED);
    const CString caption = stagemain::ResourceText(IDS_SETUP_CAPTION);
    MessageBox(nullptr, text.GetString(), caption.GetString(), MB_OK);
    HRESULT hr = AddChildState(u"CommonSuperState", nullptr, INIT_NEW);
    return FAILED(hr) ? hr : STATE_SHOW;
}

HRESULT CSetupMainState::RestoreWizardState()
{
    m_pJumpTarget = nullptr;
    m_restoredFields.clear();
    ITLState* target = nullptr;
    std::vector<widgetry::PageField> fields;
    HRESULT hr = RestoreWizardTree(StateMachine(), GetStateInterface(), GetMessageGroup(), kWizardArchiveFile, &target,
                                   &fields);
    if (hr == S_OK) {
        m_pJumpTarget = target;
        m_restoredFields = std::move(fields);
    }
    return hr;
}

HRESULT CSetupMainState::SaveWizardState()
{
    CWnd* page = m_pFrame ? m_pFrame->GetTopic() : nullptr;
    return WriteWizardTree(StateMachine(), GetStateInterface(), GetMessageGroup(), kWizardArchiveFile,
                           widgetry::ReadPageFields(page));
}

void CSetupMainState::ShowRestoredFields()
{
    if (m_restoredFields.empty())
        return;
    const std::vector<widgetry::PageField> fields = std::move(m_restoredFields);
    m_restoredFields.clear();
    ITLState* current = nullptr;
    if (!m_pFrame || !StateMachine() || FAILED(StateMachine()->GetCurrentState(&current)) || current != m_pJumpTarget)
        return;
    // A damaged archive's fields are not shown at all; the user is told.
    if (!widgetry::ShowPageFields(m_pFrame->GetTopic(), fields))
        MessageBox(nullptr, stagemain::ResourceText(IDS_RESTORE_FIELDS_REFUSED).GetString(),
                   stagemain::ResourceText(IDS_SETUP_CAPTION).GetString(), MB_OK);
}

// ---- messages ----

HRESULT CSetupMainState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_WIZARD_NEXT:
    case MT_WIZARD_BACK:
    case MT_WIZARD_JUMP:
        if (m_pFrame)
            m_pFrame->SetJumpButtonInfo(0, 0);
        return 0;
    case MT_WIZARD_TASK_LIST_REBUILD:
        RebuildTaskList();
        ShowRestoredFields();
        return 0;
    case MT_WIZARD_TASK_LIST_REMOVE:
        if (CTaskListCtrl* list = TaskList())
            list->Delete(static_cast<LONG_PTR>(param), 0);
        return 0;
    case MT_WIZARD_EXIT:
        Finish();
        return 0;
    case MT_GUI_TASK_LIST_CLICKED: {
        // Only a state of this tree is a jump target.
        auto* target = reinterpret_cast<ITLState*>(param);
        LONG id = 0;
        ITLStateMachine* machine = StateMachine();
        if (!machine || !target || FAILED(machine->GetStateId(target, &id)) ||
            FAILED(machine->GotoStateEx(target, TRANSITION_JUMP)))
            MessageBox(nullptr, "Failed on GotoStateEx", nullptr, MB_OK);
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CSetupMainState::Finish()
{
    g_saveAnswer = 0;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_SETUP_SAVE_RESTORE_FILE,
                                  reinterpret_cast<LPARAM>(&g_saveAnswer), GetMessageGroup());
    if (g_saveAnswer) {
        HRESULT hr = SaveWizardState();
        if (FAILED(hr))
            return hr;  // the host tells the user and ends the wizard
    } else {
        DeleteFile(kWizardArchiveFile);
    }
    ITLApplication* application = nullptr;
    HRESULT hr = GetApplication(&application);
    if (FAILED(hr))
        return hr;
    if (m_strStartOnExit.IsEmpty())
        hr = application->Exit();
    else
        hr = application->ExitAndStart(platform::AllocBstrFromUtf8(m_strStartOnExit.View()));
    application->Release();
    return hr;
}

// ---- task list ----

CTaskListCtrl* CSetupMainState::TaskList()
{
    CTaskListCtrl* list = nullptr;
    if (!m_pFrame || FAILED(m_pFrame->GetTaskListControl(&list)))
        return nullptr;
    return list;
}

HRESULT CSetupMainState::RebuildTaskList()
{
    CTaskListCtrl* list = TaskList();
    if (!list)
        return S_OK;
    if (!StateMachine())
        return 1;
    m_pHighlight = nullptr;
    m_pLastGroup = nullptr;
    m_pLastEntry = m_pLastEntryGroup = nullptr;
    list->Delete(0, 0);
    BuildTaskList(GetStateInterface(), 0);
    ITLState* current = nullptr;
    StateMachine()->GetCurrentState(&current);
    if (m_pHighlight)
        list->Highlight(reinterpret_cast<LONG_PTR>(m_pHighlight));
    if (m_pLastGroup && current != m_pLastGroup &&
        StateMachine()->IsDescendantState(current, m_pLastGroup) != S_OK)
        list->Collapse(reinterpret_cast<LONG_PTR>(m_pLastGroup));
    return S_OK;
}

void CSetupMainState::BuildTaskList(ITLState* state, int skip)
{
    ITLStateMachine* machine = StateMachine();
    CTaskListCtrl* list = TaskList();
    ITLTaskList* entry = nullptr;
    if (SUCCEEDED(state->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&entry))) && entry) {
        int skipIt = 0;
        if (!skip)
            entry->get_TaskListOKToSkip(&skipIt);
        if (skip || skipIt) {
            list->Delete(reinterpret_cast<LONG_PTR>(state), 0);
            skip = 1;
        } else {
            ITLState* current = nullptr;
            machine->GetCurrentState(&current);
            const bool underCurrent = current && (current == state || machine->IsDescendantState(current, state) == S_OK);
            BSTR text = nullptr;
            int flag = 0;
            if (SUCCEEDED(entry->get_TaskListTitle(&text, &flag))) {
                m_pFrame->AddTaskListTitle(TextOf(text).c_str(), reinterpret_cast<LONG_PTR>(state),
                                           reinterpret_cast<LONG_PTR>(m_pLastGroup), 1);
                text = nullptr;
                if (m_pLastGroup && current && current != m_pLastGroup &&
                    (machine->IsDescendantState(current, m_pLastGroup) != S_OK || underCurrent))
                    list->Collapse(reinterpret_cast<LONG_PTR>(m_pLastGroup));
                m_pLastGroup = state;
            } else {
                SysFreeString(text);
                text = nullptr;
                int isCurrent = 0, completed = 0;
                if (SUCCEEDED(entry->get_TaskListDlg(&text, &isCurrent, &completed))) {
                    m_pFrame->AddTaksListDlg(TextOf(text).c_str(), reinterpret_cast<LONG_PTR>(state),
                                             reinterpret_cast<LONG_PTR>(m_pLastGroup), isCurrent, completed);
                    text = nullptr;
                    m_pLastEntry = state;
                    m_pLastEntryGroup = m_pLastGroup;
                    if (underCurrent)
                        m_pHighlight = state;
                    DWORD done = 0;
                    state->get_Completed(&done);
                    list->Complete(reinterpret_cast<LONG_PTR>(state), done == STATE_DONE ? 1 : 0);
                }
            }
            SysFreeString(text);
        }
        entry->Release();
    }
    // A page with no entry of its own or above it belongs to the entry before it under the same
    // heading (the WAN address page to the address range's "Remote Addressing").
    ITLState* current = nullptr;
    if (!skip && !m_pHighlight && m_pLastEntry && m_pLastEntryGroup == m_pLastGroup &&
        SUCCEEDED(machine->GetCurrentState(&current)) && current == state)
        m_pHighlight = m_pLastEntry;
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child)
            BuildTaskList(child, skip);
    }
}
