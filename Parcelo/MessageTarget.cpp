#include "Parcelo/MessageTarget.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace parcelo_detail {

struct BusMember {
    CMessageTarget* target = nullptr;
    std::atomic<DWORD> group{0};
    std::atomic<bool> on{true};

    std::mutex m;
    std::condition_variable cv;
    bool joined = false;                   // on the bus since the derived class was whole
    bool gone = false;                     // left the bus: no further calls
    std::vector<std::thread::id> active;   // threads inside target->OnMessage
};

}  // namespace parcelo_detail

using parcelo_detail::BusMember;

namespace {

struct Bus {
    std::mutex m;
    std::vector<std::shared_ptr<BusMember>> members;  // in join order

    std::mutex namesM;
    std::map<DWORD, std::string> names;

    std::mutex traceM;
    std::shared_ptr<std::function<void(const MESSAGE_TRACE&)>> trace;

    std::atomic<DWORD> nextGroup{1};
};

// Never destroyed: members living in static objects may leave the bus after main returns.
Bus& TheBus()
{
    static Bus* bus = new Bus;
    return *bus;
}

// Group 0 on either side always reaches the member.
bool Hears(DWORD memberGroup, DWORD group)
{
    return memberGroup == 0 || group == 0 || memberGroup == group;
}

void Deliver(BusMember& mb, DWORD message, LPARAM param, DWORD group)
{
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(mb.m);
        if (mb.gone || !mb.on.load() || !Hears(mb.group.load(), group))
            return;
        mb.active.push_back(self);
    }
    // The member cannot finish leaving while this thread is listed in `active`, except when
    // OnMessage itself destroys it (same thread); `mb` stays alive through the caller's copy.
    try {
        mb.target->OnMessage(group, message, param);
    } catch (...) {
        // A listener's failure is its own; the remaining members still hear the message.
    }
    {
        std::lock_guard<std::mutex> lock(mb.m);
        auto it = std::find(mb.active.begin(), mb.active.end(), self);
        if (it != mb.active.end())
            mb.active.erase(it);
    }
    mb.cv.notify_all();
}

// Root of the source tree, taken from this file's own compiled path.
std::string SourceRoot()
{
    static const std::string root = [] {
        std::string me = __FILE__;
        const std::string tail = "Parcelo/MessageTarget.cpp";
        if (me.size() >= tail.size() && me.compare(me.size() - tail.size(), tail.size(), tail) == 0)
            return me.substr(0, me.size() - tail.size());
        return std::string();
    }();
    return root;
}

}  // namespace

CMessageTarget::CMessageTarget(DWORD group, int messagesOn, int)
    : m_member(std::make_shared<BusMember>())
{
    m_member->target = this;
    m_member->group = group;
    m_member->on = messagesOn != 0;
}

void CMessageTarget::JoinBus()
{
    {
        std::lock_guard<std::mutex> lock(m_member->m);
        if (m_member->joined || m_member->gone)
            return;
        m_member->joined = true;
    }
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.m);
    bus.members.push_back(m_member);
}

CMessageTarget::~CMessageTarget()
{
    LeaveBus();
}

void CMessageTarget::LeaveBus()
{
    if (!m_member)
        return;
    {
        Bus& bus = TheBus();
        std::lock_guard<std::mutex> lock(bus.m);
        auto it = std::find(bus.members.begin(), bus.members.end(), m_member);
        if (it != bus.members.end())
            bus.members.erase(it);
    }
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_member->m);
    m_member->gone = true;
    // Deliveries on this thread (a member leaving from inside its own OnMessage) are not
    // waited for: they are below us on the stack.
    m_member->cv.wait(lock, [&] {
        return std::all_of(m_member->active.begin(), m_member->active.end(),
                           [&](const std::thread::id& t) { return t == self; });
    });
}

long CMessageTarget::OnMessage(DWORD, DWORD, LPARAM)
{
    return 0;
}

long CMessageTarget::SendMessageEx(const char* file, int line, DWORD message, LPARAM param, DWORD group)
{
    Bus& bus = TheBus();

    std::shared_ptr<std::function<void(const MESSAGE_TRACE&)>> trace;
    {
        std::lock_guard<std::mutex> lock(bus.traceM);
        trace = bus.trace;
    }
    if (trace && *trace) {
        const std::string source = StripSourcePath(file);
        const std::string name = GetMessageName(message);
        MESSAGE_TRACE t{source.c_str(), line, message, name.c_str(), param, group};
        try {
            (*trace)(t);
        } catch (...) {
        }
    }

    std::vector<std::shared_ptr<BusMember>> hearers;
    {
        std::lock_guard<std::mutex> lock(bus.m);
        hearers.reserve(bus.members.size());
        for (const auto& mb : bus.members)
            if (Hears(mb->group.load(), group))
                hearers.push_back(mb);
    }
    for (const auto& mb : hearers)
        Deliver(*mb, message, param, group);
    return S_OK;
}

long CMessageTarget::RegisterMesageName(DWORD message, const char* text)
{
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.namesM);
    bus.names[message] = text ? text : "";
    return S_OK;
}

std::string CMessageTarget::GetMessageName(DWORD message)
{
    Bus& bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.namesM);
    auto it = bus.names.find(message);
    return it == bus.names.end() ? std::string() : it->second;
}

DWORD CMessageTarget::NewGroup()
{
    Bus& bus = TheBus();
    DWORD g = bus.nextGroup.fetch_add(1);
    if (g == 0)  // the counter wrapped: 0 keeps its meaning
        g = bus.nextGroup.fetch_add(1);
    return g;
}

void CMessageTarget::SetTraceSink(std::function<void(const MESSAGE_TRACE&)> sink)
{
    Bus& bus = TheBus();
    auto p = sink ? std::make_shared<std::function<void(const MESSAGE_TRACE&)>>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(bus.traceM);
    bus.trace = std::move(p);
}

std::string CMessageTarget::StripSourcePath(const char* file)
{
    if (!file)
        return std::string();
    std::string s = file;
    const std::string root = SourceRoot();
    if (!root.empty() && s.compare(0, root.size(), root) == 0)
        return s.substr(root.size());
    const bool absolute = (!s.empty() && (s[0] == '/' || s[0] == '\\')) ||
                          (s.size() > 2 && s[1] == ':' && (s[2] == '\\' || s[2] == '/'));
    if (!absolute)
        return s;
    // Outside our tree: keep the folder and the file name.
    size_t cut = s.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) {
        size_t prev = s.find_last_of("/\\", cut - 1);
        if (prev != std::string::npos)
            return s.substr(prev + 1);
    }
    return s.substr(cut + 1);
}

HRESULT CMessageTarget::GetGroup(DWORD* group) const
{
    if (!group)
        return E_POINTER;
    *group = m_member->group.load();
    return S_OK;
}

DWORD CMessageTarget::GetGroup() const
{
    return m_member->group.load();
}

void CMessageTarget::SetGroup(DWORD group)
{
    m_member->group = group;
}

void CMessageTarget::MessagesOn()
{
    m_member->on = true;
}

void CMessageTarget::MessagesOff()
{
    m_member->on = false;
}

long CMessageTarget::SendMessage(const char* file, int line, DWORD message, LPARAM param)
{
    return SendMessageEx(file, line, message, param, GetGroup());
}
