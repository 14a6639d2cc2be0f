/*
 * Checks Windows-style file calls and the MFC-style file classes against a real folder on a POSIX
 * disk, with names matched regardless of case and both kinds of slash accepted. The fixture makes
 * a fresh temporary folder the current one, so relative names given to the calls and m_dir paths
 * given to std::filesystem meet in the same files. Tests act through one side and look through the
 * other, which shows the spelling and bytes that really reached the disk. Error codes are read
 * right after the failing call, since a later call may overwrite them.
 */
#include "Platform/File.h"
#include "Platform/Files.h"
#include "Platform/Path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" visible to the tests. A file that cannot be opened reads as an empty
// string, the same as an empty file.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces earlier contents; the stream closes on return, so the text is on hand for the next
// call.
void Spit(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A temporary folder that is the current folder during the test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/trellan-files-XXXXXX";
        // mkdtemp writes the unique name over the X's, so tmpl has to be a writable array and not
        // a pointer to a literal.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_oldCwd = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        // The old folder comes back first, so the process is not left standing in a folder that is
        // about to vanish.
        fs::current_path(m_oldCwd);
        // A test may have taken away write permission on the folder, and without it remove_all
        // could not unlink the entries.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }
    // Directory order is unspecified, hence the sort. It compares bytes, so capitals come before
    // small letters. The iterator skips "." and "..".
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(m_dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Keeps the order in which the search gives the names, so callers can check it. A search that
    // cannot start gives an empty list.
    std::vector<std::string> Find(const char* pattern)
    {
        std::vector<std::string> out;
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        // FindFirstFile has already filled fd with the first match, so it is stored before the
        // next one is asked for.
        do
            out.push_back(fd.cFileName);
        while (FindNextFile(h, &fd));
        // The loop also ends on a real error; this code tells a finished search from a broken one,
        // and is read before FindClose can change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return out;
    }

    fs::path m_dir;
    fs::path m_oldCwd;
};

// These functions work on strings alone, so no fixture folder is needed.
TEST(PathTest, SplittingAndWildcards)
{
    EXPECT_EQ(platform::NormalizeSlashes("a\\\\b//c\\d.txt"), "a/b/c/d.txt");
    // A leading double backslash collapses like any other run of slashes.
    EXPECT_EQ(platform::NormalizeSlashes("\\\\x"), "/x");
    // The folder keeps its own style of slash, and the root keeps its single one. Only the last
    // dot splits off an extension: "file.tar.gz" gives "file.tar" and "gz". A path ending in a
    // slash has an empty name.
    struct {
        const char* path;
        const char* name;
        const char* folder;
        const char* title;
        const char* ext;
    } split[] = {
        {"C:\\dir\\file.tar.gz", "file.tar.gz", "C:\\dir", "file.tar", "gz"},
        {"dir/noext", "noext", "dir", "noext", ""},
        {"/top.cfg", "top.cfg", "/", "top", "cfg"},
        {"bare.ini", "bare.ini", "", "bare", "ini"},
        {"dir\\", "", "dir", "", ""},
    };
    for (auto& c : split) {
        EXPECT_EQ(platform::FileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::FileTitleOf(c.path), c.title) << c.path;
        EXPECT_EQ(platform::ExtensionOf(c.path), c.ext) << c.path;
    }
    // No second slash is added after one already there, and an absolute second part replaces the
    // first.
    EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(platform::JoinPath("a", "/abs"), "/abs");

    // A final ".*" also matches a name with no dot, so "*.*" takes "readme" and "r?uter.*" takes
    // "Router". A "?" needs exactly one character: in "ruter" it uses up the "u", and the
    // pattern's own "u" then meets "t". The whole name must be used up, so the "Z" left after "c"
    // makes "aXXbYYcZ" fail.
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } wild[] = {
        {"*.cfg", "Router.CFG", true},  {"*.cfg", "router.cfgx", false}, {"*.cfg", "cfg", false},
        {"*.*", "readme", true},        {"*", ".hidden", true},          {"r?uter.*", "ROUTER.tpl", true},
        {"r?uter.*", "Router", true},   {"r?uter", "ruter", false},      {"a*b*c", "aXXbYYbZc", true},
        {"a*b*c", "aXXbYYcZ", false},   {"name.txt", "NAME.TXT", true},  {"*x", "", false},
    };
    for (auto& c : wild)
        EXPECT_EQ(platform::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, ResolutionIsCaseBlindAndNewNamesKeepTheirCase)
{
    fs::create_directories(m_dir / "Data" / "Sub");
    Spit(m_dir / "Data" / "Sub" / "Router.cfg", "x");
    // Each part of the path is matched on its own and comes back as spelled on disk.
    EXPECT_EQ(platform::ResolvePath("data\\SUB\\router.CFG"), "Data/Sub/Router.cfg");
    EXPECT_EQ(platform::ResolvePath((m_dir / "DATA/sub/NewFile.TXT").string()),
              (m_dir / "Data/Sub/NewFile.TXT").string());
    // "data" is corrected because it exists; from the first missing part on, the text stays as
    // given.
    EXPECT_EQ(platform::ResolvePath("data/Missing/Deeper.txt"), "Data/Missing/Deeper.txt");
    // An exact match wins over another spelling.
    Spit(m_dir / "Data" / "sub.txt", "");
    Spit(m_dir / "Data" / "SUB.txt", "");
    EXPECT_EQ(platform::ResolvePath("Data/SUB.txt"), "Data/SUB.txt");
    EXPECT_EQ(platform::ResolvePath("Data/sub.txt"), "Data/sub.txt");

    Spit(m_dir / "Mixed.Cfg", "abc");
    DWORD attr = GetFileAttributes("MIXED.CFG");
    EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attr & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributes("data") & FILE_ATTRIBUTE_DIRECTORY);
    // The two error codes tell a missing file in an existing folder from a missing folder.
    EXPECT_EQ(GetFileAttributes("absent.cfg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes("nodir\\absent.cfg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    OFSTRUCT of;
    EXPECT_NE(OpenFile("mixed.CFG", &of, OF_EXIST), HFILE_ERROR);
    // A relative name in another case comes back as the full path with the spelling on disk.
    EXPECT_EQ(std::string(of.szPathName), (m_dir / "Mixed.Cfg").string());
    EXPECT_EQ(OpenFile("autoload.cfg", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    // The read-only file does not hinder TearDown, because unlinking depends on the permissions of
    // the folder.
    EXPECT_TRUE(SetFileAttributes("mixed.cfg", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributes("Mixed.cfg") & FILE_ATTRIBUTE_READONLY);
}

TEST_F(FilesTest, FindListsMatchesCaseBlindInNameOrder)
{
    fs::create_directory(m_dir / "Providers");
    for (const char* n : {"b.CFG", "a.cfg", "c.tpl", "readme", "a.cfg.bak"})
        Spit(m_dir / "Providers" / n, "1234");
    fs::create_directory(m_dir / "Providers" / "Folder.cfg");

    // The order ignores case: by bytes "Folder.cfg" would come first. Folders match as files do,
    // and "a.cfg.bak" is left out because the pattern must reach the end of the name.
    EXPECT_EQ(Find("providers\\*.cfg"), (std::vector<std::string>{"a.cfg", "b.CFG", "Folder.cfg"}));
    EXPECT_EQ(Find("PROVIDERS/?.tpl"), (std::vector<std::string>{"c.tpl"}));
    EXPECT_EQ(Find("Providers/README"), (std::vector<std::string>{"readme"}));
    // Compared as a set, so the place of "." and ".." in the list is left open.
    auto all = Find("Providers\\*.*");
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
              (std::set<std::string>{".", "..", "a.cfg", "a.cfg.bak", "b.CFG", "c.tpl", "Folder.cfg", "readme"}));

    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("Providers\\a.CFG", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 4u);
    EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFile("Providers\\folder.cfg", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // No match in an existing folder and a folder that does not exist fail with different codes.
    EXPECT_EQ(FindFirstFile("Providers\\*.xyz", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile("Nowhere\\*.cfg", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, CopyDeleteMove)
{
    Spit(m_dir / "Orig.cfg", "original");
    // Onto itself, also by another spelling: fails and the file is intact.
    EXPECT_FALSE(CopyFile("Orig.cfg", "orig.CFG", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Slurp(m_dir / "Orig.cfg"), "original");

    // TRUE means fail if the target exists. Here it does not, so the copy goes through and takes
    // the name as given.
    EXPECT_TRUE(CopyFile("orig.cfg", "Copy.cfg", TRUE));
    EXPECT_EQ(Slurp(m_dir / "Copy.cfg"), "original");
    Spit(m_dir / "Other.cfg", "other");
    // "COPY.CFG" counts as the existing "Copy.cfg", so the copy is refused instead of making a
    // second file that differs only in case.
    EXPECT_FALSE(CopyFile("Other.cfg", "COPY.CFG", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Slurp(m_dir / "Copy.cfg"), "original");
    EXPECT_TRUE(CopyFile("Other.cfg", "COPY.CFG", FALSE)); // replaces, keeps the name on disk
    EXPECT_EQ(Slurp(m_dir / "Copy.cfg"), "other");
    EXPECT_FALSE(CopyFile("absent.cfg", "x.cfg", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The failed copy has left no empty "x.cfg" behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Copy.cfg", "Orig.cfg", "Other.cfg"}));

    EXPECT_FALSE(MoveFile("Other.cfg", "copy.cfg"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx("Other.cfg", "copy.cfg", MOVEFILE_REPLACE_EXISTING));
    // The target name finds the source itself, which must not count as an existing file in the
    // way.
    EXPECT_TRUE(MoveFile("copy.cfg", "COPY.CFG")); // a change of case only
    EXPECT_EQ(Names(), (std::vector<std::string>{"COPY.CFG", "Orig.cfg"}));

    EXPECT_TRUE(DeleteFile("orig.CFG"));
    EXPECT_FALSE(DeleteFile("orig.cfg"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    fs::create_directory(m_dir / "Dir");
    // A folder is refused, even an empty one.
    EXPECT_FALSE(DeleteFile("dir"));
    EXPECT_TRUE(fs::exists(m_dir / "Dir"));
}

TEST_F(FilesTest, FoldersAndCurrentFolder)
{
    EXPECT_TRUE(CreateDirectory("Templates", nullptr));
    EXPECT_FALSE(CreateDirectory("templates", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created; the missing "a" is not made along the way.
    EXPECT_FALSE(CreateDirectory("a\\b", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    Spit(m_dir / "Templates" / "t.tpl", "");
    EXPECT_FALSE(RemoveDirectory("TEMPLATES"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));

    EXPECT_TRUE(SetCurrentDirectory("templates"));
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectory(sizeof buf, buf);
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // made canonical too.
    std::string expected = fs::canonical(m_dir / "Templates").string();
    EXPECT_EQ(std::string(buf), expected);
    // On success the count leaves out the terminator; for a buffer that is too small it is the
    // size needed, terminator included.
    EXPECT_EQ(n, expected.size());
    char small[4];
    EXPECT_EQ(GetCurrentDirectory(sizeof small, small), expected.size() + 1);
    EXPECT_FALSE(SetCurrentDirectory("nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The program's folder is the current folder.
    EXPECT_EQ(platform::GetProgramFolder(), expected);

    // Moving up makes "Templates" reachable by its relative name again, and the file goes first
    // because only an empty folder can be removed.
    EXPECT_TRUE(SetCurrentDirectory(".."));
    EXPECT_TRUE(DeleteFile("Templates\\T.TPL"));
    EXPECT_TRUE(RemoveDirectory("templates"));

    n = GetTempPath(sizeof buf, buf);
    // Stops the test on 0, where n - 1 would wrap around and index far outside buf.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[n - 1], '/');
}

TEST_F(FilesTest, FileHandles)
{
    HANDLE h = CreateFile("Data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    // Five back from the end of 11 bytes is offset 6, the "w" of "world".
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    // ReadFile adds no terminator, so the string is built from the count: 5 bytes, although 16
    // were asked for.
    EXPECT_EQ(std::string(buf, done), "world");
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr)); // at the end: success, 0 bytes
    EXPECT_EQ(done, 0u);
    // A position before the start is refused. The error code is checked as well, because the
    // failure value could also be the low half of a valid position.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    // The file is cut at the current position, so the seek to 5 decides the new length.
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    EXPECT_TRUE(CloseHandle(h));

    EXPECT_EQ(CreateFile("data.BIN", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(CreateFile("none.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    h = CreateFile("DATA.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS succeeds and still sets this code to say that a file was there. That file is
    // emptied and keeps its name "Data.bin".
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Data.bin"}));
    EXPECT_FALSE(ReadFile(nullptr, buf, 1, &done, nullptr));
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndKeepsTheOldOnFailure)
{
    Spit(m_dir / "Settings.ini", "old contents");
    ::chmod((m_dir / "Settings.ini").c_str(), 0600);
    ASSERT_TRUE(platform::WriteFileAtomically("settings.INI", "new"));
    EXPECT_EQ(Slurp(m_dir / "Settings.ini"), "new");
    // No temporary file is left beside the result.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Settings.ini"}));
    struct stat st;
    ASSERT_EQ(::stat((m_dir / "Settings.ini").c_str(), &st), 0);
    // The mask drops the file type bits. The replaced file keeps the mode 0600 set above, not a
    // default one.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(platform::WriteFileAtomically("missing\\x.ini", "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Root is not bound by permission bits, so the write would succeed and the check would fail.
    if (::geteuid() != 0) {
        // A folder that cannot take the temporary file: the old file stays as it was.
        ::chmod(m_dir.c_str(), 0500);
        // Mode 0500 forbids new entries in the folder, yet the old file itself could still be
        // written. The failure therefore shows that the new text does not go straight into the old
        // file.
        EXPECT_FALSE(platform::WriteFileAtomically("Settings.ini", "lost?"));
        ::chmod(m_dir.c_str(), 0700);
        EXPECT_EQ(Slurp(m_dir / "Settings.ini"), "new");
    }
}

TEST_F(FilesTest, StdioFileTextLinesAndCFile)
{
    {
        CStdioFile out("Out.txt", CFile::modeCreate | CFile::modeWrite);
        // Only a bare "\n" gains a "\r"; the existing "\r\n" is not doubled.
        out.WriteString("first\nsecond\r\nthird");
        out.Close();
    }
    EXPECT_EQ(Slurp(m_dir / "Out.txt"), "first\r\nsecond\r\nthird");

    CStdioFile in;
    ASSERT_TRUE(in.Open("OUT.TXT", CFile::modeRead));
    EXPECT_EQ(in.GetFilePath(), CString((m_dir / "Out.txt").string()));
    EXPECT_EQ(in.GetFileTitle(), CString("Out"));
    CString line;
    std::vector<std::string> lines;
    // This form strips the line end and still returns the last line, which has none. False comes
    // only when nothing is left.
    while (in.ReadString(line))
        lines.push_back(line.GetString());
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(in.ReadString(line));

    // Bounded reads keep the "\n" and cut at maxLength-1.
    in.SeekToBegin();
    // Room for four characters and the terminator: "first\r\n" arrives as "firs" and then "t\n",
    // with the "\r" dropped.
    char buf[5];
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "firs");
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "t\n");
    in.Close();

    CFile bin;
    // modeNoTruncate makes modeCreate keep an existing file, so the length is still 7 + 8 + 5 = 20
    // bytes.
    ASSERT_TRUE(bin.Open("out.txt", CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
    EXPECT_EQ(bin.GetLength(), 20u);
    bin.SeekToEnd();
    bin.Write("!", 1);
    bin.Seek(0, CFile::begin);
    // Zeroed and one byte longer than the read, so the four bytes form a terminated string.
    char head[5] = {};
    EXPECT_EQ(bin.Read(head, 4), 4u);
    EXPECT_STREQ(head, "firs");
    bin.Close();
    EXPECT_EQ(Slurp(m_dir / "Out.txt").back(), '!');

    CFileException error;
    CFile missing;
    // Open reports failure by its result and the error object, while the static Remove below
    // throws.
    EXPECT_FALSE(missing.Open("none.txt", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    bool thrown = false;
    try {
        CFile::Remove("none.txt");
    } catch (CFileException* e) {
        // The flag stays false if nothing is thrown or the cause differs. The exception arrives as
        // a pointer, so the handler has to release it with Delete.
        thrown = e->m_cause == CFileException::fileNotFound;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // The old name is found regardless of case; the new one is used as given.
    CFile::Rename("out.TXT", "Renamed.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed.txt"}));
}

} // namespace
