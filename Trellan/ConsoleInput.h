// The console's input: the bytes typed cut into lines, and a line read as a command.
//
// CLineReader cuts lines at LF (a CR before it is dropped) in time linear in the bytes. A line
// longer than its limit (a CR before the LF counted) is refused whole: its bytes up to the next line end are dropped as they
// come, so the reader never holds more than the limit, and the refusal is answered in the line's
// place. The end of the input gives a last line that has no line end.
//
// ParseConsoleCommand reads one line: its first word is the command, the rest its arguments (blanks
// around them dropped); a known command with wrong arguments answers Verb::Refused with its usage,
// another word Verb::Unknown.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class CLineReader {
public:
    static constexpr size_t kMaxLine = 4096;

    explicit CLineReader(size_t limit = kMaxLine) : m_limit(limit) {}

    enum class Take { Line, TooLong, None };
    // Adds bytes read.
    void Add(std::string_view bytes);
    // The end of the input: a last line without a line end becomes whole.
    void Finish();
    // The next line (Line), the place of a refused one (TooLong), or None.
    Take Next(std::string& line);
    bool HasLine() const { return !m_lines.empty(); }
    // The bytes of the line not yet ended (at most the limit).
    size_t Buffered() const { return m_partial.size(); }
    size_t Limit() const { return m_limit; }

private:
    void EndLine();

    struct Entry {
        bool tooLong;
        std::string text;
    };
    size_t m_limit;
    std::string m_partial;
    bool m_dropping = false;  // the line being read is too long: its bytes are dropped
    std::deque<Entry> m_lines;
};

struct CONSOLE_COMMAND {
    enum class Verb {
        Empty, Next, Back, Jump, Exit, Where, Tree, Show, Help,
        Set, Check, Uncheck, Select, Click, Answer, File, Menu, Refused, Unknown,
    };
    Verb verb = Verb::Empty;
    int id = 0;            // the control of set, check, uncheck, select, click; the button of answer
    std::string argument;  // jump's state, set's text, select's, check's and uncheck's item, file's path, menu's item
    std::string error;     // Refused, Unknown: why
};

CONSOLE_COMMAND ParseConsoleCommand(std::string_view line);

// The word of a message box's button (IDOK .. IDNO); "" for another id.
const char* ButtonWord(int id);
