// The message bus: members join a message group and hear every message sent to it. A member of
// group 0 hears every group. Delivery is synchronous, on the sender's thread, before the send
// returns.
#pragma once

#include "Platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace parcelo_detail {
struct BusMember;
}

// One sent message, as handed to the trace sink.
struct MESSAGE_TRACE {
    const char* file;     // source name with the leading build path removed
    int line;
    DWORD message;
    const char* name;     // registered display name, "" when none
    LPARAM param;
    DWORD group;
};

class CMessageTarget {
public:
    // group: the group to join (0 = hear all groups); messagesOn: deliver from the start;
    // the third argument is kept for the callers' signature and has no effect. The member is
    // heard only once the derived class has called JoinBus.
    explicit CMessageTarget(DWORD group = 0, int messagesOn = 1, int reserved = 1);
    CMessageTarget(const CMessageTarget&) = delete;
    CMessageTarget& operator=(const CMessageTarget&) = delete;
    // Leaves the bus; waits until no other thread is inside this member's OnMessage.
    virtual ~CMessageTarget();

    // Called for every message of the member's group; the answer is not looked at.
    virtual long OnMessage(DWORD group, DWORD message, LPARAM param);

    // Delivers to every member of `group` and every member of group 0 (a group-0 message to every
    // member), then returns S_OK.
    static long SendMessageEx(const char* file, int line, DWORD message, LPARAM param, DWORD group);
    // Display name of a message number (diagnostics); a later registration replaces it.
    static long RegisterMesageName(DWORD message, const char* text);
    // The registered name, "" when the number has none.
    static std::string GetMessageName(DWORD message);
    // A fresh message group from one process-wide counter (1, 2, ...; never 0).
    static DWORD NewGroup();
    // Receives every sent message before delivery (nullptr removes it).
    static void SetTraceSink(std::function<void(const MESSAGE_TRACE&)> sink);
    // The source name as traced: `file` less the leading build path.
    static std::string StripSourcePath(const char* file);

    HRESULT GetGroup(DWORD* group) const;
    DWORD GetGroup() const;
    void SetGroup(DWORD group);
    void MessagesOn();
    void MessagesOff();

protected:
    long SendMessage(const char* file, int line, DWORD message, LPARAM param);
    // Leaves the bus at once and waits for deliveries on other threads to end. A derived class
    // whose OnMessage touches its own members calls this first in its destructor.
    void LeaveBus();
    // Joins the bus: the member is heard from now on. A derived class calls this last in its
    // constructor, once it is whole, so that no thread reaches a half-built object; a second
    // call, or one after LeaveBus, does nothing.
    void JoinBus();

private:
    std::shared_ptr<parcelo_detail::BusMember> m_member;
};
