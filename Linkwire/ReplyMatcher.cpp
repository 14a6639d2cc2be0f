#include "Linkwire/ReplyMatcher.h"

#include <algorithm>
#include <cctype>

namespace linkwire {

namespace {

// A line longer than this is output, never a prompt: its start goes, half the bound at once,
// so what is kept is far longer than any prompt.
constexpr size_t kMaxLine = ReplyMatcher::kLongestLine + 512;
constexpr size_t kMaxHostName = 63; // longest host name a router takes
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

void AppendToLine(std::string& line, char c)
{
    if (c == kBackspace) {
        if (!line.empty())
            line.pop_back();
        return;
    }
    if (line.size() >= kMaxLine)
        line.erase(0, line.size() - kMaxLine / 2);
    line.push_back(c);
}

bool IsHostChar(unsigned char c)
{
    return c > 0x20 && c != 0x7f && c != '(' && c != ')' && c != '>' && c != '#';
}

// The name a typed line gives the router: "hostname NAME" (the keyword may be shortened as the
// router allows), or the router's default name for "no hostname".
bool NameFromTyped(std::string_view typed, std::string* name)
{
    std::vector<std::string_view> words;
    std::string_view rest = TrimLeft(typed);
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
            ++end;
        words.push_back(rest.substr(0, end));
        rest = TrimLeft(rest.substr(end));
    }
    const auto isHostname = [](std::string_view w) {
        return w.size() >= 2 && w.size() <= 8 && std::string_view("hostname").substr(0, w.size()) == Lower(w);
    };
    if (words.size() == 2 && isHostname(words[0])) {
        name->assign(words[1]);
        return true;
    }
    if (words.size() == 2 && Lower(words[0]) == "no" && isHostname(words[1])) {
        name->assign("Router");
        return true;
    }
    return false;
}

// A typed command the router answers with a login or password prompt: "enable" (with a level),
// "login", "reload", each as far as the router takes it shortened.
bool AsksLogin(std::string_view typed)
{
    std::vector<std::string> words;
    std::string_view rest = TrimLeft(typed);
    while (!rest.empty() && words.size() < 3) {
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t')
            ++end;
        words.push_back(Lower(rest.substr(0, end)));
        rest = TrimLeft(rest.substr(end));
    }
    const auto shortens = [](const std::string& w, std::string_view full, size_t shortest) {
        return w.size() >= shortest && w.size() <= full.size() && full.substr(0, w.size()) == w;
    };
    if (words.size() == 1)
        return shortens(words[0], "enable", 2) || shortens(words[0], "login", 4) || shortens(words[0], "reload", 3);
    return words.size() == 2 && shortens(words[0], "enable", 2) &&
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

void ReplyMatcher::TrackLine(std::string& line, std::string_view data)
{
    for (char c : data) {
        if (c == '\n')
            line.clear();
        else if (c != '\r' && c != '\0')
            AppendToLine(line, c);
    }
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

void ReplyMatcher::Begin(std::string_view sent, std::string_view lineSoFar, size_t cap, std::string_view promptChars,
                         const std::vector<std::string>& known)
{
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
    m_line.clear();
    TrackLine(m_line, lineSoFar);
    m_startLine = m_line;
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
    if (m_reply.size() < m_cap)
        m_reply.append(data.substr(0, m_cap - m_reply.size()));
    for (char c : data) {
        if (c == '\n') {
            // inline help shows on the lines after the one that answers the last enter
            if (m_answered < m_enters.size()) {
                if (LineAnswers(m_line, m_enters[m_answered]))
                    ++m_answered;
            } else if (m_needsNewLine && EndsWith(TrimRight(m_line), m_help)) {
                m_helpShown = true;
            }
            m_line.clear();
        } else if (c != '\r' && c != '\0') {
            AppendToLine(m_line, c);
        }
    }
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
    if (m_hosts.empty() || std::find(m_hosts.begin(), m_hosts.end(), host) != m_hosts.end())
        return true;
    // a new host name shows in the prompts that answer its lines
    if (!learn || m_hosts.size() >= kMaxHosts)
        return false;
    m_hosts.push_back(host);
    return true;
}

bool ReplyMatcher::LineAnswers(const std::string& line, const std::string& typed)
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
    if (EndsWith(l, t) && IsAnsweringPrompt(l.substr(0, l.size() - t.size()), true))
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
    std::string host;
    if (!ParsePrompt(p, m_prompt, &host))
        return false;
    return m_hosts.empty() || std::find(m_hosts.begin(), m_hosts.end(), host) != m_hosts.end();
}

std::string_view ReplyMatcher::FinalLine() const
{
    const std::string_view line = m_line;
    return line.substr(0, line.size() - m_partial.size());
}

bool ReplyMatcher::Done() const
{
    if (m_received == 0 || m_answered < m_enters.size())
        return false;
    if (m_needsNewLine && !m_helpShown)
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
