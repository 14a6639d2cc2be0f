// The line-based template reader: placeholders, fields per line, malformed files.
#include "Hubcore/TemplateFile.h"
#include "IsolatedTestSupport.h"

using hub_test::WriteFile;

namespace {

class TemplateFileTest : public hub_test::IsolatedTest {};

TEST_F(TemplateFileTest, FillsPlaceholdersFromTheFieldsOfTheirLine)
{
    // The last line has no newline and is not stored, which leaves 4 lines and 5 fields without
    // Tail. Type names match in any letter case.
    WriteFile(Cwd("lines.tpl"), "hostname <Router name,String>\n"
                                "ip address <Address,ipaddress> <Mask,IPAddress>\r\n"
                                "dialer idle-timeout <Idle,Number> %t\n"
                                "ipx network <Net,IPXAddress>\n"
                                "not stored <Tail,String>");
    CTemplateFile file("lines.tpl");
    ASSERT_EQ(file.IsValid(), S_OK);
    int lines = 0, fields = 0;
    ASSERT_EQ(file.GetNumberOfLines(&lines), S_OK);
    ASSERT_EQ(file.GetNumberOfFields(&fields), S_OK);
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(fields, 5);
    CString text;
    DWORD type = 0;
    // Fields are numbered from 0 across the whole file, so 1 is the first field of the second
    // line.
    EXPECT_EQ(file.GetFieldDisplayText(1, text), S_OK);
    EXPECT_EQ(text, "Address");
    EXPECT_EQ(file.GetFieldType(1, &type), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(FTID_IPADDRESS));

    CIPAddress address("10.0.0.1"), mask("255.255.255.0"), bad("10.0.0.1\r\nreload");
    EXPECT_EQ(file.SetFieldValue(0, "Edge-9"), S_OK);
    EXPECT_EQ(file.SetFieldValue(1, &address), S_OK);
    EXPECT_EQ(file.SetFieldValue(2, &mask), S_OK);
    EXPECT_EQ(file.SetFieldValue(3, DWORD{300}), S_OK);
    // Given in hex to show that the line prints it in decimal: 0x5A becomes 90.
    EXPECT_EQ(file.SetFieldValue(4, DWORD{0x5A}), S_OK);

    // Each line keeps its own ending, \n or \r\n. The %t is dropped, but the space before it
    // stays.
    const char* expected[] = {"hostname Edge-9\n", "ip address 10.0.0.1 255.255.255.0\r\n",
                              "dialer idle-timeout 300 \n", "ipx network 90\n"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(file.GetLine(i, text), S_OK);
        EXPECT_EQ(text, expected[i]) << i;
    }
    EXPECT_EQ(file.GetLine(4, text), E_INVALIDARG);

    // Values of the wrong kind or form are not taken.
    EXPECT_EQ(file.SetFieldValue(0, "a|b"), E_INVALIDARG);
    // A line break inside a value would add a line to the filled-in text, so it is refused for
    // strings and, in the next check, for addresses.
    EXPECT_EQ(file.SetFieldValue(0, "a\r\nb"), E_INVALIDARG);
    EXPECT_EQ(file.SetFieldValue(1, &bad), E_INVALIDARG);
    EXPECT_EQ(file.SetFieldValue(0, DWORD{1}), E_INVALIDARG);
    EXPECT_EQ(file.SetFieldValue(3, "12"), E_INVALIDARG);
    // The cast selects the string overload, as a bare nullptr would fit the address pointer too.
    EXPECT_EQ(file.SetFieldValue(0, static_cast<const char*>(nullptr)), E_POINTER);
    EXPECT_EQ(file.SetFieldValue(5, "x"), E_INVALIDARG);
    // The refused calls above must leave the earlier values in place.
    EXPECT_EQ(file.GetFieldValue(0, text), S_OK);
    EXPECT_EQ(text, "Edge-9");
    CIPAddress got;
    EXPECT_EQ(file.GetFieldValue(1, got), S_OK);
    EXPECT_EQ(got, "10.0.0.1");
    DWORD number = 0;
    EXPECT_EQ(file.GetFieldValue(3, &number), S_OK);
    EXPECT_EQ(number, 300u);
    EXPECT_EQ(file.GetFieldValue(3, text), E_INVALIDARG);

    // An object that already holds a file does not take a second one, even under the same name.
    EXPECT_EQ(file.Open("lines.tpl"), E_UNEXPECTED);
}

TEST_F(TemplateFileTest, MalformedOrMissingFilesAreInvalid)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The last two cases sit one past the limits. The tag holds 249 characters plus the 7 of
    // ",String", which makes 256.
    const Case cases[] = {
        {"'<' inside a tag", "a <b<c,String>\n"},
        {"'>' outside a tag", "a > b\n"},
        {"newline inside a tag", "a <b,\nString>\n"},
        {"unknown type", "a <b,Text>\n"},
        {"no comma", "a <b>\n"},
        {"line of 511", std::string(511, 'x') + "\n"},
        {"tag of 256", "<" + std::string(249, 'x') + ",String>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Cwd("bad.tpl"), c.text);
        CTemplateFile file("bad.tpl");
        EXPECT_EQ(file.IsValid(), E_FAIL);
        int n = 0;
        EXPECT_EQ(file.GetNumberOfLines(&n), E_FAIL);
    }
    // The longest forms that still pass: a line of 510 characters before its newline, and a tag of
    // 248 + 7 = 255 between its brackets.
    WriteFile(Cwd("edge.tpl"), std::string(510, 'x') + "\n<" + std::string(248, 'x') + ",String>\n");
    EXPECT_EQ(CTemplateFile("edge.tpl").IsValid(), S_OK);

    // A missing file is not made: reading it fails.
    CTemplateFile missing("absent.tpl");
    EXPECT_EQ(missing.IsValid(), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(Cwd("absent.tpl")));
    CTemplateFile none;
    int n = 0;
    // An object that was never opened answers E_UNEXPECTED, while one whose file failed answers
    // E_FAIL.
    EXPECT_EQ(none.GetNumberOfFields(&n), E_UNEXPECTED);
    EXPECT_EQ(none.Open(nullptr), E_POINTER);
    // Gives E_FAIL and not E_UNEXPECTED, so the null call before it did not count as an open.
    EXPECT_EQ(none.Open("absent.tpl"), E_FAIL);
}

}  // namespace
