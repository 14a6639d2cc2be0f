/*
 * Keeps a connection's backup and the wizard's tree in step. The folder works out whether a backup
 * is possible and stores the answer in its state data, where the page beneath it reads it to
 * decide whether it is skipped. Leaving the page forward compares the chosen answer with the
 * router data and creates or removes the backup. The backup's node is kept as a pointer under the
 * folder's own STATE_DATA_LAYER2_NODE, hiding the main connection's value from the states below.
 * After that key changes a rebuild is broadcast, so that states depending on it look it up again.
 */
#include "Stagewide/WANBackupStates.h"

#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/Archiver.h"
#include "Stagewide/WanConnections.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/PortPicture.h"
#include "Wizcore/StateTypes.h"

namespace {

// Gives null for a null state, an unreadable key and a key holding 0 alike, so callers need just
// one test.
CLayer2Node* NodeOf(ITLState* state)
{
    DWORD_PTR value = 0;
    return state && SUCCEEDED(state->GetData(STATE_DATA_LAYER2_NODE, &value)) ? reinterpret_cast<CLayer2Node*>(value)
                                                                               : nullptr;
}

// Accepts null and passes it on, which lets calls be nested: ParentOf(ParentOf(this)) needs no
// check between the steps.
ITLState* ParentOf(ITLState* state)
{
    ITLState* parent = nullptr;
    return state && SUCCEEDED(state->get_Parent(&parent)) ? parent : nullptr;
}

// Sent from the root, so states outside the backup folder hear it too. The 0 parameter matters:
// CWANIFSState takes up its connection again only when the parameter is 0.
void Rebuild(CTrellanState& state, ITLStateMachine* machine)
{
    ITLState* root = nullptr;
    if (machine && SUCCEEDED(machine->GetRootState(&root)) && root)
        state.BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
}

}  // namespace

// ---- the backup folder ----

HRESULT CWANBackupDSState::OnInit(DWORD initFlags)
{
    if (widgetry::LoadText(4502).IsEmpty())
        return E_FAIL;
    HRESULT hr = SetData(STATE_DATA_LAYER2_NODE, 0);
    Rebuild(*this, StateMachine());
    // Possible is the starting assumption; CheckBackupPossible replaces it once the folder is
    // entered or a router connects.
    if (SUCCEEDED(hr))
        hr = SetData(STATE_DATA_BACKUP_CONNECTION, 1);
    // Only a new folder adds its page here. Any other start ends with the two keys set and no
    // child added.
    if (initFlags != INIT_NEW)
        return hr;
    return AddChildStateWithOverride(u"SetupWAN\\SelectBackupDState", nullptr, INIT_NEW);
}

// Takes the main connection from the parent, because this folder's own key names the backup. The
// answer is stored for the page's CheckSkip as well as returned; if the question itself fails, the
// stored value stays as it was.
HRESULT CWANBackupDSState::CheckBackupPossible()
{
    CLayer2Node* main = NodeOf(ParentOf(this));
    CRouterData* data = nullptr;
    if (main == nullptr || FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    int possible = 0;
    HRESULT hr = wan::IsBackupPossible(*data, main, &possible);
    if (FAILED(hr))
        return hr;
    hr = SetData(STATE_DATA_BACKUP_CONNECTION, static_cast<DWORD_PTR>(possible));
    return possible ? hr : 1;
}

HRESULT CWANBackupDSState::OnEnterState(DWORD, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // The 1 that stands for no possible backup is also the answer that passes the folder over.
    return CheckBackupPossible();
}

HRESULT CWANBackupDSState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_MODEL_BROADCAST_ROUTER_CONNECTED:
        // Run for the value it stores: its result is dropped, so having no possible backup does
        // not become the answer to the broadcast.
        CheckBackupPossible();
        return 0;
    case MT_SETUP_STREAM_IN:
        return param ? StreamIn(*reinterpret_cast<CArchiver*>(param)) : E_POINTER;
    case MT_SETUP_STREAM_OUT:
        return param ? StreamOut(*reinterpret_cast<CArchiver*>(param)) : E_POINTER;
    default:
        return 1;
    }
}

// Must read in exactly the order StreamOut writes: a flag, the two identities only when the flag
// is 1, then whether a backup is possible. A folder whose backup is node 7 on interface 3 is
// stored as 1, 3, 7, 1, and one without a backup as 0, 1.
HRESULT CWANBackupDSState::StreamIn(CArchiver& ar)
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    try {
        int has = 0;
        ar >> has;
        HRESULT hr = S_OK;
        if (has == 1) {
            long interfaceID = 0, nodeID = 0;
            ar >> interfaceID >> nodeID;
            CInterface* itf = nullptr;
            CLayer2Node* backup = nullptr;
            // The identities are looked up in the present router data, so that data has to be
            // there before the restore. A lookup that succeeds but yields null is turned into
            // E_FAIL.
            if (FAILED(hr = data->GetInterfaceByID(interfaceID, &itf)) || itf == nullptr ||
                FAILED(hr = itf->GetLayer2NodeByID(nodeID, &backup)) || backup == nullptr)
                return FAILED(hr) ? hr : E_FAIL;
            hr = SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(backup));
            Rebuild(*this, StateMachine());
        }
        // Read even if storing the node failed, so that the archive is left at the end of this
        // folder's record.
        int value = 0;
        ar >> value;
        return FAILED(hr) ? hr : SetData(STATE_DATA_BACKUP_CONNECTION, static_cast<DWORD_PTR>(value != 0));
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
}

HRESULT CWANBackupDSState::StreamOut(CArchiver& ar)
{
    // The folder holds its own key from its start: null while there is no backup.
    CLayer2Node* backup = NodeOf(this);
    // Identities are written because a node's address means nothing in a later run. They are
    // collected before the first write, so a failed lookup leaves nothing of this record in the
    // archive.
    long interfaceID = 0, nodeID = 0;
    if (backup) {
        CInterface* itf = nullptr;
        HRESULT hr = backup->GetParent(&itf);
        if (FAILED(hr) || itf == nullptr || FAILED(hr = itf->GetUniqueID(&interfaceID)) ||
            FAILED(hr = backup->GetUniqueID(&nodeID)))
            return FAILED(hr) ? hr : E_FAIL;
    }
    DWORD_PTR possible = 0;
    HRESULT hr = GetData(STATE_DATA_BACKUP_CONNECTION, &possible);
    if (FAILED(hr))
        return hr;
    ar << (backup ? 1 : 0);
    if (backup)
        ar << interfaceID << nodeID;
    ar << static_cast<int>(possible);
    return S_OK;
}

// Asks afresh instead of using the stored flag, so the title follows the router data as it is now;
// the flag is updated on the way.
HRESULT CWANBackupDSState::get_TaskListTitle(BSTR* title, int* flag)
{
    if (title == nullptr || flag == nullptr)
        return E_INVALIDARG;
    if (CheckBackupPossible() == 1)
        return E_FAIL;
    return CFolderState::get_TaskListTitle(title, flag);
}

HRESULT CWANBackupDSState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4502);
    return S_OK;
}

HRESULT CWANBackupDSState::GetName(CString& name)
{
    name = widgetry::LoadText(4502);
    return S_OK;
}

// ---- the backup page ----

CSelectBackupDlg::CSelectBackupDlg(CWnd* parent) : CWizardTopic(IDD, parent)
{
    m_nHelpPaneID = kHelpPane;
    m_nWinHelpID = 2018;
}

BOOL CSelectBackupDlg::OnInitDialog()
{
    SetHelpID(7530);
    SetHelpID(kYes, 4519, 7531, -1);
    SetHelpID(kNo, 4520, 7532, -1);
    CWizardTopic::OnInitDialog();
    return TRUE;
}

// The page object can exist before its window does, and GetDlgItem needs a valid handle, hence the
// window test first.
HRESULT CSelectBackupDlg::SetUseBackup(BOOL use)
{
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kYes) || !GetDlgItem(kNo))
        return E_FAIL;
    CheckRadioButton(kYes, kNo, use ? kYes : kNo);
    return S_OK;
}

// Only the Yes button is asked, so a page with neither button checked reads as No.
HRESULT CSelectBackupDlg::GetUseBackup(BOOL* use)
{
    if (use == nullptr)
        return E_POINTER;
    if (!::IsWindow(m_hWnd) || !GetDlgItem(kYes))
        return E_FAIL;
    *use = IsDlgButtonChecked(kYes) ? TRUE : FALSE;
    return S_OK;
}

HRESULT CSelectBackupDState::OnInit(DWORD)
{
    if (widgetry::LoadText(4507).IsEmpty())
        return E_FAIL;
    // Only lack of memory stops the state. After another failure it lives on, possibly without a
    // page, which is why m_pPage is tested before each use.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Two levels up, past the backup folder: reading the key from the page itself would find the
// folder's value, the backup, not the connection being backed up.
CLayer2Node* CSelectBackupDState::MainConnection() { return NodeOf(ParentOf(ParentOf(this))); }

void CSelectBackupDState::BroadcastRebuild() { Rebuild(*this, StateMachine()); }

// Answers 1 to skip and 0 to show, from the flag the folder stored. Both count as success, so
// callers test FAILED first and then compare with 1.
HRESULT CSelectBackupDState::CheckSkip()
{
    DWORD_PTR possible = 0;
    const HRESULT hr = GetData(STATE_DATA_BACKUP_CONNECTION, &possible);
    if (FAILED(hr))
        return hr;
    return possible ? 0 : 1;
}

HRESULT CSelectBackupDState::OnEnterState(DWORD, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    const HRESULT skip = CheckSkip();
    if (FAILED(skip) || skip == 1)
        return skip;
    CLayer2Node* main = MainConnection();
    if (main == nullptr)
        return E_POINTER;
    CInterface* backupItf = nullptr;
    if (m_pPage) {
        // The buttons start from what the router data holds, not from an earlier answer. S_OK and
        // an interface are both required for Yes.
        m_pPage->SetUseBackup(main->GetBackupInterface(&backupItf) == S_OK && backupItf ? TRUE : FALSE);
        CInterface* itf = nullptr;
        main->GetParent(&itf);
        ShowPortPicture(m_pPage, CSelectBackupDlg::kPort, itf, 503);
    }
    ShowTopic(true);
    return 0;
}

HRESULT CSelectBackupDState::OnExitState(DWORD flags, ITLState** next)
{
    if (next == nullptr)
        return E_INVALIDARG;
    *next = nullptr;
    // Going back or leaving unchecked discards the choice: the router data and the tree stay as
    // they were.
    if (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK))
        return 0;
    const HRESULT hr = Apply();
    // SUCCEEDED accepts 1 as well, so it is excluded by hand: such an answer is returned without
    // marking the page completed.
    if (SUCCEEDED(hr) && hr != 1)
        put_Completed(1);
    return hr;
}

// Acts only on a difference between the answer and the router data. Yes with a backup present, or
// No without one, changes nothing, so passing the page forward twice does not create a second
// backup.
HRESULT CSelectBackupDState::Apply()
{
    CLayer2Node* main = MainConnection();
    if (main == nullptr)
        return E_POINTER;
    CInterface* backupItf = nullptr;
    const bool has = main->GetBackupInterface(&backupItf) == S_OK && backupItf;
    BOOL yes = FALSE;
    if (!m_pPage || FAILED(m_pPage->GetUseBackup(&yes)))
        return E_FAIL;
    if (yes && !has)
        return AddBackup(main);
    if (!yes && has)
        return RemoveBackup(main);
    return S_OK;
}

HRESULT CSelectBackupDState::AddBackup(CLayer2Node* main)
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    CLayer2Node* backup = nullptr;
    HRESULT hr = wan::CreateBackupConnection(*data, main, &backup);
    if (FAILED(hr))
        return hr;
    ITLState* folder = ParentOf(this);
    // The node goes into the folder before the settings folder is added, because CWANIFSState
    // looks its connection up through this folder as it starts.
    hr = folder ? folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(backup)) : E_POINTER;
    BroadcastRebuild();
    if (FAILED(hr))
        return hr;
    return AddSiblingStateWithOverride(u"SetupWAN\\WANIFSState", nullptr, INIT_NEW);
}

// Relies on the settings folder being the folder's last child and the page its first. With the
// page alone the count is 1 and nothing is removed; with both it is 2 and the child at index 1
// goes. The count test is what keeps the page from removing itself.
void CSelectBackupDState::RemoveSettingsFolder()
{
    ITLState* folder = ParentOf(this);
    int count = 0;
    ITLState* last = nullptr;
    if (folder && StateMachine() && SUCCEEDED(folder->get_ChildCount(&count)) && count > 1 &&
        SUCCEEDED(folder->GetChildState(count - 1, &last)) && last)
        StateMachine()->RemoveState(last);
}

HRESULT CSelectBackupDState::RemoveBackup(CLayer2Node* main)
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || data == nullptr)
        return E_POINTER;
    CLayer2Node* backup = nullptr;
    // The result is not tested until the tree is cleared: the settings folder has to go whether or
    // not the node is found.
    HRESULT hr = wan::FindBackupConnection(*data, main, &backup);
    ITLState* folder = ParentOf(this);
    // The key is cleared and the settings folder removed before the router data changes, so the
    // tree no longer refers to the node when it is taken out.
    if (folder)
        folder->SetData(STATE_DATA_LAYER2_NODE, 0);
    BroadcastRebuild();
    RemoveSettingsFolder();
    // The main connection names a backup interface but no backup node was found, so dropping that
    // reference is all that is left to do.
    if (FAILED(hr))
        return main->SetBackupInterface(nullptr);
    // Every reference to the backup goes with it, the NAT service outside it included.
    return wan::RemoveBackupConnection(main, backup);
}

// Rebuilds the tree's side of a backup already in the router data. It ends like AddBackup but
// creates no connection.
HRESULT CSelectBackupDState::RestoreBackup()
{
    CRouterData* data = nullptr;
    CLayer2Node* main = MainConnection();
    if (FAILED(GetRouterData(data)) || data == nullptr || main == nullptr)
        return E_POINTER;
    CLayer2Node* backup = nullptr;
    HRESULT hr = wan::FindBackupConnection(*data, main, &backup);
    if (FAILED(hr))
        return S_OK;  // no backup to restore: the broadcast goes on to every later state
    ITLState* folder = ParentOf(this);
    hr = folder ? folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(backup)) : E_POINTER;
    BroadcastRebuild();
    if (FAILED(hr))
        return hr;
    return AddSiblingStateWithOverride(u"SetupWAN\\WANIFSState", nullptr, INIT_NEW);
}

HRESULT CSelectBackupDState::OnMessage(DWORD, DWORD msg, LPARAM)
{
    if (msg != MT_MODEL_BROADCAST_ROUTER_CONNECTED)
        return 1;
    // Removed before anything is decided, since it was built from the earlier data. Without this,
    // each new connection to a router with a backup would add one more settings folder.
    RemoveSettingsFolder();
    const HRESULT skip = CheckSkip();
    if (FAILED(skip))
        return skip;
    if (skip == 1)
        return 0;
    return RestoreBackup();
}

HRESULT CSelectBackupDState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (!text || !isCurrent || !completed)
        return E_INVALIDARG;
    // Unless KeepsTaskEntry holds the entry, a page that would be skipped refuses it with E_FAIL.
    if (!KeepsTaskEntry() && CheckSkip() == 1)
        return E_FAIL;
    return CTopicState::get_TaskListDlg(text, isCurrent, completed);
}

HRESULT CSelectBackupDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(4507);
    return S_OK;
}

HRESULT CSelectBackupDState::GetName(CString& name)
{
    name = widgetry::LoadText(4523);
    return S_OK;
}
