// The Stagewide plug-in: the WAN connection states, created by their registered names.
#include "Stagewide/ISPNATServiceState.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CISPNATServiceState> g_ispNatFactory(&g_module);

constexpr CLSID kISPNATServiceClass = {0x3D9A6F12u, 0x4C07, 0x4B5E, {0xA7, 0x31, 0x82, 0x5F, 0x0E, 0xC6, 0x49, 0x01}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_ispNatFactory, &kISPNATServiceClass, "SetupWAN\\ISPNATServiceState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
