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
    char buf[512];
    ssize_t n = ::read(m_inputFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        m_inputOpen = false;
        if (!m_partial.empty() && m_onLine)
            m_onLine(m_partial);
        m_partial.clear();
        if (m_onEnd)
            m_onEnd();
        return;
    }
    m_partial.append(buf, static_cast<size_t>(n));
    std::string line;
    while (TakeLine(line)) {
        if (m_onLine)
            m_onLine(line);
        std::lock_guard<std::mutex> g(m_lock);
        if (m_quit)
            return;  // the rest waits for the next Run
    }
}

bool CHeadlessLoop::TakeLine(std::string& line)
{
    const size_t eol = m_partial.find('\n');
    if (eol == std::string::npos)
        return false;
    line = m_partial.substr(0, eol);
    m_partial.erase(0, eol + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int CHeadlessLoop::Run()
{
    // Work for the window layer's queue wakes the loop too.
    std::shared_ptr<window::MessageQueue> windows = window::MessageQueue::ForThisThread();
    windows->SetWakeHandler([this] { Wake(); });
    struct Unhook {
        std::shared_ptr<window::MessageQueue> queue;
        ~Unhook() { queue->SetWakeHandler(nullptr); }
    } unhook{windows};
    for (;;) {
        RunPending();
        windows->RunUntilIdle();
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_quit) {
                m_quit = false;
                return m_code;
            }
            if (!m_tasks.empty())
                continue;
        }
        // Lines already read but not yet handled come before waiting.
        if (std::string line; m_inputOpen && TakeLine(line)) {
            if (m_onLine)
                m_onLine(line);
            continue;
        }
        // Sleep until input, a wake-up or the window layer's next timer.
        int timeout = -1;
        const uint64_t due = windows->NextTimerDue();
        if (due != UINT64_MAX) {
            const uint64_t now = platform::CurrentClock()->MonotonicMs();
            timeout = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, 60000));
        }
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_inputOpen ? m_inputFd : -1, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (m_inputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadInput();
    }
}
