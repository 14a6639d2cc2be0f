// The Stageverify plug-in: the setup-and-test folder and the start of setup, created by their
// registered names.
#include "Stageverify/SetupTestFolderState.h"
#include "Stageverify/StartSetupState.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CSetupTestFolderState> g_folderFactory(&g_module);
CStateClassFactoryT<CStartSetupState> g_startFactory(&g_module);

constexpr CLSID kFolderClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x01}};
constexpr CLSID kStartClass = {0x6B92E1D7u, 0x2A48, 0x4C3E, {0x95, 0x0D, 0x7F, 0x31, 0xAC, 0x68, 0x20, 0x02}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_folderFactory, &kFolderClass, "SetupTest\\SetupTestSS"},
    {&g_startFactory, &kStartClass, "SetupTest\\StartSetup"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
