// A TCP server on loopback for the fuzz targets of clients: it plays fuzzed answers to one client
// at a time, the first at once and each next one when the client has sent something, or has gone
// to sleep without (it waits for more), or has been silent for the given time; each answer is
// written in the given pieces; then it hangs up.
//
// The client is asleep when every other thread of the process is blocked and none ran while the
// peer looked. A client that waits on the platform clock is woken by the idle hook (it moves a
// manual clock on), so a run costs no real waits and does not depend on how fast threads start.
#pragma once

#include "Platform/fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fuzzsupport {

class LoopbackPeer {
public:
    LoopbackPeer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            Fail("no loopback server");
        m_port = ntohs(sa.sin_port);
    }
    ~LoopbackPeer()
    {
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> lk(m_mutex);
                m_stop = true;
            }
            m_cv.notify_all();
            m_worker.join();
        }
        ::close(m_fd);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return m_port; }

    // Play on the peer's own thread, made once: starting a thread for every input costs more than
    // the input. Finish waits until it has hung up.
    void Start(std::function<void()> play)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Work(); });
        m_job = std::move(play);
        m_cv.notify_all();
    }
    void Finish()
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait(lk, [this] { return !m_job; });
    }

    // Serves one connection (none when no client comes within 5 s). onIdle is called while the
    // client sleeps without having sent anything; answering true means it woke the client (the
    // peer keeps waiting), false or none that the next answer follows at once.
    void Play(const std::vector<std::string>& answers, const std::vector<size_t>& pieces, int patienceMs,
              const std::function<bool()>& onIdle = {})
    {
        if (!Readable(m_fd, 5000))
            return;
        const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char sink[4096];
        bool open = true;
        for (size_t i = 0; i < answers.size() && open; ++i) {
            if (i > 0 && ClientSpoke(c, patienceMs, onIdle) && ::read(c, sink, sizeof sink) <= 0)
                break; // the client hung up
            const std::string& a = answers[i];
            for (size_t at = 0, k = 0; at < a.size(); ++k) {
                const size_t n = std::min(a.size() - at, pieces.empty() ? a.size() : pieces[k % pieces.size()]);
                if (::send(c, a.data() + at, n, MSG_NOSIGNAL) <= 0) {
                    open = false;
                    break;
                }
                at += n;
            }
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        for (;;) {
            m_cv.wait(lk, [this] { return m_stop || m_job; });
            if (m_stop)
                return;
            lk.unlock();
            m_job();
            lk.lock();
            m_job = nullptr;
            m_cv.notify_all();
        }
    }

    static bool Readable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    static bool ReadableWithin(int fd, long us)
    {
        pollfd p{fd, POLLIN, 0};
        const timespec t{0, us * 1000};
        return ::ppoll(&p, 1, &t, nullptr) > 0;
    }

    // Reads a small /proc file below the folder dir into text; false when it is gone.
    static bool ReadProc(int dir, const char* name, char* text, size_t size)
    {
        const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const ssize_t n = ::read(fd, text, size - 1);
        ::close(fd);
        text[n > 0 ? n : 0] = '\0';
        return n > 0;
    }

    // The other threads' CPU times (ns), and whether each is blocked; false when one runs. Raw
    // system calls: the sanitizers' wrappers of the directory calls cost ten times more.
    static bool OthersBlocked(std::vector<unsigned long long>& times)
    {
        struct Dirent64 {
            uint64_t ino;
            int64_t off;
            unsigned short reclen;
            unsigned char type;
            char name[1];
        };
        times.clear();
        const long self = ::syscall(SYS_gettid);
        const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return false;
        bool blocked = true;
        alignas(8) char entries[4096];
        long got;
        while ((got = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
            for (long at = 0; at < got;) {
                const auto* e = reinterpret_cast<const Dirent64*>(entries + at);
                at += e->reclen;
                const long tid = std::strtol(e->name, nullptr, 10);
                if (tid <= 0 || tid == self)
                    continue;
                char name[48], text[512];
                std::snprintf(name, sizeof name, "%ld/stat", tid);
                if (!ReadProc(dir, name, text, sizeof text))
                    continue; // the thread has ended
                const char* close = std::strrchr(text, ')');
                if (!close || close[1] != ' ' || close[2] != 'S')
                    blocked = false;
                std::snprintf(name, sizeof name, "%ld/schedstat", tid);
                times.push_back(ReadProc(dir, name, text, sizeof text) ? std::strtoull(text, nullptr, 10) : 0);
            }
        }
        ::close(dir);
        return blocked;
    }

    // True when the client has sent something; false when it sleeps without (and onIdle did not
    // wake it) or patienceMs of real time pass.
    static bool ClientSpoke(int c, int patienceMs, const std::function<bool()>& onIdle)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        std::vector<unsigned long long> before, after;
        while (std::chrono::steady_clock::now() < end) {
            if (ReadableWithin(c, 50))
                return true;
            // Asleep: blocked in two looks, and no thread ran between them.
            if (OthersBlocked(before) && !ReadableWithin(c, 50) && OthersBlocked(after) && before == after) {
                if (!onIdle || !onIdle())
                    return Readable(c, 0);
            }
        }
        return Readable(c, 0);
    }

    int m_fd = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_job;
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace fuzzsupport
