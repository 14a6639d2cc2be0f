// The addressing states without a published model or router data: each answers E_POINTER where
// it needs them, and none crashes.
#include "Stagenet/ConfigLANIfsS.h"
#include "Stagenet/Layer3S.h"
#include "Stagenet/NATPoolD.h"
#include "Stagenet/RCNNodeNumberState.h"
#include "Stagenet/RCNTypeState.h"
#include "Stagenet/SelectWANServicesDState.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each state is built on the heap with nothing published for it and entered forward through its
// ITLState interface. The state is gone when the helper returns, so just its HRESULT is compared.
// The layer 3 context is tried by hand, as it also has to answer after a failed SetContext.
template <class State>
HRESULT EnterAlone()
{
    auto state = std::make_unique<State>();
    ITLState* next = nullptr;
    return static_cast<ITLState*>(state.get())->EnterState(TRANSITION_FORWARD, &next);
}

TEST(MissingModel, StatesAnswerEPointerInsteadOfReachingForTheRouterData)
{
    EXPECT_EQ(EnterAlone<CConfigLANIfsS>(), E_POINTER);
    EXPECT_EQ(EnterAlone<CNATPoolD>(), E_POINTER);
    EXPECT_EQ(EnterAlone<CSelectWANServicesDState>(), E_POINTER);
    EXPECT_EQ(EnterAlone<CRCNTypeState>(), E_POINTER);
    EXPECT_EQ(EnterAlone<CRCNNodeNumberState>(), E_POINTER);

    auto layer3 = std::make_unique<CLayer3S>();
    EXPECT_EQ(static_cast<ITLStateContext*>(layer3.get())->SetContext(kLayer3Lan, 0, 0), E_POINTER);
    // A junk value that must not be dereferenced: had node started as null, the check below would
    // pass even if GetLayer2Node wrote nothing.
    CLayer2Node* node = reinterpret_cast<CLayer2Node*>(1);
    EXPECT_EQ(static_cast<ITLStateContext*>(layer3.get())->GetLayer2Node(&node), S_OK);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(static_cast<ITLStateContext*>(layer3.get())->GetLayer2Node(nullptr), E_POINTER);
}

}  // namespace
