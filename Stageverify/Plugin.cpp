// The Stageverify plug-in: the setup-and-test folder, the start of setup and the wizard's last
// pages, created by their registered names.
#include "Stageverify/SetupTestFolderState.h"
#include "Stageverify/GermanSuccessState.h"
#include "Stageverify/SetupCompletedState.h"
#include "Stageverify/StartMonitorState.h"
#include "Stageverify/StartSetupState.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Defined before the factories, which take its address: objects in one source file are constructed
// in order of definition and destroyed in reverse.
CStateModule g_module;
CStateClassFactoryT<CSetupTestFolderState> g_folderFactory(&g_module);
CStateClassFactoryT<CStartSetupState> g_startFactory(&g_module);
CStateClassFactoryT<CStartMonitorState> g_monitorFactory(&g_module);
CStateClassFactoryT<CSetupCompletedState> g_completedFactory(&g_module);
CStateClassFactoryT<CGermanSuccessState> g_successFactory(&g_module);

// The five identifiers differ only in their last byte, 0x01 to 0x05. A new class needs a value of
// its own.
constexpr CLSID kFolderClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x01}};
constexpr CLSID kStartClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x02}};
constexpr CLSID kMonitorClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x03}};
constexpr CLSID kCompletedClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x04}};
constexpr CLSID kSuccessClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x05}};

// Each row ties a factory to its identifier and registered name, so the three must be changed
// together. Row order does not follow the identifiers. New rows go above the all-null one that
// closes the table.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_folderFactory, &kFolderClass, "SetupTest\\SetupTestSS"},
    {&g_startFactory, &kStartClass, "SetupTest\\StartSetup"},
    {&g_monitorFactory, &kMonitorClass, "SetupTest\\StartMonitor"},
    {&g_successFactory, &kSuccessClass, "SetupTest\\GermanSuccessState"},
    {&g_completedFactory, &kCompletedClass, "SetupTest\\SetupCompleted"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Hands the module and the table to the plug-in macro.
TRELLAN_STATE_PLUGIN(g_module, g_classes)
