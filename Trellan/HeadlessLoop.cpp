/*
 * Drives one thread by alternating posted tasks, the window queue and input lines, and sleeps in
 * poll when none has work. Quit and Post change state under m_lock, then write a byte to a pipe
 * that Wait polls, so another thread can end the sleep. Input goes from ReadInput into m_reader
 * and comes out through HandleLine, one line per pass. Run and RunUntil share this state and may
 * nest; only Run clears a pending quit.
 */
#include "Trellan/HeadlessLoop.h"

#include "Platform/Clock.h"
#include "Window/MessageQueue.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

CHeadlessLoop::CHeadlessLoop(int inputFd) : m_inputFd(inputFd), m_inputOpen(inputFd >= 0)
{
    // Non-blocking, so Wake cannot stall on a full pipe and the drain in Wait ends once the pipe
    // is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

CHeadlessLoop::~CHeadlessLoop()
{
    DestroyWizardFrame();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

HRESULT CHeadlessLoop::CreateMainWindow()
{
    return S_OK;
}

void CHeadlessLoop::Wake()
{
    if (m_wake[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &byte, 1);  // a full pipe already wakes
    }
}

void CHeadlessLoop::Quit(int code)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_quit = true;
        m_code = code;
    }
    Wake();
}

void CHeadlessLoop::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_tasks.push_back(std::move(task));
    }
    Wake();
}

// Leaves running the task to the caller, outside the lock: a task may call Post or Quit, which
// take the same non-recursive mutex.
bool CHeadlessLoop::TakeTask(std::function<void()>& task)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_tasks.empty())
        return false;
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return true;
}

int CHeadlessLoop::RunPending()
{
    int count = 0;
    std::function<void()> task;
    while (TakeTask(task)) {
        task();
        ++count;
    }
    return count;
}

void CHeadlessLoop::ReadInput()
{
    char buf[65536];
    ssize_t n = ::read(m_inputFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // End of input and a lasting read error both close the input; HandleEnd reports it later,
    // after the remaining lines.
    if (n <= 0) {
        m_inputOpen = false;
        m_reader.Finish();
        return;
    }
    m_reader.Add(std::string_view(buf, static_cast<size_t>(n)));
}

bool CHeadlessLoop::HandleLine()
{
    std::string line;
    switch (m_reader.Next(line)) {
    case CLineReader::Take::Line:
        if (m_onLine)
            m_onLine(line);
        return true;
    case CLineReader::Take::TooLong:
        if (m_onTooLong)
            m_onTooLong(m_reader.Limit());
        return true;
    case CLineReader::Take::None:
        break;
    }
    return false;
}

bool CHeadlessLoop::HandleEnd()
{
    if (m_inputOpen || m_endReported || m_inputFd < 0)
        return false;
    // Set before the handler runs, so a RunUntil nested in it does not report the end twice.
    m_endReported = true;
    if (m_onEnd)
        m_onEnd();
    return true;
}

bool CHeadlessLoop::Wait(window::MessageQueue& windows)
{
    if (m_onIdle)
        m_onIdle();
    {
        // The idle handler may have posted work.
        std::lock_guard<std::mutex> g(m_lock);
        if (m_quit || !m_tasks.empty())
            return true;
    }
    // Lines already buffered do not make the descriptor readable, so poll would sleep on them.
    if (m_reader.HasLine())
        return true;
    int timeout = -1;
    const uint64_t due = windows.NextTimerDue();
    if (due != UINT64_MAX) {
        const uint64_t now = platform::CurrentClock()->MonotonicMs();
        // Due in 500 ms gives 500, overdue gives 0, ten minutes is cut to 60000 and worked out
        // again on the next pass.
        timeout = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, 60000));
    }
    // poll ignores a negative descriptor; an ended input left in would wake it at once every time.
    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_inputOpen ? m_inputFd : -1, POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0)
        return errno == EINTR;
    if (fds[0].revents & POLLIN) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
    }
    // A closed pipe may raise POLLHUP without POLLIN, and only the read discovers the end.
    if (m_inputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadInput();
    return true;
}

// Work for the window layer's queue wakes the loop too.
void CHeadlessLoop::Hook(window::MessageQueue& windows)
{
    // Only the outermost call installs the handler: a RunUntil inside Run takes the count 1, 2, 1,
    // and the handler stays.
    if (m_hooks++ == 0)
        windows.SetWakeHandler([this] { Wake(); });
}

void CHeadlessLoop::Unhook(window::MessageQueue& windows)
{
    if (--m_hooks == 0)
        windows.SetWakeHandler(nullptr);
}

int CHeadlessLoop::Run()
{
    std::shared_ptr<window::MessageQueue> windows = window::MessageQueue::ForThisThread();
    Hook(*windows);
    // Unhooks on every way out, an exception from a task included.
    struct Unhooked {
        CHeadlessLoop& loop;
        window::MessageQueue& windows;
        ~Unhooked() { loop.Unhook(windows); }
    } unhook{*this, *windows};
    for (;;) {
        RunPending();
        windows->RunUntilIdle();
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_quit) {
                // Cleared so that Run can be called again.
                m_quit = false;
                return m_code;
            }
            if (!m_tasks.empty())
                continue;
        }
        // Lines already read but not yet handled come before waiting.
        if (HandleLine() || HandleEnd())
            continue;
        if (!Wait(*windows))
            return 1;
    }
}

bool CHeadlessLoop::RunUntil(const std::function<bool()>& done)
{
    std::shared_ptr<window::MessageQueue> windows = window::MessageQueue::ForThisThread();
    Hook(*windows);
    struct Unhooked {
        CHeadlessLoop& loop;
        window::MessageQueue& windows;
        ~Unhooked() { loop.Unhook(windows); }
    } unhook{*this, *windows};
    for (;;) {
        // Tested before the quit flag, so a condition already met answers true even with a Quit
        // pending.
        if (done())
            return true;
        RunPending();
        windows->RunUntilIdle();
        if (done())
            return true;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_quit)
                return false;
            if (!m_tasks.empty())
                continue;
        }
        if (HandleLine() || HandleEnd())
            continue;
        // Nothing more will come from the user.
        if (!m_inputOpen && !m_reader.HasLine())
            return false;
        if (!Wait(*windows))
            return false;
    }
}
