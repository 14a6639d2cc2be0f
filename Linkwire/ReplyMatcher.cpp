#include "Linkwire/ReplyMatcher.h"

#include <algorithm>
#include <cctype>

namespace linkwire {

namespace {

constexpr size_t kMaxLine = 512; // longer lines are output, never a prompt

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool EndsWith(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

void AppendToLine(std::string& line, char c)
{
    if (line.size() >= kMaxLine)
        line.erase(0, line.size() - kMaxLine + 1);
    line.push_back(c);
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
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            partial.push_back(c);
        }
        // other control characters are not echoed as typed text
    }
}

bool ReplyMatcher::IsLoginPrompt(std::string_view text)
{
    std::string p(TrimRight(text));
    std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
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

void ReplyMatcher::Begin(std::string_view sent, std::string_view lineSoFar, size_t cap, std::string_view promptChars)
{
    SplitSent(sent, m_enters, m_partial);
    m_needsNewLine = false;
    const size_t help = m_partial.rfind('?');
    if (help != std::string::npos) {
        m_partial.erase(help);
        m_needsNewLine = true;
    }
    m_prompt.assign(promptChars.empty() ? kDefaultPrompt : promptChars);
    m_answered = 0;
    m_newLines = 0;
    m_received = 0;
    m_cap = cap;
    m_reply.clear();
    m_line.clear();
    TrackLine(m_line, lineSoFar);
    m_startLine = m_line;
    const std::string_view shown = TrimRight(m_line);
    m_atPrompt = !shown.empty() && (IsPromptChar(shown.back()) || shown.back() == ':' || shown.back() == '?' ||
                                    shown.back() == ']' || shown.back() == '>' || shown.back() == '#');
}

void ReplyMatcher::Feed(std::string_view data)
{
    m_received += data.size();
    if (m_reply.size() < m_cap)
        m_reply.append(data.substr(0, m_cap - m_reply.size()));
    for (char c : data) {
        if (c == '\n') {
            if (m_answered < m_enters.size() && LineAnswers(m_line, m_enters[m_answered]))
                ++m_answered;
            ++m_newLines;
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

bool ReplyMatcher::LineAnswers(const std::string& line, const std::string& typed) const
{
    const auto isMark = [this](char c) {
        return c == '>' || c == '#' || c == ':' || c == '?' || c == ']' || IsPromptChar(c);
    };
    const std::string_view l = TrimRight(line);
    const std::string_view t = TrimRight(typed);
    if (t.empty())
        return l.empty() ? !m_atPrompt : isMark(l.back());
    // the first line continues what the router showed (a command begun before inline help)
    if (m_answered == 0 && !m_startLine.empty() && l == TrimRight(m_startLine + typed))
        return true;
    if (EndsWith(l, t)) {
        const std::string_view prefix = TrimRight(l.substr(0, l.size() - t.size()));
        if (!prefix.empty() && isMark(prefix.back()))
            return true;
    }
    return IsLoginPrompt(l); // a password is answered without an echo
}

bool ReplyMatcher::IsFinalPrompt(std::string_view text) const
{
    const std::string_view p = TrimRight(text);
    if (p.empty())
        return false;
    for (char c : p) {
        if (c == ' ' || c == '\t')
            return IsLoginPrompt(p) && p.size() < 40;
    }
    return IsPromptChar(p.back()) || IsLoginPrompt(p);
}

bool ReplyMatcher::Done() const
{
    if (m_received == 0 || m_answered < m_enters.size())
        return false;
    if (m_needsNewLine && m_newLines == 0)
        return false;
    if (m_partial.empty())
        return IsFinalPrompt(m_line);
    if (!EndsWith(m_line, m_partial))
        return false;
    return IsFinalPrompt(std::string_view(m_line).substr(0, m_line.size() - m_partial.size()));
}

} // namespace linkwire
