// The monitor's plug-in: the root state "Monitor", created by its registered name.
#include "Platform/Com.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/MonitorState.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
// The monitor's objects count themselves in this plug-in's module.
const bool g_moduleSet = (watchcore::SetModule(&g_module), true);
CStateClassFactoryT<CMonitorState> g_monitorFactory(&g_module);

constexpr CLSID kMonitorStateClass = {0x6E2D4A91, 0x3B17, 0x4C5E, {0x8D, 0x0F, 0x72, 0xA4, 0x19, 0xC3, 0x5B, 0xE6}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_monitorFactory, &kMonitorStateClass, "Monitor"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
