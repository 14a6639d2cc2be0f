// Two error-handler plug-ins on the handler base, for the error manager's tests.
#include "Hubcore/ErrorHandler.h"
#include "Hubcore/tests/handler/TestHandler.h"

#include <atomic>
#include <string>

namespace {

// Builds a plug-in library with two error handlers made from one template, whose number selects
// the fixed answers. The object map ties each class id to a factory, the factories share g_module,
// and the entry point macro exposes both to the loader. Messages offered are counted per class and
// read through TestHandlerCalls.
CStateModule g_module;
// One count per class, not per object: handlers of several managers add to the same one.
std::atomic<LONG> g_calls[2];

// The using lines keep the base overloads visible, which the overrides of the same names would
// otherwise hide.
template <int Which>
class CTestHandler : public CErrorHandler {
public:
    using CErrorHandler::GetCritical;
    using CErrorHandler::GetErrorDescription;
    using CErrorHandler::GetErrorFlags;
    using CErrorHandler::GetErrorName;
    using CErrorHandler::HandleError;
    using CErrorHandler::HandleMessage;

    HRESULT GetCritical(LONG errorIndex, BOOL* critical) override
    {
        if (errorIndex == kFailingKind)
            return E_FAIL;
        return CErrorHandler::GetCritical(errorIndex, critical);
    }

protected:
    BOOL GetErrorName(LONG errorIndex, CString& name) override
    {
        name = ("Test error " + std::to_string(errorIndex)).c_str();
        return TRUE;
    }
    HRESULT HandleMessage(DWORD messageId, LPARAM) override
    {
        // Counted before the message is judged, so messages answered with S_FALSE or E_FAIL count
        // too.
        ++g_calls[Which];
        switch (messageId) {
        case kAnswerOkFalse:
            return Which == 0 ? S_OK : S_FALSE;
        case kAnswerFalseOk:
            return Which == 0 ? S_FALSE : S_OK;
        case kAnswerFail:
            return Which == 0 ? E_FAIL : S_OK;
        default:
            return S_FALSE;
        }
    }
    // Ten kinds are numbered 0 to 9, which keeps kFailingKind, 9, in range.
    LONG GetErrorCount() override { return 10; }
    void HandleError(LONG) override {}
    DWORD GetErrorFlags(LONG) override { return 0; }
    BOOL GetErrorDescription(LONG, CString&) override { return FALSE; }
    BOOL GetCritical(LONG errorIndex) override { return errorIndex == kCriticalKind; }
    void OnSetCritical(LONG, BOOL) override {}
    BOOL GetName(CString& name) override
    {
        name = Which == 0 ? "First test handler" : "Second test handler";
        return TRUE;
    }
};

CStateClassFactoryT<CTestHandler<0>> g_firstFactory(&g_module);
CStateClassFactoryT<CTestHandler<1>> g_secondFactory(&g_module);

const _OBJMAP_ENTRY g_objectMap[] = {
    {OBJMAP_CREATABLE, &g_firstFactory, &CLSID_TestHandlerFirst, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT, nullptr},
    {OBJMAP_CREATABLE, &g_secondFactory, &CLSID_TestHandlerSecond, nullptr, OBJMAP_INPROC_SERVER, OBJMAP_APARTMENT,
     nullptr},
    {OBJMAP_END, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

}  // namespace

TRELLAN_PLUGIN_ENTRY_POINTS(g_module, g_objectMap)

TRELLAN_EXPORT LONG TestHandlerCalls(int which) { return (which == 0 || which == 1) ? g_calls[which].load() : -1; }
