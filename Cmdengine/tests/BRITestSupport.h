// A basic-rate interface in the model, with its line, switch, channels, connections and phone
// ports, for the basic-rate generator tests.
#pragma once

#include "Cmdengine/QorvBRIInterface.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/IPXNode.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/Service.h"
#include "GeneratorTestSupport.h"

namespace qorv_test {

// Builds the basic-rate side of a router model in a few calls. AddBRI creates the interface and
// collects pointers to its parts in this struct; AddPPP puts a PPP connection on an interface, and
// AddPhones ties a phone service to the basic-rate one. The pointers are borrowed from the model,
// and nothing here frees them.
struct BRIModel {
    CBRIInterface* bri = nullptr;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    CChannel* ch[2] = {};
};

// When the new interface is not a CBRIInterface the test fails but runs on, and the returned
// pointers are all null, so check bri first.
inline BRIModel AddBRI(CRouterData* root, int number, SWITCH_TYPE type, SWITCH_SPEED speed = SWITCH_SPEED_64K,
                       INTERFACE_TYPE kind = INTERFACE_BRI)
{
    BRIModel m;
    m.bri = dynamic_cast<CBRIInterface*>(AddInterface(root, kind, number));
    EXPECT_NE(m.bri, nullptr);
    if (!m.bri)
        return m;
    m.bri->GetBRILine(&m.line);
    m.line->GetSwitch(&m.sw);
    m.line->GetChannel1(&m.ch[0]);
    m.line->GetChannel2(&m.ch[1]);
    m.sw->SetSwitchType(type);
    m.sw->SetSpeed(&speed);
    return m;
}

// AUTHENTICATION_UNKNOWN leaves the name and secrets unset. An empty central sets no central name;
// it must not be null, because its first character is read.
inline CPPPNode* AddPPP(CInterface* itf, const char* central = "", DEST_TYPE destination = DEST_ISP,
                        AUTHENTICATION_TYPE auth = AUTHENTICATION_CHAP, int multilink = 1, int callin = 0)
{
    auto* ppp = dynamic_cast<CPPPNode*>(AddNode(itf, LAYER_2_PPP, destination));
    EXPECT_NE(ppp, nullptr);
    if (!ppp)
        return nullptr;
    ppp->SetAuthenticationType(auth);
    if (auth != AUTHENTICATION_UNKNOWN) {
        // what the wizard asks for whenever the calls authenticate
        ppp->SetUserName("branch");
        // Both secrets are set whichever authentication was chosen, with the same text.
        ppp->SetCHAPSecret("Chap-secret-2");
        ppp->SetPAPPassword("Chap-secret-2");
    }
    ppp->SetMultiLink(multilink);
    ppp->SetCallin(callin);
    if (*central) {
        EXPECT_EQ(ppp->SetCentralName(central), S_OK);
    }
    return ppp;
}

// Returns null when the added service is not a CPOTSService.
inline CPOTSService* AddPhones(CRouterData* root, CBRIInterface* bri, const char* first, const char* second,
                               int country)
{
    auto* pots = dynamic_cast<CPOTSService*>(AddService(root, SERVICE_POTS));
    if (!pots)
        return nullptr;
    pots->SetBRIInterface(bri);
    pots->SetPhoneNumber1(first);
    pots->SetPhoneNumber2(second);
    pots->SetCountryType(static_cast<CCountryType>(country));
    return pots;
}

inline void AddEnabledService(CRouterData* root, SERVICE_TYPE type)
{
    if (CService* service = AddService(root, type))
        service->SetServiceEnabled(1);
}

inline constexpr int kGermany = 30;
inline constexpr int kUnitedStates = 96;

} // namespace qorv_test
