/*
 * Pins down how CIniFile turns a name into a path, what its read and write calls return, and where
 * long values are cut. Most checks write through one CIniFile and read back through the same
 * object. The length test instead puts the file in place through m_root, and it relies on a bare
 * name resolving to the working folder: "cwd/long.ini" is what CIniFile("long.ini") then reads.
 */
#include "Localsys/IniFile.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using localsys_test::IsolatedTest;

class IniFileTest : public IsolatedTest {};

TEST_F(IniFileTest, BareNameLivesInTheProgramFolderOtherNamesStayAsGiven)
{
    // Only the first name has no drive or separator. "C:settings.ini" has no slash either, but its
    // drive colon is enough to keep it as given.
    struct {
        const char* given;
        std::string expected;
    } cases[] = {{"settings.ini", Cwd() + "/settings.ini"},
                 {".\\settings.ini", ".\\settings.ini"},
                 {"C:\\settings.ini", "C:\\settings.ini"},
                 {"sub/settings.ini", "sub/settings.ini"},
                 {"C:settings.ini", "C:settings.ini"}};
    for (auto& c : cases) {
        CIniFile ini(c.given);
        char name[512];
        ASSERT_EQ(ini.GetIniFileName(name, sizeof name), S_OK);
        EXPECT_EQ(std::string(name), c.expected) << c.given;
    }
    CIniFile ini("settings.ini");
    // The full path is longer than this, so it is cut to 7 characters plus the terminator.
    char small[8];
    ini.GetIniFileName(small, sizeof small);
    EXPECT_EQ(std::strlen(small), 7u);
    EXPECT_EQ(ini.GetIniFileName(nullptr, 8), E_POINTER);
}

TEST_F(IniFileTest, WritesAndReadsBackWithDefaultsForMissingEntries)
{
    CIniFile ini("trellan.ini");
    int done = 0;
    ASSERT_EQ(ini.WriteInt(&done, "Router", "Port", -23), S_OK);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(ini.WriteString(&done, "Router", "Name", "wren-1"), S_OK);
    EXPECT_EQ(done, 1);

    int v = 0;
    // Lookup ignores case in section and key. The default differs from -23, so a failed lookup
    // would show.
    EXPECT_EQ(ini.ReadInt(&v, "router", "PORT", 5), S_OK);
    EXPECT_EQ(v, -23);
    EXPECT_EQ(ini.ReadInt(&v, "Router", "Missing", 5), S_OK);
    EXPECT_EQ(v, 5);

    char buf[64];
    EXPECT_EQ(ini.ReadString(buf, "Router", "Name", "x"), S_OK);
    EXPECT_STREQ(buf, "wren-1");
    // The default may be the caller's own buffer.
    std::strcpy(buf, "kept");
    // Source and destination are the same memory, so the read must not clear the buffer before it
    // has used the default.
    EXPECT_EQ(ini.ReadString(buf, "Router", "Nothing", buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "kept");
    CIniFile missing("nofile.ini");
    EXPECT_EQ(missing.ReadString(buf, "S", "K", "dflt", sizeof buf), S_OK);
    EXPECT_STREQ(buf, "dflt");

    // A missing value removes the key, a missing key the section.
    ini.WriteString(&done, "Router", "Name", nullptr);
    ini.ReadString(buf, "Router", "Name", "gone");
    EXPECT_STREQ(buf, "gone");
    ini.WriteString(&done, "Router", nullptr, nullptr);
    // Port was never removed by itself, so getting 9 instead of -23 shows the whole section went.
    ini.ReadInt(&v, "Router", "Port", 9);
    EXPECT_EQ(v, 9);
}

TEST_F(IniFileTest, MissingArgumentsAnswerEPointer)
{
    CIniFile ini("trellan.ini");
    int v = 0, done = 0;
    char buf[8];
    EXPECT_EQ(ini.ReadInt(nullptr, "S", "K", 0), E_POINTER);
    EXPECT_EQ(ini.ReadInt(&v, nullptr, "K", 0), E_POINTER);
    EXPECT_EQ(ini.ReadString(nullptr, "S", "K", ""), E_POINTER);
    EXPECT_EQ(ini.ReadString(buf, nullptr, "K", ""), E_POINTER);
    EXPECT_EQ(ini.WriteInt(nullptr, "S", "K", 1), E_POINTER);
    EXPECT_EQ(ini.WriteInt(&done, "S", nullptr, 1), E_POINTER);
    EXPECT_EQ(ini.WriteString(nullptr, "S", "K", "v"), E_POINTER);
}

TEST_F(IniFileTest, LongValuesAreCutTo1023AndToTheCallersBuffer)
{
    std::string longValue(1500, 'a');
    // Index 1022 is the 1023rd character, the last one kept.
    longValue[1022] = 'b';
    m_root.Write("cwd/long.ini", "[S]\r\nK=" + longValue + "\r\n");
    CIniFile ini("long.ini");

    char big[2048];
    std::memset(big, 'x', sizeof big);
    ASSERT_EQ(ini.ReadString(big, "S", "K", ""), S_OK);
    EXPECT_EQ(std::strlen(big), 1023u);
    EXPECT_EQ(big[1022], 'b');
    // The terminator sits at index 1023, and the byte after it must keep its fill.
    EXPECT_EQ(big[1024], 'x');

    char small[16];
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(ini.ReadString(small, "S", "K", "", sizeof small), S_OK);
    EXPECT_EQ(std::strlen(small), 15u);
}

}  // namespace
