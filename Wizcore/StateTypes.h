// Flags, state-data keys and message numbers shared by the host, the state framework and every
// state plug-in.
#pragma once

#include "Platform/WinTypes.h"
#include "Widgetry/FrameMessages.h"

// Transition flags of ITLState::EnterState and ITLState::ExitState.
enum TRANSITION_FLAGS : DWORD {
    TRANSITION_FORWARD = 0x01,   // Next
    TRANSITION_BACKWARD = 0x02,  // Back
    TRANSITION_JUMP = 0x08,      // a jump (task list, Jump button, a state naming its next state)
    TRANSITION_NO_CHECK = 0x10,  // skip input checks
};

// Values of a state's completed flag (ITLState::get_Completed): 0 not done; its task done (left
// forward); passed over on the way forward (nothing to do there on this road: no task-list entry).
enum COMPLETED_FLAG : DWORD {
    STATE_NOT_DONE = 0,
    STATE_DONE = 1,
    STATE_PASSED_OVER = 2,
};

// Init flags of ITLState::Init and ITLState::AddChildState.
enum INIT_FLAGS : DWORD {
    INIT_NEW = 0,       // a new state: builds its own children
    INIT_RESTORED = 1,  // rebuilt from the wizard-state archive: children come from the archive
};

// Keys of the data a state publishes to its subtree (values are pointer-sized).
enum STATE_DATA_KEY : DWORD {
    STATE_DATA_MODEL = 100,                    // CModel* of the router being set up
    STATE_DATA_LAYER2_NODE = 20000,            // layer-2 node the subtree configures
    STATE_DATA_ENCAPSULATION_UNKNOWN = 20001,  // non-zero: the user does not know the encapsulation
    STATE_DATA_BACKUP_CONNECTION = 20002,      // 1 on the backup-connection folder
    STATE_DATA_MAX_FR_NODES = 20010,
    STATE_DATA_MAX_BRI_PPP_NODES = 20011,
    STATE_DATA_MAX_WAN_CONNECTIONS = 20020,
    STATE_DATA_MAX_ISP_CONNECTIONS = 20021,    // 0 = no limit
    STATE_DATA_MAX_RCN_CONNECTIONS = 20022,    // 0 = no limit
    STATE_DATA_ADDITIONAL_CONNECTION = 20023,  // 1 on a further WAN connection's folder
    STATE_DATA_WAN_BOOTSTRAP_STATE = 20060,    // name of the state to add first in a WAN connection
};

// Answers of OnEnterState / OnExitState.
inline constexpr HRESULT STATE_SHOW = 0;       // enter: show this state; exit: leave it
inline constexpr HRESULT STATE_PASS_OVER = 1;  // enter: pass over it
inline constexpr HRESULT STATE_STAY = 1;       // exit: stay on it

// Messages of the state tree; the frame's (101, 102, 105, 20001, 500001 to 500011) are in
// Widgetry/FrameMessages.h. 105's parameter is the ITLState* to jump to, 500007's the one clicked.
inline constexpr DWORD MT_WIZARD_TASK_LIST_REBUILD = 103;  // sent by the host to the root only
inline constexpr DWORD MT_WIZARD_TASK_LIST_REMOVE = 104;   // to the root only; param = the state
// param = address of an ITLStateMachine* (null on entry); the host fills it with a counted
// reference, which the sender releases.
inline constexpr DWORD MT_GET_STATE_MACHINE = 20002;
inline constexpr DWORD MT_SETUP_STREAM_IN = 20501;
inline constexpr DWORD MT_SETUP_STREAM_OUT = 20502;
inline constexpr DWORD MT_SETUP_SAVE_RESTORE_FILE = 20503;
// Broadcast from the main state once a restored tree is whole: a state whose children came from
// the archive after its own record gives them what they take from it. A failure fails the restore.
inline constexpr DWORD MT_SETUP_RESTORED = 20505;
inline constexpr DWORD MT_STATE_REBUILD = 21006;

// Registry: the product key under HKEY_LOCAL_MACHINE and its "States" key, and the prefix of a
// state class's description under HKEY_CLASSES_ROOT "CLSID".
inline constexpr const char* kTrellanProductKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan";
inline constexpr const char* kTrellanStatesKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\States";
inline constexpr const char* kTrellanStateDescription = "Kolvex Trellan State ";
