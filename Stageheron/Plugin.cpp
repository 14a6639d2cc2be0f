// The Stageheron plug-in: the family setup root, its wizard folder and the family's small states,
// created by their registered names.
#include "Stageheron/DummyDState.h"
#include "Stageheron/HeronGenConfigState.h"
#include "Stageheron/HeronSState.h"
#include "Stageheron/HeronSStateSplash.h"
#include "Stageheron/WizardSState.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Stands before the factories that take its address: objects in one source file are constructed in
// order of declaration and destroyed in reverse, so the module outlives them.
CStateModule g_module;
CStateClassFactoryT<CHeronSState> g_rootFactory(&g_module);
CStateClassFactoryT<CWizardSState> g_wizardFactory(&g_module);
CStateClassFactoryT<CHeronGenConfigState> g_genConfigFactory(&g_module);
CStateClassFactoryT<CDummyDState> g_dummyFactory(&g_module);
CStateClassFactoryT<CHeronSStateSplash> g_splashFactory(&g_module);

// The five class ids differ only in their last byte, 01 to 05, so another state needs a value not
// used here.
constexpr CLSID kRootClass = {0x7A41C2E0u, 0x3B5D, 0x4E19, {0x9C, 0x27, 0x61, 0xF0, 0x8D, 0x44, 0x12, 0x01}};
constexpr CLSID kWizardClass = {0x7A41C2E0u, 0x3B5D, 0x4E19, {0x9C, 0x27, 0x61, 0xF0, 0x8D, 0x44, 0x12, 0x02}};
constexpr CLSID kGenConfigClass = {0x7A41C2E0u, 0x3B5D, 0x4E19, {0x9C, 0x27, 0x61, 0xF0, 0x8D, 0x44, 0x12, 0x03}};
constexpr CLSID kDummyClass = {0x7A41C2E0u, 0x3B5D, 0x4E19, {0x9C, 0x27, 0x61, 0xF0, 0x8D, 0x44, 0x12, 0x04}};
constexpr CLSID kSplashClass = {0x7A41C2E0u, 0x3B5D, 0x4E19, {0x9C, 0x27, 0x61, 0xF0, 0x8D, 0x44, 0x12, 0x05}};

// Each row ties a factory to its class id and registered name. The name must match the text used
// to add the state, such as the wizard folder's entry in kSteps. The null row closes the table, so
// new rows go above it.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_rootFactory, &kRootClass, "HeronSetup\\HeronSState"},
    {&g_wizardFactory, &kWizardClass, "HeronSetup\\WizardSState"},
    {&g_genConfigFactory, &kGenConfigClass, "HeronSetup\\HeronGenConfigState"},
    {&g_dummyFactory, &kDummyClass, "HeronSetup\\DummyDState"},
    {&g_splashFactory, &kSplashClass, "HeronSetup\\HeronSStateSplash"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
