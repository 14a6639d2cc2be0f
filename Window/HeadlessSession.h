// A headless window session for tests of window code: a fresh headless backend (scripted answers
// and records), a manual clock the session's timers run on, and optionally a resource file served
// as a module's window resources. The end of the session destroys the top-level windows left,
// pumps the queue and restores the clock.
//
//   window::HeadlessSession s(SourceDir + "/Stagemain/tests/data/pages.rc.json");
//   MyPage page;  page.Create(3003, &frame);  s.Pump();
//   s.backend.PushMessageBoxAnswer(IDNO);  s.RunFor(2000);  // two frame-timer ticks
#pragma once

#include "Platform/Clock.h"
#include "Window/Backend.h"

#include <memory>
#include <string>

namespace window {

class HeadlessSession {
public:
    // resourceFile empty: the module keeps the resources it has.
    explicit HeadlessSession(const std::string& resourceFile = std::string(), HINSTANCE module = nullptr,
                             uint64_t startTickMs = 1000);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Whether the resource file was read (its error in LastResourceError()).
    bool ResourcesLoaded() const { return m_resourcesLoaded; }
    int Pump();
    // Runs the queue for ms of clock time, firing the timers that fall due.
    int RunFor(uint64_t ms);

    HeadlessBackend& backend;
    std::shared_ptr<platform::ManualClock> clock;

private:
    std::unique_ptr<platform::ScopedClock> m_useClock;
    bool m_resourcesLoaded = true;
};

}  // namespace window
