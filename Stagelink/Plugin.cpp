// The Stagelink plug-in: its states, created by their registered names.
#include "Stagelink/AutoDetectingPState.h"
#include "Stagelink/EncapsulationPages.h"
#include "Stagelink/FrameRelayDState.h"
#include "Stagelink/ISDNSettingsDState.h"
#include "Stagelink/LinkFolders.h"
#include "Stagelink/PPPDState.h"
#include "Stagelink/PhonePages.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Must stand before the factories: objects in one source file are built in order and destroyed in
// reverse, so the module outlives the factories that hold its address.
CStateModule g_module;
CStateClassFactoryT<CWANLayer1DSState> g_layer1Factory(&g_module);
CStateClassFactoryT<CPOTSDState> g_potsFactory(&g_module);
CStateClassFactoryT<CLDNDState> g_ldnFactory(&g_module);
CStateClassFactoryT<CISDNSettingsDState> g_isdnSettingsFactory(&g_module);
CStateClassFactoryT<CAutoDetectingPState> g_autoDetectFactory(&g_module);
CStateClassFactoryT<CWANLayer2DSState> g_layer2Factory(&g_module);
CStateClassFactoryT<CSelectEncapsulationDState> g_selectFactory(&g_module);
CStateClassFactoryT<CDunnoEncapsulationDState> g_dunnoFactory(&g_module);
CStateClassFactoryT<CISDNPhoneDState> g_isdnPhoneFactory(&g_module);
CStateClassFactoryT<CPPPDState> g_pppFactory(&g_module);
CStateClassFactoryT<CFrameRelayDState> g_frameRelayFactory(&g_module);

// The class ids differ in their last byte alone, so n is all that keeps two states apart.
constexpr CLSID Class(unsigned char n)
{
    return {0x7B41D2C0u, 0x3A58, 0x4E19, {0x9C, 0x27, 0x61, 0xB0, 0x4F, 0xD3, 0x12, n}};
}
// The numbers 1 to 11 are each used once, in no particular order. A new state takes an unused one,
// since a repeat would give two states the same id.
constexpr CLSID kLayer1Class = Class(1), kPotsClass = Class(2), kLdnClass = Class(3), kIsdnPhoneClass = Class(9), kSelectClass = Class(7), kDunnoClass = Class(8), kIsdnSettingsClass = Class(4), kAutoDetectClass = Class(5),
                kLayer2Class = Class(6), kPppClass = Class(10), kFrameRelayClass = Class(11);

// Each row ties a factory and a class id to the name the state is opened by, so all three must
// belong to the same state. New rows go before the closing row of nulls.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_layer1Factory, &kLayer1Class, "SetupLayer12\\WANLayer1DSState"},
    {&g_potsFactory, &kPotsClass, "SetupLayer12\\POTSDState"},
    {&g_ldnFactory, &kLdnClass, "SetupLayer12\\LDNDState"},
    {&g_isdnSettingsFactory, &kIsdnSettingsClass, "SetupLayer12\\ISDNSettingsDState"},
    {&g_autoDetectFactory, &kAutoDetectClass, "SetupLayer12\\AutoDetectingPState"},
    {&g_layer2Factory, &kLayer2Class, "SetupLayer12\\WANLayer2DSState"},
    {&g_selectFactory, &kSelectClass, "SetupLayer12\\SelectEncapsulationDState"},
    {&g_dunnoFactory, &kDunnoClass, "SetupLayer12\\DunnoEncapsulationDState"},
    {&g_isdnPhoneFactory, &kIsdnPhoneClass, "SetupLayer12\\ISDNPhoneDState"},
    {&g_pppFactory, &kPppClass, "SetupLayer12\\PPPDState"},
    {&g_frameRelayFactory, &kFrameRelayClass, "SetupLayer12\\FrameRelayDState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Stands after the module and the table because it names both, and they are visible in this source
// file alone.
TRELLAN_STATE_PLUGIN(g_module, g_classes)
