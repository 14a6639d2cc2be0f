// The Stageextras plug-in: its states, created by their registered names.
#include "Stageextras/NameServers.h"
#include "Stageextras/RouterSecurity.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CRouterSecurity> g_routerSecurityFactory(&g_module);
CStateClassFactoryT<CDNSIP> g_dnsFactory(&g_module);
CStateClassFactoryT<CWINSAddress> g_winsFactory(&g_module);
CStateClassFactoryT<CSetupMiscSS> g_miscFactory(&g_module);

constexpr CLSID kRouterSecurityClass = {0x2C7D41A0u, 0x9E35, 0x4B8F, {0xA1, 0x64, 0x57, 0x0D, 0xE2, 0x93, 0x3B, 0x01}};
constexpr CLSID kDnsClass = {0x2C7D41A0u, 0x9E35, 0x4B8F, {0xA1, 0x64, 0x57, 0x0D, 0xE2, 0x93, 0x3B, 0x02}};
constexpr CLSID kWinsClass = {0x2C7D41A0u, 0x9E35, 0x4B8F, {0xA1, 0x64, 0x57, 0x0D, 0xE2, 0x93, 0x3B, 0x03}};
constexpr CLSID kMiscClass = {0x2C7D41A0u, 0x9E35, 0x4B8F, {0xA1, 0x64, 0x57, 0x0D, 0xE2, 0x93, 0x3B, 0x04}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_routerSecurityFactory, &kRouterSecurityClass, "SetupMisc\\RouterSecurity"},
    {&g_dnsFactory, &kDnsClass, "SetupMisc\\DNSIP"},
    {&g_winsFactory, &kWinsClass, "SetupMisc\\WINSAddress"},
    {&g_miscFactory, &kMiscClass, "SetupMisc\\SetupMiscSS"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
