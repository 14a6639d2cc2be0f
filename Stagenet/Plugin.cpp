// The Stagenet plug-in: the addressing states, created by their registered names.
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/CostControl.h"
#include "Stagenet/IPD.h"
#include "Stagenet/IPXD.h"
#include "Stagenet/LANATD.h"
#include "Stagenet/Layer3S.h"
#include "Stagenet/NATPoolD.h"
#include "Stagenet/RCNNodeNumberState.h"
#include "Stagenet/RCNTypeState.h"
#include "Stagenet/SelectWANServicesDState.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Defined before the factories because each of them takes its address when constructed, and
// objects in one source file are constructed in the order of their definition.
CStateModule g_module;
CStateClassFactoryT<CConfigLANIfsS> g_configLanFactory(&g_module);
CStateClassFactoryT<CLayer3S> g_layer3Factory(&g_module);
CStateClassFactoryT<CIPD> g_ipFactory(&g_module);
CStateClassFactoryT<CIPXD> g_ipxFactory(&g_module);
CStateClassFactoryT<CLANATD> g_appleTalkFactory(&g_module);
CStateClassFactoryT<CNATPoolD> g_natPoolFactory(&g_module);
CStateClassFactoryT<CSelectWANServicesDState> g_wanServicesFactory(&g_module);
CStateClassFactoryT<CRCNTypeState> g_rcnTypeFactory(&g_module);
CStateClassFactoryT<CRCNNodeNumberState> g_rcnNodeFactory(&g_module);
CStateClassFactoryT<CCostControl> g_costFactory(&g_module);

// Builds class ids that differ in their last byte alone, so each state needs its own n; a repeated
// value would give two states the same id.
constexpr CLSID Class(unsigned char n)
{
    return {0x4D2A7E10u, 0x3B61, 0x4C95, {0x8E, 0x27, 0x90, 0x1A, 0x5C, 0x33, 0x7D, n}};
}
// These are named objects because the table below stores their addresses; at namespace scope they
// live as long as the table does.
constexpr CLSID kConfigLanClass = Class(0x01), kLayer3Class = Class(0x02), kIpClass = Class(0x03),
                kIpxClass = Class(0x04), kAppleTalkClass = Class(0x05), kNatPoolClass = Class(0x06),
                kWanServicesClass = Class(0x07), kRcnTypeClass = Class(0x08), kRcnNodeClass = Class(0x09),
                kCostClass = Class(0x0F);

// Each row ties a factory to its class id and registered name, so the three must be changed
// together. The last part of a name is the class name without its leading C. The all-null row
// closes the table, so new rows go above it.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_configLanFactory, &kConfigLanClass, "SetupLayer3\\ConfigLANIfsS"},
    {&g_layer3Factory, &kLayer3Class, "SetupLayer3\\Layer3S"},
    {&g_ipFactory, &kIpClass, "SetupLayer3\\IPD"},
    {&g_ipxFactory, &kIpxClass, "SetupLayer3\\IPXD"},
    {&g_appleTalkFactory, &kAppleTalkClass, "SetupLayer3\\LANATD"},
    {&g_natPoolFactory, &kNatPoolClass, "SetupLayer3\\NATPoolD"},
    {&g_wanServicesFactory, &kWanServicesClass, "SetupLayer3\\SelectWANServicesDState"},
    {&g_rcnTypeFactory, &kRcnTypeClass, "SetupLayer3\\RCNTypeState"},
    {&g_rcnNodeFactory, &kRcnNodeClass, "SetupLayer3\\RCNNodeNumberState"},
    {&g_costFactory, &kCostClass, "SetupLayer3\\CostControl"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
