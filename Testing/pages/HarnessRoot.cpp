// The page harness's root state and end state, in a plug-in of their own.
#include "Testing/pages/HarnessRoot.h"

#include "Platform/Bstr.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/StatePlugin.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/TrellanState.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The script for the next root state. The exported functions below fill it, and OnInit reads it,
// so it must be set before the application starts the root.
std::string g_page;
DWORD_PTR g_model = 0;
std::vector<std::pair<DWORD, DWORD_PTR>> g_data;

class CHarnessRoot : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override
    {
        CWizardFrame* frame = nullptr;
        HRESULT hr = CreateWizardFrame(frame);
        if (FAILED(hr))
            return hr;
        // A model of 0 means none, and nothing is published under that key.
        if (g_model && FAILED(hr = SetData(STATE_DATA_MODEL, g_model)))
            return hr;
        for (const auto& [key, value] : g_data)
            if (FAILED(hr = SetData(key, value)))
                return hr;
        // Children are added only for a new state; any other kind of initialisation stops after
        // the frame and the data.
        if (initFlags != INIT_NEW)
            return S_OK;
        // The order matters: the page becomes child 0, which OnEnterState picks as the next state,
        // and the end state follows it.
        for (const std::string& name : {g_page, std::string(kHarnessEndName)}) {
            const std::u16string wide = platform::Utf8ToUtf16(name);
            if (FAILED(hr = AddChildState(wide.c_str(), nullptr, INIT_NEW)))
                return hr;
        }
        return S_OK;
    }
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        GetChildState(0, next);
        CWizardFrame* frame = nullptr;
        if (SUCCEEDED(GetWizardFrame(frame)) && frame)
            frame->ShowWindow(SW_SHOW);
        return S_OK;
    }
    HRESULT OnExitState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return S_OK;
    }
};

class CHarnessEnd : public CTrellanState {
protected:
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return S_OK;
    }
    HRESULT OnExitState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return S_OK;
    }
};

CStateModule g_module;
CStateClassFactoryT<CHarnessRoot> g_rootFactory(&g_module);
CStateClassFactoryT<CHarnessEnd> g_endFactory(&g_module);

constexpr CLSID kRootClass = {0x5E3A9B10u, 0x61C2, 0x4D07, {0x8A, 0x1F, 0x3C, 0x52, 0x90, 0x0B, 0x7E, 0x01}};
constexpr CLSID kEndClass = {0x5E3A9B10u, 0x61C2, 0x4D07, {0x8A, 0x1F, 0x3C, 0x52, 0x90, 0x0B, 0x7E, 0x02}};

const _STATE_CLASS_INFO g_classes[] = {
    {&g_rootFactory, &kRootClass, kHarnessRootName},
    {&g_endFactory, &kEndClass, kHarnessEndName},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)

TRELLAN_EXPORT void PageHarnessScript(const char* page, DWORD_PTR model)
{
    g_page = page ? page : "";
    g_model = model;
    // Only a null page clears the extra data. A page name leaves it alone, because tests add their
    // data before the start call names the page.
    if (!page)
        g_data.clear();
}

TRELLAN_EXPORT void PageHarnessData(DWORD key, DWORD_PTR value)
{
    // Entries are kept in call order and a key may occur twice; the root then sets it twice, the
    // later value last.
    g_data.emplace_back(key, value);
}
