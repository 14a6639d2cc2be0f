/*
 * Provides recursive mutexes that work between threads and, when named, between processes.
 * CreateMutex and OpenMutex give the caller a new MutexHandle, while handles for one name in a
 * process share one MutexCore, found through g_registry. A named core is backed by files in
 * RuntimeFolder: a guard locked only while opening, a ref file locked shared as long as the core
 * lives, and a lock file locked exclusively by the owning process. Wait first claims ownership
 * among the process's threads, then takes the file lock; Release gives up both when the recursion
 * count reaches zero.
 */
#include "Platform/NamedMutex.h"

#include "Platform/Clock.h"
#include "Platform/Path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class MutexCore;

// Held across lookup, open and insert in CreateMutex and OpenMutex, so two threads asking for the
// same new name end up with one core. The map holds weak pointers, so an entry alone does not keep
// a mutex open.
std::mutex g_registryMutex;
std::map<std::string, std::weak_ptr<MutexCore>> g_registry; // named mutexes open in this process

class MutexCore {
public:
    explicit MutexCore(std::string name = {}) : m_name(std::move(name)) {}
    ~MutexCore()
    {
        if (m_lockFd >= 0) {
            // A flock lock belongs to the open file description, which a forked child shares with
            // its parent. Unlocking in the child would drop the parent's lock; closing the child's
            // descriptor does not.
            if (m_count > 0 && !Foreign())
                UnlockFile(); // the object goes away with its last handle: not abandoned
            ::close(m_lockFd);
        }
        if (m_refFd >= 0)
            ::close(m_refFd);
        if (!m_name.empty()) {
            std::lock_guard<std::mutex> lk(g_registryMutex);
            // Another thread may have stored a new core under this name since the last reference
            // went away; the expired() test leaves that live entry alone.
            auto it = g_registry.find(m_name);
            if (it != g_registry.end() && it->second.expired())
                g_registry.erase(it);
        }
    }

    // A copy left in a forked child: its files (and locks) belong to the parent.
    bool Foreign() const { return m_lockFd >= 0 && m_pid != ::getpid(); }

    void SetFiles(int lockFd, int refFd)
    {
        m_lockFd = lockFd;
        m_refFd = refFd;
    }

    DWORD Wait(DWORD ms)
    {
        // Tested before m_mu is touched, because a fork can copy that mutex while another thread
        // holds it.
        if (Foreign()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        const auto me = std::this_thread::get_id();
        auto clk = platform::CurrentClock();
        // Taken before the in-process wait so that wait counts too: with ms = 100 and 60 ms spent
        // waiting for another thread, LockFile has 40 ms left.
        const uint64_t start = clk->MonotonicMs();
        std::unique_lock<std::mutex> lk(m_mu);
        if (m_owner == me && m_count > 0) {
            ++m_count;
            return WAIT_OBJECT_0;
        }
        if (!platform::WaitFor(lk, m_cv, ms, [&] { return m_owner == std::thread::id(); }))
            return WAIT_TIMEOUT;
        // Until m_count is set, the mutex is claimed with a count of 0. That keeps other threads
        // in WaitFor while m_mu is released for polling; if LockFile fails, the claim is given
        // back and waiters are woken.
        m_owner = me;
        if (m_lockFd < 0) {
            m_count = 1;
            return WAIT_OBJECT_0;
        }
        // Claimed inside the process; now the lock file, polled so the time-out can be kept.
        lk.unlock();
        DWORD result = LockFile(ms, start);
        lk.lock();
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            m_count = 1;
        } else {
            m_owner = std::thread::id();
            m_cv.notify_all();
        }
        return result;
    }

    BOOL Release()
    {
        if (Foreign()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        std::lock_guard<std::mutex> lk(m_mu);
        if (m_owner != std::this_thread::get_id() || m_count == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--m_count == 0) {
            // Done under m_mu: all threads use the same descriptor, so an unlock arriving after
            // another thread's claim would drop that thread's file lock.
            if (m_lockFd >= 0)
                UnlockFile();
            m_owner = std::thread::id();
            m_cv.notify_all();
        }
        return TRUE;
    }

private:
    // The lock is tried before the time is checked, so ms = 0 still gets one attempt. Pauses
    // between attempts double from 0.5 ms through 1, 2, 4 and 8 to a ceiling of 10 ms, and a timed
    // wait cuts them to the time left.
    DWORD LockFile(DWORD ms, uint64_t start)
    {
        auto clk = platform::CurrentClock();
        auto pause = std::chrono::microseconds(500);
        for (;;) {
            if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                SetLastError(platform::Win32ErrorFromErrno(errno));
                return WAIT_FAILED;
            }
            std::chrono::nanoseconds slice = pause;
            if (ms != INFINITE) {
                const uint64_t now = clk->MonotonicMs();
                if (now - start >= ms)
                    return WAIT_TIMEOUT;
                slice = std::min<std::chrono::nanoseconds>(slice, clk->RealTimeFor(ms - (now - start)));
            }
            std::this_thread::sleep_for(slice);
            pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
        }
        // A holder marks the file with its pid and clears it on release: a mark left means the
        // last holder ended without releasing.
        char mark[32];
        ssize_t n = ::pread(m_lockFd, mark, sizeof mark, 0);
        // Only the presence of bytes counts; the pid stored there is not read back.
        const bool abandoned = n > 0;
        std::string pid = std::to_string(::getpid());
        if (::ftruncate(m_lockFd, 0) != 0 ||
            ::pwrite(m_lockFd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            // The lock is held all the same; only abandonment detection suffers.
        }
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    void UnlockFile()
    {
        // The mark is cleared while the lock is still held. After LOCK_UN another process could
        // already have written its own mark, and truncating would erase it.
        if (::ftruncate(m_lockFd, 0) != 0) {
            // Left marked: the next taker sees WAIT_ABANDONED, which still grants ownership.
        }
        ::flock(m_lockFd, LOCK_UN);
    }

    std::string m_name;
    pid_t m_pid = ::getpid();
    int m_lockFd = -1;
    int m_refFd = -1;
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    unsigned m_count = 0;
};

class MutexHandle : public KernelObject {
public:
    explicit MutexHandle(std::shared_ptr<MutexCore> core) : m_core(std::move(core)) {}
    DWORD Wait(DWORD ms) override { return m_core->Wait(ms); }
    MutexCore& Core() { return *m_core; }

private:
    std::shared_ptr<MutexCore> m_core;
};

// Strips at most one prefix, matched with case, so "Global\App", "Local\App" and "App" all name
// the same mutex.
std::string CanonicalName(std::string_view name)
{
    for (std::string_view prefix : {"Local\\", "Global\\"})
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    return std::string(name);
}

// A file-name-safe form of a mutex name: other bytes become %XX; long names end in a hash.
std::string FileStem(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    // The hash covers the whole name, so long names with the same first 140 characters still
    // differ. The result is 140 + 1 + 16 = 157 characters, and since '~' in a name is escaped as
    // %7E, it cannot equal the stem of a short name.
    if (out.size() > 160) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name)
            h = (h ^ c) * 1099511628211ull;
        out.resize(140);
        out += '~';
        for (int i = 15; i >= 0; --i)
            out.push_back(hex[(h >> (i * 4)) & 15]);
    }
    return "mutex." + out;
}

bool EnsurePrivateFolder(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat looks at a symbolic link itself, so a link to a folder is refused. The folder must
    // belong to the effective user and not be writable by group or others: 0755 passes, 0775 does
    // not.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return false;
    return true;
}

int OpenLockFile(const std::string& path, bool create)
{
    // O_CLOEXEC keeps the descriptor out of programs started with exec, where an inherited copy
    // would keep the lock alive.
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FlockRetry(int fd, int op)
{
    int rc;
    do
        rc = ::flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Opens the named mutex's files. The ref file is held shared by every process that has the mutex
// open; an exclusive try (under the guard file) tells whether any other process has it.
// create false: fails with ERROR_FILE_NOT_FOUND when no process has it.
std::shared_ptr<MutexCore> OpenNamed(const std::string& name, bool create, bool* created)
{
    std::string dir = platform::RuntimeFolder();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string stem = platform::JoinPath(dir, FileStem(name));
    int guard = OpenLockFile(stem + ".guard", true);
    if (guard < 0) {
        SetLastError(platform::Win32ErrorFromErrno(errno));
        return nullptr;
    }
    FlockRetry(guard, LOCK_EX);
    int ref = -1, lock = -1;
    // The code is worked out from errno before the closes here can change it. The guard goes last,
    // so other openers never see a half-finished attempt.
    auto fail = [&](DWORD code) {
        if (ref >= 0)
            ::close(ref);
        if (lock >= 0)
            ::close(lock);
        ::close(guard);
        SetLastError(code);
        return nullptr;
    };
    ref = OpenLockFile(stem + ".ref", create);
    if (ref < 0)
        return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : platform::Win32ErrorFromErrno(errno));
    // Every open core holds a shared lock on its ref file, so the exclusive try succeeds only when
    // there is none. The switch to LOCK_SH below need not be atomic, because the guard keeps other
    // openers out meanwhile.
    const bool alone = ::flock(ref, LOCK_EX | LOCK_NB) == 0;
    if (alone && !create)
        return fail(ERROR_FILE_NOT_FOUND);
    if (FlockRetry(ref, LOCK_SH) != 0)
        return fail(platform::Win32ErrorFromErrno(errno));
    lock = OpenLockFile(stem + ".lock", true);
    if (lock < 0)
        return fail(platform::Win32ErrorFromErrno(errno));
    ::close(guard);
    auto core = std::make_shared<MutexCore>(name);
    core->SetFiles(lock, ref);
    *created = alone;
    return core;
}

} // namespace

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name)
{
    std::shared_ptr<MutexCore> core;
    bool created = true;
    if (!name || !*name) {
        core = std::make_shared<MutexCore>();
    } else {
        std::string key = CanonicalName(name);
        std::lock_guard<std::mutex> lk(g_registryMutex);
        auto it = g_registry.find(key);
        if (it != g_registry.end())
            core = it->second.lock();
        if (core && core->Foreign())
            core.reset();
        if (core) {
            created = false;
        } else {
            core = OpenNamed(key, true, &created);
            if (!core)
                return nullptr;
            g_registry[key] = core;
        }
    }
    auto* h = new MutexHandle(core);
    // An existing mutex is not acquired even if initialOwner is set; the caller learns this from
    // ERROR_ALREADY_EXISTS and has to wait for it.
    if (created && initialOwner)
        core->Wait(INFINITE);
    // Set last, because opening and waiting can change the error code.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return h;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string key = CanonicalName(name);
    std::lock_guard<std::mutex> lk(g_registryMutex);
    std::shared_ptr<MutexCore> core;
    auto it = g_registry.find(key);
    if (it != g_registry.end())
        core = it->second.lock();
    if (core && core->Foreign())
        core.reset();
    if (!core) {
        bool created = false;
        core = OpenNamed(key, false, &created);
        if (!core)
            return nullptr;
        g_registry[key] = core;
    }
    SetLastError(ERROR_SUCCESS);
    return new MutexHandle(core);
}

BOOL ReleaseMutex(HANDLE h)
{
    // The cast gives null for a null handle and for kernel objects that are not mutexes.
    auto* m = dynamic_cast<MutexHandle*>(ToKernelObject(h));
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return m->Core().Release();
}

namespace platform {

// An unusable TRELLAN_RUNTIME_DIR gives an empty string with no fallback, while an unusable XDG
// folder falls through to /tmp, for example /tmp/trellan-1000 for user 1000. Processes share named
// mutexes only if they arrive at the same folder.
std::string RuntimeFolder()
{
    if (const char* env = std::getenv("TRELLAN_RUNTIME_DIR"); env && *env)
        return EnsurePrivateFolder(env) ? std::string(env) : std::string();
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        std::string dir = JoinPath(xdg, "trellan");
        if (EnsurePrivateFolder(dir))
            return dir;
    }
    std::string dir = "/tmp/trellan-" + std::to_string(::geteuid());
    return EnsurePrivateFolder(dir) ? dir : std::string();
}

} // namespace platform
