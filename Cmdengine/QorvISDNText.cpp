/*
 * Reads the router's text replies and debug log and turns them into status values, by plain
 * searches for fixed phrases. The functions keep no state and send nothing, so the caller supplies
 * the full text. Text that matches nothing yields an unknown status or a default reading, not an
 * error. Where several phrases can occur together, the order of the tests decides the answer.
 */
#include "Cmdengine/QorvISDNText.h"

#include "Cmdengine/QorvText.h"

#include <string>

namespace cmdengine {

namespace {

// The line that holds the first occurrence of key (without its end); empty when key is missing.
std::string_view LineOf(std::string_view text, std::string_view key)
{
    const size_t at = text.find(key);
    if (at == std::string_view::npos)
        return {};
    // The line starts after the last line feed before the find; with none, the key is on the first
    // line, which starts at 0.
    const size_t lf = text.rfind('\n', at);
    return LineFrom(text, lf == std::string_view::npos ? 0 : lf + 1);
}

// Judges only the first line that names the SPID. "spid1 NOT valid" does not contain "spid1
// valid", so the two tests cannot be confused.
SPID_STATUS SpidVerdict(std::string_view reply, const char* spid)
{
    const std::string name(spid);
    const std::string_view line = LineOf(reply, name);
    if (Contains(line, name + " valid"))
        return SPID_STATUS_VALID;
    if (Contains(line, name + " NOT valid"))
        return SPID_STATUS_INVALID;
    return SPID_STATUS_UNKNOWN;
}

// Occurrences of key, each search starting step characters after the last find, up to limit.
int CountFrom(std::string_view text, std::string_view key, size_t step, int limit)
{
    // The step must be at least 1, or the same occurrence would be counted until the limit is
    // reached.
    int count = 0;
    for (size_t pos = 0; count < limit;) {
        const size_t at = text.find(key, pos);
        if (at == std::string_view::npos)
            break;
        ++count;
        pos = at + step;
        if (pos > text.size())
            break;
    }
    return count;
}

// The first blank-separated word after key on key's line; found is false when key is missing or
// its line does not end inside text.
std::string WordAfter(std::string_view text, std::string_view key, bool* found)
{
    *found = false;
    const size_t at = text.find(key);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = text.substr(at + key.size());
    // A line cut off before its end may hold only part of the word, so it counts as not found. A
    // complete line with nothing after the key gives found true and an empty word.
    const size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return {};
    *found = true;
    std::string_view line = rest.substr(0, end);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return std::string(line.substr(0, line.find_first_of(" \t")));
}

} // namespace

IsdnStatusReading ReadIsdnStatus(std::string_view reply)
{
    IsdnStatusReading r;
    r.attached = Contains(reply, "ACTIVE");
    // Either layer 2 state is enough.
    r.switchValid = Contains(reply, "MULTIPLE_FRAME_ESTABLISHED") || Contains(reply, "TEI_ASSIGNED");
    r.spid[0] = SpidVerdict(reply, "spid1");
    r.spid[1] = SpidVerdict(reply, "spid2");
    return r;
}

DialerReading ReadDialerState(std::string_view reply)
{
    // The three flags are tested independently, and all stay false for a state that none of the
    // phrases describes.
    DialerReading r;
    r.connected = Contains(reply, "state is data link layer up") || Contains(reply, "state is multilink member");
    r.idle = Contains(reply, "state is idle");
    r.physicalUp = Contains(reply, "state is physical layer up");
    return r;
}

// The first match wins, so the order is a ranking: a log holding both "Call rejected" and "busy"
// is reported as rejected.
CHANNEL_STATUS ReadCallVerdict(std::string_view log)
{
    for (const char* refused : {"Invalid number format", "No user responding", "Unallocated/unassigned number",
                                "Destination address is non-ISDN"})
        if (Contains(log, refused))
            return CHANNEL_STATUS_CALL_FAILED;
    if (Contains(log, "Call rejected"))
        return CHANNEL_STATUS_CALL_REJECTED;
    if (Contains(log, "Destination out of order"))
        return CHANNEL_STATUS_OUT_OF_ORDER;
    // PPP failed only if the DOWN phase comes after the first active open; a DOWN left in the log
    // from before it does not count.
    const size_t opened = log.find("PPP: Phase is ESTABLISHING, Active Open");
    if (opened != std::string_view::npos && log.find("PPP: Phase is DOWN", opened) != std::string_view::npos)
        return CHANNEL_STATUS_PPP_FAILED;
    if (Contains(log, "Busy") || Contains(log, "busy"))
        return CHANNEL_STATUS_BUSY;
    // Six or more timeouts are needed; five fall through to the next test. Counting stops at 10,
    // as more cannot change the answer.
    if (CountFrom(log, "LCP: TIMEout:", 10, 10) > 5)
        return CHANNEL_STATUS_LCP_TIMEOUT;
    // These phrases come last so that a more specific cause wins: a busy call that also logged a
    // disconnect stays busy.
    if (Contains(log, "Call not end-to-end ISDN, may have in-band info") || Contains(log, "received HOST_DISCONNECT"))
        return CHANNEL_STATUS_CALL_FAILED;
    return CHANNEL_STATUS_UNKNOWN;
}

bool FindBRISection(std::string_view config, int number, std::string_view* section)
{
    const std::string head = "interface BRI" + std::to_string(number);
    const size_t start = config.find(head);
    if (start == std::string_view::npos)
        return false;
    // The configuration closes a section with "!". Without one the section may be incomplete, so
    // the answer is false and section is left alone. The result is a view into config and is valid
    // only as long as that text.
    const size_t end = config.find('!', start);
    if (end == std::string_view::npos)
        return false;
    *section = config.substr(start, end - start);
    return true;
}

bool AutoDetectRunning(std::string_view section) { return Contains(section, "isdn twait-disable"); }

// Each early return hands back what has been read so far, with done not yet worked out.
AutoDetectReading ReadAutoDetect(std::string_view config, int number)
{
    AutoDetectReading r;
    std::string_view section;
    if (!FindBRISection(config, number, &section))
        return r;
    const size_t at = section.find("isdn switch-type");
    if (at == std::string_view::npos)
        return r;
    const size_t end = section.find_first_of("\r\n", at);
    if (end == std::string_view::npos)
        return r;
    const std::string_view line = section.substr(at, end - at);
    static const struct {
        const char* text;
        SWITCH_TYPE type;
    } kFound[] = {{"isdn switch-type basic-5ess", SWITCH_5ESS},
                  {"isdn switch-type basic-ni", SWITCH_NI1},
                  {"isdn switch-type basic-dms100", SWITCH_DMS100}};
    for (const auto& f : kFound)
        if (line == std::string_view(f.text)) {
            r.switchFound = true;
            r.switchType = f.type;
        }
    if (!r.switchFound)
        return r;
    bool found = false;
    r.spid1 = WordAfter(section, "isdn spid1", &found);
    r.spidLine = Contains(section, "isdn spid1");
    if (found) {
        // A SPID of "0" stands for none and is cleared, while spidLine still records that the line
        // exists.
        if (r.spid1 == "0")
            r.spid1.clear();
        bool second = false;
        r.spid2 = WordAfter(section, "isdn spid2", &second);
        if (r.spid2 == "0")
            r.spid2.clear();
    }
    // A 5ESS switch may work without a SPID, so it is done when there is no SPID line or when the
    // line holds a real value; "isdn spid1 0" leaves it unfinished. The other two types need a
    // non-empty first SPID.
    r.done = r.switchType == SWITCH_5ESS ? !(r.spidLine && r.spid1.empty()) : !r.spid1.empty();
    return r;
}

} // namespace cmdengine
