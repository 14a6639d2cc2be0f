/*
 * Turns typed bytes into commands in two independent steps. The reader gathers bytes in one
 * partial line; a line end moves it to a queue, or queues a marker if the line was too long, and
 * Next takes entries in arrival order. The parser keeps no state between calls: it trims the line,
 * splits off the first word, tries the command tables and returns a verb with its arguments, or a
 * refusal with its text.
 */
#include "Trellan/ConsoleInput.h"

#include "Window/WinDefs.h"

#include <cstring>
#include <strings.h>

// ---- lines ----

void CLineReader::Add(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t eol = bytes.find('\n', pos);
        const std::string_view piece = bytes.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        if (!m_dropping) {
            // The sum is tested before appending, and a line may arrive in several pieces: with a
            // limit of 4096, 4000 bytes held plus a piece of 96 fit, while a piece of 97 drops the
            // line.
            if (m_partial.size() + piece.size() > m_limit) {
                m_dropping = true;
                m_partial.clear();
                // clear() alone may keep the capacity, so this asks for the memory to be given
                // back while the rest of the long line goes by.
                m_partial.shrink_to_fit();
            } else {
                m_partial.append(piece);
            }
        }
        if (eol == std::string_view::npos)
            break;
        EndLine();
        pos = eol + 1;
    }
}

void CLineReader::EndLine()
{
    if (m_dropping) {
        m_lines.push_back({true, std::string()});
    } else {
        // Tested on the gathered line, so a CR that came in an earlier Add than its LF is still
        // found. One CR goes: "ab\r\r" becomes "ab\r".
        if (!m_partial.empty() && m_partial.back() == '\r')
            m_partial.pop_back();
        m_lines.push_back({false, std::move(m_partial)});
    }
    // A moved-from string has no specified content, so it must be emptied before the next line is
    // appended.
    m_partial.clear();
    m_dropping = false;
}

void CLineReader::Finish()
{
    // A dropped line has an empty partial, so the flag is tested too. Input that ended in LF
    // leaves neither, and no extra empty line is queued.
    if (m_dropping || !m_partial.empty())
        EndLine();
}

CLineReader::Take CLineReader::Next(std::string& line)
{
    line.clear();
    if (m_lines.empty())
        return Take::None;
    Entry entry = std::move(m_lines.front());
    m_lines.pop_front();
    if (entry.tooLong)
        return Take::TooLong;
    line = std::move(entry.text);
    return Take::Line;
}

// ---- commands ----

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The first word of text and the rest after the blanks that follow it.
void SplitWord(std::string_view text, std::string_view& word, std::string_view& rest)
{
    // Blanks inside the rest survive: "set 12 a  b" gives "set" and "12 a  b". Both results are
    // views into text and must not outlive it.
    size_t blank = 0;
    while (blank < text.size() && !Blank(text[blank]))
        ++blank;
    word = text.substr(0, blank);
    rest = Trimmed(text.substr(blank));
}

// A control id: a whole decimal number that fits an int.
bool ParseId(std::string_view text, int& id)
{
    // Nine digits reach at most 999999999, below the largest 32-bit int, so the sum below cannot
    // overflow. Signs are refused; leading zeros count as digits.
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    id = value;
    return true;
}

struct BUTTON_WORD {
    const char* word;
    int id;
};
constexpr BUTTON_WORD kButtons[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                                    {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};

CONSOLE_COMMAND Refused(std::string why)
{
    CONSOLE_COMMAND c;
    c.verb = CONSOLE_COMMAND::Verb::Refused;
    c.error = std::move(why);
    return c;
}

}  // namespace

const char* ButtonWord(int id)
{
    for (const BUTTON_WORD& b : kButtons)
        if (b.id == id)
            return b.word;
    return "";
}

CONSOLE_COMMAND ParseConsoleCommand(std::string_view raw)
{
    using Verb = CONSOLE_COMMAND::Verb;
    CONSOLE_COMMAND c;
    const std::string_view line = Trimmed(raw);
    // A blank line keeps the default verb Empty, which is not a refusal.
    if (line.empty())
        return c;
    std::string_view word, rest;
    SplitWord(line, word, rest);
    struct PLAIN {
        const char* word;
        Verb verb;
    };
    // Commands without arguments.
    static constexpr PLAIN kPlain[] = {{"next", Verb::Next},   {"back", Verb::Back}, {"exit", Verb::Exit},
                                       {"where", Verb::Where}, {"tree", Verb::Tree}, {"show", Verb::Show},
                                       {"help", Verb::Help}};
    for (const PLAIN& p : kPlain) {
        if (word != p.word)
            continue;
        if (!rest.empty())
            return Refused(std::string("usage: ") + p.word);
        c.verb = p.verb;
        return c;
    }
    if (word == "jump") {
        if (rest.empty())
            return Refused("usage: jump NAME");
        c.verb = Verb::Jump;
        c.argument = rest;
        return c;
    }
    if (word == "answer") {
        for (const BUTTON_WORD& b : kButtons) {
            // rest is a view without a terminating zero, so the lengths are compared first and
            // bound the comparison. Case is ignored here, unlike in command words: "answer OK"
            // works, "ANSWER ok" does not.
            if (rest.size() == std::strlen(b.word) && ::strncasecmp(rest.data(), b.word, rest.size()) == 0) {
                c.verb = Verb::Answer;
                c.id = b.id;
                return c;
            }
        }
        return Refused("usage: answer yes|no|ok|cancel|retry|abort|ignore");
    }
    if (word == "file") {
        if (rest.empty())
            return Refused("usage: file PATH");
        c.verb = Verb::File;
        c.argument = rest;
        return c;
    }
    if (word == "menu") {
        c.verb = Verb::Menu;
        c.argument = rest;
        return c;
    }
    static constexpr PLAIN kControl[] = {{"set", Verb::Set},     {"check", Verb::Check}, {"uncheck", Verb::Uncheck},
                                         {"select", Verb::Select}, {"click", Verb::Click}};
    for (const PLAIN& p : kControl) {
        if (word != p.word)
            continue;
        const bool ticks = p.verb == Verb::Check || p.verb == Verb::Uncheck;  // a row of a list of check boxes
        const bool takesArgument = p.verb == Verb::Set || p.verb == Verb::Select || ticks;
        const char* arguments = p.verb == Verb::Set      ? " ID TEXT"
                                : p.verb == Verb::Select ? " ID ITEM"
                                : ticks                  ? " ID [ITEM]"
                                                         : " ID";
        const std::string usage = std::string("usage: ") + p.word + arguments;
        std::string_view idText, argument;
        SplitWord(rest, idText, argument);
        // A missing id arrives as empty text, which ParseId refuses as well.
        if (!ParseId(idText, c.id))
            return Refused(usage + " (ID: the number the page shows)");
        // An empty text is valid for set, as in "set 5", and so is a missing item for check and
        // uncheck; "select 5" and "click 5 x" are refused.
        if ((!takesArgument && !argument.empty()) || (p.verb == Verb::Select && argument.empty()))
            return Refused(usage);
        c.verb = p.verb;
        c.argument = argument;
        return c;
    }
    // Refused fills in the message and its own verb, so Unknown must be set afterwards. The word
    // is cut to 40 bytes to bound the message.
    c = Refused("unknown command \"" + std::string(word.substr(0, 40)) + "\"");
    c.verb = Verb::Unknown;
    return c;
}
