// Fixture of the window tests: a headless session serving the test resources.
#pragma once

#include "Platform/LastError.h"
#include "Window/HeadlessSession.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The folder comes from a macro fixed when the tests are built, so the path does not follow the
// folder they are started in.
inline std::string TestData(const std::string& name)
{
    return std::string(TRELLAN_SOURCE_DIR) + "/Window/tests/data/" + name;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<window::HeadlessSession>(TestData("page.rc.json"));
        // A failed assertion leaves SetUp here with backend and clock unset, and the test body is
        // not run.
        ASSERT_TRUE(session->ResourcesLoaded()) << window::LastResourceError();
        backend = &session->backend;
        clock = session->clock;
    }
    void TearDown() override { session.reset(); }
    int Pump() { return session->Pump(); }
    int RunFor(uint64_t ms) { return session->RunFor(ms); }

    std::unique_ptr<window::HeadlessSession> session;
    // Points into session, so it must not be used after TearDown resets that.
    window::HeadlessBackend* backend = nullptr;
    std::shared_ptr<platform::ManualClock> clock;
};
