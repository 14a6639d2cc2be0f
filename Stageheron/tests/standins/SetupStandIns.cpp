/*
 * Wizard states that take the place of the router selection and of pages the tests walk past, with
 * two more for a failed interface test. A test fills the script before it presses Next; on its
 * forward exit the selection reads it, inserts a new setup root and puts the router and
 * credentials into that root and its model. The states count what they hear in the log. Script and
 * log are single globals, handed out by exported functions, so the test and the states work on the
 * same memory.
 */
#include "Stageheron/tests/standins/SetupStandIns.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/TestResults.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Stageheron/ITLModelOwner.h"
#include "Wizcore/StatePlugin.h"
#include "Wizcore/TrellanState.h"

namespace {

// Script and log last as long as the library stays loaded, so values from one test are still there
// for the next unless it clears them.
SETUP_STANDIN_SCRIPT g_script{};
SETUP_STANDIN_LOG g_log{};

class CSelectStandIn : public CTrellanState {
protected:
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return 0;
    }
    HRESULT OnExitState(DWORD flags, ITLState** next) override
    {
        *next = nullptr;
        // Going back, or leaving without a state machine, ends here, so a root is built only on
        // the way forward.
        if (!(flags & TRANSITION_FORWARD) || !StateMachine())
            return 0;
        // Takes out the root of an earlier pass, so Next after Back starts with a new root and
        // model. The result is not looked at, because on the first pass there is no such state.
        StateMachine()->RemoveStateByName(u"HeronSetup\\HeronSState");
        ITLState* top = nullptr;
        ITLState* after = nullptr;
        ITLState* root = nullptr;
        if (FAILED(StateMachine()->GetRootState(&top)) || !top)
            return E_FAIL;
        StateMachine()->FindState(u"PageHarness\\End", &after);
        HRESULT hr = top->InsertChildState(u"HeronSetup\\HeronSState", after, &root, INIT_NEW);
        if (FAILED(hr))
            return hr;
        *next = root;
        // The router goes in before the credentials, which are written straight into the model the
        // root owns. A failure is kept in hr and returned at the end; the credentials are tried
        // all the same.
        hr = root->ProcessMessage(0, MT_MODEL_ROUTER_INFO, reinterpret_cast<LPARAM>(&g_script.info), 0);
        ITLModelOwner* owner = nullptr;
        CModel* model = nullptr;
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        if (SUCCEEDED(root->QueryInterface(IID_ITLModelOwner, reinterpret_cast<void**>(&owner))) && owner) {
            if (SUCCEEDED(owner->get_Model(&model)) && SUCCEEDED(model->GetRouterData(&data)) &&
                SUCCEEDED(data->GetCurrentConnection(&cc))) {
                // The user name decides for all three: with an empty one the password and enable
                // password are not passed on either.
                if (g_script.user[0]) {
                    cc->SetUserName(g_script.user);
                    cc->SetPassword(g_script.password);
                    cc->SetEnablePassword(g_script.enable);
                }
                if (g_script.telnetPort)
                    cc->set_TelnetPortNumber(g_script.telnetPort);
            }
            // QueryInterface gave a reference that must be given back. Model, data and connection
            // are used only while it is held.
            owner->Release();
        }
        // Other success codes are turned into 0, so a mere S_FALSE from the root is not passed on
        // as the result of leaving.
        return FAILED(hr) ? hr : 0;
    }
    HRESULT OnMessage(DWORD, DWORD msg, LPARAM param) override
    {
        // The range check also keeps the index below within the three counters: 23004 counts in
        // selectionClaims[1].
        if (msg < 23003 || msg > 23005)
            return 1;
        ++g_log.selectionClaims[msg - 23003];
        // A sender that passes a place for it learns which state claimed the message; without one
        // the claim still counts.
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        return 0;
    }
};

// A page not under test: passed over both ways; the setup type, the step after connecting, is
// shown (without a page) so that the walk ends there.
class CPassOverStandIn : public CTrellanState {
protected:
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        // 0 stops the walk on this state and 1 has it passed over. One class serves many pages, so
        // the registered name has to tell them apart.
        return GetRegisteredName() == "SetupType\\SetupTypeSS" ? 0 : 1;
    }
    HRESULT OnMessage(DWORD, DWORD msg, LPARAM) override
    {
        if (GetRegisteredName() != "SetupType\\SetupTypeSS")
            return 1;
        if (msg == MT_MODEL_BROADCAST_ROUTER_CONNECTED)
            ++g_log.connectedBroadcasts;
        else if (msg == MT_STATE_REBUILD)
            ++g_log.rebuilds;
        else
            return 1;
        return 0;
    }
};

// Claims a failed interface test sent back by the apply-and-test page; passed over until then.
class CClaimTestStandIn : public CTrellanState {
protected:
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        // The flag is not reset, so after one claim this object is shown on every later entry. It
        // belongs to the object, while the claimed code goes to the shared log.
        return m_claimed ? 0 : 1;
    }
    HRESULT OnMessage(DWORD, DWORD msg, LPARAM param) override
    {
        // Takes the codes from the first to the last inclusive, so it relies on the failed-test
        // codes lying next to each other.
        if (msg < MT_TEST_INTERFACE_DOWN || msg > MT_TEST_LCP_TIMEOUT)
            return 1;
        // Set before the sender gets the state back, so that the wizard, sent here, finds it
        // claimed and stops instead of passing over it.
        m_claimed = true;
        g_log.claimedTest = msg;
        if (param)
            *reinterpret_cast<ITLState**>(param) = GetStateInterface();
        return 0;
    }

private:
    bool m_claimed = false;
};

// The claiming state, then the apply-and-test page.
class CClaimThenApplyStandIn : public CTrellanState {
protected:
    HRESULT OnInit(DWORD initFlags) override
    {
        if (initFlags != INIT_NEW)
            return S_OK;
        HRESULT hr = S_OK;
        // The order matters: OnEnterState goes to child 0, which must be the claiming state, with
        // the apply-and-test page following it.
        for (const char16_t* name : {u"StandIn\\ClaimTestFailure", u"SetupTest\\SetupAndTest"})
            if (FAILED(hr = AddChildState(name, nullptr, INIT_NEW)))
                return hr;
        return S_OK;
    }
    HRESULT OnEnterState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        // On the first entry the claiming state passes itself over and the walk reaches the
        // apply-and-test page. Once it has claimed a failure from there, the walk stops on it.
        GetChildState(0, next);
        return S_OK;
    }
    HRESULT OnExitState(DWORD, ITLState** next) override
    {
        *next = nullptr;
        return S_OK;
    }
};

// Globals of one file are constructed in the order written, so the module exists before the
// factories that take its address.
CStateModule g_module;
CStateClassFactoryT<CSelectStandIn> g_selectFactory(&g_module);
CStateClassFactoryT<CPassOverStandIn> g_passFactory(&g_module);
CStateClassFactoryT<CClaimTestStandIn> g_claimFactory(&g_module);
CStateClassFactoryT<CClaimThenApplyStandIn> g_claimFolderFactory(&g_module);

// The class ids differ only in their last byte, which is n, so each n may be used once.
constexpr CLSID Class(BYTE n)
{
    return {0x4E20A7C3u, 0x58D1, 0x4B0A, {0x87, 0x3E, 0x19, 0xC4, 0x6D, 0x02, 0xF5, n}};
}
// Index and number are one apart: kClasses[11] is Class(12). Both tables below refer to the index,
// so a new id belongs at the end.
constexpr CLSID kClasses[] = {Class(1),  Class(2),  Class(3),  Class(4),  Class(5),  Class(6),  Class(7),
                              Class(8),  Class(9),  Class(10), Class(11), Class(12), Class(13), Class(14),
                              Class(15), Class(16), Class(17), Class(18), Class(19), Class(20), Class(21)};

// Rows 1 to 18 share one factory under different ids and names. The row of nulls ends the table.
const _STATE_CLASS_INFO g_classes[] = {
    {&g_selectFactory, &kClasses[0], "ConnectTest\\Select"},
    {&g_passFactory, &kClasses[1], "SetupType\\SetupTypeSS"},
    {&g_passFactory, &kClasses[2], "SetupType\\QueryModel"},
    {&g_passFactory, &kClasses[3], "SetupWAN\\WANConnectionsSState"},
    {&g_passFactory, &kClasses[4], "SetupFirewall\\SetupFirewallS"},
    {&g_passFactory, &kClasses[5], "SetupMisc\\RouterSecurity"},
    {&g_passFactory, &kClasses[6], "SetupLayer3\\ConfigLANIfsS"},
    {&g_passFactory, &kClasses[7], "SetupMisc\\DNSIP"},
    {&g_passFactory, &kClasses[8], "SetupMisc\\WINSAddress"},
    {&g_passFactory, &kClasses[9], "QorvConnect\\RouterConnectionType"},
    {&g_passFactory, &kClasses[10], "QorvConnect\\RestartToCompleteSetup"},
    {&g_passFactory, &kClasses[11], "QorvConnect\\EraseConfigDState"},
    {&g_passFactory, &kClasses[12], "QorvConnect\\ErasingConfigPState"},
    {&g_passFactory, &kClasses[13], "QorvConnect\\RebootIPStackState"},
    {&g_passFactory, &kClasses[14], "SetupTest\\SetupAndTest"},
    {&g_passFactory, &kClasses[15], "SetupTest\\SaveToFile"},
    {&g_passFactory, &kClasses[16], "SetupTest\\StartMonitor"},
    {&g_passFactory, &kClasses[17], "SetupTest\\GermanSuccessState"},
    {&g_passFactory, &kClasses[18], "SetupTest\\SetupCompleted"},
    {&g_claimFactory, &kClasses[19], "StandIn\\ClaimTestFailure"},
    {&g_claimFolderFactory, &kClasses[20], "StandIn\\ClaimThenApply"},
    {nullptr, nullptr, nullptr},
};

// The pages the setup tests walk past where a real one is registered too: these stand-ins are
// registered again after the real plug-ins. The last pages (monitor, provider success, completed)
// stay the real ones.
const _STATE_CLASS_INFO g_walkedPast[] = {
    {&g_passFactory, &kClasses[9], "QorvConnect\\RouterConnectionType"},
    {&g_passFactory, &kClasses[10], "QorvConnect\\RestartToCompleteSetup"},
    {&g_passFactory, &kClasses[11], "QorvConnect\\EraseConfigDState"},
    {&g_passFactory, &kClasses[12], "QorvConnect\\ErasingConfigPState"},
    {&g_passFactory, &kClasses[14], "SetupTest\\SetupAndTest"},
    {&g_passFactory, &kClasses[15], "SetupTest\\SaveToFile"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

TRELLAN_STATE_PLUGIN(g_module, g_classes)

TRELLAN_EXPORT HRESULT SetupStandInsOverWalkedPast()
{
    return platform::StateTableRegister(g_module, g_walkedPast, kTrellanStatesKey, kTrellanStateDescription);
}

// Hands out the live object, not a copy: a change made through the pointer counts from the next
// Next. The pointer is good only while the library is loaded.
TRELLAN_EXPORT SETUP_STANDIN_SCRIPT* SetupStandInScript() { return &g_script; }
TRELLAN_EXPORT SETUP_STANDIN_LOG* SetupStandInLog() { return &g_log; }
