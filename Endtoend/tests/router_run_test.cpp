// The whole wizard run against the router simulator: a factory-fresh router found by discovery on
// loopback, reached over telnet, configured, tested and saved; its running configuration holds what
// the model derived and no command was refused.
#include "Devstore/routerdata.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Linkwire/ReplyMatcher.h"

namespace endtoend {
namespace {

class RouterRunTest : public SimulatorRunTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(RouterRunTest, TheRouterIsConfiguredTestedAndSaved)
{
    const Shape& shape = GetParam();
    FreshRouter(shape);
    if (IsSkipped() || HasFatalFailure())
        return;
    RunAndCheck(shape, false);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RouterRunTest, ::testing::ValuesIn(RouterShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

class ConsoleRunTest : public SimulatorRunTest {};

TEST_F(ConsoleRunTest, AFrameRelayRouterSetUpOverItsConsoleAt9600Baud)
{
    const Shape shape = RouterShapes()[2];
    ASSERT_EQ(shape.name, "FrameRelayToCorporate");
    ConsoleRouter(shape);
    if (HasFatalFailure())
        return;
    RunAndCheck(shape, true);
}

// A router that shows a long name cut short in its prompt: after the run's own "hostname" line
// the session follows the prompt that shows the new name cut.
class CutPromptRunTest : public SimulatorRunTest {};

// Every name the model takes is one the session follows in the router's prompt.
static_assert(CRouterData::kLongestRouterName <= linkwire::ReplyMatcher::kLongestHostName);

TEST_F(CutPromptRunTest, ARouterThatShowsItsNameCutShortIsSetUp)
{
    Shape shape = RouterShapes()[2];
    ASSERT_EQ(shape.name, "FrameRelayToCorporate");
    const std::string name = "Frame-Relay-Branch-Office";
    for (std::string& line : shape.running)
        if (line == "hostname " + shape.router)
            line = "hostname " + name;
    shape.router = name;
    FreshRouter(shape, "", 20);
    if (IsSkipped() || HasFatalFailure())
        return;
    RunAndCheck(shape, false);
    EXPECT_EQ(m_sim->Hostname(), name);
}

}  // namespace
}  // namespace endtoend
