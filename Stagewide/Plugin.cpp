// The Stagewide plug-in: the WAN connection states, created by their registered names.
#include "Stagewide/AnotherWANConnectionDState.h"
#include "Stagewide/ISPNATServiceState.h"
#include "Stagewide/SelectWANIFStates.h"
#include "Stagewide/TestingConnPState.h"
#include "Stagewide/WANBackupStates.h"
#include "Stagewide/WANDestinationDState.h"
#include "Stagewide/WANTreeStates.h"
#include "Wizcore/StatePlugin.h"

namespace {

// Defined ahead of the factories, which take its address. Objects in one source file are built in
// order and destroyed in reverse, so the module outlives them.
CStateModule g_module;
CStateClassFactoryT<CWANConnectionsSState> g_topFactory(&g_module);
CStateClassFactoryT<CBootstrapWANConnectionState> g_bootstrapFactory(&g_module);
CStateClassFactoryT<CWANConnectionDSState> g_folderFactory(&g_module);
CStateClassFactoryT<CWANIFSState> g_settingsFactory(&g_module);
CStateClassFactoryT<CISPNATServiceState> g_ispNatFactory(&g_module);
CStateClassFactoryT<CAnotherWANConnectionDState> g_anotherFactory(&g_module);
CStateClassFactoryT<CWANBackupDSState> g_backupFolderFactory(&g_module);
CStateClassFactoryT<CSelectBackupDState> g_backupPageFactory(&g_module);
CStateClassFactoryT<CWANDestinationDState> g_destinationFactory(&g_module);
CStateClassFactoryT<CSelectWANIFDState> g_interfaceFactory(&g_module);
CStateClassFactoryT<CHeronSelectWANIFDState> g_heronInterfaceFactory(&g_module);
CStateClassFactoryT<CTestingConnPState> g_testingConnFactory(&g_module);

// The class ids differ only in their last byte, which is n; Class(10) ends in 0x0A. Each n must
// therefore be used once.
constexpr CLSID Class(unsigned char n)
{
    return {0x3D9A6F12u, 0x4C07, 0x4B5E, {0xA7, 0x31, 0x82, 0x5F, 0x0E, 0xC6, 0x49, n}};
}
// Class(n) sits at index n - 1, so the table's &kClasses[5] is Class(6). Appending keeps the
// existing ids unchanged, while inserting in the middle would shift the ids of later rows.
constexpr CLSID kClasses[] = {Class(1), Class(2), Class(3), Class(4), Class(5), Class(6), Class(7), Class(8), Class(9), Class(10), Class(11), Class(12)};

// Each row ties a factory to its class id and registered name. The names must match the strings
// used to create states, such as "SetupWAN\\AnotherWANConnectionDState" in AddConnection. The row
// of nulls ends the table, so new rows go above it.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_topFactory, &kClasses[0], "SetupWAN\\WANConnectionsSState"},
    {&g_bootstrapFactory, &kClasses[1], "SetupWAN\\BootstrapWANConnectionState"},
    {&g_folderFactory, &kClasses[2], "SetupWAN\\WANConnectionDSState"},
    {&g_settingsFactory, &kClasses[3], "SetupWAN\\WANIFSState"},
    {&g_ispNatFactory, &kClasses[4], "SetupWAN\\ISPNATServiceState"},
    {&g_anotherFactory, &kClasses[5], "SetupWAN\\AnotherWANConnectionDState"},
    {&g_backupFolderFactory, &kClasses[6], "SetupWAN\\WANBackupDSState"},
    {&g_backupPageFactory, &kClasses[7], "SetupWAN\\SelectBackupDState"},
    {&g_destinationFactory, &kClasses[8], "SetupWAN\\WANDestinationDState"},
    {&g_interfaceFactory, &kClasses[9], "SetupWAN\\SelectWANIFDState"},
    {&g_heronInterfaceFactory, &kClasses[10], "HeronSetup\\HeronSelectWANIFDState"},
    {&g_testingConnFactory, &kClasses[11], "SetupWAN\\TestingConnPState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
