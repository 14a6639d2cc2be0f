/*
 * Checks registry calls in the Win32 style against a store kept in a file: tests create keys,
 * write values and read them back, also after switching stores, from several threads and from
 * forked processes. The fixture makes a new registry.db current through UseRegistryStore before
 * each test. The current store is shared by the whole process, and handles opened under one store
 * stop working once another becomes current. Helpers wrap setting, querying and enumerating so
 * that tests can compare whole byte strings, terminators included. Spawn and ExitCode run code in
 * a child process whose exit status tells the parent which step failed.
 */
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/trellan-reg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_db = m_dir + "/registry.db";
        setenv("TRELLAN_REGISTRY", m_db.c_str(), 1);
        ASSERT_TRUE(platform::UseRegistryStore(m_db.c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Creates missing levels of a path such as Top\Mid\Leaf in one call. It uses EXPECT because
    // fatal assertions need a void function, so after a failure the test goes on with whatever
    // handle came back. The caller closes the handle.
    HKEY Create(HKEY root, const char* path)
    {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKey(root, path, &k), ERROR_SUCCESS) << path;
        return k;
    }
    static LONG SetString(HKEY k, const char* name, const std::string& text)
    {
        // The length counts the terminating zero, so "x" is stored as two bytes and expected data
        // in the tests carries a trailing \0.
        return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
    static LONG SetDword(HKEY k, const char* name, DWORD v)
    {
        return RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    }
    // Queries twice: first without a buffer to learn the size, then into a string of that size.
    // "<missing>" stands for a failure of the first query for whatever reason, a stale handle as
    // well as an absent value, so tests that care about the reason call RegQueryValueEx
    // themselves.
    static std::string GetBytes(HKEY k, const char* name, DWORD* type = nullptr)
    {
        DWORD size = 0;
        if (RegQueryValueEx(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return "<missing>";
        std::string out(size, '\0');
        EXPECT_EQ(RegQueryValueEx(k, name, nullptr, type, reinterpret_cast<BYTE*>(out.data()), &size),
                  ERROR_SUCCESS);
        out.resize(size);
        return out;
    }
    static std::vector<std::string> SubkeyNames(HKEY k)
    {
        std::vector<std::string> names;
        // Long enough for 255 characters and the zero; a key name of 256 characters is refused, as
        // BadHandlesAndAccessAreRefused checks.
        char name[256];
        for (DWORD i = 0;; ++i) {
            // Reset on every round because the call replaces the capacity with the length of the
            // name, without its terminator.
            DWORD cch = sizeof name;
            LONG rc = RegEnumKeyEx(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS) {
                // Another error fails the test but still ends the loop, so a bad handle cannot
                // make it run forever.
                EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
                break;
            }
            names.emplace_back(name, cch);
        }
        return names;
    }
    // Walks the values as SubkeyNames walks the subkeys, index by index until ERROR_NO_MORE_ITEMS,
    // so the result keeps the store's own order.
    static std::vector<std::string> ValueNames(HKEY k)
    {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD cch = sizeof name;
            LONG rc = RegEnumValue(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS) {
                EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
                break;
            }
            names.emplace_back(name, cch);
        }
        return names;
    }

    std::string m_dir;
    std::string m_db;
};

// One value to round-trip; data holds the exact bytes expected back, with the terminators that its
// type calls for.
struct TypedValue {
    const char* name;
    DWORD type;
    std::string data;
};

// Lengths are explicit because a string built from a plain literal would stop at its first zero.
// The list, for example, is 3 + 1 + 3 + 1 bytes for its two entries and 1 for the closing zero, 9
// in all. The entry with the empty name is the key's default value.
const std::vector<TypedValue> kTypedValues = {
    {"Text", REG_SZ, std::string("10.0.0.1\0", 9)},
    {"Empty", REG_SZ, std::string("\0", 1)},
    {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
    {"List", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
    {"Number", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
    {"Blob", REG_BINARY, std::string("\x00\xff\x00\x10", 4)},
    {"", REG_SZ, std::string("{1234}\0", 7)},
};

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveReopeningTheStore)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Product");
    for (const auto& v : kTypedValues)
        ASSERT_EQ(RegSetValueEx(k, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                                static_cast<DWORD>(v.data.size())),
                  ERROR_SUCCESS);
    RegCloseKey(k);

    // The detour through a second store shows that the key does not appear there, and that the
    // values come back once registry.db is made current again.
    ASSERT_TRUE(platform::UseRegistryStore((m_dir + "/other.db").c_str()));
    ASSERT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", 0, KEY_READ, &k), ERROR_SUCCESS);
    ASSERT_TRUE(platform::UseRegistryStore(m_db.c_str()));
    EXPECT_STREQ(platform::RegistryStorePath(), m_db.c_str());

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Product", 0, KEY_READ, &k), ERROR_SUCCESS);
    for (const auto& v : kTypedValues) {
        DWORD type = 0;
        EXPECT_EQ(GetBytes(k, v.name, &type), v.data) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
    }
    DWORD number = 0;
    DWORD size = sizeof number;
    // The stored bytes 78 56 34 12 read as a little-endian DWORD give 0x12345678.
    EXPECT_EQ(RegQueryValueEx(k, "Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x12345678u);
    // The default value answers to NULL and "" alike.
    EXPECT_EQ(GetBytes(k, nullptr), GetBytes(k, ""));
    RegCloseKey(k);

    struct stat st {};
    // The store file must be readable and writable by its owner alone.
    ASSERT_EQ(stat(m_db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Covers the sizing protocol: a null buffer yields the needed size, a short one yields
// ERROR_MORE_DATA with the same size, and one of exactly 13 bytes succeeds.
TEST_F(RegistryTest, QueryAnswersSizeAndMoreDataWithoutWritingPastTheBuffer)
{
    HKEY k = Create(HKEY_CURRENT_USER, "Monitor");
    ASSERT_EQ(SetString(k, "EMS", "mail.example"), ERROR_SUCCESS);  // 12 characters and the zero

    DWORD size = 0;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(k, "EMS", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(type, REG_SZ);

    char small[8];
    // The filler shows that a short buffer gets no partial data: all eight bytes must still be '#'
    // after the call.
    std::memset(small, '#', sizeof small);
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(k, "EMS", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(std::string(small, sizeof small), std::string(8, '#'));

    char exact[13];
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueEx(k, "EMS", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
    EXPECT_STREQ(exact, "mail.example");

    EXPECT_EQ(RegQueryValueEx(k, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size pointer is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(k, "EMS", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(k);
}

// Writes strings whose length leaves out the terminator and expects it to be added: "abc" given as
// 3 bytes reads back as 4, the list a\0 gains its closing zero and grows from 2 bytes to 3, and a
// null string of length 0 becomes a lone zero. Malformed input is refused instead of repaired.
TEST_F(RegistryTest, StringsAlwaysKeepATerminatorAndDwordsAreFourBytes)
{
    HKEY k = Create(HKEY_CURRENT_USER, "Strings");
    ASSERT_EQ(RegSetValueEx(k, "NoZero", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    EXPECT_EQ(GetBytes(k, "NoZero"), std::string("abc\0", 4));
    ASSERT_EQ(RegSetValueEx(k, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0"), 2), ERROR_SUCCESS);
    EXPECT_EQ(GetBytes(k, "List"), std::string("a\0\0", 3));
    ASSERT_EQ(RegSetValueEx(k, "Nothing", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(GetBytes(k, "Nothing"), std::string("\0", 1));

    DWORD two = 2;
    EXPECT_EQ(RegSetValueEx(k, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(k, "Null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    // A refused write must leave no value behind, not even an empty one.
    EXPECT_EQ(GetBytes(k, "Short"), "<missing>");
    RegCloseKey(k);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\MyCo\\Packages");
    ASSERT_EQ(SetString(k, "SVT", "WN-A,WN-B"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(k, "svt", "WN-C"), ERROR_SUCCESS);  // same value, kept under its first name
    RegCloseKey(k);

    HKEY again = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\myco\\PACKAGES", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &again, &disposition),
              ERROR_SUCCESS);
    // The path differs from the created one in case alone, so the disposition has to say that the
    // key was opened, not made anew.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // One name, in its first spelling, shows that writing "svt" replaced the data of "SVT" and did
    // not add a second value.
    EXPECT_EQ(ValueNames(again), std::vector<std::string>{"SVT"});
    EXPECT_EQ(GetBytes(again, "Svt"), std::string("WN-C\0", 5));
    RegCloseKey(again);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(parent), std::vector<std::string>{"MyCo"});
    RegCloseKey(parent);
    // Roots are separate trees.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
}

// Order follows creation, not the alphabet. Rewriting a value keeps its position, while deleting a
// key and creating it again moves it to the end, which is why "A" comes last.
TEST_F(RegistryTest, EnumerationKeepsCreationOrder)
{
    HKEY routers = Create(HKEY_LOCAL_MACHINE, "Routers");
    for (const char* name : {"b", "A", "a-long-router-name", "C"})
        RegCloseKey(Create(routers, name));
    for (const char* name : {"Address", "Package", "Connect"})
        ASSERT_EQ(SetString(routers, name, "x"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(routers, "Address", "rewritten"), ERROR_SUCCESS);  // keeps its place
    ASSERT_EQ(RegDeleteKey(routers, "A"), ERROR_SUCCESS);
    RegCloseKey(Create(routers, "A"));

    EXPECT_EQ(SubkeyNames(routers), (std::vector<std::string>{"b", "a-long-router-name", "C", "A"}));
    EXPECT_EQ(ValueNames(routers), (std::vector<std::string>{"Address", "Package", "Connect"}));

    char name[4];
    DWORD cch = sizeof name;
    // Index 1 is "a-long-router-name", too long for four bytes, while "b" at index 0 fits with its
    // terminator.
    EXPECT_EQ(RegEnumKeyEx(routers, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKey(routers, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "b");

    char valueName[16];
    cch = sizeof valueName;
    char data[4];
    DWORD cb = sizeof data;
    DWORD type = 0;
    EXPECT_EQ(RegEnumValue(routers, 0, valueName, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb),
              ERROR_MORE_DATA);
    // "rewritten" takes 9 characters and a zero, so 10 is reported as the needed size although the
    // buffer holds 4.
    EXPECT_EQ(cb, 10u);

    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    ASSERT_EQ(RegQueryInfoKey(routers, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, &values,
                              &maxValueNameLen, &maxValueLen, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 4u);
    // Name lengths leave out the terminator, 18 for "a-long-router-name" and 7 for the value
    // names, whereas the longest data length below counts bytes with the zero, hence 10.
    EXPECT_EQ(maxSubKeyLen, 18u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValueNameLen, 7u);
    EXPECT_EQ(maxValueLen, 10u);
    RegCloseKey(routers);
}

// Handles must follow the key they were opened on and not its path. Mid and deep are opened before
// the delete, the path is then created again, and the old handles have to fail without touching
// the new key.
TEST_F(RegistryTest, DeletingAKeyTakesItsWholeSubtreeAndStaleHandlesFailCleanly)
{
    HKEY deep = Create(HKEY_LOCAL_MACHINE, "Top\\Mid\\Leaf");
    ASSERT_EQ(SetDword(deep, "User", 1), ERROR_SUCCESS);
    HKEY mid = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Top\\Mid", 0, KEY_ALL_ACCESS, &mid), ERROR_SUCCESS);
    ASSERT_EQ(SetString(mid, "Address", "10.0.0.2"), ERROR_SUCCESS);

    // Written in another case and with subkeys still below it: both must be accepted, and the
    // second delete then finds nothing.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "top"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Top"), ERROR_FILE_NOT_FOUND);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Top\\Mid\\Leaf", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(probe, nullptr);

    // The same path made again is a new key: empty, and not reachable through the old handles.
    HKEY fresh = Create(HKEY_LOCAL_MACHINE, "Top\\Mid");
    EXPECT_EQ(GetBytes(fresh, "Address"), "<missing>");
    EXPECT_TRUE(SubkeyNames(fresh).empty());
    ASSERT_EQ(SetString(fresh, "Address", "10.0.0.3"), ERROR_SUCCESS);

    // The new key holds an Address by now, so an answer through the old handle would mean that it
    // had been looked up by path.
    EXPECT_EQ(GetBytes(mid, "Address"), "<missing>");
    EXPECT_EQ(SetString(mid, "Address", "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(deep, "User", 0), ERROR_INVALID_HANDLE);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKey(mid, "Child", &child), ERROR_INVALID_HANDLE);
    char name[32];
    EXPECT_EQ(RegEnumKey(mid, 0, name, sizeof name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryInfoKey(mid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    // The attempts through stale handles must not have changed the value in the new key.
    EXPECT_EQ(GetBytes(fresh, "Address"), std::string("10.0.0.3\0", 9));

    // A stale handle still belongs to its holder and has to be closable, even though other calls
    // on it fail.
    EXPECT_EQ(RegCloseKey(mid), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    RegCloseKey(fresh);
    // An empty subkey name means the key itself, here the root.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // a root stays
}

TEST_F(RegistryTest, BadHandlesAndAccessAreRefused)
{
    HKEY k = Create(HKEY_CURRENT_USER, "Monitor");
    ASSERT_EQ(SetDword(k, "UEM", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k, "uem"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k, "UEM"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(k, "UEM", 1), ERROR_INVALID_HANDLE);
    int notAKey = 0;
    // An address that was never given out as a handle has to be answered with an error.
    EXPECT_EQ(SetDword(reinterpret_cast<HKEY>(&notAKey), "UEM", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Monitor", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "UEM", 1), ERROR_ACCESS_DENIED);
    // The value was deleted above, so getting ERROR_ACCESS_DENIED and not ERROR_FILE_NOT_FOUND
    // shows that the rights are checked before the name is looked up.
    EXPECT_EQ(RegDeleteValue(readOnly, "UEM"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKey(readOnly, "Sub", &child), ERROR_ACCESS_DENIED);

    // Switching stores invalidates open keys; they can still be closed.
    ASSERT_TRUE(platform::UseRegistryStore((m_dir + "/second.db").c_str()));
    EXPECT_EQ(GetBytes(readOnly, "UEM"), "<missing>");
    DWORD size = 0;
    // GetBytes hides the reason for a failure, so the exact code is checked with a direct query.
    EXPECT_EQ(RegQueryValueEx(readOnly, "UEM", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);

    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), &child), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, AFileThatIsNotAStoreIsRefusedAndTheOldStoreStays)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Keep");
    ASSERT_EQ(SetDword(k, "n", 7), ERROR_SUCCESS);
    std::string junk = m_dir + "/junk.db";
    // The temporary stream is destroyed at the end of the statement, so the junk is flushed and
    // closed before the store tries to open it.
    std::ofstream(junk) << std::string(4096, 'x');
    EXPECT_FALSE(platform::UseRegistryStore(junk.c_str()));
    EXPECT_STREQ(platform::RegistryStorePath(), m_db.c_str());
    // A refused switch must leave open handles working too, so k still reads its 7.
    EXPECT_EQ(GetBytes(k, "n"), std::string("\x07\0\0\0", 4));
    RegCloseKey(k);
}

// Four threads write 100 times each through handles of their own. Every thread uses its own value
// name, t0 to t3, so a read that differs from the write just before it is a failure, and the 400
// writes leave four values.
TEST_F(RegistryTest, ThreadsShareTheStore)
{
    HKEY k = Create(HKEY_CURRENT_USER, "Threads");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            HKEY own = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, "Threads", 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS) {
                ++failures;
                return;
            }
            for (int i = 0; i < 100; ++i) {
                std::string name = "t" + std::to_string(t);
                DWORD back = 0, size = 4;
                if (SetDword(own, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS ||
                    RegQueryValueEx(own, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size) !=
                        ERROR_SUCCESS ||
                    back != static_cast<DWORD>(i))
                    ++failures;
            }
            RegCloseKey(own);
        });
    // The joins come first so that the counter is final and the threads' writes are complete
    // before the checks.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ValueNames(k).size(), 4u);
    RegCloseKey(k);
}

// Runs fn in a child process and answers its exit status (0 = all checks passed).
template <class Fn>
pid_t Spawn(Fn fn)
{
    pid_t pid = fork();
    // The child leaves through _exit, so it never returns into the test body and runs no exit
    // handlers inherited from the parent.
    if (pid == 0)
        _exit(fn());
    return pid;
}

// Waits for the child; -1 means that waiting failed or that a signal ended it, which keeps a crash
// apart from the child's own codes 0 and up.
int ExitCode(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(RegistryTest, TwoProcessesSeeEachOthersWrites)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Shared");
    ASSERT_EQ(SetString(k, "FromParent", "p"), ERROR_SUCCESS);
    // Read first, so nothing this process remembers may hide the child's writes.
    ASSERT_EQ(GetBytes(k, "FromParent"), std::string("p\0", 2));
    ASSERT_EQ(GetBytes(k, "FromChild"), "<missing>");
    HKEY probe = nullptr;
    ASSERT_EQ(RegOpenKeyEx(k, "ChildKey", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);

    pid_t child = Spawn([&] {
        HKEY c = nullptr;
        // The child opens the key itself, and each failing step returns its own number, so the
        // parent's failure message names the step.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS)
            return 1;
        char buf[8];
        DWORD size = sizeof buf;
        if (RegQueryValueEx(c, "FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
            std::string(buf) != "p")
            return 2;
        if (SetString(c, "FromChild", "c") != ERROR_SUCCESS || SetString(c, "FromParent", "changed") != ERROR_SUCCESS)
            return 3;
        HKEY sub = nullptr;
        if (RegCreateKey(c, "ChildKey", &sub) != ERROR_SUCCESS)
            return 4;
        return 0;
    });
    // Waiting first guarantees that the child's writes are finished before the parent looks for
    // them.
    ASSERT_EQ(ExitCode(child), 0);

    // The handle opened before the child ran sees its writes.
    EXPECT_EQ(GetBytes(k, "FromChild"), std::string("c\0", 2));
    EXPECT_EQ(GetBytes(k, "FromParent"), std::string("changed\0", 8));
    EXPECT_EQ(SubkeyNames(k), std::vector<std::string>{"ChildKey"});
    // This lookup failed before the fork; it has to succeed now, so an earlier "not found" may not
    // be remembered.
    ASSERT_EQ(RegOpenKeyEx(k, "childkey", 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Busy");
    constexpr int kEach = 150;
    // Runs in both processes. The prefixes c and p keep the names apart, so no write replaces
    // another and a lost one shows up in the totals.
    auto writer = [&](const char* prefix) {
        HKEY own = nullptr;
        if (RegCreateKey(HKEY_LOCAL_MACHINE, "Busy", &own) != ERROR_SUCCESS)
            return 1;
        for (int i = 0; i < kEach; ++i) {
            std::string name = prefix + std::to_string(i);
            if (SetDword(own, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS)
                return 2;
            HKEY sub = nullptr;
            if (RegCreateKey(own, name.c_str(), &sub) != ERROR_SUCCESS)
                return 3;
            RegCloseKey(sub);
        }
        RegCloseKey(own);
        return 0;
    };
    // Forked before the parent starts its own round, so that the two writers can overlap.
    pid_t child = Spawn([&] { return writer("c"); });
    EXPECT_EQ(writer("p"), 0);
    ASSERT_EQ(ExitCode(child), 0);

    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    // Two writers with 150 names each give 300 subkeys and 300 values.
    EXPECT_EQ(subKeys, 2u * kEach);
    EXPECT_EQ(values, 2u * kEach);
    RegCloseKey(k);
}

}  // namespace
