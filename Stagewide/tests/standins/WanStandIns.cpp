// Stand-ins for the WAN tree's tests: "WanTest\Limits", which publishes the connection limits (set
// through WanStandInLimits before the host starts) and adds the WAN top as its child, and every
// state of a connection folder that another deliverable provides, each passed over; the stand-in
// named through WanStandInFailInit fails to be made.
#include "Wizcore/StatePlugin.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/TrellanState.h"

#include <string>

namespace {

int g_limits[5] = {2, 2, 2, 1, 1};  // most FR, BRI PPP, WAN, ISP, RCN
std::string g_failInit;             // the stand-in whose creation fails ("" none)

class CLimitsStandIn : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override
    {
        const DWORD keys[] = {STATE_DATA_MAX_FR_NODES, STATE_DATA_MAX_BRI_PPP_NODES, STATE_DATA_MAX_WAN_CONNECTIONS,
                              STATE_DATA_MAX_ISP_CONNECTIONS, STATE_DATA_MAX_RCN_CONNECTIONS};
        for (int i = 0; i < 5; ++i)
            SetData(keys[i], static_cast<DWORD_PTR>(g_limits[i]));
        return initFlags == INIT_NEW ? AddChildState(u"SetupWAN\\WANConnectionsSState", nullptr, INIT_NEW) : S_OK;
    }
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return 0;
    }
};

class CPassStandIn : public CTrellanState {
protected:
    HRESULT OnInit(DWORD) override { return StateNameText(this) == g_failInit ? E_FAIL : S_OK; }
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return 1;
    }
};

CStateModule g_module;
CStateClassFactoryT<CLimitsStandIn> g_limitsFactory(&g_module);
CStateClassFactoryT<CPassStandIn> g_passFactory(&g_module);

constexpr CLSID Class(BYTE n)
{
    return {0x61B3C0E5u, 0x2A44, 0x47D9, {0x9E, 0x05, 0x3B, 0x81, 0xC2, 0x7A, 0x10, n}};
}
constexpr CLSID kClasses[] = {Class(1), Class(2),  Class(3),  Class(4),  Class(5),  Class(6),  Class(7),
                              Class(8), Class(9), Class(10), Class(11), Class(12), Class(13)};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_limitsFactory, &kClasses[0], "WanTest\\Limits"},
    {&g_passFactory, &kClasses[3], "SetupLayer3\\SelectWANServicesDState"},
    {&g_passFactory, &kClasses[4], "SetupLayer3\\RCNTypeState"},
    {&g_passFactory, &kClasses[5], "SetupLayer3\\RCNNodeNumberState"},
    {&g_passFactory, &kClasses[8], "SetupLayer12\\WANLayer1DSState"},
    {&g_passFactory, &kClasses[9], "SetupLayer12\\WANLayer2DSState"},
    {&g_passFactory, &kClasses[10], "SetupWAN\\TestingConnPState"},
    {&g_passFactory, &kClasses[11], "SetupLayer3\\NATPoolD"},
    {&g_passFactory, &kClasses[12], "SetupLayer3\\Layer3S"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" int* WanStandInLimits() { return g_limits; }
extern "C" void WanStandInFailInit(const char* name) { g_failInit = name ? name : ""; }

TRELLAN_STATE_PLUGIN(g_module, g_classes)
