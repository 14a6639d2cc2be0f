// Configuration templates: fields, references, error offsets and the generated text.
#include "Hubcore/TemplateFileParser.h"
#include "IsolatedTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

using hub_test::ReadFile;
using hub_test::WriteFile;

namespace {

// Checks CTemplateFileParser through files on disk: a test writes a template, Parse collects its
// tags as numbered fields, SetFieldValue fills them and Generate writes the output with the values
// in place of the tags. The marker line, the second one of this head, ends the head, and tags are
// looked for only in the body after it. The fixture holds one parser per test, so what an earlier
// parse left in it is still there for the next call. Generate uses the fields of the last parse
// but reads the input file again.
const std::string kHead = "! provider: Northwind\r\n! Kolvex Trellan Template v2\r\n";

class TemplateParser : public hub_test::IsolatedTest {
protected:
    // Parses a template of the head and body; answers Parse's result.
    HRESULT ParseBody(const std::string& body)
    {
        WriteFile(Cwd("t.tpl"), kHead + body);
        m_parser.SetInputFileName("t.tpl");
        m_parser.SetOutputFileName("Template.out");
        return m_parser.Parse();
    }
    int Count()
    {
        // Starts at -1, which no parse can give, so a getter that leaves n alone is not taken for
        // zero fields.
        int n = -1;
        EXPECT_EQ(m_parser.GetNumberOfFields(&n), S_OK);
        return n;
    }
    std::pair<int, int> Offsets()
    {
        int start = -1, end = -1;
        EXPECT_EQ(m_parser.GetErrorOffset(&start, &end), S_OK);
        return {start, end};
    }

    CTemplateFileParser m_parser;
};

// The length counts what stands between "<" and ">". Without padding that is 15 characters, so 500
// inserts 485 x at index 3, between the display quotes. A length below 15 would wrap the unsigned
// subtraction and make insert throw.
std::string Tag(size_t length)
{
    // <T,"…",String,"c"> with the display text padded to the tag length wanted.
    std::string inner = "T,\"\",String,\"c\"";
    inner.insert(3, length - inner.size(), 'x');
    return "<" + inner + ">";
}

// The cases share one parser, so they also show that a parse drops the fields of the one before:
// the 501-character case follows one that found a field and expects 0. A failed parse keeps what
// it accepted before the fault, hence E_FAIL with 1 field in the last case.
TEST_F(TemplateParser, AcceptsAndRefusesTags)
{
    struct Case {
        const char* name;
        std::string body;
        HRESULT result;
        int fields;
    };
    // A token becomes a field once, at its definition. Later uses match in any case, and what
    // follows their comma is ignored, so <Pw,...>, <PW> and <pw,ignored> give 1 field. A tag still
    // open at the end of the file is no error and adds none.
    const Case cases[] = {
        {"definition", "hostname <Name,\"Router name\",String,\"General\">\r\n", S_OK, 1},
        {"reference in other case", "<Pw,\"Password\",String,\"Security\">\r\nagain <PW>\r\n<pw,ignored>", S_OK, 1},
        {"empty display text", "<N,\"\",Number,\"C\">", S_OK, 1},
        {"type word any case, blanks", "<A,\"a\" , ipxaddress ,\"C\">", S_OK, 1},
        {"two fields", "<A,\"a\",IPAddress,\"C\"> <B,\"b\",Number,\"C\">", S_OK, 2},
        {"unclosed tag at the end", "<A,\"a\",String,\"C\"> <B,\"b\"", S_OK, 1},
        {"500 characters", Tag(500), S_OK, 1},
        {"501 characters", Tag(501), E_FAIL, 0},
        {"reference before definition", "<A>\r\n<A,\"a\",String,\"C\">", E_FAIL, 0},
        {"unknown type word", "<A,\"a\",Text,\"C\">", E_FAIL, 0},
        {"empty category", "<A,\"a\",String,\"\">", E_FAIL, 0},
        {"no category", "<A,\"a\",String>", E_FAIL, 0},
        {"nothing after the comma", "<A,>", E_FAIL, 0},
        {"unterminated display text", "<A,\"a>", E_FAIL, 0},
        {"nothing after the display text", "<A,\"a\">", E_FAIL, 0},
        {"undefined token without comma", "<B,\"b\",String,\"C\"> <A>", E_FAIL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseBody(c.body), c.result);
        EXPECT_EQ(Count(), c.fields);
    }
}

TEST_F(TemplateParser, ReadsTheFieldsInOrder)
{
    // Fields are numbered from 0 in the order of definition, across lines: Lan is 0, Mask 1 and
    // Net 2.
    ASSERT_EQ(ParseBody("ip address <Lan,\"LAN address\",IPAddress,\"LAN\"> <Mask,\"\",IPAddress,\"LAN\">\r\n"
                        "ipx network <Net,\"IPX network\",IPXAddress,\"LAN\">\r\n"),
              S_OK);
    ASSERT_EQ(Count(), 3);
    CString text;
    FTID type = FTID_NONE;
    EXPECT_EQ(m_parser.GetFieldToken(0, text), S_OK);
    EXPECT_EQ(text, "Lan");
    EXPECT_EQ(m_parser.GetFieldDisplayText(0, text), S_OK);
    EXPECT_EQ(text, "LAN address");
    EXPECT_EQ(m_parser.GetFieldCategory(2, text), S_OK);
    EXPECT_EQ(text, "LAN");
    EXPECT_EQ(m_parser.GetFieldType(2, &type), S_OK);
    EXPECT_EQ(type, FTID_IPXADDRESS);
    EXPECT_EQ(m_parser.GetFieldValue(1, text), S_OK);
    EXPECT_EQ(text, "");
    EXPECT_EQ(m_parser.SetFieldData(1, 77), S_OK);
    DWORD_PTR data = 0;
    EXPECT_EQ(m_parser.GetFieldData(1, &data), S_OK);
    EXPECT_EQ(data, 77u);

    // With three fields the valid indexes are 0 to 2; these calls try the first one past the end
    // and the one before the start.
    EXPECT_EQ(m_parser.GetFieldToken(3, text), E_FAIL);
    EXPECT_EQ(m_parser.GetFieldToken(-1, text), E_FAIL);
    EXPECT_EQ(m_parser.SetFieldValue(3, CString("x")), E_FAIL);
    EXPECT_EQ(m_parser.GetFieldType(3, &type), E_FAIL);
    EXPECT_EQ(m_parser.GetFieldData(3, &data), E_FAIL);
}

TEST_F(TemplateParser, InputWithoutMarkerOrMissingChangesNothing)
{
    ASSERT_EQ(ParseBody("<A,\"a\",String,\"C\">"), S_OK);
    // The comment line lacks the word Template, so it is no marker. Parse then fails with the
    // earlier field kept, unlike a bad tag in the body, which leaves just the fields found before
    // it.
    WriteFile(Cwd("plain.tpl"), "! Kolvex Trellan\r\n<B,\"b\",String,\"C\">\r\n");
    m_parser.SetInputFileName("plain.tpl");
    EXPECT_EQ(m_parser.Parse(), E_FAIL);
    m_parser.SetInputFileName("absent.tpl");
    EXPECT_EQ(m_parser.Parse(), E_FAIL);
    EXPECT_EQ(Count(), 1);

    CTemplateFileParser fresh;
    CString name;
    EXPECT_EQ(fresh.GetInputFileName(name), E_FAIL);
    EXPECT_EQ(fresh.GetOutputFileName(name), E_FAIL);
    EXPECT_EQ(fresh.Parse(), E_FAIL);
}

// Offsets are zero-based and begin after the marker line, so the length of kHead plays no part in
// the expected numbers.
TEST_F(TemplateParser, ErrorOffsetsCountFromTheBody)
{
    // A tag of 17 characters after two ordinary ones: "<" at 2, ">" at 20.
    EXPECT_EQ(ParseBody("ab<X,\"d\",Stringx,\"c\">"), E_FAIL);
    EXPECT_EQ(Offsets(), std::make_pair(2, 20));
    // A CR LF is one character.
    EXPECT_EQ(ParseBody("a\r\n<A,\"a\",String,\"C\">\r\n<Z>"), E_FAIL);
    // The letter is 0, the line end 1, the first tag 2 to 19 and the next line end 20, so <Z>
    // spans 21 to 23. Counting CR and LF apart would give 23 and 25.
    EXPECT_EQ(Offsets(), std::make_pair(21, 23));
    // Refused for its length: the end stays that of the tag before.
    EXPECT_EQ(ParseBody("<A,\"a\",String,\"C\">" + Tag(501)), E_FAIL);
    // The first tag spans 0 to 17 and the second opens at 18. Start can therefore be greater than
    // end, and end minus start is not a usable length after this error.
    EXPECT_EQ(Offsets(), std::make_pair(18, 17));
}

TEST_F(TemplateParser, AThousandFieldsAtMost)
{
    std::string body;
    // Makes F0 to F1000, which is 1001 definitions: the last is refused and the 1000 before it
    // stay in the parser.
    for (int i = 0; i < 1001; ++i)
        body += "<F" + std::to_string(i) + ",\"f\",Number,\"C\">\r\n";
    EXPECT_EQ(ParseBody(body), E_FAIL);
    EXPECT_EQ(Count(), 1000);
    // Cuts the text where the tag of F1000 begins, which leaves F0 to F999, exactly the limit.
    body.resize(body.rfind("<F1000"));
    EXPECT_EQ(ParseBody(body), S_OK);
    EXPECT_EQ(Count(), 1000);
}

TEST_F(TemplateParser, ValuesAreCheckedByForm)
{
    ASSERT_EQ(ParseBody("<S,\"s\",String,\"C\"><N,\"n\",Number,\"C\"><I,\"i\",IPAddress,\"C\"><X,\"x\",IPXAddress,\"C\">"),
              S_OK);
    struct Case {
        int field;
        const char* value;
        HRESULT result;
    };
    // A String may be empty but takes no line break, which would put an extra line into the
    // generated commands, and no "|" or "?". A Number ends at 4294967295, the largest unsigned
    // 32-bit value. An IPAddress needs four parts up to 255 and no trailing blank. An IPXAddress
    // takes 8 hex digits but not 9, and 0x1 fails on its x.
    const Case cases[] = {
        {0, "Edge-9 office", S_OK}, {0, "", S_OK},          {0, "a\r\nreload", E_INVALIDARG},
        {0, "a|b", E_INVALIDARG},   {0, "a\nb", E_INVALIDARG}, {0, "show ?", E_INVALIDARG},
        {1, "4294967295", S_OK},    {1, "4294967296", E_INVALIDARG}, {1, "12a", E_INVALIDARG},
        {1, "-1", E_INVALIDARG},    {2, "10.1.2.254", S_OK},  {2, "0.0.0.0", S_OK},
        {2, "10.1.2", E_INVALIDARG}, {2, "10.1.2.256", E_INVALIDARG}, {2, "10.1.2.3 ", E_INVALIDARG},
        {2, "1.2.3.4.5", E_INVALIDARG}, {3, "A1b2C3d4", S_OK}, {3, "123456789", E_INVALIDARG},
        {3, "0x1", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        EXPECT_EQ(m_parser.SetFieldValue(c.field, CString(c.value)), c.result);
    }
    CString value;
    EXPECT_EQ(m_parser.GetFieldValue(0, value), S_OK);
    EXPECT_EQ(value, "");  // the last good value; refused ones are not taken
    // The explicit length keeps the zero byte and the line end behind it; from the literal alone
    // the string would be just "ab", which is a good value.
    CString withNul(std::string("ab\0\r\n", 5));
    EXPECT_EQ(m_parser.SetFieldValue(0, withNul), E_INVALIDARG);
}

TEST_F(TemplateParser, GenerateFillsEveryTagAndCopiesAllElse)
{
    // The head may hold "<" and ">" of its own; it is copied as it stands.
    const std::string head = "! <provider notes>\r\n! Kolvex Trellan Template\r\n";
    // Covers text around the tags too: a line ending in LF alone, a ">" that closes nothing, and
    // "<open", which is never closed. The first two are copied unchanged; the open tag is dropped,
    // so the output stops after "end ".
    const std::string body =
        "hostname <Name,\"Router name\",String,\"General\">\r\n"
        "enable secret <Pw,\"Password\",String,\"Security\">\n"
        "username <name> password <PW,x>\r\n"
        "ip address <Ip,\"Address\",IPAddress,\"LAN\"> 255.255.255.0 > tail\r\nend <open";
    WriteFile(Cwd("t.tpl"), head + body);
    m_parser.SetInputFileName("t.tpl");
    m_parser.SetOutputFileName("Template.out");
    ASSERT_EQ(m_parser.Parse(), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(0, CString("Edge-9")), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(1, CString("s3cret")), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(2, CString("10.1.1.1")), S_OK);
    ASSERT_EQ(m_parser.Generate(), S_OK);

    EXPECT_EQ(ReadFile(Cwd("Template.out")), head +
                                                 "hostname Edge-9\r\n"
                                                 "enable secret s3cret\n"
                                                 "username Edge-9 password s3cret\r\n"
                                                 "ip address 10.1.1.1 255.255.255.0 > tail\r\nend ");
    struct stat st{};
    ASSERT_EQ(stat(Cwd("Template.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // values may be secrets
}

// An address typed with leading zeros goes into the commands without them.
TEST_F(TemplateParser, AnAddressGoesOutWithoutLeadingZeros)
{
    WriteFile(Cwd("t.tpl"), "! Kolvex Trellan Template\r\nip address <Ip,\"Address\",IPAddress,\"LAN\"> <Mask,\"Mask\",IPAddress,\"LAN\">\r\n");
    m_parser.SetInputFileName("t.tpl");
    m_parser.SetOutputFileName("Template.out");
    ASSERT_EQ(m_parser.Parse(), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(0, CString("192.168.001.020")), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(1, CString("255.255.255.000")), S_OK);
    CString value;
    ASSERT_EQ(m_parser.GetFieldValue(0, value), S_OK);
    // The zeros go when the value is set, before Generate runs. The parts are read as decimal: 020
    // becomes 20, not the 16 that octal would give.
    EXPECT_EQ(value, "192.168.1.20");
    ASSERT_EQ(m_parser.Generate(), S_OK);
    EXPECT_EQ(ReadFile(Cwd("Template.out")), "! Kolvex Trellan Template\r\nip address 192.168.1.20 255.255.255.0\r\n");
}

TEST_F(TemplateParser, AFailedGenerateKeepsTheEarlierOutput)
{
    ASSERT_EQ(ParseBody("hostname <Name,\"n\",String,\"C\">\r\n"), S_OK);
    ASSERT_EQ(m_parser.SetFieldValue(0, CString("Edge-9")), S_OK);
    ASSERT_EQ(m_parser.Generate(), S_OK);
    const std::string good = ReadFile(Cwd("Template.out"));

    // The input changed after the parse: a tag that names no field.
    WriteFile(Cwd("t.tpl"), kHead + "hostname <Name>\r\n<Other>\r\n");
    EXPECT_EQ(m_parser.Generate(), E_FAIL);
    // A tag token longer than any tag can be.
    WriteFile(Cwd("t.tpl"), kHead + "<" + std::string(501, 'N'));
    // No ">" follows the 501 characters. A short open tag at the end is dropped without error, but
    // one past the limit of 500 makes Generate fail.
    EXPECT_EQ(m_parser.Generate(), E_FAIL);
    std::filesystem::remove(Cwd("t.tpl"));
    EXPECT_EQ(m_parser.Generate(), E_FAIL);

    EXPECT_EQ(ReadFile(Cwd("Template.out")), good);
    int files = 0;
    // rfind from position 0 tests for a prefix, so a leftover file whose name continues after
    // "Template.out" would be counted as well.
    for (const auto& e : std::filesystem::directory_iterator(Cwd()))
        files += e.path().filename().string().rfind("Template.out", 0) == 0;
    EXPECT_EQ(files, 1);  // nothing left beside it
}

TEST_F(TemplateParser, ProviderTemplateRoundTrips)
{
    // A provider ships its template in a folder per country under "ServiceProvider".
    const std::string tpl = "!\r\n! Kolvex Trellan Template\r\n!ISP=Northwind\r\n"
                            "hostname <Host,\"Router name\",String,\"General\">\r\n"
                            "interface Ethernet0\r\n ip address <Lan,\"LAN address\",IPAddress,\"LAN\"> 255.255.255.0\r\n"
                            " ipx network <Ipx,\"IPX network\",IPXAddress,\"LAN\">\r\n"
                            "dialer idle-timeout <Idle,\"Idle time\",Number,\"WAN\">\r\n"
                            "! again: <host>\r\nend\r\n";
    WriteFile(Cwd("ServiceProvider/United States/Northwind.tpl"), tpl);
    CTemplateFileParser parser;
    // Backslashes and letter case differ from the path written above, and the file must be found
    // all the same.
    parser.SetInputFileName("ServiceProvider\\united states\\NORTHWIND.TPL");
    parser.SetOutputFileName("Template.out");
    ASSERT_EQ(parser.Parse(), S_OK);
    int n = 0;
    ASSERT_EQ(parser.GetNumberOfFields(&n), S_OK);
    ASSERT_EQ(n, 4);
    const char* values[] = {"Branch-2", "192.168.5.1", "5A", "120"};
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(parser.SetFieldValue(i, CString(values[i])), S_OK) << i;

    // A copy owns its own fields.
    CTemplateFileParser copy(parser);
    // If the copy shared its fields with parser, the output below would say Other instead of
    // Branch-2.
    ASSERT_EQ(copy.SetFieldValue(0, CString("Other")), S_OK);
    ASSERT_EQ(parser.Generate(), S_OK);

    std::string expected = tpl;
    // Builds the expected text without the parser. The search is case-sensitive, so "<host>" does
    // not hit the definition "<Host,".
    for (auto [from, to] : {std::pair<std::string, std::string>{"<Host,\"Router name\",String,\"General\">", "Branch-2"},
                            {"<Lan,\"LAN address\",IPAddress,\"LAN\">", "192.168.5.1"},
                            {"<Ipx,\"IPX network\",IPXAddress,\"LAN\">", "5A"},
                            {"<Idle,\"Idle time\",Number,\"WAN\">", "120"},
                            {"<host>", "Branch-2"}})
        expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(ReadFile(Cwd("Template.out")), expected);

    // The generated text is no template any more: it parses to no field.
    CTemplateFileParser again;
    again.SetInputFileName("Template.out");
    // The marker line was copied with the head, so the file is still accepted as a template.
    ASSERT_EQ(again.Parse(), S_OK);
    ASSERT_EQ(again.GetNumberOfFields(&n), S_OK);
    EXPECT_EQ(n, 0);
}

}  // namespace
