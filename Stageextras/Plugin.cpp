// The Stageextras plug-in: its states, created by their registered names.
#include "Stageextras/RouterSecurity.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CRouterSecurity> g_routerSecurityFactory(&g_module);

constexpr CLSID kRouterSecurityClass = {0x2C7D41A0u, 0x9E35, 0x4B8F, {0xA1, 0x64, 0x57, 0x0D, 0xE2, 0x93, 0x3B, 0x01}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_routerSecurityFactory, &kRouterSecurityClass, "SetupMisc\\RouterSecurity"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
