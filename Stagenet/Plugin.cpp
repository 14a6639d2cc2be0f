// The Stagenet plug-in: the addressing states, created by their registered names.
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/CostControl.h"
#include "Stagenet/IPD.h"
#include "Stagenet/Layer3S.h"
#include "Wizcore/StatePlugin.h"

namespace {

CStateModule g_module;
CStateClassFactoryT<CConfigLANIfsS> g_configLanFactory(&g_module);
CStateClassFactoryT<CLayer3S> g_layer3Factory(&g_module);
CStateClassFactoryT<CIPD> g_ipFactory(&g_module);
CStateClassFactoryT<CCostControl> g_costFactory(&g_module);

constexpr CLSID kConfigLanClass = {0x4D2A7E10u, 0x3B61, 0x4C95, {0x8E, 0x27, 0x90, 0x1A, 0x5C, 0x33, 0x7D, 0x01}};
constexpr CLSID kLayer3Class = {0x4D2A7E10u, 0x3B61, 0x4C95, {0x8E, 0x27, 0x90, 0x1A, 0x5C, 0x33, 0x7D, 0x02}};
constexpr CLSID kIpClass = {0x4D2A7E10u, 0x3B61, 0x4C95, {0x8E, 0x27, 0x90, 0x1A, 0x5C, 0x33, 0x7D, 0x03}};
constexpr CLSID kCostClass = {0x4D2A7E10u, 0x3B61, 0x4C95, {0x8E, 0x27, 0x90, 0x1A, 0x5C, 0x33, 0x7D, 0x0F}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_configLanFactory, &kConfigLanClass, "SetupLayer3\\ConfigLANIfsS"},
    {&g_layer3Factory, &kLayer3Class, "SetupLayer3\\Layer3S"},
    {&g_ipFactory, &kIpClass, "SetupLayer3\\IPD"},
    {&g_costFactory, &kCostClass, "SetupLayer3\\CostControl"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
