// Values and helpers shared by the wizard's first states: the two setup-root names, the router
// chosen on the router selection page, and the hand-over of the wizard to a family's setup root.
#pragma once

#include "Hubcore/RtrInfo.h"
#include "Localsys/HostPC.h"
#include "Platform/CString.h"
#include "Wizcore/ConnectReturnMessages.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/ITLStateMachine.h"

#include <string>

#define STAGEMAIN_EXPORT __attribute__((visibility("default")))

// At most this many characters in a setup-root name (a buffer of 256 wide characters).
inline constexpr size_t kSetupRootNameMax = 255;

// The setup root added by the welcome state for "autoload.cfg".
STAGEMAIN_EXPORT extern CString SplashSetupRootName;
// The setup root added for a chosen router or service file.
STAGEMAIN_EXPORT extern CString SelectionSetupRootName;
// The router chosen on the router selection page.
STAGEMAIN_EXPORT extern RTR_INFO SelectedRouterInfo;

inline constexpr const char* kWrenPackageName = "Wren Router";
inline constexpr const char* kAutoLoadFile = "autoload.cfg";
inline constexpr DWORD MT_SETUP_AUTOLOAD_CFG_INVALID = 23006;

namespace stagemain {

std::u16string Wide(const CString& text);

// Facts of the host object; each counts as 0 when the host object cannot be had.
int PackageCount();
int RouterCount();
int ServiceSelectionEnabled();
const _PACKAGE_INFO* Package(int index);
bool IsWrenPackage(const _PACKAGE_INFO* package);
// Whether some registered package is the Wren package.
bool HasWrenPackage();
// "autoload.cfg" in the current folder.
bool AutoLoadFileExists();

// A name that becomes a file name: not empty, no separator, no "..".
bool IsSafeFileName(const CString& name);

// The package's resource module becomes the current one; failures are passed over.
// E_UNEXPECTED when the package has no product manager.
HRESULT UsePackageResources(const _PACKAGE_INFO* package);
// The package's setup root's registered name (its "SETUP" state). E_UNEXPECTED without a product
// manager; E_FAIL when the package names none.
HRESULT SetupRootName(const _PACKAGE_INFO* package, CString& name);

// Hands the wizard over: the package's resources become current, its setup root is created as
// the last child of the tree's root and named in name. The failure of any step.
HRESULT CreateSetupRoot(ITLStateMachine* machine, const _PACKAGE_INFO* package, CString& name, ITLState** root);
// Keeps info in kept, sets *next to the new root and sends it the router information.
void StartSetupRoot(ITLState* root, const RTR_INFO& info, RTR_INFO& kept, ITLState** next);
// Removes the named state when the name is set, and empties the name.
HRESULT RemoveNamedState(ITLStateMachine* machine, CString& name);

// A text of the current resource module ("" when missing).
CString ResourceText(UINT id);
// A new BSTR of a resource text. E_POINTER for null; E_OUTOFMEMORY.
HRESULT ResourceBstr(UINT id, BSTR* out);

// Copies text into a fixed field, cut to fit and always ended.
void CopyField(char* field, size_t size, const char* text);

// Copies a recorded router and the choice into a value-initialised record.
RTR_INFO RouterChoice(const _ROUTER_INFO& router);
RTR_INFO PackageChoice(const _PACKAGE_INFO* package, bool createFile);

}  // namespace stagemain
