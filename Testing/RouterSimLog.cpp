// The router's log messages as it prints them on its lines: raised by what happens, kept in the
// log ("show logging") and printed by every session that shows them.
#include "Testing/RouterSimSession.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace routersim {

// The caller must hold mu. This just queues the message in raised; DeliverLogs, called after mu is
// released, hands it to the sessions.
void Simulator::Impl::Log(const std::string& message)
{
    log.push_back(message);
    raised.push_back(message);
}

// Takes mu and then sessMu, one after the other, so neither may be held by the caller. The origin
// session is not woken because it prints its own queue next; with nullptr every session is woken.
void Simulator::Impl::DeliverLogs(Session* origin)
{
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> g(mu);
        // The swap makes sure a message is handed out once, even when two threads deliver
        // together.
        messages.swap(raised);
    }
    if (messages.empty())
        return;
    // The copied pointers keep the sessions alive while ShowLogs runs without sessMu.
    std::vector<std::shared_ptr<Session>> shown;
    {
        std::lock_guard<std::mutex> g(sessMu);
        shown = sessions;
        if (this->console)
            shown.push_back(this->console);
    }
    for (const auto& s : shown)
        s->ShowLogs(messages, s.get() != origin);
}

// Reads the running configuration, so mu must be held. The console shows messages by default; a
// vty must also have asked for them.
bool Simulator::Impl::LogsShownOn(const Session& session) const
{
    return session.IsConsole() ? !running.Has("", "no logging console")
                               : session.Monitor() && !running.Has("", "no logging monitor");
}

// Needs mu held. A negative vty means the console. The first section that covers the line decides,
// even if a later one covers it too.
bool Simulator::Impl::LoggingSynchronous(int vty) const
{
    for (const auto& s : running.sections) {
        const std::vector<std::string> w = Split(Lower(s.header));
        bool holds = false;
        if (vty < 0) {
            holds = w.size() == 3 && w[0] == "line" && w[1] == "con" && w[2] == "0";
        } else if (w.size() >= 3 && w[0] == "line" && w[1] == "vty") {
            const int first = std::atoi(w[2].c_str());
            const int last = w.size() > 3 ? std::atoi(w[3].c_str()) : first;
            holds = vty >= first && vty <= last;
        }
        if (holds)
            return std::find_if(s.lines.begin(), s.lines.end(), [](const std::string& l) {
                       return Lower(Trim(l)) == "logging synchronous";
                   }) != s.lines.end();
    }
    return false;
}

// mu must be free again before DeliverLogs, which locks it itself; std::mutex cannot be locked
// twice by one thread.
void Simulator::RaiseLog(const std::string& message)
{
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        impl_->Log(message);
    }
    impl_->DeliverLogs(nullptr);
}

// Arms one message, raised when a session's input line equals the typed text exactly.
void Simulator::LogWhileTyping(const std::string& typed, const std::string& message)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->logTypedAt = typed;
    impl_->logTyped = message;
}

void Simulator::LogInOutput(const std::string& prefix, size_t chars, const std::string& message)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->logOutputAt = prefix;
    impl_->logOutputChars = chars;
    impl_->logOutput = message;
}

// ---- on a session's line ----

void Session::ShowLogs(const std::vector<std::string>& messages, bool wake)
{
    if (done)
        return;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        if (!impl_.LogsShownOn(*this))
            return;
    }
    {
        std::lock_guard<std::mutex> g(logMu_);
        logQueue_.insert(logQueue_.end(), messages.begin(), messages.end());
    }
    if (wake) {
        // Set before the write, so a thread that the write wakes finds it set.
        logsWaiting_ = true;
        uint64_t one = 1;
        if (write(eventFd_, &one, sizeof one) < 0) { /* counter full: already woken */ }
    }
}

std::string Session::LogBurst(const std::vector<std::string>& messages) const
{
    // the line the cursor is on ends; each message on a line of its own
    std::string burst = "\n";
    for (const auto& m : messages)
        burst += m + "\n";
    return burst;
}

void Session::PrintLogs()
{
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> g(logMu_);
        messages.swap(logQueue_);
    }
    logsWaiting_ = false;
    // The queue is already emptied here, so these messages are dropped, not kept for later.
    if (messages.empty() || stranded || dropAfter_ || reloadAfter_)
        return;
    Print(LogBurst(messages));
    bool again = false;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        again = impl_.LoggingSynchronous(vty_);
    }
    // "logging synchronous": the prompt and what was typed so far come again
    if (again && !ask_) {
        PrintPrompt();
        if (Echoing())
            Print(line_);
    }
}

// Queues the messages for every session, then prints this session's share at once on its own
// thread.
void Session::ShowRaisedLogs()
{
    impl_.DeliverLogs(this);
    PrintLogs();
}

void Session::LogWhileTyping()
{
    std::string message;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        if (impl_.logTypedAt.empty() || line_ != impl_.logTypedAt)
            return;
        message.swap(impl_.logTyped);
        impl_.logTypedAt.clear();
        impl_.Log(message);
    }
    ShowRaisedLogs();
}

void Session::LogInOutput(const std::string& line, size_t outputFrom)
{
    std::string message;
    size_t chars = 0;
    bool shown = false;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        if (impl_.logOutputAt.empty() || Lower(line).rfind(Lower(impl_.logOutputAt), 0) != 0)
            return;
        // Clearing the prefix makes this happen once.
        message.swap(impl_.logOutput);
        chars = impl_.logOutputChars;
        impl_.logOutputAt.clear();
        // Goes into log but not into raised: the text is placed by hand in this session's output,
        // and DeliverLogs would print it a second time.
        impl_.log.push_back(message);
        shown = impl_.LogsShownOn(*this);
    }
    if (!shown)
        return;
    std::string burst;
    for (char c : LogBurst({message})) {
        if (c == '\n') burst += '\r';
        burst += c;
    }
    // A position past the end of the output is moved back to its end.
    const size_t at = std::min(out_.size(), outputFrom + chars);
    out_.insert(at, burst);
    // Pauses are tied to positions in out_, so those at or after the insertion move along with the
    // text.
    for (auto& pause : pauses_)
        if (pause.first >= at) pause.first += burst.size();
}

} // namespace routersim
