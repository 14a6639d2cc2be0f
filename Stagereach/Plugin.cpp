// The Stagereach plug-in: the connection folder, the connect pop-up and the pages that mend a
// failed connection, created by their registered names.
#include "Stagereach/ConnectState.h"
#include "Stagereach/ConnectToRouterState.h"
#include "Stagereach/EraseConfigDState.h"
#include "Stagereach/ErasingConfigPState.h"
#include "Stagereach/LoginState.h"
#include "Stagereach/RebootIPStackState.h"
#include "Stagereach/ResetRouterState.h"
#include "Stagereach/RestartToCompleteSetupState.h"
#include "Stagereach/RouterConnectionTypeState.h"
#include "Stagereach/SerialCableInstructions.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Objects in one file are constructed in the order they are defined and destroyed in reverse, so
// the module has to stay above the factories, which are given its address.
CStateModule g_module;
// One factory for each state class. A new state needs a factory here, a class id of its own and a
// row in g_classes; without the row nothing here ties its name to the factory.
CStateClassFactoryT<CConnectToRouterState> g_folderFactory(&g_module);
CStateClassFactoryT<CConnectState> g_connectFactory(&g_module);
CStateClassFactoryT<CSerialCableInstructionsState> g_cableFactory(&g_module);
CStateClassFactoryT<CLoginState> g_loginFactory(&g_module);
CStateClassFactoryT<CResetRouterState> g_resetFactory(&g_module);
CStateClassFactoryT<CEraseConfigDState> g_eraseFactory(&g_module);
CStateClassFactoryT<CErasingConfigPState> g_erasingFactory(&g_module);
CStateClassFactoryT<CRestartToCompleteSetupState> g_restartFactory(&g_module);
CStateClassFactoryT<CRouterConnectionTypeState> g_typeFactory(&g_module);
CStateClassFactoryT<CRebootIPStackState> g_rebootFactory(&g_module);

// The ids differ only in their last byte: 0x01 to 0x05 for the first five, 0x21 to 0x25 for the
// others. A new class needs a byte not used yet, or its id would equal another's.
constexpr CLSID kFolderClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x01}};
constexpr CLSID kConnectClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x02}};
constexpr CLSID kCableClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x03}};
constexpr CLSID kLoginClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x04}};
constexpr CLSID kResetClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x05}};
constexpr CLSID kEraseClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x21}};
constexpr CLSID kErasingClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x22}};
constexpr CLSID kRestartClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x23}};
constexpr CLSID kTypeClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x24}};
constexpr CLSID kRebootClass = {0x3D0E58B4u, 0x7C21, 0x4A6F, {0xB2, 0x19, 0x4E, 0x8A, 0x03, 0xC7, 0x55, 0x25}};

// Each row ties a factory and a class id to the name a state is registered by. The double
// backslash is a single one in the string itself. The row of nulls ends the table, so new rows go
// above it.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_folderFactory, &kFolderClass, "QorvConnect\\ConnectToRouter"},
    {&g_connectFactory, &kConnectClass, "QorvConnect\\Connect"},
    {&g_cableFactory, &kCableClass, "QorvConnect\\SerialCableInstructions"},
    {&g_loginFactory, &kLoginClass, "QorvConnect\\Login"},
    {&g_resetFactory, &kResetClass, "QorvConnect\\ResetRouter"},
    {&g_eraseFactory, &kEraseClass, "QorvConnect\\EraseConfigDState"},
    {&g_erasingFactory, &kErasingClass, "QorvConnect\\ErasingConfigPState"},
    {&g_restartFactory, &kRestartClass, "QorvConnect\\RestartToCompleteSetup"},
    {&g_typeFactory, &kTypeClass, "QorvConnect\\RouterConnectionType"},
    {&g_rebootFactory, &kRebootClass, "QorvConnect\\RebootIPStackState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Stands outside the unnamed namespace, whose names stay visible down to the end of the file.
TRELLAN_STATE_PLUGIN(g_module, g_classes)
