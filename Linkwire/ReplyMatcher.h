// Decides where a router's answer to one Send ends.
//
// Every line end in the sent text is one "enter". The router answers each enter with a line that
// holds a prompt (command prompt, login prompt, question) followed by the echo of what was typed;
// a password is not echoed, so a login prompt alone also answers an enter. An empty enter is
// answered by such a prompt alone: output lines ending in ">" or "#", or "[OK]", are not one.
// Text the router showed behind its prompt before the send (a command reprinted after inline
// help) begins the first answered line. Once every enter is answered, the reply ends at a command
// or login prompt at the end of the received text. Inline help ("?") or Ctrl-Z after the last
// enter first shows its own echo line; a partial command before the "?" must then show up again
// behind the final prompt, the way the router reprints it.
//
// A command prompt is a line of the prompt's own form: the router's host name, an optional mode
// in parentheses, then a prompt character ("Router>", "Edge7(config-if)#"); a ">" or "#" anywhere
// else in the output never ends a reply. The host name is the one the router showed when the text
// was sent, else the session's own (the names its earlier answers ended at) for a text that types a
// command; a "hostname" command in the sent text and the prompts that answer its lines add the new
// name. When neither is known, or the text types only enters (a probe of where the router is: it
// may have restarted under another name), a prompt of any name ends it.
// A login prompt ends a reply, and answers an enter, only where a login is expected: before the
// session knows its prompt (the opening), at a login prompt (what is typed answers it), for a
// probe, and for a command that asks one ("enable", "login", "reload"). Anywhere else a line
// ending "name:" or "rd:" is output (a banner, a description in a listing).
// Received text is taken as a terminal shows it: a backspace takes back the character before
// it, so the router's erase echo (backspace, blank, backspace) wipes a line.
//
// A router prints its log messages (LogMessage.h) wherever they fall: after a prompt, inside an
// echo, in the middle of a listing. It ends the line it is on, prints the message and a line end,
// and goes on where it was: the line a message cut short goes on after it, as if the line end,
// the message and its line end were not there. They are left out of the reply (the log's own
// listing, "show logging", keeps them) and out of what answers an enter or ends a reply. A router
// that prints its prompt (and what was typed) again after a message ("logging synchronous"), or a
// message at a line's start without a line end before it, starts a line of its own instead: the
// line before the message stood whole.
//
// A prompt may show the router's name cut short: a name of at least kShortestCut characters that
// is a leading part of a name the router carries is that name.
//
// A configuration listing (from its "Current configuration" or "Using N out of M bytes" line, also
// inside a longer report) ends with its "end" line: a prompt shaped line before it (a banner's) ends
// no reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwire {

// What the router shows on its unfinished last line, kept between exchanges.
struct ShownLine {
    std::string text;                 // the line as shown, log messages left out
    size_t cutAt = std::string::npos; // a log message came at this place of text: what follows it
                                      // may go on with the line or be a line of its own
    std::string before;               // the line ended last, which a log message next goes behind
};

class ReplyMatcher {
public:
    // The prompt characters that end a reply; a login prompt ("...name:", "...rd:", "login:")
    // ends it as well where a login is expected.
    static constexpr std::string_view kDefaultPrompt = ">#";
    // The longest typed line whose echo is checked whole (behind a prompt of any length a router
    // shows); a longer one cannot be told answered.
    static constexpr size_t kLongestLine = 4096;
    // The longest host name a router takes, and the shortest it may show cut in its prompt.
    static constexpr size_t kLongestHostName = 63;
    static constexpr size_t kShortestCut = 8;
    // Whether every line of sent (typed lines and the text after the last) is at most kLongestLine.
    static bool LinesFit(std::string_view sent);

    // Starts one exchange. lineSoFar: what the router has printed since its last line end before
    // the send (usually the prompt), so the first answered line can be recognised. cap: how many
    // characters of the reply are kept (the rest is read but dropped). known: the session's own
    // host names (the one its last answer ended at), empty before the session has seen its prompt
    // and after a login prompt.
    void Begin(std::string_view sent, const ShownLine& lineSoFar, size_t cap, std::string_view promptChars,
               const std::vector<std::string>& known = {});
    void Begin(std::string_view sent, std::string_view lineSoFar, size_t cap, std::string_view promptChars,
               const std::vector<std::string>& known = {});

    // Text received for this exchange.
    void Feed(std::string_view data);
    bool Done() const;

    // What was received, log messages left out (at most cap characters of it).
    std::string Reply() const;
    size_t ReceivedCount() const { return m_received; }
    // The unfinished last line as shown.
    const std::string& CurrentLine() const { return m_line; }
    // The same with what the next text needs of it (kept across exchanges by the caller).
    ShownLine Shown() const;
    // The host name of the command prompt that ended the reply; empty when none did.
    std::string PromptHost() const;
    // The names a final prompt may carry (empty: any).
    const std::vector<std::string>& Hosts() const { return m_hosts; }
    bool LoginExpected() const { return m_loginExpected; }

    // Helpers, public for tests.
    // The lines typed (one per line end) and the text after the last one, as the router takes
    // them: a backspace takes back one character, Ctrl-U the whole line.
    static void SplitSent(std::string_view sent, std::vector<std::string>& lines, std::string& partial);
    static bool IsLoginPrompt(std::string_view text);
    // A question the router waits at ("...[startup-config]? ", "[yes/no]: ", "... [confirm]").
    static bool IsQuestion(std::string_view text);
    // Updates a "line so far" with more received text (no reply kept).
    static void TrackLine(ShownLine& line, std::string_view data);
    // What came after a text was sent without waiting for its answer, from the line shown then.
    struct Since {
        bool shown = false;      // anything but log messages; without it the flags below are false
        bool promptBack = false; // a line of the session's own prompt ended, or the line ends at one
                                 // now (a configuration listing's lines aside)
        bool question = false;   // the line ends at a question now
    };
    static Since LookAt(const ShownLine& from, std::string_view data, std::string_view promptChars,
                        const std::vector<std::string>& hosts);
    // Whether a typed line asks for the log's own listing ("show logging", shortened too).
    static bool ListsTheLog(std::string_view typed);
    // True when text (trailing blanks aside) is a command prompt of the router's form ending in
    // one of promptChars; host gets its host name.
    static bool ParsePrompt(std::string_view text, std::string_view promptChars, std::string* host);

private:
    // With learn, a new host name shown in the prompt is taken up.
    bool LineAnswers(std::string_view line, const std::string& typed, bool learn);
    // A line the router prints and then waits at: a command prompt (of a name it carries; with
    // learn, a new name is taken up), a login prompt or a question.
    bool IsAnsweringPrompt(std::string_view text, bool learn);
    bool IsFinalPrompt(std::string_view text) const;
    // The last line is a log message whose line end has not come yet (its text may end like a
    // prompt or a question).
    bool LogComing() const;
    // A name the router carries (any while none is known), or one of them cut short.
    bool IsKnownHost(std::string_view host) const;
    // A command prompt (ParsePrompt with chars) of a name the router carries.
    bool IsOwnPrompt(std::string_view text, std::string_view chars) const;
    // The line the final prompt stands on, without what the router reprints behind it.
    std::string_view FinalLine() const;
    bool IsPromptChar(char c) const;
    void LearnHost(std::string_view prompt);
    void Start(const ShownLine& lineSoFar, size_t cap, std::string_view promptChars);

    // Line by line, log messages left out.
    void Take(char c);
    void EndLine();
    // A line the router ended: what it answers, what it shows.
    void ProcessLine(std::string_view line);
    // After a log message: the router started a line of its own (a prompt printed again).
    void SeparateIfFresh();
    // The line the message cut and the one after it are one: the messages and the line end
    // before them go.
    void JoinCut();
    // The line after the messages is a line of their own: the line the first cut stood whole
    // (keepMessages: they were printed at a line's start as part of the answer), or the router
    // printed its prompt again.
    void Separate(bool keepMessages);
    // Whether the line cut by a message was one the router had ended: it answers what was typed,
    // or it is output (no prompt at its start) after every typed line was answered.
    bool StoodWhole(std::string_view cut);
    // Whether the line a message cut answers typed.
    bool CutAnswers(std::string_view cut, const std::string& typed);
    bool BeginsWithPrompt(std::string_view line) const;
    void Keep(char c);
    // Leaves [from, to) of the received text out of the reply.
    void LeaveOut(size_t from, size_t to);

    struct Count {
        size_t answered = 0;
        bool helpShown = false;
        size_t hosts = 0;
        bool inListing = false;
        size_t promptLines = 0;
    };
    Count Counted() const;
    // Back to what was counted: the names learnt since go.
    void Restore(const Count& count);

    std::vector<std::string> m_enters;
    std::string m_partial;      // what the router reprints behind the final prompt
    bool m_needsNewLine = false; // inline help: the help text comes on new lines
    bool m_atPrompt = false;     // the router showed a prompt when the text was sent
    std::string m_startLine;     // the router's line when the text was sent (prompt, partial command)
    std::string m_prompt{kDefaultPrompt};
    std::string m_answerChars{kDefaultPrompt}; // prompt characters of lines answering an enter
    std::vector<std::string> m_hosts; // names a final prompt may carry; empty: any
    bool m_loginExpected = true; // a login prompt ends the reply
    size_t m_answered = 0;
    std::string m_help;          // the typed text up to its "?", echoed before the help lines
    bool m_helpShown = false;    // that echo's line has ended
    size_t m_received = 0;
    size_t m_cap = 0;
    std::string m_reply;        // the start of what came, log messages left out (past the cap
                                // while a message may still take some of it)
    bool m_full = false;        // nothing more is kept
    std::string m_line;

    // log messages (positions count what came, log messages left out)
    bool m_keepLog = false;     // the log's own listing: its messages stay in the reply
    size_t m_cutAt = std::string::npos; // a message came at this place of m_line
    std::string m_before;       // the line ended last
    std::optional<Count> m_undo; // ... was taken in this exchange: what was counted before it
    size_t m_pos = 0;           // what came so far
    size_t m_lineStart = 0;     // where m_line began
    size_t m_textEnd = 0;       // where m_line's text ends (before carriage returns)
    size_t m_contStart = 0;     // where what follows the message began
    static constexpr size_t kNone = std::string::npos;
    size_t m_beforeEndFrom = kNone, m_beforeEndTo = kNone; // the line end of m_before
    size_t m_cutEndFrom = kNone, m_cutEndTo = kNone;       // the line end the message took
    size_t m_messagesFrom = kNone, m_messagesTo = kNone;   // the messages after it

    // a configuration listing goes on to its "end" line
    bool m_listings = true;     // no typed line filters its output ("|")
    bool m_inListing = false;
    size_t m_promptLines = 0;   // lines of the session's own prompt ended (LookAt)
};

} // namespace linkwire
