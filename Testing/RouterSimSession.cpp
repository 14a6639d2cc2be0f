// Line discipline, telnet option handling and the mode dialogue of one session.
#include "Testing/RouterSimSession.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace routersim {

namespace {

// In telnet data a byte equal to IAC has to be sent twice, or the client takes it for the start of
// a command. SB and SE bracket a subnegotiation.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char OPT_ECHO = 1, OPT_SGA = 3;

// Where the n-th word of a typed line begins (the end for a word past the last).
size_t WordOffset(const std::string& line, size_t n)
{
    // For "  show  ip" and n = 1: the blanks end at 2 where word 0 begins, the word ends at 6, the
    // next blanks end at 8, and 8 is returned. Leading blanks count, since the caret has to stand
    // under the text as it was typed.
    size_t i = 0, word = 0;
    while (true) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size() || word == n) return i;
        while (i < line.size() && line[i] != ' ') ++i;
        ++word;
    }
}

} // namespace

std::string Prompt(const std::string& host, Mode m, const std::string& sub)
{
    switch (m) {
    case Mode::Username: return "Username: ";
    case Mode::Password:
    case Mode::EnablePassword: return "Password: ";
    case Mode::User: return host + ">";
    case Mode::Privileged: return host + "#";
    case Mode::Config: return host + "(config)#";
    case Mode::ConfigIf: return host + "(config-if)#";
    case Mode::ConfigRouter: return host + "(config-router)#";
    case Mode::ConfigLine: return host + "(config-line)#";
    // A sub-mode without a name of its own still gets a prompt of the usual shape.
    case Mode::ConfigOther: return host + "(" + (sub.empty() ? "config-other" : sub) + ")#";
    }
    return host + ">";
}

bool IsConfigMode(Mode m)
{
    return m == Mode::Config || m == Mode::ConfigIf || m == Mode::ConfigRouter || m == Mode::ConfigLine ||
           m == Mode::ConfigOther;
}

// A negative vty is the console; otherwise it is the index of the virtual line. The profile is
// shared with other code, so it is read under the simulator's lock.
Session::Session(Simulator::Impl& impl, int fd, bool telnet, int vty)
    : impl_(impl), fd_(fd), telnet_(telnet), vty_(vty)
{
    eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard<std::mutex> g(impl_.mu);
    baud_ = impl_.profile.baud;
    monitor_ = impl_.profile.logToMonitor;
}

Session::~Session()
{
    // Only the event descriptor is closed here. Run closes fd_ itself, and does so for a vty only,
    // so a console's descriptor stays open after the session.
    if (eventFd_ >= 0) close(eventFd_);
}

Simulator& Session::Sim() { return impl_.sim; }

void Session::Signal(int event)
{
    // The event is stored before the descriptor is written, so that Run finds it there when the
    // write wakes it. A value of 0 only asks Run to look for waiting log messages and to flush.
    event_ = event;
    uint64_t one = 1;
    if (write(eventFd_, &one, sizeof one) < 0) { /* counter full: already signalled */ }
}

void Session::SetMode(Mode m, const std::string& sub, const std::string& section)
{
    if (m == Mode::EnablePassword) enableTries_ = 0;
    // This has to be worked out before mode_ is overwritten. A move between two configuration
    // modes logs nothing; only going back to a non-configuration mode does. The lock is taken here
    // and is not recursive, so a caller must not hold impl_.mu.
    const bool leaving = IsConfigMode(mode_) && !IsConfigMode(m);
    mode_ = m;
    sub_ = sub;
    section_ = section;
    if (leaving) {
        std::lock_guard<std::mutex> g(impl_.mu);
        impl_.Log("%SYS-5-CONFIG_I: Configured from console by " +
                  (vty_ < 0 ? std::string("console") : "vty" + std::to_string(vty_)));
    }
}

void Session::Print(const std::string& text)
{
    // The pause is tied to the offset where this text begins, so Flush sends what was queued
    // earlier, waits, and then sends the text.
    if (const int late = impl_.writeDelayMs; late > 0)
        pauses_.emplace_back(out_.size(), late);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A bare line feed becomes CR LF, so "a\nb" is queued as "a\r\nb", while a "\r\n" already
        // in the text is left as it is. Only this call's text is looked at: a CR that ended the
        // previous call does not count.
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out_ += '\r';
        out_ += c;
        if (telnet_ && static_cast<unsigned char>(c) == IAC) out_ += static_cast<char>(IAC);
    }
}

void Session::Invalid(size_t word)
{
    // The caret goes under the word as echoed after the prompt. With the prompt "Router(config)#"
    // (15 characters) and "foo bar", word 1 begins at 4, so 19 blanks come first. LineDone sets
    // runPrompt_ and running_ before the command runs.
    const size_t column = runPrompt_.size() + WordOffset(running_, word);
    Print(std::string(column, ' ') + "^\n% Invalid input detected at '^' marker.\n\n");
}

// Nothing waits here: the offset is noted and Flush does the waiting, so a handler can queue text,
// pause and more text in one go.
void Session::Pause(int ms) { pauses_.emplace_back(out_.size(), ms); }

void Session::Ask(const std::string& question, std::function<void(Context&, const std::string&)> answer)
{
    Print(question);
    // While ask_ is set, LineDone hands the next line to it instead of running a command. With no
    // cancel action, Ctrl-C drops the question and shows the mode's prompt.
    ask_ = std::move(answer);
    askCancel_ = nullptr;
    askSecret_ = false;
}

void Session::Drop()
{
    // The console goes back to waiting for RETURN on the same descriptor. A vty is only marked,
    // and Run ends the session after the queued output has been flushed.
    if (vty_ < 0) {
        Print("\n\n" + Host() + " con0 is now available\n\n\n\n\nPress RETURN to get started.\n\n");
        Idle(false);
        return;
    }
    dropAfter_ = true;
}

// Only a mark: Run starts the reload after flushing, so that the command's last output still
// reaches the reader.
void Session::Reload() { reloadAfter_ = true; }

bool Session::Echoing() const
{
    if (telnet_ && !willEcho_) return false;   // the client said DONT ECHO
    // A pending question decides before the mode does, because the mode underneath it is unchanged
    // and says nothing about the answer.
    if (ask_) return !askSecret_;
    return mode_ != Mode::Password && mode_ != Mode::EnablePassword;
}

std::string Session::Host() const
{
    // Takes impl_.mu, and PrintPrompt comes through here, so neither may be called with the lock
    // held.
    std::lock_guard<std::mutex> g(impl_.mu);
    std::string host = impl_.Hostname();
    // a router that shows a long name cut short
    if (const size_t shown = impl_.profile.promptNameLength; shown > 0 && host.size() > shown) host.resize(shown);
    return host;
}

void Session::PrintPrompt() { Print(Prompt(Host(), mode_, sub_)); }

void Session::Begin()
{
    if (telnet_) {
        // These bytes go out raw, because Print would double each IAC and turn the offers into
        // data.
        const unsigned char neg[] = {IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA};
        SendRaw(std::string(reinterpret_cast<const char*>(neg), sizeof neg));
        StartLogin();
        return;
    }
    bool fresh;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        fresh = impl_.fresh;
    }
    Idle(fresh);
}

void Session::Idle(bool fresh)
{
    mode_ = Mode::User;
    sub_.clear();
    section_.clear();
    line_.clear();
    if (fresh) {
        Print("\n         --- System Configuration Dialog ---\n\n");
        AskInitial();
        return;
    }
    // Whatever the next line holds, even nothing, starts the login. This is the "Press RETURN"
    // state of the console.
    ask_ = [this](Context&, const std::string&) { StartLogin(); };
    askSecret_ = false;
    askCancel_ = nullptr;
}

void Session::AskInitial()
{
    Print("Would you like to enter the initial configuration dialog? [yes/no]: ");
    // Asking again from inside the answer works because LineDone moves ask_ out before calling it;
    // otherwise the assignment would replace the function while it runs.
    ask_ = [this](Context&, const std::string& a) {
        std::string l = Lower(a);
        if (l == "no" || l == "n" || l == "yes" || l == "y") {
            Print("\n\nPress RETURN to get started!\n\n");
            Idle(false);
            return;
        }
        Print("% Please answer 'yes' or 'no'.\n");
        AskInitial();
    };
    askSecret_ = false;
    // Ctrl-C leaves the dialog the same way as an answer does.
    askCancel_ = [this] {
        Print("\n\nPress RETURN to get started!\n\n");
        Idle(false);
    };
}

void Session::StartLogin()
{
    loginTries_ = 0;
    enableTries_ = 0;
    bool login = true, fresh = false;
    std::string user, password;
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        fresh = impl_.fresh;
        user = impl_.profile.loginUser;
        password = impl_.profile.loginPassword;
        // All that the lock guards is copied in this block, since the prompts below take the same
        // lock through Host. The cases are then tried in order: local users, line password, a
        // fresh router's vty, the profile's user, the profile's password, and last no login at
        // all.
        if (vty_ >= 0) login = !impl_.vtyNoLogin.at(vty_);
        else login = impl_.profile.consoleLogin && !fresh;
        loginLocal_ = login && vty_ >= 0 && impl_.VtyLoginLocal(vty_);
        linePassword_ = login && vty_ >= 0 && !loginLocal_ && !impl_.VtyLinePassword(vty_).empty();
    }
    mode_ = Mode::User;
    if (loginLocal_) {
        Print("\n\nUser Access Verification\n\n");
        mode_ = Mode::Username;
        PrintPrompt();
        // Tells LineDone that the prompt is already out when this runs as the answer to a
        // question; without it the console would show the prompt twice.
        promptDone_ = true;
        return;
    }
    if (linePassword_) {
        Print("\n\nUser Access Verification\n\n");
        mode_ = Mode::Password;
        PrintPrompt();
        promptDone_ = true;
        return;
    }
    if (login && vty_ >= 0 && fresh) {
        Print("\nPassword required, but none set\n");
        dropAfter_ = true;
        return;
    }
    if (login && !user.empty()) {
        Print("\n\nUser Access Verification\n\n");
        mode_ = Mode::Username;
    } else if (login && !password.empty()) {
        Print("\n\nUser Access Verification\n\n");
        mode_ = Mode::Password;
    } else {
        Print("\n");
    }
    PrintPrompt();
    promptDone_ = true;
}

void Session::SendRaw(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process. The console descriptor is written with write, which does not need a socket.
        ssize_t n = telnet_ ? send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                            : write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            impl_.bytesOut += static_cast<uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // nobody reads the console: give it a second, then drop the rest
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) continue;
        }
        // An error, a write of nothing or a poll that timed out abandons the remaining bytes
        // without telling the caller.
        return;
    }
}

bool Session::Wait(int ms)
{
    pollfd p[2] = {{eventFd_, POLLIN, 0}, {impl_.stopFd, POLLIN, 0}};
    poll(p, 2, ms);
    // False only when the simulator is stopping. An event on eventFd_ cuts the wait short but is
    // not read here, so Run still finds it afterwards.
    return !p[1].revents;
}

void Session::Flush()
{
    if (out_.empty()) return;
    std::string o;
    // Output and pauses are taken out before the checks, so what a silent, stranded or reloading
    // simulator swallows is gone and does not turn up later.
    o.swap(out_);
    auto pauses = std::move(pauses_);
    pauses_.clear();
    // The session that asked for the reload may still send, as its reloadAfter_ is set; others
    // stay quiet while the router is down.
    if (impl_.silent || stranded || (impl_.Reloading() && !reloadAfter_)) return;
    int delay = impl_.delayMs;
    if (loginLine_) {
        loginLine_ = false;
        const int login = impl_.loginDelayMs;
        // A negative login delay means no answer at all: the whole simulator turns silent, not
        // just this session.
        if (login < 0) {
            impl_.silent = true;
            return;
        }
        // The longer delay applies, not the sum: 200 and 500 give 500 ms.
        delay = std::max(delay, login);
    }
    if (delay > 0 && !Wait(delay)) return;
    size_t from = 0;
    // Offsets never decrease, because each was the size of a buffer that only grew. With "abcdef"
    // and a pause at 2, "ab" goes out, the wait follows, then "cdef".
    for (const auto& [at, ms] : pauses) {
        Send(o.substr(from, at - from));
        from = at;
        if (!Wait(ms)) return;
    }
    Send(o.substr(from));
}

void Session::Send(const std::string& bytes)
{
    if (baud_ == 0) {
        SendRaw(bytes);
        return;
    }
    // ten bits a character (8N1); what falls behind goes out at once to catch up
    using Clock = std::chrono::steady_clock;
    // At 9600 baud this is 1041666 ns for one character.
    const auto perChar = std::chrono::nanoseconds(10'000'000'000LL / baud_);
    auto due = Clock::now();
    size_t done = 0;
    while (done < bytes.size()) {
        const auto now = Clock::now();
        if (now < due) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
            timespec ts{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
            pollfd p{impl_.stopFd, POLLIN, 0};
            if (ppoll(&p, 1, &ts, nullptr) > 0) return;   // stopping
            continue;
        }
        // One character is due now, plus one for each full character time already passed: 3.5
        // times behind gives 1 + 3 = 4. Then due moves on by four, half a character time ahead of
        // now, and the pace holds without drifting.
        const size_t n = std::min(bytes.size() - done, static_cast<size_t>(1 + (now - due) / perChar));
        SendRaw(bytes.substr(done, n));
        done += n;
        due += perChar * static_cast<long>(n);
    }
}

void Session::Erase(size_t n)
{
    if (!Echoing()) return;
    // Back, blank, back: wipes one character on the screen. The callers change line_ themselves,
    // so hidden input is still edited though nothing is shown.
    for (size_t i = 0; i < n; ++i) out_ += "\b \b";
}

void Session::Feed(const unsigned char* p, size_t n)
{
    impl_.bytesIn += n;
    if (stranded) return;
    for (size_t i = 0; i < n; ++i) {
        if (telnet_) Telnet(p[i]);
        else Byte(p[i]);
        if (dropAfter_ || reloadAfter_) break;   // type-ahead after these is lost, as on a router
    }
}

void Session::Telnet(unsigned char c)
{
    // Written straight to out_ rather than through Print, which would double the IAC of the reply.
    auto reply = [this](unsigned char verb, unsigned char opt) {
        out_ += static_cast<char>(IAC);
        out_ += static_cast<char>(verb);
        out_ += static_cast<char>(opt);
    };
    // The state lives in the session, so a command split over two reads is picked up where it
    // stopped.
    switch (ts_) {
    case T::Data:
        if (c == IAC) ts_ = T::Iac;
        else Byte(c);
        return;
    case T::Iac:
        if (c == IAC) {
            ts_ = T::Data;
            Byte(c);
        } else if (c == DO || c == DONT || c == WILL || c == WONT) {
            tcmd_ = c;
            ts_ = T::Opt;
        } else if (c == SB) {
            ts_ = T::Sb;
        } else {
            ts_ = T::Data;   // NOP, GA, AYT and the like: nothing to do
        }
        return;
    case T::Opt:
        ts_ = T::Data;
        if (tcmd_ == DO) {
            if (c == OPT_ECHO || c == OPT_SGA) {
                bool& on = c == OPT_ECHO ? willEcho_ : willSga_;
                // Only a change is answered. Replying to a request for what is already on could
                // keep both ends confirming each other without end.
                if (!on) {
                    on = true;
                    reply(WILL, c);
                }
            } else {
                reply(WONT, c);
            }
        } else if (tcmd_ == DONT) {
            if (c == OPT_ECHO || c == OPT_SGA) {
                bool& on = c == OPT_ECHO ? willEcho_ : willSga_;
                if (on) {
                    on = false;
                    reply(WONT, c);
                }
            }
        } else if (tcmd_ == WILL) {
            if (c == OPT_SGA) {
                if (!doSga_) {
                    doSga_ = true;
                    reply(DO, c);
                }
            } else {
                reply(DONT, c);
            }
        } else if (tcmd_ == WONT) {
            if (c == OPT_SGA && doSga_) {
                doSga_ = false;
                reply(DONT, c);
            }
        }
        return;
    case T::Sb:
        if (c == IAC) ts_ = T::SbIac;
        return;
    case T::SbIac:
        // The contents of a subnegotiation are skipped. Only IAC SE ends it; a doubled IAC inside
        // goes back to skipping.
        ts_ = c == SE ? T::Data : T::Sb;
        return;
    }
}

void Session::Byte(unsigned char c)
{
    if (afterCR_) {
        afterCR_ = false;
        // CR LF and CR NUL are one RETURN. The mark is kept over calls, so it holds even when the
        // second byte arrives in a later read.
        if (c == '\n' || c == '\0') return;
    }
    if (impl_.Reloading()) return;
    switch (c) {
    case '\r':
        afterCR_ = true;
        EndOfLine();
        return;
    case '\n':
        EndOfLine();
        return;
    case 0x03:   // Ctrl-C
        if (Heard("^C")) return;
        Print("^C\n");
        line_.clear();
        if (ask_) {
            ask_ = nullptr;
            // The cancel action is moved out before it is called, because it may set askCancel_
            // itself, as Idle does.
            auto cancel = std::move(askCancel_);
            askCancel_ = nullptr;
            if (cancel) {
                cancel();
                return;
            }
        } else if (IsConfigMode(mode_)) {
            SetMode(Mode::Privileged);
        } else if (mode_ == Mode::Username || mode_ == Mode::Password || mode_ == Mode::EnablePassword) {
            // At the login prompts the mode stays, so the same prompt is shown again; a broken-off
            // enable falls back to user mode.
            if (mode_ == Mode::EnablePassword) mode_ = Mode::User;
        }
        PrintPrompt();
        ShowRaisedLogs();
        return;
    case 0x1a:   // Ctrl-Z
        if (Heard("^Z")) return;
        // Elsewhere, or with a question pending, Ctrl-Z does nothing more than be recorded. In
        // configuration the typed part of the line is thrown away, not run.
        if (IsConfigMode(mode_) && !ask_) {
            Print("^Z\n");
            line_.clear();
            SetMode(Mode::Privileged);
            PrintPrompt();
            ShowRaisedLogs();
        }
        return;
    case 0x15:   // Ctrl-U
        Erase(line_.size());
        line_.clear();
        return;
    case 0x08:
    case 0x7f:
        if (!line_.empty()) {
            line_.pop_back();
            Erase(1);
        }
        return;
    case '?':
        // In an answer, a user name or a password the question mark is an ordinary character and
        // falls through to be stored.
        if (!ask_ && mode_ != Mode::Username && mode_ != Mode::Password && mode_ != Mode::EnablePassword) {
            if (Echoing()) out_ += '?';
            Help();
            return;
        }
        break;
    default:
        break;
    }
    if (c < 0x20 && c != '\t') return;
    if (c == '\t') c = ' ';
    line_ += static_cast<char>(c);
    if (Echoing()) {
        out_ += static_cast<char>(c);
        if (telnet_ && c == IAC) out_ += static_cast<char>(IAC);
    }
    LogWhileTyping();
}

void Session::EndOfLine()
{
    std::string l;
    l.swap(line_);
    out_ += "\r\n";
    // Noted before the line changes the mode, so that Flush applies the login delay to the answer
    // of this line.
    if (mode_ == Mode::Username || mode_ == Mode::Password || mode_ == Mode::EnablePassword)
        loginLine_ = true;
    // A line lost to silence is still recorded, but nothing acts on it.
    if (impl_.silent || impl_.TakeSilentLine()) {
        impl_.Record(Trim(l));
        return;
    }
    LineDone(l);
}

void Session::LineDone(const std::string& raw)
{
    std::string l = Trim(raw);
    if (ask_) {
        if (Heard(askSecret_ ? std::string("********") : l)) return;
        // ask_ has to be empty before the answer runs: the answer may ask the next question, and
        // the check below tells by ask_ whether it did.
        auto a = std::move(ask_);
        ask_ = nullptr;
        askCancel_ = nullptr;
        promptDone_ = false;
        a(*this, l);
        if (!ask_ && !dropAfter_ && !reloadAfter_ && !promptDone_) PrintPrompt();
        promptDone_ = false;
        ShowRaisedLogs();
        return;
    }
    switch (mode_) {
    case Mode::Username:
        if (Heard(l)) return;
        if (l.empty()) {   // a bare RETURN asks again
            PrintPrompt();
            return;
        }
        pendingUser_ = l;
        mode_ = Mode::Password;
        PrintPrompt();
        return;
    case Mode::Password: {
        if (Heard("********")) return;
        std::string user;
        {
            std::lock_guard<std::mutex> g(impl_.mu);
            user = impl_.profile.loginUser;
        }
        // The same choice as StartLogin made. Passwords are checked on the raw line, so blanks
        // around them count.
        bool ok = linePassword_ ? impl_.VtyLinePasswordOk(vty_, raw)
                  : loginLocal_ ? impl_.LocalUserOk(pendingUser_, raw)
                                : impl_.LoginOk(user.empty() ? std::string() : pendingUser_, raw);
        if (ok) {
            mode_ = Mode::User;
            PrintPrompt();
            return;
        }
        ++loginTries_;
        // With user names, a failure goes back to the name, and the third ends the session. With a
        // password alone, the prompt is repeated without a message until the third failure.
        if ((!user.empty() || loginLocal_) && !linePassword_) {
            Print("% Login invalid\n\n");
            if (loginTries_ >= 3) {
                dropAfter_ = true;
                return;
            }
            mode_ = Mode::Username;
        } else if (loginTries_ >= 3) {
            Print("% Bad passwords\n");
            dropAfter_ = true;
            return;
        }
        PrintPrompt();
        return;
    }
    case Mode::EnablePassword:
        if (Heard("********")) return;
        if (impl_.EnableOk(raw)) {
            // Set directly rather than through SetMode; no configuration mode is left here, so
            // there is nothing to log.
            mode_ = Mode::Privileged;
        } else if (++enableTries_ >= 3) {
            Print("% Bad secrets\n\n");
            mode_ = Mode::User;
        }
        PrintPrompt();
        return;
    default:
        break;
    }
    if (Heard(l)) return;
    if (impl_.TakeDropAt(l)) {   // the link goes down mid-command
        dropAfter_ = true;
        return;
    }
    if (std::string words; impl_.TakeRefuseAt(l, &words)) {   // refused in the router's words
        Print(words + "\n");
        PrintPrompt();
        return;
    }
    impl_.WaitIfHeld(l);
    if (impl_.TakeHeldDrop()) {   // the link went down while the line was held
        dropAfter_ = true;
        return;
    }
    // The untrimmed line is kept, since Invalid counts its leading blanks to place the caret.
    running_ = raw;
    runPrompt_ = Prompt(Host(), mode_, sub_);
    const size_t outputFrom = out_.size();
    if (!l.empty()) Execute(l);
    LogInOutput(l, outputFrom);
    if (!ask_ && !dropAfter_ && !reloadAfter_) PrintPrompt();
    {
        std::lock_guard<std::mutex> g(impl_.mu);
        // Prefixes match without regard to case, so "CONF" matches "conf t". This comes after
        // Execute and in its own lock, because command handlers take impl_.mu themselves.
        for (const auto& [prefix, message] : impl_.profile.logAfter)
            if (!l.empty() && Lower(l).rfind(Lower(prefix), 0) == 0) impl_.Log(message);
    }
    // what the line raised comes after the prompt that answers it
    ShowRaisedLogs();
}

bool Session::Heard(const std::string& l)
{
    // True means that a fault took the line and has been dealt with, so the caller has to return
    // at once without acting on it or printing a prompt.
    Simulator::LineFault fault;
    if (!impl_.Record(l, &fault)) return false;
    switch (fault) {
    case Simulator::LineFault::Drop:
        dropAfter_ = true;
        break;
    case Simulator::LineFault::Refuse:
        ask_ = nullptr;
        askCancel_ = nullptr;
        // The caret stands under the first typed column: just the prompt's width in blanks.
        Print(std::string(Prompt(Host(), mode_, sub_).size(), ' ') + "^\n% Invalid input detected at '^' marker.\n\n");
        PrintPrompt();
        break;
    case Simulator::LineFault::Silence:
        break;   // nothing goes out any more
    }
    return true;
}

void Session::Execute(const std::string& l)
{
    std::vector<std::string> w = Split(l);
    if (w.empty()) return;
    if (w[0][0] == '!') return; // a comment, as in a configuration file
    std::string text;
    if (!IsConfigMode(mode_) && impl_.Override(l, &text)) {
        Print(text);
        return;
    }
    size_t at = 0;
    if (IsConfigMode(mode_) && impl_.Unsupported(w, &at)) {
        Invalid(at);
        return;
    }
    // how far the words got: the answer of the table that knew more of them is given
    const auto depth = [&w](const Resolution& r) { return r.kind == Resolution::Incomplete ? w.size() : r.bad; };
    Resolution r = impl_.Resolve(mode_, sub_, w);
    // Tried only after the sub-mode's own commands failed, so a word known to both keeps its
    // sub-mode meaning.
    if (r.kind != Resolution::Ok && IsConfigMode(mode_) && mode_ != Mode::Config) {
        // a global command typed in a sub-mode runs there and leaves the sub-mode
        Resolution global = impl_.Resolve(Mode::Config, {}, w);
        if (global.kind == Resolution::Ok) SetMode(Mode::Config);
        // If neither table accepts the line, the error that got further is reported: bad at word 0
        // in the sub-mode and at word 2 globally puts the caret under word 2. On a tie the
        // sub-mode's answer stands.
        if (global.kind == Resolution::Ok || depth(global) > depth(r)) r = std::move(global);
    }
    switch (r.kind) {
    case Resolution::Ok:
        r.command.handler(*this, r.words);
        return;
    case Resolution::Incomplete:
        Print("% Incomplete command.\n\n");
        return;
    case Resolution::Ambiguous:
        Print("% Ambiguous command:  \"" + l + "\"\n");
        return;
    case Resolution::Invalid:
        Invalid(r.bad);
        return;
    }
}

void Session::Help()
{
    std::string partialLine = line_;
    if (Heard(partialLine + "?")) return;
    Print("\n");
    std::vector<std::string> w = Split(partialLine);
    bool atWordStart = partialLine.empty() || partialLine.back() == ' ';
    std::vector<std::string> doneWords = w;
    std::string partial;
    // "show ip?" asks for words beginning with "ip" after "show"; "show ip ?" asks for what may
    // follow both, with an empty partial word.
    if (!atWordStart && !doneWords.empty()) {
        partial = doneWords.back();
        doneWords.pop_back();
    }
    HelpList h;
    if (!impl_.Unsupported(w)) {
        h = impl_.Help(mode_, sub_, doneWords, partial);
        if (!h.known && IsConfigMode(mode_) && mode_ != Mode::Config)
            h = impl_.Help(Mode::Config, {}, doneWords, partial);
    }
    if (!h.known) {
        Print("% Unrecognized command\n");
    } else {
        for (const auto& x : h.keywords) Print("  " + x + "\n");
        if (h.argument) Print("  WORD\n");
        if (h.complete && atWordStart) Print("  <cr>\n");
    }
    Print("\n");
    PrintPrompt();
    // The line was never cleared, so it is shown again after the prompt and typing goes on where
    // it stopped.
    Print(partialLine);
}

void Session::Run()
{
    Begin();
    Flush();
    unsigned char buf[4096];
    while (!dropAfter_) {
        pollfd p[3] = {{fd_, POLLIN, 0}, {eventFd_, POLLIN, 0}, {impl_.stopFd, POLLIN, 0}};
        int r = poll(p, 3, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Stopping is checked before events and input, so waiting input cannot hold it up.
        if (p[2].revents) break;
        if (p[1].revents) {
            uint64_t v;
            if (read(eventFd_, &v, sizeof v) < 0) { /* already drained */ }
            // The descriptor is drained before the event is taken. A Signal between the two costs
            // at most one extra wake with 0; in the other order its event could stay unnoticed.
            int ev = event_.exchange(0);
            if (ev == 0) {
                // log messages raised elsewhere
                if (logsWaiting_) PrintLogs();
                Flush();
                continue;
            }
            // An event other than 0 ends a vty session, while the console lives on and returns to
            // its idle state.
            if (vty_ >= 0) break;
            bool fresh;
            {
                std::lock_guard<std::mutex> g(impl_.mu);
                fresh = impl_.fresh;
            }
            // Output queued before the event is dropped, so it does not appear ahead of the new
            // banner.
            out_.clear();
            pauses_.clear();
            if (ev == 2) Print("\nSystem Bootstrap, Version 11.1(12)XA, EARLY DEPLOYMENT RELEASE SOFTWARE (fc1)\n"
                               "Copyright (c) 1994-1999 by Kolvex Systems, Inc.\n\n"
                               "Restricted Rights Legend\n\n");
            if (ev == 2 && !fresh) Print("\n\nPress RETURN to get started!\n\n");
            Idle(fresh && ev == 2);
            Flush();
            continue;
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            if (vty_ >= 0) break;
            // console with no reader behind it: wait for a drop, a reboot or the stop
            pollfd q[2] = {{eventFd_, POLLIN, 0}, {impl_.stopFd, POLLIN, 0}};
            // A hung-up descriptor stays readable, so without this wait of up to 200 ms the loop
            // would spin. An event ends the wait early and is handled by the next poll.
            poll(q, 2, 200);
            if (q[1].revents) break;
            continue;
        }
        Feed(buf, static_cast<size_t>(n));
        Flush();
        if (reloadAfter_) {
            // Cleared only after the Flush above, which relies on it to let this session's last
            // output through. The half-typed line and any pending question do not survive the
            // reload.
            reloadAfter_ = false;
            line_.clear();
            ask_ = nullptr;
            impl_.StartReload();
        }
    }
    Flush();
    if (vty_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        // The line is given back after its descriptor is closed, and done is set last, when the
        // session has nothing left to release here.
        impl_.FreeVty(vty_);
    }
    done = true;
}

} // namespace routersim
