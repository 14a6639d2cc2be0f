/*
 * Places data calls through Hayes modems on serial devices, and lets the application read and
 * write the connected port. lineInitialize loads the modem list and starts a dispatcher thread,
 * lineOpen registers a line, and lineMakeCall starts a thread that runs the modem dialogue and
 * posts events. The dispatcher passes these to the application's callback. The tables of apps,
 * lines and calls share one mutex; each call and each event queue has its own. A drop request
 * reaches the call's thread through a pipe, and that thread hangs up.
 */
#include "Localsys/Tapi.h"

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Platform/Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <strings.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kCommandTimeout = 3000;     // a modem's answer to a command
constexpr DWORD kGuardTime = 1000;          // silence around the escape sequence
constexpr DWORD kDefaultDialTimeout = 60000;
constexpr size_t kMaxAddress = 64;
constexpr DWORD kErrorIoDevice = 1117;
// As the largest value it loses every std::min against a real deadline, which ReadComm relies on.
constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr size_t kLateText = 256;          // bytes a wait still takes once its time has run out

// The defaults stand when the registry gives no usable setting.
struct DeviceInfo {
    std::string name;
    std::string path;
    DWORD mediaModes = LINEMEDIAMODE_DATAMODEM;
    DWORD dialTimeout = kDefaultDialTimeout;
};

// An open serial device, shared by a call's thread and the port handles given out for it.
class SerialDevice {
public:
    // Takes over fd. It is closed when the last shared_ptr goes, so a port handle given out by
    // lineGetID keeps the device open after the call has ended.
    explicit SerialDevice(int fd) : fd(fd) {}
    ~SerialDevice() { close(fd); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    static std::shared_ptr<SerialDevice> Open(const std::string& path)
    {
        // O_NONBLOCK keeps open from waiting for a carrier and makes idle reads and writes report
        // EAGAIN, on which the wait loops depend. O_NOCTTY keeps the modem from becoming the
        // controlling terminal, and O_CLOEXEC keeps child processes from inheriting it.
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        termios t{};
        // Only a terminal device is a modem.
        if (tcgetattr(fd, &t) != 0) {
            close(fd);
            return nullptr;
        }
        cfmakeraw(&t);
        // CLOCAL ignores the modem's carrier line, since commands must work before any connection;
        // CREAD turns the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        // With a minimum of one byte, an idle read gives EAGAIN and not 0, so 0 can be taken as
        // the end of the device.
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        tcsetattr(fd, TCSANOW, &t);
        // Drops leftover bytes, so that an old answer is not taken for the reply to the first
        // command.
        tcflush(fd, TCIOFLUSH);
        return std::make_shared<SerialDevice>(fd);
    }

    const int fd;
    // Error bits set by failed reads and writes and cleared by ClearCommError. All ports on this
    // device share them.
    std::atomic<DWORD> errors{0};
};

// The HANDLE of a connected call's serial port.
class CommPort : public KernelObject {
public:
    explicit CommPort(std::shared_ptr<SerialDevice> device) : device(std::move(device)) {}
    DWORD Wait(DWORD) override { return WAIT_FAILED; }

    const std::shared_ptr<SerialDevice> device;
    // Guards timeouts only. Reads and writes copy them out, so the lock is not held during a
    // transfer.
    std::mutex mutex;
    COMMTIMEOUTS timeouts{};
};

// An object of another kind gives null through the dynamic_cast, which callers report as an
// invalid handle.
CommPort* ToCommPort(HANDLE h) { return dynamic_cast<CommPort*>(ToKernelObject(h)); }

uint64_t Now() { return platform::CurrentClock()->MonotonicMs(); }

// 0 means no limit. At clock 5000, 3000 gives the deadline 8000.
uint64_t DeadlineAfter(uint64_t ms) { return ms == 0 ? kNoDeadline : Now() + ms; }

enum class Ready { Yes, TimedOut, Woken, Failed };

// Waits for fd (and the wake pipe when wake >= 0) until the platform-clock deadline. Once the
// deadline has passed, what is ready then still counts: a thread that runs late does not pass over
// an answer that came in time.
Ready WaitFd(int fd, short events, int wake, uint64_t deadline)
{
    auto clk = platform::CurrentClock();
    for (;;) {
        int timeout = -1;
        bool last = false;
        if (deadline != kNoDeadline) {
            uint64_t now = clk->MonotonicMs();
            // The deadline is tested before the poll, so the last round still looks once without
            // waiting.
            last = now >= deadline;
            if (last) {
                timeout = 0;
            } else {
                auto real =
                    std::chrono::duration_cast<std::chrono::milliseconds>(clk->RealTimeFor(deadline - now));
                // The wait is at most 50 ms of real time, after which the platform clock is read
                // again, as it need not run at the pace of real time. The added 1 makes up for the
                // fraction cut off: 7.6 ms becomes 8, and a rest below 1 ms does not turn into a
                // busy loop.
                timeout = static_cast<int>(std::clamp<int64_t>(real.count() + 1, 1, 50));
            }
        }
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int r = poll(p, wake >= 0 ? 2 : 1, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Ready::Failed;
        }
        // Tested first, so a drop request wins over waiting data. The byte is left in the pipe, so
        // later waits that watch it see the request too.
        if (wake >= 0 && (p[1].revents & POLLIN))
            return Ready::Woken;
        if (p[0].revents & (POLLERR | POLLNVAL))
            return Ready::Failed;
        // A hang-up counts as ready: the read that follows takes any bytes left and then meets the
        // end.
        if (p[0].revents & (events | POLLHUP))
            return Ready::Yes;
        if (last)
            return Ready::TimedOut;
    }
}

// Goes on after partial writes until all of text is out. On false a part may already have been
// sent. Drop requests are not watched here.
bool WriteAll(int fd, const std::string& text, uint64_t deadline)
{
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(fd, text.data() + off, text.size() - off);
        if (n > 0) {
            off += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (WaitFd(fd, POLLOUT, -1, deadline) != Ready::Yes)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// The command side of a Hayes modem: commands and their result lines.
class ModemChannel {
public:
    enum class Outcome { Result, TimedOut, Dropped, Failed };

    // Both descriptors are borrowed: RunCall keeps the device and the call alive while it uses the
    // channel.
    ModemChannel(int fd, int wake) : m_fd(fd), m_wake(wake) {}

    bool Send(const std::string& text) { return WriteAll(m_fd, text, DeadlineAfter(kCommandTimeout)); }

    // Reads until a result line ("OK", "CONNECT ...", "BUSY", ...); echoed commands and other text
    // are passed over. With watchDrop a drop request ends the wait.
    Outcome WaitResult(DWORD ms, bool watchDrop, std::string& result)
    {
        uint64_t deadline = DeadlineAfter(ms);
        size_t late = 0;
        for (;;) {
            // Lines already in m_pending are used up before waiting, as the answer may be among
            // them.
            while (TakeLine(result))
                if (IsResult(result))
                    return Outcome::Result;
            // The hang-up steps pass watchDrop false. The wake byte is still in the pipe by then
            // and would end their waits at once.
            Ready r = WaitFd(m_fd, POLLIN, watchDrop ? m_wake : -1, deadline);
            if (r == Ready::TimedOut)
                return Outcome::TimedOut;
            // Past the deadline only the line that had already come is taken, not an endless stream.
            if (r == Ready::Yes && deadline != kNoDeadline && Now() >= deadline && ++late > kLateText)
                return Outcome::TimedOut;
            if (r == Ready::Woken)
                return Outcome::Dropped;
            if (r == Ready::Failed)
                return Outcome::Failed;
            // One byte at a time: what follows "CONNECT" belongs to the data connection.
            char c;
            ssize_t n = read(m_fd, &c, 1);
            if (n > 0)
                m_pending += c;
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return Outcome::Failed;
            // Bounds a stream without line ends: at 4097 bytes the oldest go and the last 1024
            // stay.
            if (m_pending.size() > 4096)
                m_pending.erase(0, m_pending.size() - 1024);
        }
    }

    // The carriage return makes the modem carry the command out. ms covers the answer; sending has
    // its own limit of kCommandTimeout.
    Outcome Command(const std::string& command, DWORD ms, bool watchDrop, std::string& result)
    {
        if (!Send(command + "\r"))
            return Outcome::Failed;
        return WaitResult(ms, watchDrop, result);
    }

    // Case is ignored and the whole line must match, except for CONNECT, which a speed may follow:
    // "CONNECT 57600" is a result, the echo "ATDT555" is not.
    static bool IsResult(const std::string& line)
    {
        static const char* const kResults[] = {"OK", "ERROR", "BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE",
                                               "NO ANSWER"};
        for (const char* r : kResults)
            if (strcasecmp(line.c_str(), r) == 0)
                return true;
        return strncasecmp(line.c_str(), "CONNECT", 7) == 0;
    }

private:
    // Either '\r' or '\n' ends a line, and empty lines are skipped: "\r\nOK\r\n" yields "OK" and
    // leaves "\n". An unfinished line stays in m_pending for the next read.
    bool TakeLine(std::string& line)
    {
        size_t end = m_pending.find_first_of("\r\n");
        while (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty())
                return true;
            end = m_pending.find_first_of("\r\n");
        }
        return false;
    }

    int m_fd;
    int m_wake;
    std::string m_pending;
};

// device is the call's handle, or 0 for a LINE_REPLY, which belongs to a request.
struct Event {
    HLINE line;
    DWORD_PTR device;
    DWORD message;
    DWORD_PTR param1, param2, param3;
};

// Held by shared_ptr from its lines, its calls and its dispatcher. devices is filled before the
// thread starts and not changed afterwards, so it is read without a lock.
struct App {
    HLINEAPP id = 0;
    LINECALLBACK callback = nullptr;
    std::vector<DeviceInfo> devices;

    std::mutex queueMutex;
    std::condition_variable queueCv;
    std::deque<Event> queue;
    bool stopping = false;
    std::thread dispatcher;

    void Post(const Event& e)
    {
        {
            std::lock_guard<std::mutex> g(queueMutex);
            // Once shutdown has begun, late events from a call's thread are dropped.
            if (stopping)
                return;
            queue.push_back(e);
        }
        queueCv.notify_one();
    }
};

struct Line {
    HLINE id = 0;
    std::shared_ptr<App> app;
    DWORD device = 0;
    DWORD_PTR instance = 0;
};

// Shared by the table and the call's own thread, so neither can outlive it. The mutex guards the
// worker handle, both flags and serial; the fields above worker are set before the thread starts.
struct Call {
    HCALL id = 0;
    HLINE line = 0;
    LONG requestID = 0;
    std::shared_ptr<App> app;
    DeviceInfo device;
    std::string number;
    int wake[2] = {-1, -1};  // written once to ask for the hang-up
    std::thread worker;

    std::mutex mutex;
    bool dropRequested = false;
    bool idle = false;
    std::shared_ptr<SerialDevice> serial;  // set while connected

    ~Call()
    {
        if (wake[0] >= 0)
            close(wake[0]);
        if (wake[1] >= 0)
            close(wake[1]);
    }
    // Writes at most one byte however often it is called; the thread then finds the pipe readable.
    void RequestDrop()
    {
        std::lock_guard<std::mutex> g(mutex);
        if (dropRequested)
            return;
        dropRequested = true;
        char c = 'x';
        if (write(wake[1], &c, 1) < 0) {
        }
    }
    bool IsIdle()
    {
        std::lock_guard<std::mutex> g(mutex);
        return idle;
    }
    // Waits for the call's thread unless the caller is that thread.
    void Join()
    {
        std::thread t;
        {
            // The handle is moved out under the lock, so of two callers one joins and the other
            // returns at once. The join itself must run without the lock, because the call's
            // thread takes it to set idle.
            std::lock_guard<std::mutex> g(mutex);
            t = std::move(worker);
        }
        if (!t.joinable())
            return;
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
};

// Guards the three tables. A Call's mutex may be taken while this one is held, so taking them the
// other way round could deadlock.
std::mutex g_mutex;
std::map<HLINEAPP, std::shared_ptr<App>> g_apps;
std::map<HLINE, std::shared_ptr<Line>> g_lines;
std::map<HCALL, std::shared_ptr<Call>> g_calls;
// Apps, lines and calls draw from one counter, so their handles differ, and 0 stays free to mean
// no call.
std::atomic<DWORD_PTR> g_nextHandle{0x100};
std::atomic<LONG> g_nextRequest{1};

DWORD_PTR NewHandle() { return g_nextHandle.fetch_add(1); }

// Request ids must be positive, because lineMakeCall returns either an id or an error code. When
// the counter wraps to a negative number, this call gives 1 and the next one 2.
LONG NewRequest()
{
    LONG id = g_nextRequest.fetch_add(1);
    if (id <= 0) {
        g_nextRequest.store(2);
        id = 1;
    }
    return id;
}

// Each subkey with a usable "Device" string becomes one entry, and its index in the result is the
// device ID. Skipped subkeys leave no gap, so an ID can differ from the subkey's position in the
// registry.
std::vector<DeviceInfo> ReadDevices()
{
    std::vector<DeviceInfo> out;
    HKEY modems = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kModemsKey, 0, KEY_READ, &modems) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(modems, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY key = nullptr;
        if (RegOpenKeyEx(modems, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        DeviceInfo d;
        d.name = name;
        char path[1024] = {};
        // One byte is held back from the zeroed buffer, so path stays terminated even if the
        // stored text has no final zero.
        DWORD type = 0, cb = sizeof path - 1;
        bool havePath = RegQueryValueEx(key, "Device", nullptr, &type, reinterpret_cast<BYTE*>(path), &cb) ==
                            ERROR_SUCCESS &&
                        type == REG_SZ && path[0] != '\0';
        DWORD value = 0;
        cb = sizeof value;
        if (RegQueryValueEx(key, "MediaModes", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            d.mediaModes = value;
        // The previous query may have changed cb, so it is set again.
        cb = sizeof value;
        // A stored 0 is passed over, since DeadlineAfter would take it as no limit at all.
        if (RegQueryValueEx(key, "DialTimeout", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && value > 0)
            d.dialTimeout = value;
        RegCloseKey(key);
        if (!havePath)
            continue;
        d.path = path;
        out.push_back(std::move(d));
    }
    RegCloseKey(modems);
    return out;
}

// One thread per app, so callbacks arrive one at a time and in the order of posting. The
// shared_ptr taken by value keeps the app alive even when lineShutdown detaches this thread.
void Dispatch(std::shared_ptr<App> app)
{
    for (;;) {
        Event e;
        {
            std::unique_lock<std::mutex> lk(app->queueMutex);
            app->queueCv.wait(lk, [&] { return app->stopping || !app->queue.empty(); });
            // Tested before the queue, so events still waiting at shutdown are not delivered.
            if (app->stopping)
                return;
            e = app->queue.front();
            app->queue.pop_front();
        }
        DWORD_PTR instance = 0;
        {
            // Nothing of a closed line or a deallocated call is delivered.
            std::lock_guard<std::mutex> g(g_mutex);
            auto line = g_lines.find(e.line);
            // A reply needs just an open line; an event about a call also needs the call in the
            // table.
            if (line == g_lines.end() || (e.device != 0 && g_calls.count(e.device) == 0))
                continue;
            instance = line->second->instance;
        }
        // No lock is held here, because the callback may call the line functions, which take
        // g_mutex themselves.
        app->callback(e.device, e.message, instance, e.param1, e.param2, e.param3);
    }
}

// Removes separators and refuses characters outside the dialling set: "(0) 555-12.34" becomes
// "05551234". A carriage return is refused too, so an address cannot end the dial command early.
// The limit of 64 applies to the cleaned text.
std::string CleanAddress(const char* address, bool& ok)
{
    ok = false;
    std::string out;
    for (const char* p = address; *p; ++p) {
        char c = *p;
        if (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')')
            continue;
        if (!(isdigit(static_cast<unsigned char>(c)) || std::strchr("*#,!@$WwPpTt+", c) != nullptr))
            return {};
        out += c;
    }
    ok = !out.empty() && out.size() <= kMaxAddress;
    return out;
}

DWORD DisconnectMode(const std::string& result)
{
    if (strcasecmp(result.c_str(), "BUSY") == 0)
        return LINEDISCONNECTMODE_BUSY;
    if (strcasecmp(result.c_str(), "NO CARRIER") == 0 || strcasecmp(result.c_str(), "NO ANSWER") == 0)
        return LINEDISCONNECTMODE_NOANSWER;
    // Seven characters cover both "NO DIALTONE" and "NO DIAL TONE".
    if (strncasecmp(result.c_str(), "NO DIAL", 7) == 0)
        return LINEDISCONNECTMODE_NODIALTONE;
    return LINEDISCONNECTMODE_UNAVAIL;
}

// The modem dialogue of one call, on the call's own thread.
void RunCall(std::shared_ptr<Call> c)
{
    auto post = [&](DWORD message, DWORD_PTR device, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
        c->app->Post(Event{c->line, device, message, p1, p2, p3});
    };
    auto state = [&](DWORD s, DWORD_PTR detail) { post(LINE_CALLSTATE, c->id, s, detail, LINEMEDIAMODE_DATAMODEM); };
    // Ends a call before dialling. idle is set before the reply is posted, so a callback that
    // dials again finds the line free. The cast through DWORD keeps a negative code as its 32-bit
    // pattern, without sign extension in a wider parameter.
    auto fail = [&](LONG error) {
        {
            std::lock_guard<std::mutex> g(c->mutex);
            c->idle = true;
        }
        post(LINE_REPLY, 0, static_cast<DWORD_PTR>(c->requestID), static_cast<DWORD_PTR>(static_cast<DWORD>(error)),
             0);
    };
    // Returns at once if the drop was requested earlier, since the byte is still in the pipe.
    auto waitForDrop = [&] {
        pollfd p{c->wake[0], POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    };

    std::shared_ptr<SerialDevice> serial = SerialDevice::Open(c->device.path);
    if (!serial)
        return fail(LINEERR_RESOURCEUNAVAIL);
    ModemChannel modem(serial->fd, c->wake[0]);
    std::string result;
    // A drop request during the reset ends here as a failure as well; nothing has been dialled, so
    // no hang-up is needed.
    if (modem.Command("ATZ", kCommandTimeout, true, result) != ModemChannel::Outcome::Result ||
        strcasecmp(result.c_str(), "OK") != 0)
        return fail(LINEERR_OPERATIONFAILED);

    // Success means that the modem answered and dialling begins, not that the call is connected.
    // The states posted from here on tell the rest.
    post(LINE_REPLY, 0, static_cast<DWORD_PTR>(c->requestID), 0, 0);
    state(LINECALLSTATE_DIALING, 0);

    bool connected = false;
    auto outcome = modem.Command("ATDT" + c->number, c->device.dialTimeout, true, result);
    switch (outcome) {
    case ModemChannel::Outcome::Result:
        if (strncasecmp(result.c_str(), "CONNECT", 7) == 0) {
            connected = true;
            {
                // Published before CONNECTED is posted, so that lineGetID called from the callback
                // finds the device.
                std::lock_guard<std::mutex> g(c->mutex);
                c->serial = serial;
            }
            state(LINECALLSTATE_CONNECTED, 0);
        } else {
            state(LINECALLSTATE_DISCONNECTED, DisconnectMode(result));
        }
        // A connected and a refused call both stay until the application drops them; until then
        // the call is not idle and its line takes no other.
        waitForDrop();
        break;
    case ModemChannel::Outcome::TimedOut:
        // Any character stops the dialling.
        modem.Send("\r");
        // Reads the modem's answer to the interruption, so that it is not taken for the answer to
        // ATH0.
        modem.WaitResult(kCommandTimeout, false, result);
        state(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        waitForDrop();
        break;
    // The request has already come, so there is no wait and no DISCONNECTED state; the hang-up
    // follows directly.
    case ModemChannel::Outcome::Dropped:
        modem.Send("\r");
        modem.WaitResult(kCommandTimeout, false, result);
        break;
    case ModemChannel::Outcome::Failed:
        state(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
        waitForDrop();
        break;
    }

    // Hang up: back to command mode first when the call was connected.
    if (connected) {
        // The modem takes "+++" as a command only with silence before and after it. Without the
        // pauses it would pass as data and ATH0 would go to the other side.
        Sleep(kGuardTime);
        modem.Send("+++");
        Sleep(kGuardTime);
        modem.WaitResult(kCommandTimeout, false, result);
    }
    modem.Command("ATH0", kCommandTimeout, false, result);
    {
        std::lock_guard<std::mutex> g(c->mutex);
        // This reference and the local one both go before IDLE is reported, so the device is
        // closed by then unless a port handle still holds it, and a callback that dials again
        // finds the line free.
        c->serial.reset();
        c->idle = true;
    }
    serial.reset();
    state(LINECALLSTATE_IDLE, 0);
}

// The shared_ptr keeps the app usable after the lock is released, even if another thread shuts it
// down.
std::shared_ptr<App> FindApp(HLINEAPP app)
{
    std::lock_guard<std::mutex> g(g_mutex);
    auto it = g_apps.find(app);
    return it == g_apps.end() ? nullptr : it->second;
}

std::shared_ptr<Call> FindCall(HCALL call)
{
    std::lock_guard<std::mutex> g(g_mutex);
    auto it = g_calls.find(call);
    return it == g_calls.end() ? nullptr : it->second;
}

}  // namespace

LONG lineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK callback, LPCSTR, DWORD* numDevs)
{
    if (app == nullptr || callback == nullptr || numDevs == nullptr)
        return LINEERR_INVALPOINTER;
    auto a = std::make_shared<App>();
    a->id = NewHandle();
    a->callback = callback;
    a->devices = ReadDevices();
    try {
        a->dispatcher = std::thread(Dispatch, a);
    } catch (...) {
        // The app is not in the table yet, so there is nothing to undo.
        return LINEERR_NOMEM;
    }
    {
        std::lock_guard<std::mutex> g(g_mutex);
        g_apps[a->id] = a;
    }
    *app = a->id;
    *numDevs = static_cast<DWORD>(a->devices.size());
    return 0;
}

LONG lineShutdown(HLINEAPP app)
{
    std::shared_ptr<App> a;
    std::vector<HLINE> lines;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        auto it = g_apps.find(app);
        if (it == g_apps.end())
            return LINEERR_INVALAPPHANDLE;
        a = it->second;
        // Removed first, so no further line can be opened through this handle.
        g_apps.erase(it);
        for (auto& [id, line] : g_lines)
            if (line->app == a)
                lines.push_back(id);
    }
    // Done without g_mutex, because lineClose takes it.
    for (HLINE l : lines)
        lineClose(l);
    {
        // The lines are closed before the dispatcher stops, so their calls have hung up by now.
        std::lock_guard<std::mutex> g(a->queueMutex);
        a->stopping = true;
        a->queue.clear();
    }
    a->queueCv.notify_all();
    if (a->dispatcher.joinable()) {
        // A callback may call lineShutdown; the dispatcher cannot join itself, so it is left to
        // run out.
        if (a->dispatcher.get_id() == std::this_thread::get_id())
            a->dispatcher.detach();
        else
            a->dispatcher.join();
    }
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD deviceID, DWORD lowVersion, DWORD highVersion, DWORD* apiVersion,
                             LINEEXTENSIONID* extensionID)
{
    if (apiVersion == nullptr)
        return LINEERR_INVALPOINTER;
    auto a = FindApp(app);
    if (!a)
        return LINEERR_INVALAPPHANDLE;
    if (deviceID >= a->devices.size())
        return LINEERR_BADDEVICEID;
    // The two version ranges must overlap; the answer is then the highest version that both sides
    // accept.
    if (lowVersion > highVersion || lowVersion > TAPI_VERSION_HIGH || highVersion < TAPI_VERSION_LOW)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *apiVersion = std::min(highVersion, TAPI_VERSION_HIGH);
    if (extensionID != nullptr)
        *extensionID = LINEEXTENSIONID{};
    return 0;
}

LONG lineGetDevCaps(HLINEAPP app, DWORD deviceID, DWORD apiVersion, DWORD, LINEDEVCAPS* caps)
{
    if (caps == nullptr)
        return LINEERR_INVALPOINTER;
    if (caps->dwTotalSize < sizeof(LINEDEVCAPS))
        return LINEERR_STRUCTURETOOSMALL;
    auto a = FindApp(app);
    if (!a)
        return LINEERR_INVALAPPHANDLE;
    if (deviceID >= a->devices.size())
        return LINEERR_BADDEVICEID;
    if (apiVersion < TAPI_VERSION_LOW || apiVersion > TAPI_VERSION_HIGH)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    const DeviceInfo& d = a->devices[deviceID];
    // Saved because the memset clears it along with the rest.
    DWORD total = caps->dwTotalSize;
    std::memset(caps, 0, sizeof(LINEDEVCAPS));
    caps->dwTotalSize = total;
    DWORD nameSize = static_cast<DWORD>(d.name.size() + 1);
    caps->dwNeededSize = static_cast<DWORD>(sizeof(LINEDEVCAPS)) + nameSize;
    caps->dwUsedSize = sizeof(LINEDEVCAPS);
    caps->dwPermanentLineID = deviceID;
    caps->dwStringFormat = STRINGFORMAT_ASCII;
    caps->dwNumAddresses = 1;
    caps->dwBearerModes = LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA;
    caps->dwMaxRate = 57600;
    caps->dwMediaModes = d.mediaModes;
    // A buffer too small for the name still gets 0 as answer, and dwNeededSize tells what to
    // allocate: for "Modem" it is the structure plus 6 bytes.
    if (total >= caps->dwNeededSize) {
        caps->dwLineNameSize = nameSize;
        caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
        std::memcpy(reinterpret_cast<char*>(caps) + sizeof(LINEDEVCAPS), d.name.c_str(), nameSize);
        caps->dwUsedSize = caps->dwNeededSize;
    }
    return 0;
}

LONG lineOpen(HLINEAPP app, DWORD deviceID, HLINE* line, DWORD apiVersion, DWORD, DWORD_PTR callbackInstance,
              DWORD, DWORD mediaModes, const LINECALLPARAMS*)
{
    if (line == nullptr)
        return LINEERR_INVALPOINTER;
    auto a = FindApp(app);
    if (!a)
        return LINEERR_INVALAPPHANDLE;
    if (deviceID >= a->devices.size())
        return LINEERR_BADDEVICEID;
    if (apiVersion < TAPI_VERSION_LOW || apiVersion > TAPI_VERSION_HIGH)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // One media mode in common is enough.
    if ((mediaModes & a->devices[deviceID].mediaModes) == 0)
        return LINEERR_INVALMEDIAMODE;
    auto l = std::make_shared<Line>();
    l->id = NewHandle();
    l->app = a;
    l->device = deviceID;
    l->instance = callbackInstance;
    std::lock_guard<std::mutex> g(g_mutex);
    g_lines[l->id] = l;
    *line = l->id;
    return 0;
}

LONG lineClose(HLINE line)
{
    std::vector<std::shared_ptr<Call>> calls;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        auto it = g_lines.find(line);
        if (it == g_lines.end())
            return LINEERR_INVALLINEHANDLE;
        // Once the line is out of the table, the dispatcher discards the events still queued for
        // it.
        g_lines.erase(it);
        for (auto c = g_calls.begin(); c != g_calls.end();) {
            if (c->second->line == line) {
                calls.push_back(c->second);
                c = g_calls.erase(c);
            } else {
                ++c;
            }
        }
    }
    // All calls are asked before any is joined, so that their hang-ups overlap. The function
    // returns when the threads have ended, which for a connected call takes at least the two guard
    // times.
    for (auto& c : calls)
        c->RequestDrop();
    for (auto& c : calls)
        c->Join();
    return 0;
}

// Returns a positive request id as soon as the call's thread has started; a LINE_REPLY with the
// same id later tells whether dialling began.
LONG lineMakeCall(HLINE line, HCALL* call, LPCSTR address, DWORD, const LINECALLPARAMS* params)
{
    if (call == nullptr || address == nullptr)
        return LINEERR_INVALPOINTER;
    if (params != nullptr) {
        if (params->dwTotalSize < sizeof(LINECALLPARAMS))
            return LINEERR_STRUCTURETOOSMALL;
        // A media mode of 0 is taken as not specified.
        if (params->dwMediaMode != 0 && (params->dwMediaMode & LINEMEDIAMODE_DATAMODEM) == 0)
            return LINEERR_INVALMEDIAMODE;
    }
    bool ok = false;
    std::string number = CleanAddress(address, ok);
    if (!ok)
        return LINEERR_INVALADDRESS;

    auto c = std::make_shared<Call>();
    // Held to the end. The new thread may post events before the call is in g_calls, but the
    // dispatcher needs this lock to look the call up, so it finds the call registered and *call
    // filled in.
    std::lock_guard<std::mutex> g(g_mutex);
    auto it = g_lines.find(line);
    if (it == g_lines.end())
        return LINEERR_INVALLINEHANDLE;
    // One call at a time on a modem.
    for (auto& [id, other] : g_calls)
        if (other->line == line && !other->IsIdle())
            return LINEERR_CALLUNAVAIL;
    // Both ends belong to the Call, whose destructor closes them if the thread cannot be started.
    if (pipe2(c->wake, O_CLOEXEC) != 0)
        return LINEERR_RESOURCEUNAVAIL;
    c->id = NewHandle();
    c->line = line;
    c->requestID = NewRequest();
    c->app = it->second->app;
    c->device = c->app->devices[it->second->device];
    c->number = number;
    try {
        c->worker = std::thread(RunCall, c);
    } catch (...) {
        return LINEERR_NOMEM;
    }
    g_calls[c->id] = c;
    *call = c->id;
    return c->requestID;
}

// Returns at once. The call's thread does the hang-up and reports LINECALLSTATE_IDLE when it is
// through.
LONG lineDrop(HCALL call, LPCSTR, DWORD)
{
    auto c = FindCall(call);
    if (!c)
        return LINEERR_INVALCALLHANDLE;
    if (c->IsIdle())
        return LINEERR_INVALCALLSTATE;
    c->RequestDrop();
    return NewRequest();
}

LONG lineDeallocateCall(HCALL call)
{
    std::shared_ptr<Call> c;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        auto it = g_calls.find(call);
        if (it == g_calls.end())
            return LINEERR_INVALCALLHANDLE;
        // An active call must be dropped first, or the join below would wait for a drop that
        // nobody has requested.
        if (!it->second->IsIdle())
            return LINEERR_INVALCALLSTATE;
        c = it->second;
        g_calls.erase(it);
    }
    c->Join();
    return 0;
}

// Fills deviceID with a handle followed by the modem's name. A line gives a null handle; a call
// must be connected and gives a port. With 8-byte handles, "Modem" takes 8 + 5 + 1 = 14 bytes.
LONG lineGetID(HLINE line, DWORD, HCALL call, DWORD select, VARSTRING* deviceID, LPCSTR deviceClass)
{
    if (deviceID == nullptr || deviceClass == nullptr)
        return LINEERR_INVALPOINTER;
    if (deviceID->dwTotalSize < sizeof(VARSTRING))
        return LINEERR_STRUCTURETOOSMALL;
    if (strcasecmp(deviceClass, "comm/datamodem") != 0)
        return LINEERR_INVALDEVICECLASS;
    std::string name;
    std::shared_ptr<SerialDevice> serial;
    if (select == LINECALLSELECT_LINE) {
        std::lock_guard<std::mutex> g(g_mutex);
        auto it = g_lines.find(line);
        if (it == g_lines.end())
            return LINEERR_INVALLINEHANDLE;
        name = it->second->app->devices[it->second->device].name;
    } else if (select == LINECALLSELECT_CALL) {
        auto c = FindCall(call);
        if (!c)
            return LINEERR_INVALCALLHANDLE;
        name = c->device.name;
        // The call's thread clears serial when it hangs up. The copy taken under the lock keeps
        // the device open for the new port.
        std::lock_guard<std::mutex> g(c->mutex);
        if (!c->serial)
            return LINEERR_INVALCALLSTATE;
        serial = c->serial;
    } else {
        return LINEERR_INVALCALLSELECT;
    }
    DWORD total = deviceID->dwTotalSize;
    DWORD stringSize = static_cast<DWORD>(sizeof(HANDLE) + name.size() + 1);
    std::memset(deviceID, 0, sizeof(VARSTRING));
    deviceID->dwTotalSize = total;
    deviceID->dwNeededSize = static_cast<DWORD>(sizeof(VARSTRING)) + stringSize;
    deviceID->dwUsedSize = sizeof(VARSTRING);
    deviceID->dwStringFormat = STRINGFORMAT_BINARY;
    // Too small a buffer still answers 0, with the needed size filled in and a string size of 0.
    // No port has been created at this point, so the caller has none to close.
    if (total < deviceID->dwNeededSize)
        return 0;
    // Each such answer is a new port with timeouts of its own on the same device.
    HANDLE handle = serial ? static_cast<HANDLE>(new CommPort(serial)) : nullptr;
    char* text = reinterpret_cast<char*>(deviceID) + sizeof(VARSTRING);
    std::memcpy(text, &handle, sizeof handle);
    std::memcpy(text + sizeof handle, name.c_str(), name.size() + 1);
    deviceID->dwStringSize = stringSize;
    deviceID->dwStringOffset = sizeof(VARSTRING);
    deviceID->dwUsedSize = deviceID->dwNeededSize;
    return 0;
}

LONG lineSetCallParams(HCALL call, DWORD bearerMode, DWORD, DWORD, const LINEDIALPARAMS*)
{
    auto c = FindCall(call);
    if (!c)
        return LINEERR_INVALCALLHANDLE;
    if (c->IsIdle())
        return LINEERR_INVALCALLSTATE;
    // One of the two bearer modes is enough.
    if ((bearerMode & (LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA)) == 0)
        return LINEERR_INVALBEARERMODE;
    // A modem call keeps its rate and dialling; nothing to change.
    return 0;
}

// ---- serial port ----

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts)
{
    CommPort* p = ToCommPort(port);
    if (p == nullptr || timeouts == nullptr) {
        SetLastError(p == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A transfer under way works on its own copy, so new timeouts hold from the next one on.
    std::lock_guard<std::mutex> g(p->mutex);
    p->timeouts = *timeouts;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts)
{
    CommPort* p = ToCommPort(port);
    if (p == nullptr || timeouts == nullptr) {
        SetLastError(p == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(p->mutex);
    *timeouts = p->timeouts;
    return TRUE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, void*)
{
    CommPort* p = ToCommPort(port);
    if (p == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reading and clearing in one step keeps an error that another thread sets at the same moment.
    DWORD e = p->device->errors.exchange(0);
    if (errors != nullptr)
        *errors = e;
    return TRUE;
}

// A timeout is not a failure: the answer is TRUE with fewer bytes, so callers must look at *read.
// Bytes that came before a device error are counted as well.
BOOL ReadComm(HANDLE port, void* buffer, DWORD toRead, DWORD* read)
{
    CommPort* p = ToCommPort(port);
    if (read != nullptr)
        *read = 0;
    if (p == nullptr || (buffer == nullptr && toRead > 0)) {
        SetLastError(p == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> g(p->mutex);
        t = p->timeouts;
    }
    const int fd = p->device->fd;
    char* out = static_cast<char*>(buffer);
    DWORD got = 0;
    // Interval MAXDWORD with no totals: only what has already arrived.
    bool immediate = t.ReadIntervalTimeout == 0xFFFFFFFFu && t.ReadTotalTimeoutMultiplier == 0 &&
                     t.ReadTotalTimeoutConstant == 0;
    // Computed in 64 bits so that a large request does not overflow. A multiplier of 10 for 100
    // bytes plus 500 gives 1500 ms; a total of 0 waits without limit.
    uint64_t total = uint64_t(t.ReadTotalTimeoutMultiplier) * toRead + t.ReadTotalTimeoutConstant;
    uint64_t deadline = immediate ? Now() : DeadlineAfter(total);
    uint64_t lastByte = 0;
    while (got < toRead) {
        uint64_t d = deadline;
        // The interval counts from the latest bytes, once there are some: with data at 1000, an
        // interval of 50 and a deadline of 1500, the wait ends at 1050.
        if (got > 0 && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != 0xFFFFFFFFu)
            d = std::min(d, lastByte + t.ReadIntervalTimeout);
        // The :: is needed because the parameter read hides the system call.
        ssize_t n = ::read(fd, out + got, toRead - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastByte = Now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (immediate)
                break;
            Ready r = WaitFd(fd, POLLIN, -1, d);
            if (r == Ready::TimedOut)
                break;
            // What remains is a failed wait, which goes on to the error below together with a read
            // of 0 bytes.
            if (r == Ready::Yes)
                continue;
        }
        // End of file or a failing device: the line is gone.
        p->device->errors.fetch_or(CE_IOE);
        if (read != nullptr)
            *read = got;
        SetLastError(kErrorIoDevice);
        return FALSE;
    }
    if (read != nullptr)
        *read = got;
    return TRUE;
}

// As in ReadComm, running out of time answers TRUE with a short count, and bytes sent before an
// error are reported.
BOOL WriteComm(HANDLE port, const void* buffer, DWORD toWrite, DWORD* written)
{
    CommPort* p = ToCommPort(port);
    if (written != nullptr)
        *written = 0;
    if (p == nullptr || (buffer == nullptr && toWrite > 0)) {
        SetLastError(p == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> g(p->mutex);
        t = p->timeouts;
    }
    const int fd = p->device->fd;
    const char* in = static_cast<const char*>(buffer);
    // One deadline covers the whole transfer and is not renewed after partial writes: 2 per byte
    // for 100 bytes plus 100 gives 300 ms.
    uint64_t deadline =
        DeadlineAfter(uint64_t(t.WriteTotalTimeoutMultiplier) * toWrite + t.WriteTotalTimeoutConstant);
    DWORD put = 0;
    while (put < toWrite) {
        ssize_t n = ::write(fd, in + put, toWrite - put);
        if (n > 0) {
            put += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            Ready r = WaitFd(fd, POLLOUT, -1, deadline);
            if (r == Ready::TimedOut)
                break;
            if (r == Ready::Yes)
                continue;
        }
        p->device->errors.fetch_or(CE_IOE);
        if (written != nullptr)
            *written = put;
        SetLastError(kErrorIoDevice);
        return FALSE;
    }
    if (written != nullptr)
        *written = put;
    return TRUE;
}
