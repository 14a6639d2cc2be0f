// CHeadlessLoop: the host loop without a display. Posted tasks run in order on the thread that
// calls Run, between the window layer's work (posted window messages, paints, timers on the
// platform clock); an optional input (a file descriptor, normally standard input) delivers one
// line at a time to a handler (read in time linear in its bytes; a line longer than
// CLineReader::kMaxLine goes to the too-long handler instead), and its end, once the lines before
// it were handled, to another. Between two lines the loop runs the work that is due. The wizard
// frame it makes is the window application's main window.
#pragma once

#include "Trellan/ConsoleInput.h"
#include "Trellan/HostLoop.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace window {
class MessageQueue;
}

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
    // Runs the loop's work (input lines among it) until done answers true: true. False when a Quit
    // is pending (it is left for Run) or the input has ended with every line handled (or there is
    // no input), before done. Run may be running further out; this nests in it.
    bool RunUntil(const std::function<bool()>& done);

private:
    bool TakeTask(std::function<void()>& task);
    void ReadInput();
    // Hands the next line read (or a too-long line's place) to its handler; false when none.
    bool HandleLine();
    // Reports the end of the input once, after its last line; false when it was reported already
    // or the input has not ended.
    bool HandleEnd();
    // Sleeps until input, a wake-up or the window layer's next timer; false when polling fails.
    bool Wait(window::MessageQueue& windows);
    void Hook(window::MessageQueue& windows);
    void Unhook(window::MessageQueue& windows);
    void Wake();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    int m_code = 0;
    int m_inputFd;
    bool m_inputOpen;
    bool m_endReported = false;
    CLineReader m_reader;
    int m_hooks = 0;  // Run and RunUntil calls in progress
    int m_wake[2] = {-1, -1};
};
