/*
 * Checks which members of the message bus hear a message, on which thread and when, while members
 * join, leave and send at the same time. A CMessageTarget hears its own group and group 0, and
 * delivery runs on the sender's thread and finishes before SendMessageEx returns. Listener records
 * what it hears and can run a hook from inside OnMessage, which lets tests change the bus in the
 * middle of a delivery. Members join as the last step of construction and leave first in
 * destruction; the threaded tests depend on this.
 */
#include "Parcelo/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Heard {
    DWORD group;
    DWORD message;
    LPARAM param;
    std::thread::id thread;
};

// Records what it hears; an optional hook runs inside OnMessage.
class Listener : public CMessageTarget {
public:
    // Joins in the body, when the mutex, list and hook already exist, because another thread may
    // deliver from then on. The destructor leaves before those members are destroyed, for the same
    // reason.
    explicit Listener(DWORD group, int on = 1) : CMessageTarget(group, on, 1) { JoinBus(); }
    ~Listener() override { LeaveBus(); }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            heard.push_back({group, message, param, std::this_thread::get_id()});
        }
        // Runs after the lock is released: a hook may send again to this same listener, which
        // would then lock m a second time and hang.
        if (hook)
            hook(message);
        return 0;
    }

    // Returns a copy and clears nothing, so repeated calls see the earlier messages again.
    std::vector<Heard> Take()
    {
        std::lock_guard<std::mutex> lock(m);
        return heard;
    }
    size_t Count(DWORD message)
    {
        std::lock_guard<std::mutex> lock(m);
        size_t n = 0;
        for (const auto& h : heard)
            n += h.message == message;
        return n;
    }

    std::function<void(DWORD)> hook;

private:
    std::mutex m;
    std::vector<Heard> heard;
};

TEST(Bus, WorkerThreadMessageReachesExactlyItsGroupAndGroupZero)
{
    const DWORD g1 = CMessageTarget::NewGroup();
    const DWORD g2 = CMessageTarget::NewGroup();
    // One member in group 0, two in the target group and one in a group that must stay silent.
    Listener all(0), a(g1), b(g1), other(g2);

    int seenBeforeReturn = -1;
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        int x = 0;
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, 10055, reinterpret_cast<LPARAM>(&x), g1);
        // Counted on the worker right after the send: one message each for a, b and all makes 3. A
        // queued delivery would leave fewer.
        seenBeforeReturn = static_cast<int>(a.Take().size() + b.Take().size() + all.Take().size());
    });
    t.join();

    EXPECT_EQ(seenBeforeReturn, 3) << "delivery must finish before the send returns";
    for (Listener* l : {&all, &a, &b}) {
        auto h = l->Take();
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].group, g1);
        EXPECT_EQ(h[0].message, 10055u);
        EXPECT_EQ(h[0].thread, worker) << "delivered on the sender's thread";
        // The parameter is pointer-sized: an address survives untruncated.
        EXPECT_NE(h[0].param, 0);
    }
    EXPECT_TRUE(other.Take().empty());
}

TEST(Bus, GroupZeroOnEitherSideAlwaysReaches)
{
    struct Case {
        DWORD sendGroup;
        bool zeroHears, g1Hears, g2Hears;
    };
    const DWORD g1 = CMessageTarget::NewGroup();
    const DWORD g2 = CMessageTarget::NewGroup();
    // A send to g1 reaches group 0 and g1 but not g2, and a send to group 0 reaches all three.
    const Case cases[] = {{g1, true, true, false}, {g2, true, false, true}, {0, true, true, true}};
    for (const auto& c : cases) {
        // New listeners in each round start with empty lists, so each count belongs to one send.
        Listener z(0), l1(g1), l2(g2);
        CMessageTarget::SendMessageEx("x.cpp", 1, 7, 0, c.sendGroup);
        EXPECT_EQ(z.Count(7), c.zeroHears ? 1u : 0u) << c.sendGroup;
        EXPECT_EQ(l1.Count(7), c.g1Hears ? 1u : 0u) << c.sendGroup;
        EXPECT_EQ(l2.Count(7), c.g2Hears ? 1u : 0u) << c.sendGroup;
    }
}

TEST(Bus, SetGroupMessagesOffAndOwnGroupSend)
{
    const DWORD g1 = CMessageTarget::NewGroup();
    const DWORD g2 = CMessageTarget::NewGroup();
    Listener l(g1), off(g1, 0);

    struct Sender : CMessageTarget {
        using CMessageTarget::CMessageTarget;
        // Takes no group argument, so the message goes to the sender's own group, g2.
        void Send(DWORD msg) { SendMessage(__FILE__, __LINE__, msg, 0); }
    } sender(g2);

    // Moves a member that has already joined; later sends must follow the new group at once.
    l.SetGroup(g2);
    DWORD g = 0;
    EXPECT_EQ(l.GetGroup(&g), S_OK);
    EXPECT_EQ(g, g2);
    EXPECT_EQ(l.GetGroup(nullptr), E_POINTER);
    sender.Send(1);  // to g2
    // Goes to the group l has left, so l must miss it. It also serves the check on off, which is
    // in g1 but not yet switched on.
    CMessageTarget::SendMessageEx("x", 1, 2, 0, g1);
    EXPECT_EQ(l.Count(1), 1u);
    EXPECT_EQ(l.Count(2), 0u);

    EXPECT_EQ(off.Count(2), 0u) << "constructed with delivery off";
    off.MessagesOn();
    CMessageTarget::SendMessageEx("x", 1, 3, 0, g1);
    EXPECT_EQ(off.Count(3), 1u);
    off.MessagesOff();
    CMessageTarget::SendMessageEx("x", 1, 4, 0, g1);
    EXPECT_EQ(off.Count(4), 0u);
}

TEST(Bus, MembersJoiningLeavingAndSendingFromInsideOnMessage)
{
    const DWORD g = CMessageTarget::NewGroup();
    // Joins ahead of victim, and the test counts on it being called first: its hook has to remove
    // victim before victim's turn comes.
    auto first = std::make_unique<Listener>(g);
    auto victim = std::make_unique<Listener>(g);
    struct SelfDeleting : CMessageTarget {
        explicit SelfDeleting(DWORD group) : CMessageTarget(group) { JoinBus(); }
        long OnMessage(DWORD, DWORD message, LPARAM) override
        {
            if (message == 1)
                delete this;  // leaves from inside its own delivery
            return 0;
        }
    };
    // Nobody keeps this pointer. It is still there for the inner message 2, which first sends
    // before message 1 gets to it, and it deletes itself on message 1.
    new SelfDeleting(g);
    std::unique_ptr<Listener> joined;
    // Kept outside the listener, because victim and its own list are gone when the count is
    // checked.
    std::atomic<int> victimCalls{0};

    victim->hook = [&](DWORD) { ++victimCalls; };
    first->hook = [&](DWORD msg) {
        // The inner send of 2 comes back to this same hook; acting only on 1 stops it from sending
        // without end.
        if (msg == 1) {
            victim.reset();                       // not yet delivered: must not be called
            joined = std::make_unique<Listener>(g);  // joins mid-delivery
            CMessageTarget::SendMessageEx("x", 1, 2, 0, g);  // re-entrant send
        }
    };

    CMessageTarget::SendMessageEx("x", 1, 1, 0, g);
    EXPECT_EQ(victimCalls.load(), 0);
    EXPECT_EQ(first->Count(1), 1u);
    EXPECT_EQ(first->Count(2), 1u);
    EXPECT_EQ(joined->Count(2), 1u) << "a member that joined hears later messages";

    // After the changes a plain send reaches the two members that are left and touches neither of
    // the deleted ones.
    CMessageTarget::SendMessageEx("x", 1, 3, 0, g);
    EXPECT_EQ(joined->Count(3), 1u);
    EXPECT_EQ(first->Count(3), 1u);
}

// A member destroyed on another thread while it is being called: its destructor must not end
// before the call has returned.
TEST(Bus, DestructorWaitsForDeliveryOnAnotherThread)
{
    const DWORD g = CMessageTarget::NewGroup();
    std::mutex m;
    std::condition_variable cv;
    bool inCall = false, dtorStarted = false;
    std::atomic<bool> destroyed{false};
    // Starts as true, so the test also fails if the body never gets as far as setting it.
    bool destroyedDuringCall = true;

    struct Slow : CMessageTarget {
        Slow(DWORD g, std::function<void()> onDtor) : CMessageTarget(g, 1, 1), onDtor(std::move(onDtor)) { JoinBus(); }
        ~Slow() override
        {
            // Signals before LeaveBus, which is the call expected to block while a delivery is
            // running; signalling after it would leave both threads waiting for each other.
            onDtor();
            LeaveBus();
        }
        long OnMessage(DWORD, DWORD, LPARAM) override
        {
            body();
            return 0;
        }
        std::function<void()> onDtor, body;
    };

    auto* slow = new Slow(g, [&] {
        std::lock_guard<std::mutex> lock(m);
        dtorStarted = true;
        cv.notify_all();
    });
    // Set after the member has joined, but before the sender thread exists, so no message can find
    // it empty.
    slow->body = [&] {
        std::unique_lock<std::mutex> lock(m);
        inCall = true;
        cv.notify_all();
        // The wait releases m, which lets the destructor's callback take it and set dtorStarted.
        cv.wait(lock, [&] { return dtorStarted; });
        lock.unlock();
        // Give the destroying thread every chance to run ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        destroyedDuringCall = destroyed.load();
    };

    std::thread sender([&] { CMessageTarget::SendMessageEx("x", 1, 9, 0, g); });
    {
        std::unique_lock<std::mutex> lock(m);
        // The delete starts only once the call is known to be running; otherwise the member could
        // be gone before it was ever called.
        cv.wait(lock, [&] { return inCall; });
    }
    std::thread killer([&] {
        delete slow;
        // Set only when the destructor has fully returned, so the body sees false for as long as
        // the destructor is held back.
        destroyed = true;
    });
    sender.join();
    killer.join();
    EXPECT_FALSE(destroyedDuringCall);
}

// A member is heard only once it is whole: a message sent on another thread while the derived
// constructor still runs does not reach its half-built object; once built, it hears its group.
TEST(Bus, AMemberIsHeardOnlyOnceItsConstructorHasFinished)
{
    const DWORD g = CMessageTarget::NewGroup();
    std::mutex m;
    std::condition_variable cv;
    bool constructing = false, sent = false;

    struct Building : CMessageTarget {
        Building(DWORD g, const std::function<void()>& whileBuilding) : CMessageTarget(g, 1, 1)
        {
            // Holds the constructor here until message 31 has been sent, so that send falls in the
            // middle of construction.
            whileBuilding();
            whole = true;
            JoinBus();
        }
        ~Building() override { LeaveBus(); }
        long OnMessage(DWORD, DWORD message, LPARAM) override
        {
            (whole ? heardWhole : heardHalfBuilt).push_back(message);
            return 0;
        }
        // Initialised before the constructor body runs, so a message arriving too early would be
        // listed as half-built instead of going unnoticed.
        bool whole = false;
        std::vector<DWORD> heardHalfBuilt, heardWhole;
    };

    std::thread sender([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return constructing; });
        // Sent with m held, which is harmless because OnMessage of this member never takes m. The
        // constructing thread gave m up by waiting on cv.
        CMessageTarget::SendMessageEx("x", 1, 31, 0, g);
        sent = true;
        cv.notify_all();
    });
    Building member(g, [&] {
        std::unique_lock<std::mutex> lock(m);
        constructing = true;
        cv.notify_all();
        cv.wait(lock, [&] { return sent; });
    });
    sender.join();
    CMessageTarget::SendMessageEx("x", 1, 32, 0, g);
    EXPECT_EQ(member.heardHalfBuilt, std::vector<DWORD>{});
    // Only 32 is expected: message 31 is neither heard early nor kept back and delivered after the
    // join.
    EXPECT_EQ(member.heardWhole, std::vector<DWORD>{32});
}

TEST(Bus, ConcurrentSendsJoinsAndLeavesStaySound)
{
    const DWORD g = CMessageTarget::NewGroup();
    // Stays joined through the whole run, so it must get each message despite the members coming
    // and going around it.
    Listener stable(g);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    constexpr int kSenders = 4, kPerSender = 300;
    for (int i = 0; i < kSenders; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < kPerSender; ++k)
                CMessageTarget::SendMessageEx("x", 1, 42, k, g);
        });
    std::thread churn([&] {
        while (!stop) {
            // joined with messages off: a sender must not reach a listener still being built
            Listener l(g, 0);
            l.MessagesOn();
            // Group 0 hears the senders' group as well, so this member takes part in the same
            // deliveries as l.
            auto dyn = std::make_unique<Listener>(0, 0);
            // The hook is set while messages are off; assigning it during a delivery would change
            // it under a thread that is calling it.
            dyn->hook = [](DWORD) {};
            dyn->MessagesOn();
        }
    });
    for (auto& t : threads)
        t.join();
    // Set only after the senders have finished, so members keep joining and leaving for as long as
    // messages are sent.
    stop = true;
    churn.join();
    // Four senders with 300 messages each make 1200, none lost and none delivered twice.
    EXPECT_EQ(stable.Count(42), static_cast<size_t>(kSenders * kPerSender));
}

TEST(Bus, NewGroupIsUniqueAndNeverZeroAcrossThreads)
{
    std::mutex m;
    std::set<DWORD> seen;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 500; ++k) {
                DWORD g = CMessageTarget::NewGroup();
                std::lock_guard<std::mutex> lock(m);
                // insert reports false for a group that was already handed out, on this thread or
                // another one. The lock guards the set, while NewGroup is called outside it so
                // that the calls really overlap.
                EXPECT_TRUE(seen.insert(g).second) << g;
            }
        });
    for (auto& t : threads)
        t.join();
    // 0 is the group that reaches everyone, so a new group with that number would not be separate.
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(Bus, NamesAndTraceCarryTheStrippedSourceName)
{
    // Registering the same number again replaces its name. An unknown number and a null name both
    // give an empty string.
    CMessageTarget::RegisterMesageName(15016, "Old Name");
    CMessageTarget::RegisterMesageName(15016, "Router Connected");
    EXPECT_EQ(CMessageTarget::GetMessageName(15016), "Router Connected");
    EXPECT_EQ(CMessageTarget::GetMessageName(999999), "");
    CMessageTarget::RegisterMesageName(15017, nullptr);
    EXPECT_EQ(CMessageTarget::GetMessageName(15017), "");

    std::vector<std::string> traced;
    // The sink refers to the local traced list, so it has to be removed before the test returns.
    // The sends run on this thread, so the list needs no lock.
    CMessageTarget::SetTraceSink([&](const MESSAGE_TRACE& t) {
        traced.push_back(std::string(t.file) + ":" + std::to_string(t.line) + " " + t.name);
    });
    // An absolute path below the source folder; the trace must show only the part after that
    // folder.
    const std::string here = std::string(TRELLAN_SOURCE_DIR) + "/Devstore/UniqueListMember.cpp";
    CMessageTarget::SendMessageEx(here.c_str(), 271, 15016, 0, CMessageTarget::NewGroup());
    CMessageTarget::SendMessageEx("Devstore/UniqueListMember", 271, 15016, 0, 1);
    // A null file name and a message with no registered name both turn into empty text, which
    // gives ":3 ".
    CMessageTarget::SendMessageEx(nullptr, 3, 1, 0, 1);
    CMessageTarget::SetTraceSink(nullptr);
    // Sent with the sink removed, so it must not appear: three of the four sends are traced.
    CMessageTarget::SendMessageEx("x", 1, 15016, 0, 1);

    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[0], "Devstore/UniqueListMember.cpp:271 Router Connected");
    EXPECT_EQ(traced[1], "Devstore/UniqueListMember:271 Router Connected");
    EXPECT_EQ(traced[2], ":3 ");
    // A path outside the source folder keeps its last folder and file name. Backslashes count as
    // separators too, so the drive and the first separator go and the rest stays as written.
    EXPECT_EQ(CMessageTarget::StripSourcePath("/build/other/tree/Linkwire/Session.cpp"), "Linkwire/Session.cpp");
    EXPECT_EQ(CMessageTarget::StripSourcePath("C:\\src\\Qorv.cpp"), "src\\Qorv.cpp");
}

}  // namespace
