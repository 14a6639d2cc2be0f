// The family monitor's plug-in: the state "HeronMonitor", which both product packages name for the
// monitor.
#include "Heronwatch/HeronMonitorState.h"
#include "Platform/Com.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CHeronMonitorState> g_factory(&g_module);

constexpr CLSID kHeronMonitorClass = {0x4B7A2E19, 0xC6D3, 0x4F82, {0xA5, 0x1E, 0x93, 0x6C, 0x0D, 0x47, 0xB8, 0x2F}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_factory, &kHeronMonitorClass, "HeronMonitor"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
