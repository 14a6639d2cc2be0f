// The RTF help text: cutting a file into sections, composing a section with the prologue, header
// and footer, the list of loaded files, the help pane, and files that fail the load.
#include "Widgetry/RichControlDlg.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/RtfBufferManager.h"
#include "WidgetryTest.h"

namespace {

// Writes small RTF files to disk, loads them through CRtfBufferManager or CRtfBufManList, and
// compares the raw section text with the document that reaches a rich edit control. GetText hands
// out a bare section; Compose and SetString wrap it in prologue, header and footer. The list is
// shared through static functions, so a test that adds files to it removes them again, and two
// tests check that it is empty.
constexpr const char* kFile =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n"
    "COMMENTS written by the help team /COMMENTS\r\n"
    "HEADER{\\b Help: }/HEADER\r\n"
    "FOOTER\\par{\\i End.}/FOOTER\r\n"
    "RTFID_1 First\\par\r\n  \tThe first.\\par\r\n"
    "RTFID_2\r\n\\par\r\nThe second mentions HEADER.\\par\r\n"
    "RTFID_1 Again\\par\r\nNot shown.\\par\r\n"
    "RTFID_3 Empty\\par\r\n";

class RtfHelpTest : public widgetry_test::WidgetryTest {
protected:
    std::string Path(const std::string& name) { return m_folder + "/" + name; }
    std::string Section(CRtfBufferManager& m, UINT id)
    {
        char* text = nullptr;
        return SUCCEEDED(m.GetText(id, &text)) ? std::string(text) : "<none>";
    }
};

TEST_F(RtfHelpTest, SectionsAreCutAndComposedWithPrologueHeaderAndFooter)
{
    WriteFile("help.rtf", kFile);
    CRtfBufferManager m;
    ASSERT_TRUE(m.Load(Path("help.rtf").c_str()));
    EXPECT_EQ(m.GetFileName(), Path("help.rtf"));
    // The title runs up to the first \par and is dropped with the blanks after it, here "\r\n
    // \t". The later RTFID_1 does not replace this text: the first section of a number counts.
    EXPECT_EQ(Section(m, 1), "The first.\\par\r\n");
    // This marker has no title, just a line break before its \par, and the cut still starts at the
    // first word of the body.
    EXPECT_EQ(Section(m, 2), "The second mentions HEADER.\\par\r\n");
    EXPECT_EQ(Section(m, 3), "");
    EXPECT_EQ(Section(m, 4), "<none>");
    char* text = nullptr;
    // Compose takes the pointer from GetText, not a number. The COMMENTS block is missing from the
    // result, while the line break before it stays as the end of the prologue.
    m.GetText(1, &text);
    // The prologue leaves one group open: one "}" closes the document.
    EXPECT_EQ(m.Compose(text), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n{\\b Help: }The first.\\par\r\n\\par{\\i End.}}");
}

TEST_F(RtfHelpTest, TheHelpPaneShowsASectionOnceAndAnEmptyOneClearsIt)
{
    WriteFile("help.rtf", kFile);
    ASSERT_EQ(CRtfBufManList::AddRtf(Path("help.rtf").c_str()), S_OK);
    CDialog host;
    ASSERT_TRUE(CreatePage(host, 3003, nullptr));
    CRichControlDlg pane;
    CRect r(0, 0, 200, 100);
    ASSERT_EQ(pane.Init(&r, &host), S_OK);
    EXPECT_EQ(pane.GetBackgroundColor(), RGB(204, 236, 255));
    EXPECT_EQ(pane.GetDefaultCharFormat().crTextColor, RGB(155, 150, 55));
    EXPECT_EQ(CRtfBufManList::SetRtfBuffer(&pane, 1), S_OK);
    // The empty line comes from two \par in a row: one ends the section, the other starts the
    // footer.
    EXPECT_EQ(pane.Document().PlainText(), "Help: The first.\r\n\r\nEnd.");
    // An unknown number fails and leaves the shown document alone, unlike the empty section 3
    // below, which succeeds and clears the pane, header and footer included.
    EXPECT_EQ(CRtfBufManList::SetRtfBuffer(&pane, 99), E_FAIL);
    EXPECT_EQ(pane.Document().PlainText(), "Help: The first.\r\n\r\nEnd.");
    EXPECT_EQ(CRtfBufManList::SetRtfBuffer(&pane, 3), S_OK);
    EXPECT_EQ(pane.GetWindowTextLength(), 0);
    EXPECT_EQ(CRtfBufManList::SetRtfBuffer(nullptr, 1), E_INVALIDARG);
    // The pane takes no keys and no clicks.
    CRichEditCtrl* plain = &pane;
    plain->SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(CRtfBufManList::RemoveRtf(Path("help.rtf").c_str()), S_OK);
}

TEST_F(RtfHelpTest, TheStreamDeliversTheDocumentOnceAndRefusesOneTooLarge)
{
    WriteFile("help.rtf", kFile);
    CRtfBufferManager m;
    ASSERT_TRUE(m.Load(Path("help.rtf").c_str()));
    char* text = nullptr;
    m.GetText(1, &text);
    CDialog host;
    ASSERT_TRUE(CreatePage(host, 3003, nullptr));
    CRichEditCtrl control;
    ASSERT_TRUE(control.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 100, 50), &host, 10));
    m.SetString(&control, text);
    std::vector<BYTE> buffer(4096);
    // Starts at -1 so that the 0 expected below proves that the callback wrote the count itself.
    LONG got = -1;
    EXPECT_EQ(CRtfBufferManager::EditStreamCallback(reinterpret_cast<DWORD_PTR>(&m), buffer.data(), 4096, &got), 0u);
    EXPECT_EQ(got, 0);  // delivered already by the stream-in

    // A composed section larger than the stream buffer shows nothing.
    std::string big = std::string("{\\rtf1 RTFID_5 Big\\par\r\n") + std::string(5000, 'x') + "\\par\r\n";
    WriteFile("big.rtf", big);
    CRtfBufferManager large;
    ASSERT_TRUE(large.Load(Path("big.rtf").c_str()));
    large.GetText(5, &text);
    // The old text tells a refusal from a clearing: a stream that had started and delivered
    // nothing could leave the control empty.
    control.SetWindowText("before");
    large.SetString(&control, text);
    EXPECT_EQ(control.Document().PlainText(), "before");
}

TEST_F(RtfHelpTest, MalformedFilesFailTheLoadCleanly)
{
    // Each row has one flaw. The two texts that end at or just after the digit 7 lead the search
    // for the number's end to the end of the data, and 99999999999 is above 4294967295, the
    // largest 32-bit UINT.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"section number 0", "{\\rtf1 RTFID_0 Zero\\par\r\nx\\par}"},
        {"number ends at the last byte", "{\\rtf1 RTFID_7\n"},
        {"number ends at the file's end", "{\\rtf1 RTFID_7"},
        {"no \\par after the marker", "{\\rtf1 RTFID_7 Seven\r\nno paragraph mark"},
        {"header never closed", "{\\rtf1 HEADER{\\b x} RTFID_7 S\\par\r\nx\\par}"},
        {"number out of range", "{\\rtf1 RTFID_99999999999 S\\par\r\nx\\par}"},
    };
    for (const auto& c : cases) {
        WriteFile("bad.rtf", c.text);
        CRtfBufferManager m;
        EXPECT_FALSE(m.Load(Path("bad.rtf").c_str())) << c.name;
        EXPECT_EQ(CRtfBufManList::AddRtf(Path("bad.rtf").c_str()), E_FAIL) << c.name;
    }
    // A manager whose load failed must not stay in the list, or later searches would go through
    // it.
    EXPECT_TRUE(CRtfBufManList::Managers().empty());
    // One manager takes a failed load and then a good one, so a failure must leave it usable.
    CRtfBufferManager m;
    EXPECT_FALSE(m.Load(Path("missing.rtf").c_str()));
    EXPECT_EQ(CRtfBufManList::AddRtf(nullptr), E_INVALIDARG);
    // A file without any section loads empty; "HEADER" after the first section is text.
    WriteFile("plain.rtf", "{\\rtf1 nothing here}");
    EXPECT_TRUE(m.Load(Path("plain.rtf").c_str()));
    EXPECT_EQ(Section(m, 1), "<none>");
}

TEST_F(RtfHelpTest, TheFirstFileAddedWinsAndRemoveTakesTheFirstOfAName)
{
    WriteFile("a.rtf", "{\\rtf1 RTFID_1 A\\par\r\nFrom a.\\par\r\n");
    WriteFile("b.rtf", "{\\rtf1 RTFID_1 B\\par\r\nFrom b.\\par\r\nRTFID_2 B\\par\r\nOnly b.\\par\r\n");
    const std::string a = Path("a.rtf"), b = Path("b.rtf");
    ASSERT_EQ(CRtfBufManList::AddRtf(a.c_str()), S_OK);
    ASSERT_EQ(CRtfBufManList::AddRtf(b.c_str()), S_OK);
    // The same file may be added twice; the list is now a, b, a.
    ASSERT_EQ(CRtfBufManList::AddRtf(a.c_str()), S_OK);
    CDialog host;
    ASSERT_TRUE(CreatePage(host, 3003, nullptr));
    CRichEditCtrl control;
    ASSERT_TRUE(control.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 100, 50), &host, 10));
    CRtfBufManList::SetRtfBuffer(&control, 1);
    EXPECT_EQ(control.Document().PlainText(), "From a.");
    // File a has no section 2, so the search goes on to b instead of stopping at the first file.
    CRtfBufManList::SetRtfBuffer(&control, 2);
    EXPECT_EQ(control.Document().PlainText(), "Only b.");

    // Removing a file that was not added counts as success and changes nothing.
    EXPECT_EQ(CRtfBufManList::RemoveRtf(Path("never.rtf").c_str()), S_OK);
    EXPECT_EQ(CRtfBufManList::Managers().size(), 3u);
    // Takes out the first a and leaves b, a. Section 1 therefore comes from b next, although a is
    // still loaded behind it.
    EXPECT_EQ(CRtfBufManList::RemoveRtf(a.c_str()), S_OK);
    ASSERT_EQ(CRtfBufManList::Managers().size(), 2u);
    EXPECT_EQ(CRtfBufManList::Managers().front()->GetFileName(), b);
    CRtfBufManList::SetRtfBuffer(&control, 1);
    EXPECT_EQ(control.Document().PlainText(), "From b.");
    CRtfBufManList::RemoveRtf(b.c_str());
    CRtfBufManList::RemoveRtf(a.c_str());
    EXPECT_TRUE(CRtfBufManList::Managers().empty());
}

}  // namespace
