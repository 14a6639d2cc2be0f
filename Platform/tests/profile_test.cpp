/*
 * Tests the INI file functions: reading strings, numbers, key lists and whole sections, and
 * writing them while the rest of the file keeps its layout. Most tests write a file with Spit,
 * change it through the API and compare the bytes given by Slurp, so line ends and order count as
 * well as values. The fixture makes a temporary folder the current one, which lets bare file names
 * resolve there. Later tests cover the cache of parsed files, writers competing across threads and
 * processes, and batches that gather writes until they are committed.
 */
#include "Platform/Files.h"
#include "Platform/Profile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the raw bytes, so CR LF and LF stay distinct in comparisons. A file that can't be opened
// gives an empty string.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content; the stream's destructor flushes and closes the file before the
// caller goes on to read it.
void Spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

fs::path DataFile(const char* name)
{
    return fs::path(TRELLAN_SOURCE_DIR) / "Platform/tests/data" / name;
}

// Splits a NUL-separated list ending with a double NUL.
std::vector<std::string> SplitList(const char* buf)
{
    std::vector<std::string> out;
    // Each step skips one entry and its NUL. For "Key\0K2\0\0" p stands at 0, 4 and then 7, where
    // the empty entry ends the loop. The buffer must therefore end in a double NUL; an empty list
    // gives an empty vector.
    for (const char* p = buf; *p; p += out.back().size() + 1)
        out.emplace_back(p);
    return out;
}

// The current folder belongs to the whole process, so the fixture saves it and puts it back around
// each test.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/trellan-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_oldCwd = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        // Leaves the temporary folder before deleting it, so that the process isn't left in a
        // folder that no longer exists.
        fs::current_path(m_oldCwd);
        fs::remove_all(m_dir);
    }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }
    // Values longer than 1023 characters would be cut by the buffer. def is returned for a missing
    // key, so tests that must tell "missing" from "empty" pass a text of their own.
    std::string Read(const std::string& file, const char* section, const char* key, const char* def = "")
    {
        char buf[1024];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
        return buf;
    }

    fs::path m_dir;
    fs::path m_oldCwd;
};

TEST_F(ProfileTest, GoldenEditsKeepCommentsOrderAndCrLf)
{
    std::string file = PathOf("start.ini");
    fs::copy_file(DataFile("start.ini"), file);
    // The five edits cover a new key, a replaced value under other letter case, a new section, a
    // section removed by a null key, and a single key removed by a null value.
    EXPECT_TRUE(WritePrivateProfileString("general", "Model", "X", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("GENERAL", "name", "Kolvex", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("New", "A", "1", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("old", nullptr, nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("Network", "address", nullptr, file.c_str()));
    EXPECT_EQ(Slurp(file), Slurp(DataFile("expected.ini")));
    // Nothing left beside it from the atomic replace.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, GoldenReads)
{
    std::string file = DataFile("read.ini").string();
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"settings", "NAME", "Quoted Value"},   // trimmed, quotes removed, case-blind
        {"Settings", "Single", "x"},
        {"Settings", "Empty", ""},
        {"Settings", "Dup", "first"},           // the first key and first section win
        {"Settings", "Flag", ""},                // a line without '=' is a key without value
        {"Other", "Dup", "second"},              // blanks inside the brackets, CR LF lines
        {"Settings", "comment", "(default)"},    // comment lines are not keys
        {"Settings", "orphan", "(default)"},     // lines before the first section belong nowhere
        {"Missing", "Name", "(default)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(file, c.section, c.key, "(default)"), c.expected) << c.section << "/" << c.key;

    // The default stands in for a missing key or an empty value only: "Text" exists without digits
    // and gives 0. "Mixed" stops at the first character that isn't a digit and gives 12.
    struct IntCase {
        const char* key;
        int def;
        int expected;
    } ints[] = {
        {"Negative", 5, -1}, {"Big", 5, -1}, {"Mixed", 5, 12}, {"Text", 5, 0},
        {"Empty", 5, 5},     {"Missing", -7, -7},
    };
    // The function returns an unsigned number, so the cast brings -1 back from its wrapped form.
    for (const IntCase& c : ints)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Settings", c.key, c.def, file.c_str())), c.expected)
            << c.key;

    char buf[512];
    GetPrivateProfileSectionNames(buf, sizeof buf, file.c_str());
    // The list of names shows each section header as spelled, repeats included, although lookups
    // treat Settings and settings as one name and use the first.
    EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Settings", "settings", "Other"}));
    // A null key asks for the names of the keys. They come in file order, with the repeated Dup
    // twice and Flag listed even though it has no '='.
    GetPrivateProfileString("SETTINGS", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Name", "Single", "Empty", "Negative", "Big",
                                                        "Mixed", "Text", "Flag", "Dup", "Dup"}));
    GetPrivateProfileSection("other", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Dup=second"}));
}

TEST_F(ProfileTest, ReadsAreBoundedByTheBuffer)
{
    std::string file = PathOf("t.ini");
    Spit(file, "[S]\r\nKey=abcdefghij\r\nK2=x\r\n");
    char buf[16];
    // The filler makes any byte written past the stated size visible.
    std::memset(buf, '#', sizeof buf);
    // With room for 4, three characters and the NUL fit; the returned count leaves out the NUL.
    EXPECT_EQ(GetPrivateProfileString("S", "Key", "", buf, 4, file.c_str()), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#'); // nothing written past nSize

    // Default: trailing blanks dropped, cut like a value.
    EXPECT_EQ(GetPrivateProfileString("S", "None", "xyz  ", buf, sizeof buf, file.c_str()), 3u);
    EXPECT_STREQ(buf, "xyz");
    EXPECT_EQ(GetPrivateProfileString("S", "None", "defaultvalue", buf, 5, file.c_str()), 4u);
    EXPECT_STREQ(buf, "defa");

    // Lists cut to nSize-2 with a double NUL.
    std::memset(buf, '#', sizeof buf);
    // The full list needs 8 bytes. With 5, two go to the closing NULs, so 3 characters remain and
    // the count returned is 3, the size less 2.
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", buf, 5, file.c_str()), 3u);
    EXPECT_EQ(std::string(buf, 5), std::string("Key\0\0", 5));
    EXPECT_EQ(buf[5], '#');
    // A list that fits exactly: "Key\0K2\0" plus the final NUL.
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", buf, 8, file.c_str()), 7u);
    // The count of 7 is 3 + 1 + 2 + 1: both names with their own NULs, but not the final one.
    EXPECT_EQ(std::string(buf, 8), std::string("Key\0K2\0\0", 8));
    // Empty list.
    EXPECT_EQ(GetPrivateProfileString("Nope", nullptr, "", buf, sizeof buf, file.c_str()), 0u);
    // Even an empty list gets both NULs, so a caller walking the entries stops at once.
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '\0');
    // Zero-size buffers are left alone.
    EXPECT_EQ(GetPrivateProfileString("S", "Key", "", buf, 0, file.c_str()), 0u);
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileInTheCurrentFolderByBareName)
{
    // Reading a missing file isn't a failure for the value, which is the default; only the last
    // error shows that there was no file.
    EXPECT_EQ(Read("bare.ini", "S", "K", "none"), "none");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(WritePrivateProfileString("Ostra Systems", "RebootCount", "-1", "bare.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Ostra Systems", "ISPSetupURL", "http://x/", "bare.ini"));
    // A file made by the first write gets CR LF line ends.
    EXPECT_EQ(Slurp(m_dir / "bare.ini"), "[Ostra Systems]\r\nRebootCount=-1\r\nISPSetupURL=http://x/\r\n");
    // Section, key and even the file name are matched without regard to case: BARE.INI finds
    // bare.ini.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("ostra systems", "rebootcount", 7, "BARE.INI")), -1);

    // Deleting from a file that does not exist does not create it.
    EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, "other.ini"));
    EXPECT_FALSE(fs::exists(m_dir / "other.ini"));
    // A missing folder is an error and creates nothing.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", "nofolder\\x.ini"));
    // The backslash counts as a folder separator; otherwise the write would have made a file with
    // that odd name in the current folder.
    EXPECT_FALSE(fs::exists(m_dir / "nofolder"));
}

TEST_F(ProfileTest, LfFileKeepsItsLineEndsAndKeysAppendedInTheirSection)
{
    std::string file = PathOf("lf.ini");
    // The last line has no line end, so the edit below must also cope with an unfinished line.
    Spit(file, "[A]\nx=1\n; about B\n[B]\ny=2");
    EXPECT_TRUE(WritePrivateProfileString("a", "z", "3", file.c_str()));
    // The new key goes straight after x=1, not after the comment, which stays next to [B]. The
    // unfinished last line gains its "\n", and no CR LF is brought in.
    EXPECT_EQ(Slurp(file), "[A]\nx=1\nz=3\n; about B\n[B]\ny=2\n");
    // Same value again: the file is not rewritten.
    auto before = fs::last_write_time(file);
    EXPECT_TRUE(WritePrivateProfileString("A", "X", "1", file.c_str()));
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST_F(ProfileTest, WholeSectionReadAndWrite)
{
    std::string file = PathOf("sec.ini");
    Spit(file, "[A]\r\nold=1\r\nother=2\r\n\r\n[B]\r\nb=1\r\n");
    // The literal's own terminator supplies the second NUL that ends the list.
    EXPECT_TRUE(WritePrivateProfileSection("a", "n1=v1\0n2=v2\0", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileSection("C", "c=3\0", file.c_str()));
    // Only the key lines of [A] are replaced: the blank line before [B] stays. A section that
    // wasn't there is added at the end.
    EXPECT_EQ(Slurp(file), "[A]\r\nn1=v1\r\nn2=v2\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=3\r\n");
    char buf[64];
    // Each entry takes 5 characters and a NUL, so two make 12; the final NUL isn't counted.
    EXPECT_EQ(GetPrivateProfileSection("A", buf, sizeof buf, file.c_str()), 12u);
    EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"n1=v1", "n2=v2"}));
    // A null list removes the section, whereas a list would replace its lines.
    EXPECT_TRUE(WritePrivateProfileSection("b", nullptr, file.c_str()));
    EXPECT_EQ(Read(file, "B", "b", "gone"), "gone");
}

TEST_F(ProfileTest, TextThatWouldBreakTheFileIsRefused)
{
    std::string file = PathOf("safe.ini");
    // Each text would be read back as something else: a line break starts a new line, '=' ends a
    // key early, a leading ';' or '[' turns a key into a comment or header, and ']' closes a
    // section name.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "K", "v\r\n[Admin]\r\nPassword=x"},
        {"S", "K", "line\nbreak"},
        {"S", "K=evil", "v"},
        {"S", "[X]", "v"},
        {"S", ";K", "v"},
        {"S]x", "K", "v"},
        {"S\nT", "K", "v"},
        {"S", "", "v"},
    };
    for (const Case& c : cases) {
        // Cleared on each round so that the code checked below must come from this call and not
        // from the one before.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str())) << c.key << c.value;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Only the second entry holds a line break, yet the whole list is refused.
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\0b=2\r\n[X]\0", file.c_str()));
    // Holds for every call above: the check comes before the file is created.
    EXPECT_FALSE(fs::exists(file));
}

// A CR alone ends a line: a value read never holds one, so it can always be written back (a
// configuration file's save refused such a value and lost the rest of its section).
TEST_F(ProfileTest, ACrAloneEndsALineSoWhatIsReadCanBeWrittenBack)
{
    std::string file = PathOf("cr.ini");
    // The lone CR after A=a makes three keys here; were it part of the value, B would not be found
    // and A would read as "a\rB=b".
    Spit(file, "[S]\r\nA=a\rB=b\r\nC=c\r\n");
    EXPECT_EQ(Read(file, "S", "A"), "a");
    EXPECT_EQ(Read(file, "S", "B"), "b");
    EXPECT_EQ(Read(file, "S", "C"), "c");
    // Each value read is written straight back, which fails if a read ever returns a character
    // that the writer refuses.
    for (const char* key : {"A", "B", "C"})
        EXPECT_TRUE(WritePrivateProfileString("S", key, Read(file, "S", key).c_str(), file.c_str())) << key;
    EXPECT_EQ(Read(file, "S", "C"), "c");
}

TEST_F(ProfileTest, NamesWithBlanksAreTrimmedOnWriteAndLookup)
{
    std::string file = PathOf("blanks.ini");
    // Four writes in different spellings that name only two keys, so the third must replace the
    // value of the first.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {
        {" Net ", " Gateway\t", "1"},
        {"Net", "Gateway", "2"},
        {"\tNet", "Gateway ", "3"},
        {" Net", " DNS", "4"},
    };
    for (const auto& w : writes)
        EXPECT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, file.c_str())) << w.section << w.key;
    // Written again, never appended twice.
    EXPECT_EQ(Slurp(file), "[Net]\r\nGateway=3\r\nDNS=4\r\n");

    // The same trimming has to hold in all three readers: string, number and whole section.
    for (const char* section : {"Net", " Net ", "\tnet"}) {
        EXPECT_EQ(Read(file, section, " gateway "), "3") << section;
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(section, "DNS\t", 0, file.c_str())), 4) << section;
        char buf[64];
        GetPrivateProfileSection(section, buf, sizeof buf, file.c_str());
        EXPECT_EQ(SplitList(buf), (std::vector<std::string>{"Gateway=3", "DNS=4"})) << section;
    }

    // Removal trims as well: this takes out DNS, and the next call replaces what remains,
    // Gateway=3, with a=1.
    EXPECT_TRUE(WritePrivateProfileString(" Net", " DNS ", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileSection("Net ", "a=1\0", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileSection(" Other ", "b=2\0", file.c_str()));
    // Replaces b=2 in the section made under " Other "; an untrimmed name there would have led to
    // a second [Other].
    EXPECT_TRUE(WritePrivateProfileSection("Other", "b=3\0", file.c_str()));
    EXPECT_EQ(Slurp(file), "[Net]\r\na=1\r\n[Other]\r\nb=3\r\n");
    EXPECT_TRUE(WritePrivateProfileString(" other\t", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Slurp(file), "[Net]\r\na=1\r\n");
    // Blanks alone are no name.
    EXPECT_FALSE(WritePrivateProfileString(" \t", "K", "v", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("Net", "  ", "v", file.c_str()));
}

// The comparison callers use to tell whether two names (read as values, so unquoted and untrimmed)
// find one section is the lookup's own.
TEST_F(ProfileTest, TwoNamesFindOneSectionExactlyWhenTheirNameKeysAreEqual)
{
    std::string file = PathOf("names.ini");
    // The second header has blanks inside its brackets, so names are trimmed when the file is read
    // as well as when they are asked for.
    Spit(file, "[Serial interface(3)]\r\nK=found\r\n[ Tabbed\t]\r\nK=tabbed\r\n");
    // Blanks and tabs at the ends are dropped and case is ignored. A doubled inner blank, a CR, a
    // no-break space and quotes all count as part of the name and so find nothing.
    const struct {
        const char* asked;
        const char* section;  // the section it finds; null: none
    } cases[] = {
        {"Serial interface(3)", "Serial interface(3)"},
        {"Serial interface(3) ", "Serial interface(3)"},
        {"\tSERIAL INTERFACE(3)\t ", "Serial interface(3)"},
        {"Serial  interface(3)", nullptr},
        {"Serial interface(3)\r", nullptr},
        {"Serial interface(3)\xC2\xA0", nullptr},
        {"tabbed", "Tabbed"},
        {"\"Tabbed\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.asked + "]");
        const std::string value = Read(file, c.asked, "K", "(none)");
        if (c.section == nullptr) {
            EXPECT_EQ(value, "(none)");
            // A name that finds nothing must differ from both sections in the file, or the
            // comparison would promise a match that the lookup doesn't give.
            for (const char* other : {"Serial interface(3)", "Tabbed"}) {
                EXPECT_FALSE(platform::SameProfileName(c.asked, other));
                EXPECT_NE(platform::ProfileNameKey(c.asked), platform::ProfileNameKey(other));
            }
            continue;
        }
        EXPECT_NE(value, "(none)");
        EXPECT_TRUE(platform::SameProfileName(c.asked, c.section));
        EXPECT_EQ(platform::ProfileNameKey(c.asked), platform::ProfileNameKey(c.section));
    }
    // A quoted value naming a section reads as the name inside its quotes, blanks and all.
    ASSERT_TRUE(WritePrivateProfileString("List", "Item", "Serial interface(3) ", file.c_str()));
    // The trailing blank would be trimmed on reading, so the writer puts quotes round the value;
    // the reader takes them off again and the blank survives.
    EXPECT_NE(Slurp(file).find("Item=\"Serial interface(3) \""), std::string::npos);
    const std::string listed = Read(file, "List", "Item");
    EXPECT_EQ(listed, "Serial interface(3) ");
    EXPECT_EQ(Read(file, listed.c_str(), "K"), "found");
    // The key form is the name trimmed and in lower case, which makes it fit for use as a map key.
    EXPECT_EQ(platform::ProfileNameKey(listed), "serial interface(3)");
}

// Values read back exactly as written, even those the reader would trim or unquote; a value that
// needs neither is written as it is.
TEST_F(ProfileTest, EveryValueWrittenReadsBackEqual)
{
    std::string file = PathOf("values.ini");
    // Covers blanks and tabs at the ends, paired, single and inner quotes, a leading '=' or ';',
    // blanks alone and the empty value, which must come back empty and not as the default.
    const char* values[] = {"ISDN ", "pass word  ", " lead", "\ttab\t", "\"q \"", "'single'", "\"",
                            "\"\"", "a\"b\"", "=x=", ";not a comment", "  ", ""};
    int n = 0;
    for (const char* v : values) {
        ASSERT_TRUE(WritePrivateProfileString("S", "K", v, file.c_str())) << v;
        EXPECT_EQ(Read(file, "S", "K", "(default)"), v) << "[" << v << "]";
        // Parsed afresh, as another process would.
        const std::string copy = PathOf(("copy" + std::to_string(n++) + ".ini").c_str());
        Spit(copy, Slurp(file));
        EXPECT_EQ(Read(copy, "S", "K", "(default)"), v) << "[" << v << "]";
    }
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "plain value", file.c_str()));
    // No quotes are added when the text would survive reading without them.
    EXPECT_EQ(Slurp(file), "[S]\r\nK=plain value\r\n");
}

TEST_F(ProfileTest, UnchangedFileIsParsedOnceAndOutsideChangesAreSeen)
{
    std::string file = PathOf("cache.ini");
    Spit(file, "[S]\r\nK=1\r\n");
    EXPECT_EQ(Read(file, "S", "K"), "1");
    // Taken after the first read, so the one parse that is needed isn't counted; the fifty reads
    // that follow must add none.
    unsigned long parses = platform::ProfileParseCount();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Read(file, "S", "K"), "1");
    EXPECT_EQ(platform::ProfileParseCount(), parses);

    // Rewritten in place with the same size: still seen.
    {
        // Opening for both input and output overwrites in place without truncating, so size and
        // name stay as they were.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // "[S]\r\n" takes 5 bytes and "K=" 2 more, so the value stands at offset 7.
        f.seekp(7);
        f.put('2');
    }
    EXPECT_EQ(Read(file, "S", "K"), "2");
    // Replaced by a file of another case in another spelling.
    fs::remove(file);
    // The content parsed earlier must not be served once the file is gone.
    EXPECT_EQ(Read(file, "S", "K", "none"), "none");
    Spit(m_dir / "CACHE.INI", "[S]\r\nK=3\r\n");
    EXPECT_EQ(Read(file, "S", "K"), "3");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey)
{
    std::string file = PathOf("many.ini");
    std::vector<std::thread> threads;
    // Each write reads the file, changes it and replaces it. Without a lock round the whole step,
    // one thread could write back a copy lacking another's key.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileString("S", key.c_str(), "v", file.c_str());
            }
        });
    for (auto& th : threads)
        th.join();
    // The 80 names take 440 bytes with their NULs, so the buffer can't be what shortens the list.
    char buf[4096];
    GetPrivateProfileString("S", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(SplitList(buf).size(), 80u);
}

TEST_F(ProfileTest, WritersInTwoProcessesLoseNoKey)
{
    std::string file = PathOf("shared.ini");
    // Returns 0 or 1 so that the same code can serve as the child's exit status and as a value
    // checked in the parent.
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < 25; ++i) {
            std::string key = prefix + std::to_string(i);
            if (!WritePrivateProfileString("S", key.c_str(), "v", file.c_str()))
                return 1;
        }
        return 0;
    };
    // Locks held only in memory don't reach across a fork, so this needs exclusion between
    // processes. _exit also keeps the child out of TearDown, which would delete the folder while
    // the parent is still writing.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(writer("child"));
    // Runs before the wait, so both processes write during the same period.
    EXPECT_EQ(writer("parent"), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char buf[4096];
    GetPrivateProfileString("S", nullptr, "", buf, sizeof buf, file.c_str());
    // 25 keys from each side; the prefixes keep them distinct, so a smaller number means a lost
    // write.
    EXPECT_EQ(SplitList(buf).size(), 50u);
}

} // namespace

TEST_F(ProfileTest, WriteBatchWritesTheFileOnceAtItsEnd)
{
    char buf[64];
    ASSERT_TRUE(WritePrivateProfileString("A", "old", "1", "batch.ini"));
    const std::string before = Slurp("batch.ini");
    {
        platform::ProfileWriteBatch outer("batch.ini");
        {
            // Nested on the same file under another spelling: when it ends, nothing is written
            // yet, because the outer batch is still open.
            platform::ProfileWriteBatch inner("BATCH.ini");
            ASSERT_TRUE(WritePrivateProfileString("A", "k1", "v1", "batch.ini"));
            ASSERT_TRUE(WritePrivateProfileString("B", "k2", "v2", "batch.ini"));
            ASSERT_TRUE(WritePrivateProfileString("A", "old", nullptr, "batch.ini"));
        }
        // Readers in this process see the gathered writes; the file is untouched until the end.
        GetPrivateProfileString("B", "k2", "", buf, sizeof buf, "batch.ini");
        EXPECT_STREQ(buf, "v2");
        // The removed key already reads as missing inside the batch. The default is cast because
        // the function returns an unsigned number.
        EXPECT_EQ(GetPrivateProfileInt("A", "old", -5, "batch.ini"), static_cast<UINT>(-5));
        EXPECT_EQ(Slurp("batch.ini"), before);
        // Commit reports whether the file was written, which a destructor couldn't do.
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Slurp("batch.ini"), "[A]\r\nk1=v1\r\n[B]\r\nk2=v2\r\n");

    // A batch on a missing file creates it only when something was written.
    {
        platform::ProfileWriteBatch none("none.ini");
        GetPrivateProfileString("X", "y", "d", buf, sizeof buf, "none.ini");
    }
    EXPECT_FALSE(fs::exists(m_dir / "none.ini"));
}

// A run of writes in a batch leaves the same file, and reads the same values while it is open, as
// the same writes made one by one: keys added in a section with more sections after it, values
// replaced, a line without '=' given a value, sections added, a key removed among them.
TEST_F(ProfileTest, WritesInABatchMatchTheSameWritesMadeOneByOne)
{
    // Holds the awkward shapes: a line before the first section, a comment and a blank line ahead
    // of [B], an empty section, a line without '=', blanks round '=', and a second section that
    // differs from [A] only in case.
    const std::string start = "; head\r\n"
                              "loose=before any section\r\n"
                              "[A]\r\n"
                              "a1=1\r\n"
                              "; about B\r\n"
                              "\r\n"
                              "[B]\r\n"
                              "[C]\r\n"
                              "bare line\r\n"
                              "c1 = 3 \r\n"
                              "[a]\r\n"
                              "dup=9\r\n";
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    // The order matters, as later writes meet the results of earlier ones: b1 is set and then
    // replaced, and a1 goes after a2 and a3 were added. Writing dup under "a" addresses the first
    // [A], since the first section of a name wins.
    const Write writes[] = {
        {"A", "a2", "2"},        {"B", "b1", "x"},        {"C", "bare line", "now=set"},
        {"A", "a3", "3"},        {"C", "c1", "33"},       {"D", "d1", "new"},
        {"B", "b2", "y"},        {"A", "a1", nullptr},    {"a", "dup", "in first A"},
        {"D", "d2", "more"},     {"E", "e1", " padded "}, {"B", "b1", "x again"},
    };
    Spit(m_dir / "plain.ini", start);
    Spit(m_dir / "batched.ini", start);
    for (const Write& w : writes)
        ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, "plain.ini"));
    {
        platform::ProfileWriteBatch batch("batched.ini");
        for (const Write& w : writes)
            ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, "batched.ini"));
        // Compared while the batch is still open, so these reads are answered from the gathered
        // writes and not from the file on disk.
        for (const char* section : {"A", "B", "C", "D", "E"}) {
            char keys[1024];
            GetPrivateProfileString(section, nullptr, "", keys, sizeof keys, "plain.ini");
            char batchedKeys[1024];
            GetPrivateProfileString(section, nullptr, "", batchedKeys, sizeof batchedKeys, "batched.ini");
            ASSERT_EQ(SplitList(batchedKeys), SplitList(keys)) << section;
            // The two defaults differ, so a key that both files failed to find would not pass as
            // equal. Reading by full path also shows that the batch opened under the bare name
            // covers it.
            for (const std::string& key : SplitList(keys))
                EXPECT_EQ(Read(PathOf("batched.ini"), section, key.c_str(), "?"),
                          Read(PathOf("plain.ini"), section, key.c_str(), "!"))
                    << section << " " << key;
        }
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_EQ(Slurp(m_dir / "batched.ini"), Slurp(m_dir / "plain.ini"));
    EXPECT_EQ(Read(PathOf("batched.ini"), "A", "a3"), "3");
    // Only the first '=' divides key from value, so the second one stays in the text.
    EXPECT_EQ(Read(PathOf("batched.ini"), "C", "bare line"), "now=set");
}
