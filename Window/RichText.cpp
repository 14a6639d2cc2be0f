/*
 * Turns RTF or plain text into paragraphs of formatted runs, and those back into plain text. The
 * RTF parser walks its input once with a stack of group states: '{' copies the top one, '}' drops
 * it, control words alter it, and characters go where its destination says. The font and colour
 * tables belong to the whole parse and are looked up at once, so they must come before the text
 * that refers to them. RtfDocumentEnd only counts braces, for a caller that reads in chunks and
 * must know when to stop.
 */
#include "Window/RichText.h"

#include "Window/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace window {
namespace {

// Windows-1252 bytes 0x80..0x9F; the rest map to themselves.
uint32_t Cp1252(unsigned char b)
{
    static const uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // Only 0x80 to 0x9F go through the table, 0x80 to high[0] and 0x9F to high[31]; elsewhere the
    // byte already equals its Unicode number.
    return (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : b;
}

// Where the characters of a group go: into the paragraphs, into a font name, into the colour table
// (where only ';' counts), or nowhere.
enum class Dest { Text, FontTable, ColorTable, Skip };

// What a group inherits and gives back at its end. In "a{\b b}c" the bold flag is set in the inner
// copy only, so "c" is plain again.
struct GroupState {
    TextRun fmt;
    int fontIndex = -1;
    Dest dest = Dest::Text;
    int uc = 1;
};

// Serves one parse: the members are not reset, and the input and the result are held by reference,
// so both must outlive it.
class Parser {
public:
    Parser(std::string_view in, RichText& out) : m_in(in), m_out(out) {}

    bool Run(std::string& error)
    {
        if (m_in.size() > kMaxRtfBytes)
            return Fail(error, "text too large");
        if (m_in.substr(0, 5) != "{\\rtf")
            return Fail(error, "not RTF (it must begin with {\\rtf)");
        // One paragraph exists from the start, so AppendText can use back() without a check.
        m_out.paragraphs.assign(1, Paragraph{});
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                // Tested before the push: with kMaxRtfDepth groups open, one more is refused.
                if (static_cast<int>(m_stack.size()) >= kMaxRtfDepth)
                    return Fail(error, "groups nested too deep");
                // The copy carries the destination too, so groups inside a skipped one are skipped
                // as well.
                m_stack.push_back(m_stack.empty() ? GroupState{} : m_stack.back());
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                if (m_stack.empty())
                    return Fail(error, "unbalanced '}'");
                // Must run before the pop, since it reads the state of the group that is closing.
                EndGroup();
                m_stack.pop_back();
                if (m_stack.empty()) {
                    Finish();
                    return true;
                }
                continue;
            }
            if (m_stack.empty())
                return Fail(error, "text outside the document group");
            if (c == '\\') {
                if (!ControlWord(error))
                    return false;
                // Cleared after ControlWord, not before, so that Apply can still see that a word
                // opens its group.
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            ++m_pos;
            // Line ends in the source are layout, not text; they only move the line number used in
            // errors.
            if (c == '\n') {
                ++m_line;
                continue;
            }
            if (c == '\r')
                continue;
            Char(static_cast<unsigned char>(c));
        }
        return Fail(error, std::to_string(m_stack.size()) + " group(s) not closed at the end");
    }

private:
    bool Fail(std::string& error, const std::string& what)
    {
        error = "line " + std::to_string(m_line) + ": " + what;
        m_out = RichText{};
        return false;
    }

    GroupState& Top() { return m_stack.back(); }

    void Char(unsigned char b)
    {
        GroupState& g = Top();
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (g.dest) {
        case Dest::Text:
            AppendByte(b);
            break;
        case Dest::FontTable:
            // ';' ends a font entry: in "{\f0\fnil Arial;}" it files "Arial" under 0. A name
            // without a preceding \f is dropped.
            if (b == ';') {
                if (g.fontIndex >= 0)
                    m_fonts[g.fontIndex] = m_fontName;
                m_fontName.clear();
            } else {
                m_fontName += static_cast<char>(b);
            }
            break;
        case Dest::ColorTable:
            if (b == ';') {
                // An entry with no component, such as the usual empty first one, becomes
                // CLR_DEFAULT but still takes an index: "{\colortbl;\red255;}" puts red at 1.
                m_colors.push_back(m_haveColor ? RGB(m_r, m_g, m_b) : CLR_DEFAULT);
                m_r = m_g = m_b = 0;
                m_haveColor = false;
            }
            break;
        case Dest::Skip:
            break;
        }
    }

    void AppendByte(unsigned char b)
    {
        std::string s;
        AppendUtf8(s, Cp1252(b));
        AppendText(s);
    }

    // Adds UTF-8 text to the last run when the formatting is the same, else starts a new run. Both
    // texts are cleared for the comparison because operator== compares them too.
    void AppendText(const std::string& s)
    {
        if (Top().dest != Dest::Text)
            return;
        Paragraph& p = m_out.paragraphs.back();
        TextRun fmt = Top().fmt;
        fmt.text.clear();
        if (!p.runs.empty()) {
            TextRun last = p.runs.back();
            last.text.clear();
            if (last == fmt) {
                p.runs.back().text += s;
                return;
            }
        }
        fmt.text = s;
        p.runs.push_back(fmt);
    }

    // Files a font name whose entry ended with its group instead of a ';'.
    void EndGroup()
    {
        GroupState& g = Top();
        if (g.dest == Dest::FontTable && g.fontIndex >= 0 && !m_fontName.empty()) {
            m_fonts[g.fontIndex] = m_fontName;
            m_fontName.clear();
        }
    }

    // The size check leaves a document without text its single paragraph, and only one trailing
    // paragraph goes: "a\par\par" before the last brace still yields two.
    void Finish()
    {
        // A final empty paragraph left by a closing \par is dropped.
        if (m_out.paragraphs.size() > 1 && m_out.paragraphs.back().runs.empty())
            m_out.paragraphs.pop_back();
    }

    // Handles one escape, from the backslash at m_pos to just past its end. A non-letter is a
    // symbol of one character; letters form a word with an optional number, which goes to Apply.
    bool ControlWord(std::string& error)
    {
        ++m_pos;  // the backslash
        if (m_pos >= m_in.size())
            return Fail(error, "text ends in a backslash");
        const char c = m_in[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                if (m_skipChars > 0)
                    --m_skipChars;
                else
                    AppendText(std::string(1, c));
                return true;
            case '\'': {
                if (m_pos + 2 > m_in.size())
                    return Fail(error, "incomplete \\' escape");
                int v = 0;
                for (int k = 0; k < 2; ++k) {
                    const char h = m_in[m_pos + static_cast<size_t>(k)];
                    int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                            : (h >= 'a' && h <= 'f')                   ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F')                   ? h - 'A' + 10
                                                                       : -1;
                    if (d < 0)
                        return Fail(error, "bad \\' escape");
                    v = v * 16 + d;
                }
                m_pos += 2;
                Char(static_cast<unsigned char>(v));
                return true;
            }
            case '~':
                AppendText("\xC2\xA0");
                return true;
            case '_':
                AppendText("-");
                return true;
            case '-':
                return true;
            case '*':
                Top().dest = Dest::Skip;
                return true;
            // A backslash before a line end acts as \par. The '\n' is counted here because Run
            // will not see it; after "\\\r" Run passes over the '\n', so "\r\n" makes one
            // paragraph, not two.
            case '\n':
                ++m_line;
                [[fallthrough]];
            case '\r':
                NewParagraph();
                return true;
            default:
                return true;
            }
        }
        size_t start = m_pos;
        // Reads up to 33 letters, one more than allowed, so the check below can tell a word of 32
        // from a longer one.
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])) && m_pos - start <= 32)
            ++m_pos;
        if (m_pos - start > 32)
            return Fail(error, "control word too long");
        const std::string word(m_in.substr(start, m_pos - start));
        bool hasParam = false;
        long param = 0;
        bool neg = false;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            neg = true;
            ++m_pos;
        }
        size_t digits = 0;
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos]))) {
            if (++digits > 10)
                return Fail(error, "number too long in \\" + word);
            param = param * 10 + (m_in[m_pos] - '0');
            ++m_pos;
            hasParam = true;
        }
        if (neg)
            param = -param;
        // A single space only ends the word and is not text; in "\b  x" the second space is kept.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        Apply(word, hasParam, param);
        return true;
    }

    // Ignored outside text, so a \par in a skipped group adds nothing. Empty paragraphs are kept
    // as blank lines.
    void NewParagraph()
    {
        if (Top().dest == Dest::Text)
            m_out.paragraphs.emplace_back();
    }

    void Apply(const std::string& w, bool hasParam, long p)
    {
        GroupState& g = Top();
        // Switches turn on without a number or with a nonzero one: \b and \b1 set bold, \b0 clears
        // it.
        const bool on = !hasParam || p != 0;
        // \line puts "\n" inside the run, so it breaks the line without starting a paragraph.
        static const std::map<std::string, const char*> specials = {
            {"emdash", "\xE2\x80\x94"}, {"endash", "\xE2\x80\x93"}, {"bullet", "\xE2\x80\xA2"},
            {"lquote", "\xE2\x80\x98"}, {"rquote", "\xE2\x80\x99"}, {"ldblquote", "\xE2\x80\x9C"},
            {"rdblquote", "\xE2\x80\x9D"}, {"tab", "\t"}, {"line", "\n"}};
        static const char* const skipped[] = {"stylesheet", "info", "pict", "object", "fldinst", "header",
                                              "footer", "headerl", "headerr", "footerl", "footerr", "xmlnstbl",
                                              "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
                                              "themedata", "colorschememapping", "latentstyles", "datastore"};
        if (m_groupStart) {
            for (const char* s : skipped)
                if (w == s) {
                    g.dest = Dest::Skip;
                    return;
                }
        }
        if (w == "par") {
            NewParagraph();
        } else if (auto it = specials.find(w); it != specials.end()) {
            AppendText(it->second);
        } else if (w == "fonttbl") {
            g.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            g.dest = Dest::ColorTable;
            m_haveColor = false;
        } else if (g.dest == Dest::ColorTable && (w == "red" || w == "green" || w == "blue")) {
            int v = static_cast<int>(std::clamp(p, 0L, 255L));
            (w == "red" ? m_r : w == "green" ? m_g : m_b) = v;
            // Tells an explicit black (\red0\green0\blue0) from an entry with no components.
            m_haveColor = true;
        } else if (w == "f") {
            // In the font table \f names the entry being defined; elsewhere it picks a font. The
            // name is copied into the format now, and an unknown number gives the default face.
            if (g.dest == Dest::FontTable) {
                g.fontIndex = static_cast<int>(std::clamp(p, 0L, 100000L));
            } else {
                auto f = m_fonts.find(static_cast<int>(p));
                g.fmt.font = f == m_fonts.end() ? std::string() : f->second;
            }
        } else if (w == "b") {
            g.fmt.bold = on;
        } else if (w == "i") {
            g.fmt.italic = on;
        } else if (w == "ul") {
            g.fmt.underline = on;
        } else if (w == "ulnone") {
            g.fmt.underline = false;
        } else if (w == "cf") {
            // Index 0 and numbers beyond the table give the control's default colour.
            g.fmt.color = (p > 0 && static_cast<size_t>(p) < m_colors.size()) ? m_colors[static_cast<size_t>(p)] : CLR_DEFAULT;
        } else if (w == "fs") {
            g.fmt.halfPoints = static_cast<int>(std::clamp(p, 0L, 3276L));
        } else if (w == "plain") {
            g.fmt = TextRun{};
        } else if (w == "uc") {
            g.uc = static_cast<int>(std::clamp(p, 0L, 10L));
        } else if (w == "u") {
            long cp = p < 0 ? p + 65536 : p;
            std::string s;
            AppendUtf8(s, static_cast<uint32_t>(std::clamp(cp, 0L, 0x10FFFFL)));
            AppendText(s);
            m_skipChars = g.uc;
        }
    }

    std::string_view m_in;
    RichText& m_out;
    size_t m_pos = 0;
    int m_line = 1;
    std::vector<GroupState> m_stack;
    bool m_groupStart = false;
    std::map<int, std::string> m_fonts;
    std::string m_fontName;
    std::vector<COLORREF> m_colors;
    int m_r = 0, m_g = 0, m_b = 0;
    bool m_haveColor = false;
    int m_skipChars = 0;
};

}  // namespace

std::string Paragraph::Text() const
{
    std::string s;
    for (const TextRun& r : runs)
        s += r.text;
    return s;
}

// Breaks stand between paragraphs only, so a text ending in a break needs an empty last paragraph.
std::string RichText::PlainText() const
{
    std::string s;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            s += "\r\n";
        s += paragraphs[i].Text();
    }
    return s;
}

// "\r\n", a lone '\r' and a lone '\n' each end a paragraph, so "a\r\n\nb" gives three, the middle
// one without runs. Bytes are copied unconverted, and a final break leaves an empty last
// paragraph, unlike in RTF.
RichText RichText::FromPlain(std::string_view text)
{
    RichText rt;
    rt.paragraphs.emplace_back();
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!cur.empty())
                {
                TextRun run;
                run.text = cur;
                rt.paragraphs.back().runs.push_back(run);
            }
            cur.clear();
            rt.paragraphs.emplace_back();
            continue;
        }
        cur += text[i];
    }
    // The last line has no break to store it, so it is added here.
    if (!cur.empty())
        {
                TextRun run;
                run.text = cur;
                rt.paragraphs.back().runs.push_back(run);
            }
    return rt;
}

// Parses into a local result, so out keeps its old content when the input is refused.
bool ParseRtf(std::string_view rtf, RichText& out, std::string& error)
{
    RichText result;
    Parser p(rtf, result);
    if (!p.Run(error))
        return false;
    out = std::move(result);
    error.clear();
    return true;
}

// Must agree with Parser on which braces count. "{\rtf1 \}}" gives 10, its full length, because
// the escaped brace is stepped over.
size_t RtfDocumentEnd(std::string_view rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;  // an escaped brace or backslash does not count
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return i + 1;
            // Reached when '}' comes before any '{'; answering an end lets a chunked reader stop
            // at once.
            if (depth < 0)
                return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace window
