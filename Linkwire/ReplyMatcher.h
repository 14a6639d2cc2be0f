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
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace linkwire {

class ReplyMatcher {
public:
    // The prompt characters that end a reply; a login prompt ("...name:", "...rd:", "login:")
    // ends it as well where a login is expected.
    static constexpr std::string_view kDefaultPrompt = ">#";
    // The longest typed line whose echo is checked whole (behind a prompt of any length a router
    // shows); a longer one cannot be told answered.
    static constexpr size_t kLongestLine = 4096;
    // Whether every line of sent (typed lines and the text after the last) is at most kLongestLine.
    static bool LinesFit(std::string_view sent);

    // Starts one exchange. lineSoFar: what the router has printed since its last line end before
    // the send (usually the prompt), so the first answered line can be recognised. cap: how many
    // characters of the reply are kept (the rest is read but dropped). known: the session's own
    // host names (the one its last answer ended at), empty before the session has seen its prompt
    // and after a login prompt.
    void Begin(std::string_view sent, std::string_view lineSoFar, size_t cap, std::string_view promptChars,
               const std::vector<std::string>& known = {});

    // Text received for this exchange.
    void Feed(std::string_view data);
    bool Done() const;

    const std::string& Reply() const { return m_reply; }
    size_t ReceivedCount() const { return m_received; }
    // The unfinished last line (kept across exchanges by the caller).
    const std::string& CurrentLine() const { return m_line; }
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
    static void TrackLine(std::string& line, std::string_view data);
    // True when text (trailing blanks aside) is a command prompt of the router's form ending in
    // one of promptChars; host gets its host name.
    static bool ParsePrompt(std::string_view text, std::string_view promptChars, std::string* host);

private:
    bool LineAnswers(const std::string& line, const std::string& typed);
    // A line the router prints and then waits at: a command prompt (of a name it carries; with
    // learn, a new name is taken up), a login prompt or a question.
    bool IsAnsweringPrompt(std::string_view text, bool learn);
    bool IsFinalPrompt(std::string_view text) const;
    // The line the final prompt stands on, without what the router reprints behind it.
    std::string_view FinalLine() const;
    bool IsPromptChar(char c) const;
    void LearnHost(std::string_view prompt);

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
    std::string m_reply;
    std::string m_line;
};

} // namespace linkwire
