/*
 * Binds a headless backend and a manual clock for the session's lifetime and drives the message
 * queue on that clock.
 */
#include "Window/HeadlessSession.h"

#include "Window/MessageQueue.h"
#include "Window/Resources.h"
#include "Window/Wnd.h"

namespace window {

HeadlessSession::HeadlessSession(const std::string& resourceFile, HINSTANCE module, uint64_t startTickMs)
    : backend(UseHeadlessBackend()), clock(std::make_shared<platform::ManualClock>(startTickMs)),
      m_useClock(std::make_unique<platform::ScopedClock>(clock))
{
    if (!resourceFile.empty())
        m_resourcesLoaded = SetModuleResourceFile(module, resourceFile);
}

HeadlessSession::~HeadlessSession()
{
    // Windows go first and the queue is drained while the manual clock is still installed; only
    // then is it released.
    for (HWND h : TopLevelWindows())
        ::DestroyWindow(h);
    RunUntilIdle();
    m_useClock.reset();
}

int HeadlessSession::Pump()
{
    return RunUntilIdle();
}

int HeadlessSession::RunFor(uint64_t ms)
{
    return window::RunFor(*clock, ms);
}

}  // namespace window
