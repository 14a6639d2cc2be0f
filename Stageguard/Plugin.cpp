// The Stageguard plug-in: the firewall folder and its pages' states, created by their registered
// names.
#include "Stageguard/GuardStates.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Defined before the factories because objects in one source file are constructed from top to
// bottom, and each factory is given this module's address.
CStateModule g_module;
CStateClassFactoryT<CSetupFirewallSState> g_folderFactory(&g_module);
CStateClassFactoryT<CInetSrvDState> g_publishFactory(&g_module);
CStateClassFactoryT<CInetSrvIFDState> g_ethernetFactory(&g_module);
CStateClassFactoryT<CInetSrvTypeDState> g_typeFactory(&g_module);
CStateClassFactoryT<CInetSrvISPAddrsDState> g_ispFactory(&g_module);
CStateClassFactoryT<CInetSrvLANPromptDState> g_currentFactory(&g_module);
CStateClassFactoryT<CInetSrvLANAddrsDState> g_newFactory(&g_module);
CStateClassFactoryT<CLANProtectDState> g_protectFactory(&g_module);

// The ids differ only in the last byte, so each state class needs its own n.
constexpr CLSID Class(unsigned char n)
{
    return {0x7B41C2D0u, 0x3A86, 0x4E19, {0x9C, 0x25, 0x61, 0xF0, 0x4D, 0xB7, 0x20, n}};
}
// Index k holds Class(k + 1): the folder at index 0 has Class(1). Inserting an id in the middle
// would give later classes new ids.
constexpr CLSID kClasses[8] = {Class(1), Class(2), Class(3), Class(4), Class(5), Class(6), Class(7), Class(8)};

// Each row ties a factory to its id and name. CSetupFirewallSState::OnInit asks for its pages by
// these same names, and the null row marks the end.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_folderFactory, &kClasses[0], "SetupFirewall\\SetupFirewallS"},
    {&g_publishFactory, &kClasses[1], "SetupFirewall\\InetSrvD"},
    {&g_ethernetFactory, &kClasses[2], "SetupFirewall\\InetSrvIFD"},
    {&g_typeFactory, &kClasses[3], "SetupFirewall\\InetSrvTypeD"},
    {&g_ispFactory, &kClasses[4], "SetupFirewall\\InetSrvISPAddrsD"},
    {&g_currentFactory, &kClasses[5], "SetupFirewall\\InetSrvLANPromptD"},
    {&g_newFactory, &kClasses[6], "SetupFirewall\\InetSrvLANAddrsD"},
    {&g_protectFactory, &kClasses[7], "SetupFirewall\\LANProtectD"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
