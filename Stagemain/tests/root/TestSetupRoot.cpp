/*
 * Builds a state plugin with one class whose instances write what they are told into a log shared
 * by the whole module. Exported functions hand out that log and set the keep flag, so a test can
 * read and steer the state without knowing its class. The counters add up over instances, and no
 * code here sets them back. A router name travels from the router information into the instance,
 * out to the archive and back in.
 */
#include "Stagemain/tests/root/TestSetupRoot.h"

#include "Hubcore/ModelMessages.h"
#include "Hubcore/RtrInfo.h"
#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"
#include "Wizcore/StatePlugin.h"
#include "Wizcore/TrellanState.h"

#include <cstring>
#include <memory>

namespace {

TEST_ROOT_LOG g_log{};
int g_keep = 0;

void Copy(char* to, size_t size, const char* from)
{
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand: of a long name 31 characters fit a field of 32. A null source gives an empty string.
    std::strncpy(to, from ? from : "", size - 1);
    to[size - 1] = '\0';
}

// Answers as the model does while setup and test are incomplete.
class KeepArchiveAnswer : public CMessageTarget {
public:
    KeepArchiveAnswer() : CMessageTarget(0) { JoinBus(); }
    ~KeepArchiveAnswer() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM param) override
    {
        if (message == MT_SETUP_SAVE_RESTORE_FILE && param && g_keep)
            *reinterpret_cast<int*>(param) = 1;
        return 0;
    }
};

class CTestSetupRoot : public CTrellanState {
public:
    CTestSetupRoot() { ++g_log.created; }
    ~CTestSetupRoot() override { ++g_log.destroyed; }

protected:
    HRESULT OnInit(DWORD initFlags) override
    {
        if (initFlags == INIT_RESTORED)
            ++g_log.restoredInit;
        // The bus member lives as long as the state; its destructor takes it off the bus.
        m_answer = std::make_unique<KeepArchiveAnswer>();
        return S_OK;
    }
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return STATE_SHOW;
    }
    HRESULT OnGetDisplayName(CString& text) override
    {
        text = "Test setup root";
        return S_OK;
    }
    HRESULT OnMessage(DWORD, DWORD msg, LPARAM param) override
    {
        if (msg == MT_MODEL_ROUTER_INFO && param) {
            const auto& info = *reinterpret_cast<const RTR_INFO*>(param);
            ++g_log.routerInfos;
            g_log.targetKind = info.dwTargetKind;
            g_log.newRouter = info.bNewRouter;
            Copy(g_log.routerName, sizeof g_log.routerName, info.szRouterName);
            Copy(g_log.address, sizeof g_log.address, info.szIPAddress);
            Copy(g_log.fileName, sizeof g_log.fileName, info.strFileName.GetString());
            Copy(g_log.packageName, sizeof g_log.packageName, info.pPackage ? info.pPackage->szName : "");
            m_router = info.szRouterName;
            return 0;
        }
        if (msg == MT_SETUP_STREAM_OUT && param) {
            *reinterpret_cast<CArchiver*>(param) << m_router;
            return 0;
        }
        if (msg == MT_SETUP_STREAM_IN && param) {
            *reinterpret_cast<CArchiver*>(param) >> m_router;
            Copy(g_log.restoredName, sizeof g_log.restoredName, m_router.GetString());
            return 0;
        }
        // 1 marks a message as not handled, 0 as handled.
        return 1;
    }

private:
    std::unique_ptr<KeepArchiveAnswer> m_answer;
    CString m_router;
};

CStateModule g_module;
CStateClassFactoryT<CTestSetupRoot> g_factory(&g_module);
constexpr CLSID kTestRoot = {0x5C3A9E21, 0x77B0, 0x4D6A, {0x81, 0x0E, 0x2F, 0x94, 0x6B, 0xD1, 0x0C, 0x01}};
const _STATE_CLASS_INFO g_classes[] = {
    {&g_factory, &kTestRoot, "HeronSetup\\HeronSState"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)

TRELLAN_EXPORT TEST_ROOT_LOG* TestRootLog() { return &g_log; }
TRELLAN_EXPORT void TestRootKeepArchive(int keep) { g_keep = keep; }
