// The wizard-state archive "TRELLAN.STM": the id of the current state, the main state's child
// count, then one record per state below the main state, depth first (name, child count,
// completed flag, the state's own values), then what the page left showed in its fields
// (widgetry::WritePageFields; an archive without it is read as one whose page showed nothing).
//
// Writing goes through the archiver, which stores the file beside and renames it into place
// when it is complete; a failed write leaves the previous file as it was. Reading bounds names,
// child counts, depth and the number of states, and answers a failure for any inconsistency
// (including values left unread at the end); the caller then drops whatever was built.
#pragma once

#include "Parcelo/Archiver.h"
#include "Platform/WinTypes.h"
#include "Wizcore/ITLState.h"
#include "Widgetry/PageFields.h"
#include "Wizcore/ITLStateMachine.h"

#include <string>
#include <vector>

inline constexpr const char* kWizardArchiveFile = "TRELLAN.STM";
// Raised with every change of what a state writes into its record: an archive of an earlier
// version is refused whole.
inline constexpr DWORD kWizardArchiveVersion = 4099;
inline constexpr size_t kArchiveNameMax = 255;   // a name fills a buffer of 256 wide characters
inline constexpr int kArchiveChildrenMax = 256;  // children of one state
inline constexpr int kArchiveDepthMax = 32;
inline constexpr int kArchiveStatesMax = 4096;

// Where the reader puts what it reads. A node is the sink's own handle (null: the main state).
struct IWizardTreeSink {
    virtual ~IWizardTreeSink() = default;
    // Creates the state below parent, restored, with its completed flag, and lets it read its own
    // values from ar. A failure ends the reading.
    virtual HRESULT AddRestored(void* parent, const std::u16string& name, DWORD completed, CArchiver& ar,
                                void** node) = 0;
};

// Reads the tree after the archive's version check: the current state's id into *currentId, the
// page's fields into *fields when given. S_OK; E_FAIL for a damaged or truncated archive or one out
// of bounds; a sink's failure.
HRESULT ReadWizardTree(CArchiver& ar, IWizardTreeSink& sink, LONG* currentId,
                       std::vector<widgetry::PageField>* fields = nullptr);

// A wide string of at most max characters; CArchiveException (badLength) when longer.
void ReadBoundedText(CArchiver& ar, std::u16string& text, size_t max);

// Writes the tree below root (its own values asked for with MT_SETUP_STREAM_OUT in group) and the
// fields of the page shown into file. Nothing is stored on failure.
HRESULT WriteWizardTree(ITLStateMachine* machine, ITLState* root, DWORD group, const char* file,
                        const std::vector<widgetry::PageField>& fields = {});

// Rebuilds the tree below root from file (states created with INIT_RESTORED, each told
// MT_SETUP_STREAM_IN right after its creation, then every state MT_SETUP_RESTORED once the tree is
// whole). S_OK with *target the state that was current;
// (and the page's fields in *fields when given); S_FALSE for an archive of an earlier version
// (nothing restored); a failure otherwise (a state
// that cannot take its record back too), after
// which every state made from the archive is removed again.
HRESULT RestoreWizardTree(ITLStateMachine* machine, ITLState* root, DWORD group, const char* file,
                          ITLState** target, std::vector<widgetry::PageField>* fields = nullptr);
