// Fixture of the window tests: a fresh headless backend, a manual clock and the test resources.
#pragma once

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::string TestData(const std::string& name)
{
    return std::string(TRELLAN_SOURCE_DIR) + "/Window/tests/data/" + name;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = &window::UseHeadlessBackend();
        clock = std::make_shared<platform::ManualClock>(1000);
        useClock = std::make_unique<platform::ScopedClock>(clock);
        ASSERT_TRUE(window::SetModuleResourceFile(nullptr, TestData("page.rc.json"))) << window::LastResourceError();
    }
    void TearDown() override
    {
        for (HWND h : window::TopLevelWindows())
            ::DestroyWindow(h);
        window::RunUntilIdle();
        useClock.reset();
    }
    int Pump() { return window::RunUntilIdle(); }
    int RunFor(uint64_t ms) { return window::RunFor(*clock, ms); }

    window::HeadlessBackend* backend = nullptr;
    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<platform::ScopedClock> useClock;
};
