/*
 * Exercises the protection of secrets under a per-user key file: ProtectSecret turns text into a
 * marked string, and UnprotectSecret answers Opened, Unreadable or Clear for what it is given. The
 * fixture gives each test a temporary folder and points UseKeyFile at a path in it where no key
 * exists yet, so protecting under that path has to make the key. The key path in force is shared
 * by the whole process; tests change it by calling UseKeyFile again, and teardown resets it with
 * nullptr. The last test forks two children to check that a key made under contention is still a
 * single key.
 */
#include "Platform/Protect.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using platform::SecretState;

class ProtectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array is needed because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/trellan-key-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_key = m_dir + "/user.key";
        // The variable names the same file as the call below, so after UseKeyFile(nullptr) the
        // path is still expected to be m_key.
        setenv("TRELLAN_KEYFILE", m_key.c_str(), 1);
        platform::UseKeyFile(m_key.c_str());
    }
    void TearDown() override
    {
        platform::UseKeyFile(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    // Answers an empty string when the file cannot be opened, so comparing with known bytes also
    // catches a missing file.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_dir;
    std::string m_key;
};

TEST_F(ProtectTest, ASecretOpensForItsUser)
{
    // The third sample needs its explicit length: nine bytes with a zero among them, plus the
    // literal's own terminator, make 10. Without it the string would stop at the inner zero.
    for (std::string secret : {std::string("s3cret"), std::string(), std::string("pa\xc3\x9f w\0rd", 10),
                               std::string(300, 'x')}) {
        std::string stored = platform::ProtectSecret(secret);
        ASSERT_TRUE(platform::IsProtected(stored));
        // An empty string is found at position 0 of any text, so this check would fail for the
        // empty secret.
        if (!secret.empty()) {
            EXPECT_EQ(stored.find(secret), std::string::npos);
        }
        EXPECT_EQ(stored.find_first_of("\r\n;"), std::string::npos);  // fits an INI line
        EXPECT_NE(platform::ProtectSecret(secret), stored);           // fresh nonce each time

        // A new reader of the same key file (the next run of the program) opens it.
        platform::UseKeyFile(nullptr);
        // Starts non-empty so that the empty secret passes only if the call really overwrites its
        // output.
        std::string clear = "leftover";
        EXPECT_EQ(platform::UnprotectSecret(stored, clear), SecretState::Opened);
        EXPECT_EQ(clear, secret);
    }
    struct stat st {};
    ASSERT_EQ(stat(m_key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(platform::KeyFilePath(), m_key);
}

TEST_F(ProtectTest, AnotherUsersKeyCannotOpenIt)
{
    std::string stored = platform::ProtectSecret("router-enable");
    ASSERT_FALSE(stored.empty());
    platform::UseKeyFile((m_dir + "/other.key").c_str());
    // Protecting something here makes the second key exist; otherwise the failure below could come
    // from a missing key instead of a wrong one.
    ASSERT_FALSE(platform::ProtectSecret("make the other key").empty());

    std::string clear = "previous";
    EXPECT_EQ(platform::UnprotectSecret(stored, clear), SecretState::Unreadable);
    EXPECT_TRUE(clear.empty());

    platform::UseKeyFile(m_key.c_str());
    EXPECT_EQ(platform::UnprotectSecret(stored, clear), SecretState::Opened);
    EXPECT_EQ(clear, "router-enable");
}

TEST_F(ProtectTest, DamagedValuesAreUnreadableNeverClear)
{
    std::string good = platform::ProtectSecret("chap-secret");
    std::string flipped = good;
    char& c = flipped[flipped.size() / 2];
    // Picks a different character whatever stood there: A becomes B, the rest become A. Both are
    // base64 letters, so the damage is not an illegal character.
    c = (c == 'A') ? 'B' : 'A';
    const std::string damaged[] = {
        flipped,
        good.substr(0, good.size() - 8),
        std::string(platform::kProtectedMark),
        std::string(platform::kProtectedMark) + "not base64 !!",
        std::string(platform::kProtectedMark) + "QUJD",  // too short to hold a nonce
        good + "AAAA",
    };
    for (const auto& value : damaged) {
        std::string clear = "x";
        EXPECT_EQ(platform::UnprotectSecret(value, clear), SecretState::Unreadable) << value;
        EXPECT_TRUE(clear.empty()) << value;
    }
    // Without any key file a marked value is unreadable, and reading does not make a key.
    platform::UseKeyFile((m_dir + "/none.key").c_str());
    std::string clear;
    EXPECT_EQ(platform::UnprotectSecret(good, clear), SecretState::Unreadable);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/none.key"));
}

TEST_F(ProtectTest, UnmarkedTextIsClearText)
{
    for (const char* text : {"plain", "", "PROT1", "prot1:abc"}) {
        std::string clear;
        EXPECT_EQ(platform::UnprotectSecret(text, clear), SecretState::Clear) << text;
        EXPECT_EQ(clear, text);
        EXPECT_FALSE(platform::IsProtected(text));
    }
}

TEST_F(ProtectTest, AKeyFileOthersCouldReadOrOfTheWrongSizeIsRefused)
{
    struct Case {
        const char* name;
        mode_t mode;
        size_t size;
    };
    // Each case departs from an accepted file (mode 0600, 32 bytes) in one property, so a refusal
    // points at that property.
    for (const Case& k : {Case{"group.key", 0640, 32}, Case{"world.key", 0604, 32}, Case{"short.key", 0600, 16}}) {
        std::string path = m_dir + "/" + k.name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        std::string bytes(k.size, '\x5a');
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // The mode is set afterwards because open applies the umask, which could strip the group
        // or world bit the case depends on.
        fchmod(fd, k.mode);
        close(fd);

        platform::UseKeyFile(path.c_str());
        std::string stored = "old";
        EXPECT_FALSE(platform::ProtectSecret("secret", stored)) << k.name;
        EXPECT_TRUE(stored.empty());
        EXPECT_EQ(ReadFile(path), bytes) << k.name;  // left as it was, never replaced
    }
}

TEST_F(ProtectTest, ProcessesStartingTogetherShareOneKey)
{
    // Two children protect at once with no key yet; the parent opens both values.
    int fds[2][2];
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pipe(fds[i]), 0);
        pids[i] = fork();
        if (pids[i] == 0) {
            std::string stored = platform::ProtectSecret("shared-" + std::to_string(i));
            bool ok = !stored.empty() && write(fds[i][1], stored.data(), stored.size()) ==
                                             static_cast<ssize_t>(stored.size());
            _exit(ok ? 0 : 1);
        }
        // Closed before the next fork, so the second child inherits no write end of the first pipe
        // and the read loop below can reach end of file.
        close(fds[i][1]);
    }
    for (int i = 0; i < 2; ++i) {
        std::string stored;
        char buf[256];
        // Draining the pipe before waitpid keeps a child from blocking on a full pipe while the
        // parent waits for it.
        for (ssize_t n; (n = read(fds[i][0], buf, sizeof buf)) > 0;)
            stored.append(buf, static_cast<size_t>(n));
        close(fds[i][0]);
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string clear;
        // If each child had kept a key of its own, at most one of the two values would open here.
        EXPECT_EQ(platform::UnprotectSecret(stored, clear), SecretState::Opened);
        EXPECT_EQ(clear, "shared-" + std::to_string(i));
    }
    // No temporary files are left beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

}  // namespace
