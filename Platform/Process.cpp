/*
 * Programs are started with posix_spawn and then either waited for, with their input and output
 * carried over pipes, or left to a thread that reaps them. RunProgram and StartProgram go through
 * the launcher in g_launcher, or the system launcher when none is set. While waiting, one loop
 * feeds input, drains both outputs and checks for the end of the child, so a full pipe on one
 * stream does not stall the others. The recording launcher starts nothing: under one lock it logs
 * each call and answers from queued results.
 */
#include "Platform/Process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::atomic<Launcher*> g_launcher{nullptr};

SystemLauncher& DefaultLauncher()
{
    // Built on first use, so it is ready even when a launcher is asked for during static
    // initialisation.
    static SystemLauncher launcher;
    return launcher;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns one descriptor, with -1 for none. Copying is barred so that two objects cannot close the
// same number, and Close resets to -1 because the system may hand the number out again.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool MakePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    // Close-on-exec keeps these ends out of started programs; a child holding the write end of its
    // own input would never see end of file. The dup2 onto 0..2 in Spawn yields copies without the
    // flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

std::vector<char*> MakeArgv(const std::string& path, const std::vector<std::string>& args)
{
    // The pointers borrow from path and args, which must outlive the spawn. The two extra slots
    // are for path and the closing nullptr.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts path in a process group of its own (so the whole tree can be stopped) with default
// signal handling; fds 0..2 from the given descriptors, or /dev/null for -1. Answers 0 or errno.
int Spawn(const std::string& path, const std::vector<std::string>& args, int in, int out, int err, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const int fds[3] = {in, out, err};
    for (int target = 0; target < 3; ++target) {
        if (fds[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, fds[target], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of SIGKILL and SIGSTOP cannot be changed, so they stay out of the set to be
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Group 0 means a new group numbered like the child's pid, which is why Run can signal the
    // whole group through -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags the three attributes set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = MakeArgv(path, args);
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

// An exit with status 3 gives exitCode 3 and signal 0; a death by SIGKILL gives exitCode -1 and
// signal 9.
void SetStatus(ProcessResult& r, int status)
{
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
        r.signal = 0;
    } else if (WIFSIGNALED(status)) {
        r.exitCode = -1;
        r.signal = WTERMSIG(status);
    }
}

// Reads what is available on fd into sink (bounded); answers false at end of file or error.
bool Drain(int fd, std::string& sink)
{
    char buf[8192];
    for (;;) {
        // The descriptor must be non-blocking: the loop ends only at EAGAIN, end of file or an
        // error.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // Past the limit, reading goes on but bytes are dropped, so the child does not block
            // on a full pipe. With 100 bytes of room, a read of 8192 appends 100 and later reads
            // append none.
            size_t room = SystemLauncher::kMaxCapture - std::min(sink.size(), SystemLauncher::kMaxCapture);
            sink.append(buf, std::min(static_cast<size_t>(n), room));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

// Writes what the pipe takes; answers false when done or the reader is gone. SIGPIPE is held
// back on this thread and a pending one discarded, so a closed reader cannot end this process.
bool WriteSome(int fd, const std::string& data, size_t& sent)
{
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool more = true;
    while (sent < data.size()) {
        ssize_t w = ::write(fd, data.data() + sent, data.size() - sent);
        if (w > 0) {
            sent += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // EAGAIN only means the pipe is full, so more stays true and the caller returns with the
        // same sent offset.
        if (!(w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            more = false;
        break;
    }
    if (sent >= data.size())
        more = false;
    if (!more) {
        // This must come before the old mask is restored, or the pending signal would be delivered
        // at that moment.
        timespec zero{0, 0};
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE))
            sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return more;
}

}  // namespace

ProcessResult SystemLauncher::Run(const std::string& path, const std::vector<std::string>& args,
                                  DWORD timeoutMs, const std::string& input)
{
    ProcessResult r;
    if (!IsAbsolute(path)) {
        r.error = "not an absolute path: " + path;
        return r;
    }
    Fd inR, inW, outR, outW, errR, errW;
    if (!MakePipe(inR, inW) || !MakePipe(outR, outW) || !MakePipe(errR, errW)) {
        r.error = std::string("pipe: ") + std::strerror(errno);
        return r;
    }

    pid_t pid = -1;
    int rc = Spawn(path, args, inR.fd, outW.fd, errW.fd, pid);
    // The child has its own copies. If the parent kept these ends, its reads would never reach end
    // of file and its writes would not notice a closed reader.
    inR.Close();
    outW.Close();
    errW.Close();
    if (rc != 0) {
        r.error = path + ": " + std::strerror(rc);
        return r;
    }
    r.started = true;

    ::fcntl(outR.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(errR.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(inW.fd, F_SETFL, O_NONBLOCK);
    size_t inputSent = 0;
    // Closing at once gives the child an immediate end of file instead of a read that waits.
    if (input.empty())
        inW.Close();

    using Clock = std::chrono::steady_clock;
    const bool limited = timeoutMs != INFINITE;
    // A steady clock keeps the limit unaffected by changes to the system time. A limit of 0 has
    // already passed on the first round, so the program is stopped at once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    bool exited = false;
    int status = 0;

    while (!exited) {
        pollfd fds[3];
        int n = 0;
        if (outR.fd >= 0)
            fds[n++] = {outR.fd, POLLIN, 0};
        if (errR.fd >= 0)
            fds[n++] = {errR.fd, POLLIN, 0};
        if (inW.fd >= 0)
            fds[n++] = {inW.fd, POLLOUT, 0};
        // The end of the child does not itself wake poll when a descendant still holds the pipes,
        // so waits are capped at 50 ms to check regularly. With 20 ms left, the wait is 20.
        int wait = 50;
        if (limited) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                r.timedOut = true;
                break;
            }
            wait = static_cast<int>(std::min<long long>(left, 50));
        }
        if (n > 0)
            ::poll(fds, n, wait);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));

        if (outR.fd >= 0 && !Drain(outR.fd, r.out))
            outR.Close();
        if (errR.fd >= 0 && !Drain(errR.fd, r.err))
            errR.Close();
        if (inW.fd >= 0 && !WriteSome(inW.fd, input, inputSent))
            inW.Close();
        // Answers 0 while the child still runs, which leaves exited false.
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid)
            exited = true;
        else if (w < 0 && errno != EINTR) {
            r.error = std::string("waitpid: ") + std::strerror(errno);
            exited = true;
            // Marks the status as unknown: SetStatus is skipped and exitCode keeps its initial -1,
            // so Succeeded is false.
            status = -1;
        }
    }

    if (r.timedOut) {
        ::kill(-pid, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie remains.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.error = "stopped at the time limit";
        SetStatus(r, status);
        // The child may have ended by itself just before the kill; its own status, perhaps 0, must
        // not be reported for a run that timed out.
        r.exitCode = -1;
    } else if (status != -1) {
        SetStatus(r, status);
    }
    // What the program wrote just before it ended (descendants holding the pipes are not waited for).
    if (outR.fd >= 0)
        Drain(outR.fd, r.out);
    if (errR.fd >= 0)
        Drain(errR.fd, r.err);
    return r;
}

bool SystemLauncher::Start(const std::string& path, const std::vector<std::string>& args, std::string* error)
{
    if (!IsAbsolute(path)) {
        if (error)
            *error = "not an absolute path: " + path;
        return false;
    }
    pid_t pid = -1;
    int rc = Spawn(path, args, -1, -1, -1, pid);
    if (rc != 0) {
        if (error)
            *error = path + ": " + std::strerror(rc);
        return false;
    }
    // Reap it when it ends, so no zombie is left behind.
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Results for a known program join the end of its queue, so repeated calls set up a sequence.
void RecordingLauncher::Script(const std::string& program, const ProcessResult& result)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& s : m_scripts) {
        if (s.first == program) {
            s.second.push_back(result);
            return;
        }
    }
    m_scripts.push_back({program, {result}});
}

void RecordingLauncher::SetDefault(const ProcessResult& result)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_default = result;
}

void RecordingLauncher::SetStartResult(bool ok)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_startOk = ok;
}

std::vector<RecordingLauncher::Call> RecordingLauncher::Calls() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_calls;
}

// The default result and the Start answer are kept.
void RecordingLauncher::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.clear();
    m_scripts.clear();
}

// Call with m_lock held; it takes no lock itself. The full path is tried before the file name, and
// an emptied queue is passed over: with one result each for "/bin/ip" and "ip", the first call
// takes the former, the second the latter, and the third gets the default.
ProcessResult RecordingLauncher::Next(const std::string& path)
{
    const std::string base = BaseName(path);
    for (const std::string& key : {path, base}) {
        for (auto& s : m_scripts) {
            if (s.first == key && !s.second.empty()) {
                ProcessResult r = s.second.front();
                s.second.pop_front();
                return r;
            }
        }
    }
    return m_default;
}

ProcessResult RecordingLauncher::Run(const std::string& path, const std::vector<std::string>& args,
                                     DWORD timeoutMs, const std::string& input)
{
    std::lock_guard<std::mutex> g(m_lock);
    // Recorded before the path check, so refused calls appear in Calls too.
    m_calls.push_back({path, args, input, timeoutMs, true});
    if (!IsAbsolute(path)) {
        ProcessResult r;
        r.error = "not an absolute path: " + path;
        return r;
    }
    return Next(path);
}

bool RecordingLauncher::Start(const std::string& path, const std::vector<std::string>& args, std::string* error)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.push_back({path, args, {}, 0, false});
    if (!IsAbsolute(path)) {
        if (error)
            *error = "not an absolute path: " + path;
        return false;
    }
    if (!m_startOk && error)
        *error = "start refused";
    return m_startOk;
}

Launcher& GetLauncher()
{
    Launcher* l = g_launcher.load();
    return l ? *l : DefaultLauncher();
}

Launcher* SetLauncher(Launcher* launcher)
{
    // The swap is atomic, but a call already running keeps the launcher it fetched, so that object
    // must outlive the call. The answer is never null, so a caller can pass it back to restore it.
    Launcher* prev = g_launcher.exchange(launcher);
    return prev ? prev : &DefaultLauncher();
}

ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& args, DWORD timeoutMs,
                         const std::string& input)
{
    return GetLauncher().Run(path, args, timeoutMs, input);
}

bool StartProgram(const std::string& path, const std::vector<std::string>& args, std::string* error)
{
    return GetLauncher().Start(path, args, error);
}

}  // namespace platform
