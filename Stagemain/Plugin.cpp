// The Stagemain plug-in: the wizard's main state and its first pages.
#include "Stagemain/CommonSuperState.h"
#include "Stagemain/ProviderStates.h"
#include "Stagemain/SelectRouterState.h"
#include "Stagemain/SetupMainState.h"
#include "Stagemain/SplashState.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Stands before the factories, which take its address: objects of one source file are constructed
// in order and destroyed in reverse, so the module outlives them.
CStateModule g_module;
CStateClassFactoryT<CSetupMainState> g_setupMainFactory(&g_module);
CStateClassFactoryT<CCommonSuperState> g_commonSuperFactory(&g_module);
CStateClassFactoryT<CSplashState> g_splashFactory(&g_module);
CStateClassFactoryT<CSelectRouterState> g_selectRouterFactory(&g_module);
CStateClassFactoryT<CISPSelectionState> g_ispSelectionFactory(&g_module);
CStateClassFactoryT<CServiceProviderState> g_serviceProviderFactory(&g_module);

// The six ids differ only in their last byte, 0x01 to 0x06; a further state needs a value not yet
// used.
constexpr CLSID kSetupMainState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x01}};
constexpr CLSID kCommonSuperState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x02}};
constexpr CLSID kSplashState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x03}};
constexpr CLSID kSelectRouterState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x04}};
constexpr CLSID kISPSelectionState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x05}};
constexpr CLSID kServiceProviderState = {0x2B7E6C10, 0x4A1D, 0x4C3E, {0x9F, 0x21, 0x5D, 0x0A, 0x8B, 0x33, 0x71, 0x06}};

// Ties each factory to its id and name. CCommonSuperState::OnInit adds its children by these
// names, so a renamed state must be changed there too. The row of nulls closes the table, and new
// rows go above it.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_setupMainFactory, &kSetupMainState, "SetupMainState"},
    {&g_commonSuperFactory, &kCommonSuperState, "CommonSuperState"},
    {&g_splashFactory, &kSplashState, "SplashState"},
    {&g_selectRouterFactory, &kSelectRouterState, "SelectRouterState"},
    {&g_ispSelectionFactory, &kISPSelectionState, "ISPSelectionState"},
    {&g_serviceProviderFactory, &kServiceProviderState, "ServiceProviderState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// The module and the table are local to this source file, so the macro has to stay here, below
// them.
TRELLAN_STATE_PLUGIN(g_module, g_classes)
