#include "Linkwire/ReplyMatcher.h"

#include "Linkwire/LogMessage.h"

#include <algorithm>
#include <cctype>

namespace linkwire {

namespace {

// A line longer than this is output, never a prompt: its start goes, half the bound at once,
// so what is kept is far longer than any prompt.
constexpr size_t kMaxLine = ReplyMatcher::kLongestLine + 512;
constexpr size_t kMaxHostName = ReplyMatcher::kLongestHostName;
constexpr size_t kMaxHosts = 8;     // names one exchange may learn
constexpr char kBackspace = '\b';
constexpr char kLineKill = 0x15;    // Ctrl-U
constexpr char kCtrlZ = 0x1a;

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

bool EndsWith(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::string Lower(std::string_view s)
{
    std::string l(s);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    return l;
}

// Adds c as a terminal shows it; how many characters of the line's start went to make room.
size_t AppendToLine(std::string& line, char c)
{
    if (c == kBackspace) {
        if (!line.empty())
            line.pop_back();
        return 0;
    }
    size_t dropped = 0;
    if (line.size() >= kMaxLine) {
        dropped = line.size() - kMaxLine / 2;
        line.erase(0, dropped);
    }
    line.push_back(c);
    return dropped;
}

std::vector<std::string_view> Words(std::string_view typed, size_t most)
{
    std::vector<std::string_view> words;
    std::string_view rest = TrimLeft(typed);
    while (!rest.empty() && words.size() < most) {
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
            ++end;
        words.push_back(rest.substr(0, end));
        rest = TrimLeft(rest.substr(end));
    }
    return words;
}

// A word typed for a keyword, at least shortest characters of it.
bool Shortens(std::string_view word, std::string_view keyword, size_t shortest)
{
    return word.size() >= shortest && word.size() <= keyword.size() && Lower(word) == keyword.substr(0, word.size());
}

// The first line of a configuration listing: "Current configuration : 1234 bytes" (of the running
// one), "Using 1234 out of 7506 bytes" (of the stored one).
bool StartsListing(std::string_view line)
{
    line = TrimRight(line);
    if (line.substr(0, 21) == "Current configuration")
        return true;
    return line.substr(0, 6) == "Using " && line.find(" out of ") != std::string_view::npos &&
           line.find(" bytes") != std::string_view::npos;
}

bool IsHostChar(unsigned char c)
{
    return c > 0x20 && c != 0x7f && c != '(' && c != ')' && c != '>' && c != '#';
}

// The name a typed line gives the router: "hostname NAME" (the keyword may be shortened as the
// router allows), or the router's default name for "no hostname".
bool NameFromTyped(std::string_view typed, std::string* name)
{
    const std::vector<std::string_view> words = Words(typed, 3);
    if (words.size() == 2 && Shortens(words[0], "hostname", 2)) {
        name->assign(words[1]);
        return true;
    }
    if (words.size() == 2 && Lower(words[0]) == "no" && Shortens(words[1], "hostname", 2)) {
        name->assign("Router");
        return true;
    }
    return false;
}

// A typed command the router answers with a login or password prompt: "enable" (with a level),
// "login", "reload", each as far as the router takes it shortened.
bool AsksLogin(std::string_view typed)
{
    const std::vector<std::string_view> words = Words(typed, 3);
    if (words.size() == 1)
        return Shortens(words[0], "enable", 2) || Shortens(words[0], "login", 4) || Shortens(words[0], "reload", 3);
    return words.size() == 2 && Shortens(words[0], "enable", 2) &&
           std::all_of(words[1].begin(), words[1].end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

void ReplyMatcher::SplitSent(std::string_view sent, std::vector<std::string>& lines, std::string& partial)
{
    lines.clear();
    partial.clear();
    for (size_t i = 0; i < sent.size(); ++i) {
        const char c = sent[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(partial);
            partial.clear();
            if (c == '\r' && i + 1 < sent.size() && sent[i + 1] == '\n')
                ++i;
        } else if (c == kBackspace || c == 0x7f) {
            if (!partial.empty())
                partial.pop_back();
        } else if (c == kLineKill) {
            partial.clear();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            partial.push_back(c);
        }
        // other control characters are not echoed as typed text
    }
}

bool ReplyMatcher::LinesFit(std::string_view sent)
{
    std::vector<std::string> lines;
    std::string partial;
    SplitSent(sent, lines, partial);
    return partial.size() <= kLongestLine &&
           std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.size() <= kLongestLine; });
}

bool ReplyMatcher::IsLoginPrompt(std::string_view text)
{
    const std::string p = Lower(TrimRight(text));
    return EndsWith(p, "name:") || EndsWith(p, "rd:") || EndsWith(p, "login:");
}

void ReplyMatcher::TrackLine(ShownLine& line, std::string_view data)
{
    ReplyMatcher m;
    m.Start(line, 0, kDefaultPrompt);
    m.Feed(data);
    line = m.Shown();
}

ReplyMatcher::Since ReplyMatcher::LookAt(const ShownLine& from, std::string_view data, std::string_view promptChars,
                                         const std::vector<std::string>& hosts)
{
    ReplyMatcher m;
    m.Start(from, 0, promptChars);
    for (const std::string& host : hosts) {
        if (m.m_hosts.size() < kMaxHosts)
            m.m_hosts.push_back(host);
    }
    m.Feed(data);
    Since since;
    size_t shown = m.m_pos;
    if (m.m_cutAt != kNone) {
        // what a message after the line took goes with it
        for (const auto& [from, to] : {std::pair(m.m_messagesFrom, m.m_messagesTo), std::pair(m.m_cutEndFrom, m.m_cutEndTo)}) {
            if (from != kNone)
                shown -= to - from;
        }
    }
    since.shown = shown > 0;
    if (!since.shown)
        return since; // the line as it was at the send
    since.promptBack = m.m_promptLines > 0 || (!m.m_inListing && m.IsOwnPrompt(m.m_line, m.m_prompt));
    since.question = !m.LogComing() && IsQuestion(m.m_line);
    return since;
}

bool ReplyMatcher::ListsTheLog(std::string_view typed)
{
    const std::vector<std::string_view> w = Words(typed, 3);
    return w.size() == 2 && Shortens(w[0], "show", 2) && Shortens(w[1], "logging", 3);
}

bool ReplyMatcher::ParsePrompt(std::string_view text, std::string_view promptChars, std::string* host)
{
    const std::string_view p = TrimRight(text);
    if (p.size() < 2 || promptChars.find(p.back()) == std::string_view::npos)
        return false;
    std::string_view body = p.substr(0, p.size() - 1);
    if (body.back() == ')') {
        const size_t open = body.find('(');
        if (open == std::string_view::npos || open + 2 >= body.size())
            return false;
        for (char c : body.substr(open + 1, body.size() - open - 2)) {
            if (!IsHostChar(static_cast<unsigned char>(c)))
                return false;
        }
        body = body.substr(0, open);
    }
    if (body.empty() || body.size() > kMaxHostName || !std::isalnum(static_cast<unsigned char>(body.front())))
        return false;
    for (char c : body) {
        if (!IsHostChar(static_cast<unsigned char>(c)))
            return false;
    }
    if (host)
        host->assign(body);
    return true;
}

void ReplyMatcher::Start(const ShownLine& lineSoFar, size_t cap, std::string_view promptChars)
{
    m_prompt.assign(promptChars.empty() ? kDefaultPrompt : promptChars);
    m_answerChars.assign(kDefaultPrompt);
    for (char c : m_prompt) {
        if (m_answerChars.find(c) == std::string::npos)
            m_answerChars.push_back(c);
    }
    m_answered = 0;
    m_helpShown = false;
    m_received = 0;
    m_cap = cap;
    m_reply.clear();
    m_full = false;
    m_line.clear();
    for (char c : lineSoFar.text) {
        if (c == '\n')
            m_line.clear();
        else if (c != '\r' && c != '\0')
            AppendToLine(m_line, c);
    }
    m_cutAt = lineSoFar.cutAt <= m_line.size() && m_line == lineSoFar.text ? lineSoFar.cutAt : kNone;
    m_before = lineSoFar.before;
    m_undo.reset();
    m_pos = m_lineStart = m_textEnd = m_contStart = 0;
    m_beforeEndFrom = m_beforeEndTo = m_cutEndFrom = m_cutEndTo = m_messagesFrom = m_messagesTo = kNone;
    m_inListing = false;
    m_promptLines = 0;
    m_startLine = m_line;
    m_loginExpected = true;
}

void ReplyMatcher::Begin(std::string_view sent, std::string_view lineSoFar, size_t cap, std::string_view promptChars,
                         const std::vector<std::string>& known)
{
    ShownLine shown;
    shown.text.assign(lineSoFar);
    Begin(sent, shown, cap, promptChars, known);
}

void ReplyMatcher::Begin(std::string_view sent, const ShownLine& lineSoFar, size_t cap, std::string_view promptChars,
                         const std::vector<std::string>& known)
{
    Start(lineSoFar, cap, promptChars);
    SplitSent(sent, m_enters, m_partial);
    m_needsNewLine = false;
    const size_t help = m_partial.rfind('?');
    m_help.clear();
    if (help != std::string::npos) {
        m_help = TrimRight(std::string_view(m_partial).substr(0, help + 1));
        m_partial.erase(help);
        m_needsNewLine = true;
    } else if (sent.find(kCtrlZ, sent.find_last_of("\r\n") + 1) != std::string_view::npos) {
        m_help = "^Z"; // Ctrl-Z after the last enter: its echo, a line end, the prompt
        m_needsNewLine = true;
    }
    m_keepLog = std::any_of(m_enters.begin(), m_enters.end(), [](const std::string& t) { return ListsTheLog(t); });
    m_listings = std::none_of(m_enters.begin(), m_enters.end(), [](const std::string& t) {
        return t.find('|') != std::string::npos;
    });
    const std::string_view shown = TrimRight(m_line);
    m_atPrompt = !shown.empty() && (IsPromptChar(shown.back()) || shown.back() == ':' || shown.back() == '?' ||
                                    shown.back() == ']' || shown.back() == '>' || shown.back() == '#');

    // the prompt shown (perhaps with a half-typed command behind it) names the router; without one
    // a command's answer ends at the session's own prompt
    m_hosts.clear();
    const size_t mark = m_startLine.find_first_of(m_prompt);
    if (mark != std::string::npos)
        LearnHost(std::string_view(m_startLine).substr(0, mark + 1));
    if (!m_hosts.empty())
        m_atPrompt = true; // a half-typed command behind the prompt
    const bool probe = std::all_of(m_enters.begin(), m_enters.end(), [](const std::string& t) { return t.empty(); }) &&
                       m_partial.empty() && (m_help.empty() || m_help == "^Z");
    if (m_hosts.empty() && !probe) {
        for (const std::string& host : known) {
            if (m_hosts.size() < kMaxHosts && std::find(m_hosts.begin(), m_hosts.end(), host) == m_hosts.end())
                m_hosts.push_back(host);
        }
    }
    if (!m_hosts.empty()) {
        std::string name;
        for (const std::string& typed : m_enters) {
            if (NameFromTyped(typed, &name) && m_hosts.size() < kMaxHosts)
                m_hosts.push_back(name);
        }
    }
    m_loginExpected = m_hosts.empty() || probe || IsLoginPrompt(m_startLine) ||
                      std::any_of(m_enters.begin(), m_enters.end(), [](const std::string& t) { return AsksLogin(t); });
}

void ReplyMatcher::LearnHost(std::string_view prompt)
{
    std::string host;
    if (!ParsePrompt(prompt, m_prompt, &host))
        return;
    if (std::find(m_hosts.begin(), m_hosts.end(), host) == m_hosts.end() && m_hosts.size() < kMaxHosts)
        m_hosts.push_back(host);
}

void ReplyMatcher::Feed(std::string_view data)
{
    m_received += data.size();
    for (char c : data)
        Take(c);
}

void ReplyMatcher::Keep(char c)
{
    ++m_pos;
    if (m_full)
        return;
    // what a log message may still take (the line, the line end before it) is kept past the cap
    // until it stays
    size_t settled = m_lineStart;
    for (size_t at : {m_beforeEndFrom, m_cutEndFrom, m_messagesFrom}) {
        if (at != kNone)
            settled = std::min(settled, at);
    }
    if (settled >= m_cap || m_reply.size() >= m_cap + 2 * kMaxLine) {
        m_full = true;
        return;
    }
    m_reply.push_back(c);
}

void ReplyMatcher::LeaveOut(size_t from, size_t to)
{
    if (from == kNone || to == kNone || from >= to || to > m_pos)
        return;
    if (from < m_reply.size())
        m_reply.erase(from, std::min(to, m_reply.size()) - from);
    const size_t n = to - from;
    for (size_t* p : {&m_pos, &m_lineStart, &m_textEnd, &m_contStart, &m_beforeEndFrom, &m_beforeEndTo, &m_cutEndFrom,
                      &m_cutEndTo, &m_messagesFrom, &m_messagesTo}) {
        if (*p == kNone)
            continue;
        if (*p >= to)
            *p -= n;
        else if (*p > from)
            *p = from;
    }
}

ReplyMatcher::Count ReplyMatcher::Counted() const
{
    return Count{m_answered, m_helpShown, m_hosts.size(), m_inListing, m_promptLines};
}

void ReplyMatcher::Restore(const Count& count)
{
    m_answered = count.answered;
    m_helpShown = count.helpShown;
    m_hosts.resize(std::min(m_hosts.size(), count.hosts));
    m_inListing = count.inListing;
    m_promptLines = count.promptLines;
}

void ReplyMatcher::Take(char c)
{
    Keep(c);
    if (c == '\n') {
        EndLine();
        return;
    }
    if (c == '\r' || c == '\0')
        return;
    const size_t before = m_line.size();
    const size_t dropped = AppendToLine(m_line, c);
    m_textEnd = m_pos;
    if (m_cutAt == kNone)
        return;
    if (dropped >= m_cutAt) {
        JoinCut(); // the line cut short is gone from what is kept of it
    } else if (dropped > 0) {
        m_cutAt -= dropped;
    } else if (m_line.size() < before) {
        m_cutAt = std::min(m_cutAt, m_line.size()); // a backspace
    }
    if (m_cutAt != kNone)
        SeparateIfFresh();
}

void ReplyMatcher::JoinCut()
{
    if (!m_keepLog) {
        LeaveOut(m_messagesFrom, m_messagesTo);
        LeaveOut(m_cutEndFrom, m_cutEndTo);
    }
    m_cutEndFrom = m_cutEndTo = m_messagesFrom = m_messagesTo = kNone;
    m_cutAt = kNone;
}

bool ReplyMatcher::BeginsWithPrompt(std::string_view line) const
{
    const size_t mark = line.find_first_of(m_answerChars);
    return mark != std::string_view::npos && IsOwnPrompt(line.substr(0, mark + 1), m_answerChars);
}

bool ReplyMatcher::CutAnswers(std::string_view cut, const std::string& typed)
{
    // none of the line came in this exchange (the router showed it before the send): nothing typed
    // was echoed on it, only a line typed unseen is answered
    if (m_answered == 0 && (m_cutEndFrom == 0 || m_cutEndFrom == kNone) && !TrimRight(typed).empty())
        return m_loginExpected && IsLoginPrompt(cut);
    return LineAnswers(cut, typed, false);
}

bool ReplyMatcher::StoodWhole(std::string_view cut)
{
    if (m_answered < m_enters.size()) {
        const std::string& typed = m_enters[m_answered];
        return !TrimRight(typed).empty() && CutAnswers(cut, typed);
    }
    return !BeginsWithPrompt(cut);
}

void ReplyMatcher::Separate(bool keepMessages)
{
    if (!keepMessages && !m_keepLog)
        LeaveOut(m_messagesFrom, m_messagesTo);
    m_messagesFrom = m_messagesTo = kNone;
    const std::string cut = m_line.substr(0, m_cutAt);
    m_line.erase(0, m_cutAt);
    m_cutAt = kNone;
    m_undo = Counted();
    ProcessLine(cut);
    m_before = cut;
    m_beforeEndFrom = m_cutEndFrom;
    m_beforeEndTo = m_cutEndTo;
    m_cutEndFrom = m_cutEndTo = kNone;
    m_lineStart = m_contStart;
}

void ReplyMatcher::SeparateIfFresh()
{
    const std::string_view after = std::string_view(m_line).substr(m_cutAt);
    if (after.empty() || after.size() > kMaxHostName + 64 || m_cutAt == 0 || IsLogMessage(after))
        return;
    bool fresh = false;
    const char last = after.back();
    if (m_answerChars.find(last) != std::string::npos) {
        fresh = after.find_first_of(m_answerChars) == after.size() - 1 && IsOwnPrompt(after, m_answerChars);
    } else if (last == ':' || last == ' ') {
        fresh = m_loginExpected && IsLoginPrompt(after);
    }
    if (!fresh)
        return;
    // a line of its own after the message: the router printed its prompt again (the message cut
    // the line before it), or the line before stood whole and the message was printed at a line's
    // start as part of the answer (kept)
    Separate(StoodWhole(std::string_view(m_line).substr(0, m_cutAt)));
}

void ReplyMatcher::EndLine()
{
    const std::string_view after = m_cutAt == kNone ? std::string_view(m_line) : std::string_view(m_line).substr(m_cutAt);
    if (IsLogMessage(after)) {
        // the message and its line end are not there; the line before it goes on (what follows
        // tells whether the message took the line end before it too)
        if (m_messagesFrom == kNone)
            m_messagesFrom = m_cutAt == kNone ? m_lineStart : m_contStart;
        m_messagesTo = m_pos;
        if (m_cutAt == kNone) {
            if (m_undo) {
                Restore(*m_undo);
                m_undo.reset();
            }
            m_line = m_before;
            m_cutAt = m_line.size();
            m_cutEndFrom = m_beforeEndFrom;
            m_cutEndTo = m_beforeEndTo;
            m_beforeEndFrom = m_beforeEndTo = kNone;
            if (m_line.empty())
                JoinCut(); // it came at a line's start
        } else {
            m_line.resize(m_cutAt);
        }
        m_textEnd = m_contStart = m_pos;
        return;
    }
    if (m_cutAt != kNone) {
        bool whole = false; // the line the message cut stood whole: it answers, the joined one does not
        if (m_answered < m_enters.size() && m_cutAt > 0 && m_cutAt < m_line.size()) {
            const std::string& typed = m_enters[m_answered];
            whole = !LineAnswers(m_line, typed, false) && CutAnswers(std::string_view(m_line).substr(0, m_cutAt), typed);
        }
        if (whole) {
            Separate(StoodWhole(std::string_view(m_line).substr(0, m_cutAt)));
        } else {
            JoinCut();
        }
    }
    m_undo = Counted();
    ProcessLine(m_line);
    m_before.swap(m_line);
    m_line.clear();
    m_beforeEndFrom = m_textEnd;
    m_beforeEndTo = m_pos;
    m_lineStart = m_textEnd = m_contStart = m_pos;
}

void ReplyMatcher::ProcessLine(std::string_view line)
{
    // inline help shows on the lines after the one that answers the last enter
    if (m_answered < m_enters.size()) {
        if (LineAnswers(line, m_enters[m_answered], true))
            ++m_answered;
        return;
    }
    if (m_needsNewLine && EndsWith(TrimRight(line), m_help))
        m_helpShown = true;
    if (m_listings && !m_inListing && StartsListing(line)) {
        m_inListing = true;
    } else if (m_inListing) {
        m_inListing = TrimRight(line) != "end";
    } else if (IsOwnPrompt(line, m_prompt)) {
        ++m_promptLines;
    }
}

ShownLine ReplyMatcher::Shown() const
{
    ShownLine shown;
    shown.text = m_line;
    shown.cutAt = m_cutAt;
    shown.before = m_before;
    return shown;
}

std::string ReplyMatcher::Reply() const
{
    std::string reply = m_reply;
    // a message after the final prompt: it goes, with the line end it took
    if (m_cutAt != kNone && !m_keepLog) {
        for (const auto& [from, to] : {std::pair(m_messagesFrom, m_messagesTo), std::pair(m_cutEndFrom, m_cutEndTo)}) {
            if (from != kNone && from < reply.size())
                reply.erase(from, std::min(to, reply.size()) - from);
        }
    }
    if (reply.size() > m_cap)
        reply.resize(m_cap);
    return reply;
}

bool ReplyMatcher::IsPromptChar(char c) const
{
    return m_prompt.find(c) != std::string::npos;
}

bool ReplyMatcher::IsQuestion(std::string_view text)
{
    const std::string_view q = TrimRight(text);
    return q.size() >= 2 && (q.back() == '?' || q.back() == ':' || EndsWith(q, "[confirm]"));
}

bool ReplyMatcher::IsKnownHost(std::string_view host) const
{
    if (m_hosts.empty())
        return true;
    for (const std::string& name : m_hosts) {
        if (name == host)
            return true;
        // the name cut short in the prompt
        if (host.size() >= kShortestCut && host.size() < name.size() && name.compare(0, host.size(), host) == 0)
            return true;
    }
    return false;
}

bool ReplyMatcher::IsOwnPrompt(std::string_view text, std::string_view chars) const
{
    std::string host;
    return ParsePrompt(text, chars, &host) && IsKnownHost(host);
}

bool ReplyMatcher::IsAnsweringPrompt(std::string_view text, bool learn)
{
    const std::string_view p = TrimRight(text);
    if (p.empty())
        return false;
    if (IsQuestion(p))
        return true; // a login prompt ends in ':' as well
    std::string host;
    if (!ParsePrompt(p, m_answerChars, &host))
        return false;
    if (IsKnownHost(host))
        return true;
    // a new host name shows in the prompts that answer its lines
    if (!learn || m_hosts.size() >= kMaxHosts)
        return false;
    m_hosts.push_back(host);
    return true;
}

bool ReplyMatcher::LineAnswers(std::string_view line, const std::string& typed, bool learn)
{
    const std::string_view l = TrimRight(line);
    const std::string_view t = TrimRight(typed);
    // the first line continues what the router showed (a command begun before inline help)
    if (m_answered == 0 && !m_startLine.empty() && l == TrimRight(m_startLine + typed))
        return true;
    if (t.empty()) {
        if (l.empty())
            return !m_atPrompt;
        // an empty enter is answered by a prompt alone: output such as "to core ->" or "[OK]"
        // is not one, nor a prompt of a name the router does not carry
        return IsAnsweringPrompt(l, false);
    }
    if (EndsWith(l, t) && IsAnsweringPrompt(l.substr(0, l.size() - t.size()), learn))
        return true;
    return m_loginExpected && IsLoginPrompt(l); // a password is answered without an echo
}

bool ReplyMatcher::IsFinalPrompt(std::string_view text) const
{
    const std::string_view p = TrimRight(text);
    if (p.empty())
        return false;
    if (IsLoginPrompt(p))
        return m_loginExpected && p.size() < 40;
    return IsOwnPrompt(p, m_prompt);
}

std::string_view ReplyMatcher::FinalLine() const
{
    const std::string_view line = m_line;
    return line.substr(0, line.size() - m_partial.size());
}

bool ReplyMatcher::LogComing() const
{
    return IsLogMessage(m_cutAt == kNone ? std::string_view(m_line) : std::string_view(m_line).substr(m_cutAt));
}

bool ReplyMatcher::Done() const
{
    if (m_received == 0 || m_answered < m_enters.size() || LogComing())
        return false;
    if ((m_needsNewLine && !m_helpShown) || m_inListing)
        return false;
    return EndsWith(m_line, m_partial) && IsFinalPrompt(FinalLine());
}

std::string ReplyMatcher::PromptHost() const
{
    std::string host;
    if (!Done() || !ParsePrompt(FinalLine(), m_prompt, &host))
        host.clear();
    return host;
}

} // namespace linkwire
