// A family monitor state for the tests ("HeronMonitor", the name the Wren package gives for
// "MONITOR"): the default monitor child state with a window of a plain document and the base
// view.
#include "Platform/Com.h"
#include "Watchcore/MonitorBaseState.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Window/Frame.h"
#include "Wizcore/StatePlugin.h"

#include <new>

namespace {

class CTestDocument : public CDocument {
    DECLARE_DYNCREATE(CTestDocument)
};
IMPLEMENT_DYNCREATE(CTestDocument, CDocument)

class CTestFamilyState : public CMonitorStateBase {
protected:
    HRESULT OnGetStateInfo(CMultiDocTemplate** templ, DWORD* group) override
    {
        *templ = new (std::nothrow) CMultiDocTemplate(0, RUNTIME_CLASS(CTestDocument), RUNTIME_CLASS(CMonitorChildFrame),
                                                      RUNTIME_CLASS(CMonitorView));
        *group = GetMessageGroup();
        return *templ ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT OnGetMinimumQorvVersion(DWORD* major, DWORD* minor, DWORD* release) override
    {
        *major = 11;
        *minor = 2;
        *release = 9;
        return S_OK;
    }
};

constexpr CLSID kFamilyClass = {0x2F81C0D3, 0x5A66, 0x4E0B, {0x93, 0x1C, 0x4D, 0x07, 0xB2, 0x8E, 0x61, 0xA5}};
CStateModule g_module;
CStateClassFactoryT<CTestFamilyState> g_factory(&g_module);
const _STATE_CLASS_INFO g_classes[] = {
    {&g_factory, &kFamilyClass, "HeronMonitor"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)
