/*
 * Checks Win32-style module and resource calls on shared libraries: loading, string lookup, file
 * names, symbols and version text. The fixture loads one plug-in from two places, the binary
 * folder and a temporary copy, and puts a companion .strings file beside the copy, so the same id
 * can give different text by module. LoadString is told its module, while CString::LoadString uses
 * the current resource handle, which teardown resets. Loads are counted, so each extra successful
 * LoadLibrary in a test is matched by a FreeLibrary.
 */
#include "Platform/CString.h"
#include "Platform/Resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the folder compiled in under the same name.
std::string BinDir()
{
    const char* dir = std::getenv("TRELLAN_BIN_DIR");
    return dir ? dir : TRELLAN_BIN_DIR;
}

// The canonical form matters because GetModuleFileName is compared with it exactly; canonical
// throws if the plug-in does not exist.
std::string PluginPath() { return fs::canonical(BinDir() + "/platform_test_plugin.so").string(); }

// The plug-in library, and a copy of it in a temporary folder with a companion string file.
class ResourceModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/res_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_copyPath = m_dir + "/Pack.so";
        fs::copy_file(PluginPath(), m_copyPath);
        // Mixes valid entries with lines to be skipped, and is written before the copy is loaded
        // so that it is there whenever it gets read.
        std::ofstream(m_copyPath + ".strings") << "# strings of the copy\n"
                                                  "1 Copy string one\n"
                                                  "3 Line\\nbreak and \\\\ tab\\t.\n"
                                                  "not a line\n"
                                                  "12x also not\n"
                                                  "\n"
                                                  "  4 indented\r\n"
                                                  "5\n";
        m_plugin = LoadLibrary(PluginPath().c_str());
        m_copy = LoadLibrary(m_copyPath.c_str());
        ASSERT_NE(m_plugin, nullptr);
        ASSERT_NE(m_copy, nullptr);
    }
    void TearDown() override
    {
        // Reset first, so that the current resource handle never names a module that has been
        // freed. The null checks matter because teardown also runs after an assertion stops SetUp
        // halfway.
        AfxSetResourceHandle(nullptr);
        if (m_plugin)
            FreeLibrary(m_plugin);
        if (m_copy)
            FreeLibrary(m_copy);
        fs::remove_all(m_dir);
    }
    // Also checks that the returned length matches the terminated text; an unknown id gives 0 and
    // an empty string.
    std::string Load(HINSTANCE module, UINT id)
    {
        char buf[256];
        int n = LoadString(module, id, buf, sizeof buf);
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        return buf;
    }

    std::string m_dir, m_copyPath;
    HMODULE m_plugin = nullptr, m_copy = nullptr;
};

TEST_F(ResourceModules, StringsComeFromTheTableAndTheCompanionFile)
{
    EXPECT_NE(m_plugin, m_copy);
    // In the copy, ids missing from the file fall back to the library's table. Id 3 shows the
    // escapes for newline, backslash and tab, id 4 loses its indentation and the carriage return,
    // and id 12 stays empty because "12x" is not a number.
    const struct {
        UINT id;
        std::string plugin, copy;
    } cases[] = {
        {1, "Plug-in string one", "Copy string one"},  // the file overrides the table
        {2, "Plug-in string two", "Plug-in string two"},
        {2800, "Ethernet", "Ethernet"},
        {3, "", "Line\nbreak and \\ tab\t."},
        {4, "", "indented"},
        {5, "", ""},
        {12, "", ""},
        {9999, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(m_plugin, c.id), c.plugin) << c.id;
        EXPECT_EQ(Load(m_copy, c.id), c.copy) << c.id;
    }
    std::string text;
    // The bool separates a present but empty string from an absent one, which LoadString cannot do
    // because both give length 0.
    EXPECT_TRUE(platform::LoadModuleString(m_copy, 5, text));  // present, empty
    EXPECT_FALSE(platform::LoadModuleString(m_copy, 6, text));
    EXPECT_FALSE(platform::LoadModuleString(reinterpret_cast<HINSTANCE>(&text), 1, text));  // not a module
}

TEST_F(ResourceModules, LoadStringIsBoundedAndKeepsCharactersWhole)
{
    char buf[8];
    std::memset(buf, 'z', sizeof buf);
    // A size of 5 leaves room for four characters and the zero; the byte after them must stay
    // untouched.
    EXPECT_EQ(LoadString(m_plugin, 1, buf, 5), 4);
    EXPECT_STREQ(buf, "Plug");
    EXPECT_EQ(buf[5], 'z');

    // "Grüße": cutting after 3 bytes would split the ü.
    const std::pair<int, std::string> cuts[] = {
        {1, ""}, {2, "G"}, {3, "Gr"}, {4, "Gr"}, {5, "Gr\xC3\xBC"}, {6, "Gr\xC3\xBC"}, {7, "Gr\xC3\xBC\xC3\x9F"},
        {8, "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    // A size of n leaves n - 1 bytes for text. With 6 the fifth byte would be the first half of ß,
    // so the result goes back to the four bytes of "Grü".
    for (const auto& [size, expected] : cuts) {
        EXPECT_EQ(LoadStringA(m_plugin, 7, buf, size), static_cast<int>(expected.size())) << size;
        EXPECT_EQ(std::string(buf), expected) << size;
    }
    EXPECT_EQ(LoadString(m_plugin, 1, buf, 0), 0);
    EXPECT_EQ(LoadString(m_plugin, 1, nullptr, 8), 0);
}

TEST_F(ResourceModules, CStringFollowsTheCurrentResourceModule)
{
    CString s;
    AfxSetResourceHandle(m_plugin);
    ASSERT_TRUE(s.LoadString(1));
    EXPECT_EQ(std::string(static_cast<const char*>(s)), "Plug-in string one");
    {
        // Makes the copy current for this block only; the plug-in must be current again after the
        // closing brace.
        platform::ScopedResourceHandle scope(m_copy);
        EXPECT_EQ(AfxGetResourceHandle(), m_copy);
        ASSERT_TRUE(s.LoadString(1));
        EXPECT_EQ(std::string(static_cast<const char*>(s)), "Copy string one");
        ASSERT_TRUE(s.LoadString(3));
        EXPECT_EQ(std::string(static_cast<const char*>(s)), "Line\nbreak and \\ tab\t.");
    }
    EXPECT_EQ(AfxGetResourceHandle(), m_plugin);
    // Id 3 exists only in the copy's companion file, so it must fail again here.
    EXPECT_FALSE(s.LoadString(3));

    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr));
    EXPECT_FALSE(s.LoadString(1));  // the program has no strings
}

TEST_F(ResourceModules, LoadingFindsFilesByCaseAndNeverInTheCurrentFolder)
{
    EXPECT_EQ(LoadLibrary(PluginPath().c_str()), m_plugin);  // one more load count
    EXPECT_TRUE(FreeLibrary(m_plugin));
    // Neither spelling matches Pack.so exactly: case is ignored, and .dll is accepted for .so.
    // Both answer the module already loaded and add to its count, hence the two FreeLibrary calls
    // below.
    EXPECT_EQ(LoadLibrary((m_dir + "/PACK.SO").c_str()), m_copy);
    EXPECT_EQ(LoadLibrary((m_dir + "/pack.dll").c_str()), m_copy);
    EXPECT_TRUE(FreeLibrary(m_copy));
    EXPECT_TRUE(FreeLibrary(m_copy));

    // A bare name is looked up beside the program only.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The current folder now really contains Pack.so, so a null result means that it was not
    // searched. The old folder is restored for the tests that follow.
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    EXPECT_EQ(LoadLibrary("Pack.so"), nullptr);
    EXPECT_EQ(LoadLibrary("./Pack.so"), nullptr);
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(LoadLibrary((m_dir + "/none.so").c_str()), nullptr);
    std::ofstream(m_dir + "/junk.so") << "not a library";
    EXPECT_EQ(LoadLibrary((m_dir + "/junk.so").c_str()), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(cwd)));
}

TEST_F(ResourceModules, ModulesKnowTheirFilesAndOwnSymbols)
{
    char path[4096];
    ASSERT_GT(GetModuleFileName(m_plugin, path, sizeof path), 0u);
    EXPECT_EQ(std::string(path), PluginPath());
    char small[6];
    // Six bytes hold five characters and the zero, and the truncated length is returned.
    EXPECT_EQ(GetModuleFileNameA(m_plugin, small, sizeof small), 5u);
    EXPECT_EQ(std::string(small), PluginPath().substr(0, 5));
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(path), path, sizeof path), 0u);
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0u);
    // Ties the test to the name of its executable; renaming the target breaks this line.
    EXPECT_EQ(fs::path(path).filename(), "Platform_resource_test");

    EXPECT_EQ(GetModuleHandle("platform_test_plugin.so"), m_plugin);
    EXPECT_EQ(GetModuleHandle(m_copyPath.c_str()), m_copy);

    FARPROC own = GetProcAddress(m_plugin, "DllCanUnloadNow");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(own)), m_plugin);
    // A plain dlsym on a library handle also searches its dependencies, so this name has to be
    // filtered out by the module that owns it.
    EXPECT_EQ(GetProcAddress(m_plugin, "CoCreateInstance"), nullptr);  // a dependency's, not its own
    EXPECT_EQ(GetProcAddress(m_plugin, "NoSuchSymbol"), nullptr);
    int local = 0;
    static int inProgram = 0;
    EXPECT_EQ(platform::ModuleFromAddress(&inProgram), GetModuleHandle(nullptr));
    EXPECT_EQ(platform::ModuleFromAddress(&local), nullptr);  // the stack belongs to no module
}

TEST_F(ResourceModules, VersionTextOfALoadedLibrary)
{
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(PluginPath().c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(size);
    // One byte less than the announced size must be refused.
    EXPECT_FALSE(GetFileVersionInfo(PluginPath().c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfo(PluginPath().c_str(), 0, size, block.data()));

    void* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &len));
    EXPECT_STREQ(static_cast<const char*>(value), "2.1.0.7");
    // Seven characters and the terminating zero.
    EXPECT_EQ(len, 8u);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\productname", &value, &len));
    EXPECT_STREQ(static_cast<const char*>(value), "Trellan test plug-in");
    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    EXPECT_EQ(len, 4u);
    EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &len));
    EXPECT_FALSE(VerQueryValue(block.data(), "\\", &value, &len));

    // A damaged block, a library without version text, a file not loaded.
    std::vector<char> damaged = block;
    damaged[0] = 'X';
    EXPECT_FALSE(VerQueryValue(damaged.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &len));
    damaged = block;
    // Overwrites the last two bytes, so the block no longer ends as it was built; searching for an
    // entry that does not exist must still stop and fail.
    damaged.back() = 'x';
    damaged[damaged.size() - 2] = 'x';
    EXPECT_FALSE(VerQueryValue(damaged.data(), "\\StringFileInfo\\040904B0\\Comments", &value, &len));
    EXPECT_EQ(GetFileVersionInfoSize((BinDir() + "/libPlatform.so").c_str(), &handle), 0u);
    std::ofstream(m_dir + "/other.so") << "x";
    EXPECT_EQ(GetFileVersionInfoSize((m_dir + "/other.so").c_str(), &handle), 0u);
}

}  // namespace
