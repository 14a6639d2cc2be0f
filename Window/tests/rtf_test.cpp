// RTF: the formatted text model, refused inputs with their line, and streaming a help file's
// section into a rich edit.
#include "WindowTest.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using window::RichText;
using window::TextRun;

// Parses RTF text into paragraphs of formatted runs, then streams such text into a rich edit
// through the EDITSTREAM callback. The parser tests compare whole texts, run formats and exact
// error messages. The control tests use Deliver with a Source as its cookie, and take their input
// from a help file that Section cuts into small complete documents. A stream that fails must leave
// the control's earlier text in place, while one that succeeds replaces it.
TEST(RtfTest, ReadsParagraphsAndCharacterFormats)
{
    const char* rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 MS Sans Serif;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}\n"
        "{\\*\\generator hidden}{\\info{\\title hidden}}\n"
        "Plain {\\b bold} \\i italic\\i0  \\ul under\\ulnone  {\\cf1 red} {\\fs28 big} {\\f1 mono}\\par\n"
        "caf\\'e9 \\u8364? 10\\{\\}\\\\ x\\tab y\\line z\\par\n"
        "}trailing text is ignored";
    RichText doc;
    std::string error;
    ASSERT_TRUE(window::ParseRtf(rtf, doc, error)) << error;
    // The last \par ends the second paragraph without opening an empty third one.
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    EXPECT_EQ(doc.paragraphs[0].Text(), "Plain bold italic under red big mono");
    EXPECT_EQ(doc.paragraphs[1].Text(), "caf\xC3\xA9 \xE2\x82\xAC 10{}\\ x\ty\nz");
    EXPECT_EQ(doc.PlainText(), doc.paragraphs[0].Text() + "\r\n" + doc.paragraphs[1].Text());
    // Finds a run by its exact text, spaces included, as in "Plain ". A missing run is reported as
    // a failure and an empty one is returned, so the remaining checks still run.
    auto run = [&](const std::string& text) -> TextRun {
        for (const TextRun& r : doc.paragraphs[0].runs)
            if (r.text == text)
                return r;
        ADD_FAILURE() << "no run " << text;
        return {};
    };
    EXPECT_TRUE(run("bold").bold);
    EXPECT_TRUE(run("italic").italic);
    EXPECT_TRUE(run("under").underline);
    // The colour table opens with an empty entry for index 0, so \cf1 selects the red one.
    EXPECT_EQ(run("red").color, RGB(255, 0, 0));
    // \fs counts half points, so 28 is a 14-point font.
    EXPECT_EQ(run("big").halfPoints, 28);
    EXPECT_EQ(run("mono").font, "Courier New");
    EXPECT_FALSE(run("Plain ").bold);
}

TEST(RtfTest, MalformedInputIsRefusedWithItsLine)
{
    struct Case {
        std::string rtf;
        // The complete message, compared exactly. An empty one means the input must be accepted.
        const char* error;
    } cases[] = {
        {"plain text", "line 1: not RTF (it must begin with {\\rtf)"},
        {"{\\rtf1 a}}", ""},  // text after the document is ignored
        {"{\\rtf1\n{\\b a\n", "line 3: 2 group(s) not closed at the end"},
        {"{\\rtf1 \\'4", "line 1: incomplete \\' escape"},
        {"{\\rtf1 \\'zz}", "line 1: bad \\' escape"},
        {"{\\rtf1\n\n\\" + std::string(40, 'a') + "}", "line 3: control word too long"},
        {"{\\rtf1 \\fs123456789012}", "line 1: number too long in \\fs"},
        {"{\\rtf1 " + std::string(200, '{') + std::string(200, '}') + "}", "line 1: groups nested too deep"},
        {"{\\rtf1 ends in \\", "line 1: text ends in a backslash"},
    };
    for (const Case& c : cases) {
        RichText doc;
        std::string error;
        const bool ok = window::ParseRtf(c.rtf, doc, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.rtf;
        EXPECT_EQ(error, c.error) << c.rtf;
        if (!ok) {
            // A refusal hands back no half-read document, even when some text was parsed before
            // the error.
            EXPECT_TRUE(doc.paragraphs.empty());
        }
    }
    // The result is the position just past the brace that closes the document. The escaped brace
    // at 12 does not count, the real one is at 15, so the end is 16.
    EXPECT_EQ(window::RtfDocumentEnd("{\\rtf1 {a} \\} b} more"), 16u);
    EXPECT_EQ(window::RtfDocumentEnd("{\\rtf1 {a}"), std::string_view::npos);
}

// Delivers the whole document on every call, as the help text's stream does.
struct Source {
    std::string doc;
    int calls = 0;
    // When not zero, Deliver returns this as its error code before it writes anything.
    DWORD fail = 0;
};

// It never reports an end of data, so the reader itself has to stop once the document is complete.
// The cookie carries the Source's address, and the Source must outlive the StreamIn call.
DWORD Deliver(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    ++s->calls;
    if (s->fail)
        return s->fail;
    // One byte more than the text must fit, although that byte is not copied. Otherwise the stream
    // is refused with code 1.
    if (static_cast<LONG>(s->doc.size()) + 1 > cb)
        return 1;
    std::memcpy(buf, s->doc.c_str(), s->doc.size());
    *pcb = static_cast<LONG>(s->doc.size());
    return 0;
}

// A section of a help file composed the way the help pane shows it: the file's prologue, the
// section's body, and a closing brace for each group the prologue leaves open.
std::string Section(const std::string& file, int id)
{
    // All text before the first marker is the prologue, with the font and colour tables that each
    // section depends on. The file must contain the marker for the given id.
    const size_t first = file.find("RTFID_");
    std::string prologue = file.substr(0, first);
    const size_t marker = file.find("RTFID_" + std::to_string(id));
    // Skips the rest of the marker's own paragraph, so the id does not show up in the text; 4 is
    // the length of "\par".
    size_t start = file.find("\\par", marker) + 4;
    start = file.find_first_not_of(" \r\n\t", start);
    const size_t end = file.find("RTFID_", start);
    // The body runs to the next marker, or to the end of the file for the last section.
    std::string body = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Braces are counted plainly, with no regard for escapes, so the prologue must not contain
    // escaped ones.
    int open = 0;
    for (char c : prologue)
        open += c == '{' ? 1 : c == '}' ? -1 : 0;
    return prologue + body + std::string(static_cast<size_t>(open), '}');
}

class RichEditTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr));
        ASSERT_TRUE(rich.Create(WS_VISIBLE | ES_READONLY | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 10002));
        std::ifstream in(TestData("help.rtf"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        help = ss.str();
    }
    CWnd parent;
    CRichEditCtrl rich;
    std::string help;
};

TEST_F(RichEditTest, ASectionOfAHelpFileStreamsItsText)
{
    Source src{Section(help, 20020)};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&src), 0, &Deliver};
    EXPECT_GT(rich.StreamIn(SF_RTF, es), 0);
    EXPECT_EQ(es.dwError, 0u);
    EXPECT_EQ(src.calls, 1);  // the closed outer group ends the reading
    const RichText& doc = rich.Document();
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    // The text must match from its first character, which also shows that neither the marker nor
    // the tables leaked into it.
    EXPECT_EQ(doc.paragraphs[0].Text(), "Pick the country of your provider.");
    EXPECT_EQ(doc.paragraphs[1].Text(), "Then a file.");
    bool italic = false, underline = false;
    for (const TextRun& r : doc.paragraphs[0].runs) {
        italic = italic || (r.italic && r.text == "country");
        underline = underline || (r.underline && r.text == "provider");
        EXPECT_EQ(r.halfPoints, 16);
    }
    EXPECT_TRUE(italic);
    EXPECT_TRUE(underline);
    CString text;
    rich.GetWindowText(text);
    EXPECT_EQ(text, "Pick the country of your provider.\r\nThen a file.");

    Source other{Section(help, 20010)};
    // Assigning a new EDITSTREAM also sets dwError back to 0, so an earlier result cannot be
    // mistaken for this one.
    es = EDITSTREAM{reinterpret_cast<DWORD_PTR>(&other), 0, &Deliver};
    rich.StreamIn(SF_RTF, es);
    // The second section stands at index 0, so streaming replaced the first one and did not append
    // to it.
    EXPECT_EQ(rich.Document().paragraphs[0].Text(), "Service provider");
    EXPECT_TRUE(rich.Document().paragraphs[0].runs[0].bold);
    EXPECT_EQ(rich.Document().paragraphs[1].runs[1].color, RGB(255, 0, 0));
}

TEST_F(RichEditTest, ARefusedStreamKeepsTheText)
{
    rich.SetWindowText("kept");
    Source broken{"not rtf at all"};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&broken), 0, &Deliver};
    EXPECT_EQ(rich.StreamIn(SF_RTF, es), 0);
    // Deliver succeeded here, so the 1 comes from the control refusing the text. In the next case
    // the callback's own 7 is passed through unchanged.
    EXPECT_EQ(es.dwError, 1u);
    EXPECT_EQ(window::LastStreamError(), "line 1: not RTF (it must begin with {\\rtf)");
    Source refusing{"", 0, 7};
    es = EDITSTREAM{reinterpret_cast<DWORD_PTR>(&refusing), 0, &Deliver};
    EXPECT_EQ(rich.StreamIn(SF_RTF, es), 0);
    EXPECT_EQ(es.dwError, 7u);
    Source tooBig{"{\\rtf1 " + std::string(5000, 'x') + "}"};
    es = EDITSTREAM{reinterpret_cast<DWORD_PTR>(&tooBig), 0, &Deliver};
    EXPECT_EQ(rich.StreamIn(SF_RTF, es), 0);  // larger than the stream buffer: nothing shown
    CString text;
    rich.GetWindowText(text);
    // Checked once after all three refusals, so none of them may have cleared the control on the
    // way.
    EXPECT_EQ(text, "kept");
}

TEST_F(RichEditTest, PlainTextAndTheFormatsOfThePane)
{
    struct Chunks {
        std::vector<std::string> parts;
        size_t next = 0;
    } chunks{{"line one\r\n", "line two"}};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&chunks), 0,
                  [](DWORD_PTR cookie, LPBYTE buf, LONG, LONG* pcb) -> DWORD {
                      auto* c = reinterpret_cast<Chunks*>(cookie);
                      *pcb = 0;
                      // Hands out one part per call. Once the parts are used up the count stays 0,
                      // and that ends a plain text stream.
                      if (c->next < c->parts.size()) {
                          const std::string& p = c->parts[c->next++];
                          std::memcpy(buf, p.data(), p.size());
                          *pcb = static_cast<LONG>(p.size());
                      }
                      return 0;
                  }};
    // The parts are 10 and 8 bytes long, and the line break counts with its two characters.
    EXPECT_EQ(rich.StreamIn(SF_TEXT, es), 18);
    EXPECT_EQ(rich.Document().paragraphs.size(), 2u);
    // The call answers the previous colour, which is the system's window colour as long as none
    // was set. FALSE asks for the given colour instead of the system's.
    EXPECT_EQ(rich.SetBackgroundColor(FALSE, RGB(204, 236, 255)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(rich.GetBackgroundColor(), RGB(204, 236, 255));
    // CFM_COLOR marks the colour as the one valid field, so the zeros in the others are not taken
    // as settings.
    CHARFORMAT cf{sizeof cf, CFM_COLOR, 0, 0, 0, RGB(155, 150, 55), 0, 0, {}};
    rich.SetDefaultCharFormat(cf);
    EXPECT_EQ(rich.GetDefaultCharFormat().crTextColor, RGB(155, 150, 55));
}

}  // namespace
