// A model fixture with a fixed time zone (with daylight saving) and a manual clock, for the ISDN
// line, channel and call-list tests.
#pragma once

#include "DevstoreTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Time.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace devstore_test {

class IsdnTest : public ModelTest {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (m_hadTz)
            m_oldTz = tz;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
        m_clock = std::make_shared<platform::ManualClock>(0, Local(2001, 3, 5, 12, 0, 0).GetTime() * 1000);
        m_useClock = std::make_unique<platform::ScopedClock>(m_clock);
        ModelTest::SetUp();
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        m_useClock.reset();
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static CTime Local(int y, int mo, int d, int h, int mi, int s) { return CTime(y, mo, d, h, mi, s, -1); }
    // Moves the clock to a local time.
    void SetNow(int y, int mo, int d, int h, int mi, int s)
    {
        m_clock->SetWallMs(static_cast<int64_t>(Local(y, mo, d, h, mi, s).GetTime()) * 1000);
    }

    std::shared_ptr<platform::ManualClock> m_clock;

private:
    std::unique_ptr<platform::ScopedClock> m_useClock;
    bool m_hadTz = false;
    std::string m_oldTz;
};

}  // namespace devstore_test
