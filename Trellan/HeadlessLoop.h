// CHeadlessLoop: the host loop without a display. Posted tasks run in order on the thread that
// calls Run, between the window layer's work (posted window messages, paints, timers on the
// platform clock); an optional input (a file descriptor, normally standard input) delivers one
// line at a time to a handler, and its end to another. The wizard frame it makes is the window
// application's main window.
#pragma once

#include "Trellan/HostLoop.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>

class CHeadlessLoop : public CHostLoop {
public:
    // inputFd < 0: no input, Run waits for posted tasks and Quit only.
    explicit CHeadlessLoop(int inputFd = -1);
    ~CHeadlessLoop() override;

    HRESULT CreateMainWindow() override;
    int Run() override;
    void Quit(int code) override;
    void Post(std::function<void()> task) override;

    // Runs the tasks posted so far (and those they post) on the calling thread; answers how many.
    int RunPending();

private:
    bool TakeTask(std::function<void()>& task);
    void ReadInput();
    // Takes the next whole line of the input read so far (without its CR LF); false when none.
    bool TakeLine(std::string& line);
    void Wake();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    int m_code = 0;
    int m_inputFd;
    bool m_inputOpen;
    std::string m_partial;
    int m_wake[2] = {-1, -1};
};
