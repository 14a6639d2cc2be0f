// The ISDN side of the router simulator: calls that a ping over a dialer places (their outcome
// scripted by the profile, with the debug lines a router logs), clearing calls, the switch-type
// and SPID detection, the call history, and "show interfaces" counters that move.
#include "Testing/RouterSimImpl.h"

#include <cstdio>

namespace routersim {

namespace {

const std::vector<Place> kExec = {{Mode::User, {}}, {Mode::Privileged, {}}};
const std::vector<Place> kPriv = {{Mode::Privileged, {}}};
const std::vector<Place> kInterface = {{Mode::ConfigIf, {}}};

// Cuts the name at its first digit: "BRI0" gives "BRI", and a name with no digit comes back whole.
std::string Kind(const std::string& name) { return name.substr(0, name.find_first_of("0123456789")); }

// Channel states are free text, so this is the one test of whether a channel carries a call.
// "connected" must match in full and in this case; the other two may stand anywhere in the text.
// IsdnPing stores a state that passes here.
bool Connected(const std::string& state)
{
    return state == "connected" || state.find("data link layer up") != std::string::npos ||
           state.find("multilink") != std::string::npos;
}

// The debug lines a router logs for a call that ends this way (channel "BRI0:1", number).
std::vector<std::string> CallLines(const std::string& outcome, const std::string& channel, const std::string& number)
{
    // The channel name must have at least three characters, or substr throws. "BRI0:1" loses "BRI"
    // and becomes "BR0:1"; messages about the whole interface then cut that at the colon, giving
    // "BR0".
    const std::string br = "BR" + channel.substr(3);   // "BR0:1"
    const std::string setup = "ISDN " + br.substr(0, br.find(':')) + ": TX ->  SETUP pd = 8  callref = 0x01";
    // The text runs straight on from "0x80", so "91 - User busy" is logged as "Cause i = 0x8091 -
    // User busy", after the SETUP and DISCONNECT lines.
    auto cause = [&](const std::string& text) {
        return std::vector<std::string>{setup, "ISDN " + br.substr(0, br.find(':')) + ": RX <-  DISCONNECT pd = 8  callref = 0x81",
                                        "        Cause i = 0x80" + text};
    };
    if (outcome == "silent") return {};   // the call never gets out: nothing logged
    // The leading "%" matters: IsdnPing raises those three lines as messages for the sessions and
    // puts the other two into the log alone.
    if (outcome == "connect")
        return {setup, "%LINK-3-UPDOWN: Interface " + channel + ", changed state to up",
                br + " PPP: Phase is ESTABLISHING, Active Open",
                "%ISDN-6-CONNECT: Interface " + channel + " is now connected to " + number,
                "%LINEPROTO-5-UPDOWN: Line protocol on Interface " + channel + ", changed state to up"};
    if (outcome == "busy") return cause("91 - User busy");
    if (outcome == "rejected") return cause("95 - Call rejected");
    if (outcome == "unassigned") return cause("81 - Unallocated/unassigned number");
    if (outcome == "no-answer") return cause("92 - No user responding");
    if (outcome == "out-of-order") return cause("9B - Destination out of order");
    if (outcome == "non-isdn")
        return {setup, "ISDN " + br.substr(0, br.find(':')) + ": RX <-  PROGRESS pd = 8  callref = 0x81",
                "        Progress Ind i = 0x8281 - Call not end-to-end ISDN, may have in-band info"};
    if (outcome == "host-disconnect")
        return {setup, "ISDN " + br.substr(0, br.find(':')) + ": received HOST_DISCONNECT  call id 0x1"};
    // The link comes up and goes down again within these lines. IsdnPing leaves the channel's
    // state alone for this outcome, so the next ping places a new call.
    if (outcome == "ppp-down")
        return {setup, "%LINK-3-UPDOWN: Interface " + channel + ", changed state to up",
                br + " PPP: Phase is ESTABLISHING, Active Open", br + " PPP: Phase is AUTHENTICATING, by the peer",
                br + " CHAP: I CHALLENGE id 1 len 28 from \"Central\"", br + " PPP: Phase is DOWN",
                "%LINK-3-UPDOWN: Interface " + channel + ", changed state to down"};
    if (outcome == "lcp-timeout") {
        std::vector<std::string> l = {setup, "%LINK-3-UPDOWN: Interface " + channel + ", changed state to up"};
        for (int i = 0; i < 8; ++i) l.push_back(br + " LCP: TIMEout: State REQsent");
        l.push_back("%LINK-3-UPDOWN: Interface " + channel + ", changed state to down");
        return l;
    }
    // An outcome with no case above, such as a misspelt one in a profile, still logs that a call
    // was set up.
    return {setup};
}

} // namespace

// Formats the time since bootTime as a router with an unset clock does. 3723004 ms gives "*Mar  1
// 01:02:03.004: ". The hours wrap at 24 while the date stays the same, so stamps repeat after a
// day.
std::string Simulator::Impl::LogTime() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - bootTime).count();
    char b[40];
    std::snprintf(b, sizeof b, "*Mar  1 %02lld:%02lld:%02lld.%03lld: ", static_cast<long long>(ms / 3600000 % 24),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return b;
}

// Answers a ping that would go out over a dialer. It picks the first usable BRI interface, reuses
// a channel that is up or places the next scripted call on an idle one, and prints the echo
// result. True means the ping is answered; without a dialer section or a usable BRI interface it
// returns false and prints nothing.
bool Simulator::Impl::IsdnPing(Context& c, const std::string& address)
{
    std::string reply;
    {
        std::lock_guard<std::mutex> g(mu);
        // IP needs an address somewhere before anything can be sent
        bool anyAddress = false, dialer = false;
        for (const auto& s : running.sections) {
            if (Lower(s.header).rfind("interface dialer", 0) == 0) dialer = true;
            for (const auto& l : s.lines)
                if (!s.header.empty() && Lower(l).rfind("ip address ", 0) == 0) anyAddress = true;
        }
        if (!anyAddress) {
            c.Print("% Unrecognized host or address, or protocol not running.\n\n");
            return true;
        }
        std::string bri;
        for (const auto& i : profile.interfaces)
            if (Kind(i.name) == "BRI" && !running.Has("interface " + i.name, "shutdown") && bri.empty()) bri = i.name;
        if (!dialer || bri.empty()) return false;

        const std::string head = "Type escape sequence to abort.\nSending 5, 100-byte ICMP Echos to " + address +
                                 ", timeout is 2 seconds:\n";
        std::string up, idle;
        // Runs from 2 down to 1 so that the lower channel wins when both are in the same state:
        // with both idle, idle ends as ":1". Having just one channel up is enough for the ping to
        // go through it.
        for (int ch = 2; ch >= 1; --ch) {
            const std::string name = bri + ":" + std::to_string(ch);
            (Connected(channels[name]) ? up : idle) = name;
        }
        if (!up.empty()) {
            // Five echos over a call that already stands: no new entry goes into isdnCalls, so the
            // script does not move on.
            channelTraffic[up] += 5;
            c.Print(head + "!!!!!\nSuccess rate is 100 percent (5/5), round-trip min/avg/max = 32/34/36 ms\n");
            return true;
        }
        // a NET3 line calls without waiting for layer 1
        std::string type = running.Value("interface " + bri, "isdn switch-type");
        // The switch type set on the interface wins; the global one counts when the interface has
        // none.
        if (type.empty()) type = running.Value("", "isdn switch-type");
        const bool layer1 = profile.isdnActive || Lower(type) == "basic-net3";
        // Without layer 1 the ping times out before a call is placed, so neither the history nor
        // the script position changes.
        if (idle.empty() || !layer1) {
            c.Print(head + ".....\nSuccess rate is 0 percent (0/5)\n");
            return true;
        }
        const auto& script = profile.isdn.calls;
        // The number of calls placed so far picks the script entry, and the last entry repeats.
        // With "busy", "connect" the first call is busy, the second connects, and the third uses
        // min(2, 1) = 1 and connects too. An empty script connects every time.
        const std::string outcome = script.empty() ? "connect" : script[std::min(isdnCalls.size(), script.size() - 1)];
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - bootTime).count();
        // An end of -1 marks a call that is still up; "clear interface" and "show isdn history"
        // both test for it. A call that fails ends at the moment it starts.
        isdnCalls.push_back({idle, outcome, now, outcome == "connect" ? -1 : now});
        // the log messages of the call are printed where they show; debug lines only go into the log
        for (const auto& l : CallLines(outcome, idle, "5551234")) {
            if (l.rfind("%", 0) == 0) Log(LogTime() + l);
            else log.push_back(LogTime() + l);
        }
        if (outcome == "silent") return {};   // the call never gets out: nothing logged
    if (outcome == "connect") {
            channels[idle] = "data link layer up";
            // Four, not five: the first echo is lost while the call comes up, which matches the
            // ".!!!!" in the reply.
            channelTraffic[idle] += 4;
            reply = head + ".!!!!\nSuccess rate is 80 percent (4/5), round-trip min/avg/max = 32/34/36 ms\n";
        } else {
            reply = head + ".....\nSuccess rate is 0 percent (0/5)\n";
        }
    }
    c.Print(reply);
    return true;
}

// Registers the handlers. They run long after this function has returned, so they capture the Impl
// pointer by value, and each takes mu itself around the state it touches.
void Simulator::Impl::BuildIsdnCommands()
{
    Impl* self = this;

    // ends the calls of an interface ("bri 0") or of one channel ("bri 0:1")
    Add(kPriv, "clear interface TEXT", [self](Context& c, const std::vector<std::string>& w) {
        bool physical = false;
        const std::string name = NormalizeInterface(Join(w, 2), &physical);
        if (name.empty() || !self->InterfaceExists(name)) {
            c.Invalid(2);
            return;
        }
        std::lock_guard<std::mutex> g(self->mu);
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - self->bootTime).count();
        for (auto& [channel, state] : self->channels) {
            // Matches the name itself or the name followed by a colon. The colon keeps "BRI1" from
            // also clearing "BRI10:1".
            if (Lower(channel) != Lower(name) && Lower(channel).rfind(Lower(name) + ":", 0) != 0) continue;
            if (Connected(state)) {
                // The number is the one IsdnPing gives to CallLines, so the connect and disconnect
                // messages agree.
                self->Log(self->LogTime() + "%ISDN-6-DISCONNECT: Interface " + channel +
                          "  disconnected from 5551234, call lasted 12 seconds");
                // Closes the open entry of this channel; calls that already have an end time keep
                // it.
                for (auto& call : self->isdnCalls)
                    if (call.channel == channel && call.end < 0) call.end = now;
            }
            // Set whatever the state was, so a channel that was not connected is reset as well,
            // without a message.
            state = "idle";
        }
    });

    // the calls so far, with their start and end
    Add(kExec, "show isdn history", [self](Context& c, const std::vector<std::string>&) {
        std::string t = "--------------------------------------------------------------------------------\n"
                        "                           ISDN CALL HISTORY\n"
                        "--------------------------------------------------------------------------------\n"
                        "Channel   Outcome          Start (s)   End (s)\n";
        std::lock_guard<std::mutex> g(self->mu);
        char b[120];
        for (const auto& call : self->isdnCalls) {
            // A negative end is a call still up, shown as "up" in place of a time. A refused call
            // shows the same time twice.
            if (call.end < 0)
                std::snprintf(b, sizeof b, "%-9s %-16s %9.3f   up\n", call.channel.c_str(), call.outcome.c_str(), call.start);
            else
                std::snprintf(b, sizeof b, "%-9s %-16s %9.3f   %9.3f\n", call.channel.c_str(), call.outcome.c_str(),
                              call.start, call.end);
            t += b;
        }
        c.Print(t);
    });

    // counters that move: every listing adds traffic to what is up
    Add(kExec, "show interfaces LINE", [self](Context& c, const std::vector<std::string>& w) {
        {
            // The counters move before the text is built, so the listing already includes its own
            // step. The block ends the lock before ShowInterfaces is called.
            std::lock_guard<std::mutex> g(self->mu);
            const long n = self->profile.trafficPerShow;
            for (auto& i : self->profile.interfaces) {
                // A step of 0 freezes the counters. With a step of 10, an interface that is up
                // gains 10 packets each way, 1000 bytes in and 800 bytes out.
                if (n == 0 || self->running.Has("interface " + i.name, "shutdown") || i.status != "up") continue;
                i.packetsIn += n;
                i.packetsOut += n;
                i.bytesIn += n * 100;
                i.bytesOut += n * 80;
            }
            for (const auto& [channel, state] : self->channels)
                if (n && Connected(state)) self->channelTraffic[channel] += n;
        }
        const std::string text = self->ShowInterfaces(Join(w, 2));
        // ShowInterfaces reports a name it does not take through its text, which is turned into
        // the usual error at that word.
        if (text.rfind("% Invalid input", 0) == 0) c.Invalid(2);
        else c.Print(text);
    });

    // the detection runs for a few listings, then stores what it found
    Add(kPriv, "show running-config", [self](Context& c, const std::vector<std::string>&) {
        {
            std::lock_guard<std::mutex> g(self->mu);
            const IsdnScript& script = self->profile.isdn;
            // Entries are erased during the walk, so the iterator moves on either by ++ or by what
            // erase returns, not in the loop header.
            for (auto it = self->detecting.begin(); it != self->detecting.end();) {
                const std::string header = it->first;
                // The autodetect line may have gone from the configuration by another way; the
                // detection is then dropped without storing a result.
                if (!self->running.Has(header, "isdn autodetect")) {
                    it = self->detecting.erase(it);
                    continue;
                }
                // Counts listings down. Started at 2, the first two listings find 2 and 1 and show
                // nothing new; the third finds 0 and stores the result. Started at 0, the first
                // listing stores it.
                if (it->second-- > 0) {
                    ++it;
                    continue;
                }
                // Takes back the line that "isdn autodetect" added when the detection began.
                self->running.Apply(header, "no isdn twait-disable");
                if (!script.detectSwitch.empty()) self->running.Apply(header, "isdn switch-type " + script.detectSwitch);
                auto spid = [&](const char* key, const std::string& found) {
                    if (found.empty()) return;
                    // The second word of an existing SPID line is kept: "111 222" with 333 found
                    // becomes "333 222". An empty result leaves the line as it was.
                    std::vector<std::string> was = Split(self->running.Value(header, key));
                    self->running.Apply(header, std::string(key) + " " + found + (was.size() > 1 ? " " + was[1] : ""));
                };
                spid("isdn spid1", script.detectSpid1);
                spid("isdn spid2", script.detectSpid2);
                it = self->detecting.erase(it);
            }
        }
        c.Print(self->ShowRunning());
    });

    // Refuses the first detectNotActive tries, or every try when that is negative: with 2, the
    // third is taken. The count of refusals is shared by all interfaces, and a refused try leaves
    // the configuration as it was.
    Add(kInterface, "isdn autodetect", [self](Context& c, const std::vector<std::string>&) {
        const std::string header = c.Section();
        {
            std::lock_guard<std::mutex> g(self->mu);
            const int refusals = self->profile.isdn.detectNotActive;
            if (refusals < 0 || self->detectRefusals < refusals) {
                ++self->detectRefusals;
                c.Print("%ISDN-4-AUTODETECT: Interface is not Active, autodetect not started\n");
                return;
            }
            // Entering the command again while a detection runs starts its countdown afresh.
            self->detecting[header] = self->profile.isdn.detectPolls;
        }
        self->ApplyConfig(header, "isdn autodetect");
        self->ApplyConfig(header, "isdn twait-disable");
    });
    Add(kInterface, "no isdn autodetect", [self](Context& c, const std::vector<std::string>&) {
        const std::string header = c.Section();
        {
            std::lock_guard<std::mutex> g(self->mu);
            // The pending detection goes first, so a later listing cannot store its result after
            // the command was taken back.
            self->detecting.erase(header);
        }
        self->ApplyConfig(header, "no isdn autodetect");
        self->ApplyConfig(header, "no isdn twait-disable");
    });
}

std::string Simulator::ChannelState(const std::string& channel) const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    auto it = impl_->channels.find(channel);
    // Looked up with find, since [] would add an entry for an unknown channel; such a channel
    // counts as idle.
    return it == impl_->channels.end() ? "idle" : it->second;
}

// Counts calls placed, including failed ones. Pings over a channel that was already up add
// nothing.
int Simulator::CallCount() const
{
    std::lock_guard<std::mutex> g(impl_->mu);
    return static_cast<int>(impl_->isdnCalls.size());
}

} // namespace routersim
