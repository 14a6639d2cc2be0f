/*
 * Exercises named and unnamed mutexes through the CreateMutex family, first between threads of one
 * process and then between processes made with fork. The fixture points the runtime folder at a
 * fresh temporary folder before each test and puts the environment back afterwards, so tests never
 * meet each other's names. Where two processes take part, a pipe tells one side that the other has
 * reached a given state, and the child hands back its verdict as an exit code, because an
 * expectation failing in a forked child would not count in the parent.
 */
#include "Platform/Clock.h"
#include "Platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Points the runtime folder at a private temporary folder for the test.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/trellan-mutex-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        const char* old = std::getenv("TRELLAN_RUNTIME_DIR");
        // Whether the variable existed is kept apart from its text, so that TearDown can unset it
        // again instead of leaving it set but empty.
        m_hadOld = old != nullptr;
        // The text is copied before setenv runs, since that call may invalidate the pointer getenv
        // gave.
        if (old)
            m_old = old;
        ::setenv("TRELLAN_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            ::setenv("TRELLAN_RUNTIME_DIR", m_old.c_str(), 1);
        else
            ::unsetenv("TRELLAN_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }

    // Runs body in a forked child; answers its pid. The child ends with body's result as exit code.
    template <class Body>
    pid_t Child(Body body)
    {
        pid_t pid = ::fork();
        // _exit keeps the child from running exit handlers or flushing stdio buffers copied from
        // the parent, and from returning into the test runner.
        if (pid == 0)
            ::_exit(body());
        return pid;
    }
    static int ExitCode(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, a value that no exit status (0 to 255) can take.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_dir;
    std::string m_old;
    bool m_hadOld = false;
};

// A one-byte signal between two processes. It must be built before the fork, so that both sides
// inherit the same two descriptors; Receive blocks until a byte arrives.
struct Pipe {
    int fd[2];
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void Send() { EXPECT_EQ(::write(fd[1], "x", 1), 1); }
    bool Receive()
    {
        char c;
        return ::read(fd[0], &c, 1) == 1;
    }
};

TEST_F(NamedMutexTest, SameNameInOneProcessIsOneMutexAndRecursive)
{
    // TRUE asks for ownership at creation, so this thread holds the mutex once from here on.
    HANDLE a = CreateMutex(nullptr, TRUE, "SetupMainState");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Creating and opening both return a handle; only the last error tells them apart, so it is
    // read before another call can change it.
    HANDLE b = CreateMutex(nullptr, FALSE, "SetupMainState");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE c = OpenMutex(SYNCHRONIZE, FALSE, "SetupMainState");
    ASSERT_NE(c, nullptr);

    // The owner takes it again through any handle; another thread waits.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    // WAIT_FAILED is neither of the results expected below, so a thread that stored nothing would
    // be noticed.
    DWORD other = WAIT_FAILED;
    std::thread([&] { other = WaitForSingleObject(c, 100); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    // The creation and the wait through b make two holds. This release leaves one, the release
    // through b leaves none, and the third is refused, whichever handle is used.
    EXPECT_TRUE(ReleaseMutex(a));
    std::thread([&] { other = WaitForSingleObject(c, 100); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(b));
    EXPECT_FALSE(ReleaseMutex(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // Ownership belongs to a thread, so the thread that takes the mutex has to release it itself.
    std::atomic<bool> taken{false};
    std::thread([&] {
        taken = WaitForSingleObject(c, 1000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ReleaseMutex(c));
    }).join();
    EXPECT_TRUE(taken);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);

    // After the last handle the name is free again.
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "SetupMainState"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE d = CreateMutex(nullptr, FALSE, "SetupMainState");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(d);
}

TEST_F(NamedMutexTest, UnnamedMutex)
{
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    DWORD other = WAIT_FAILED;
    std::thread([&] {
        other = WaitForSingleObject(m, 50);
        // Sharing the handle is not enough to release: this thread's wait timed out, so it owns
        // nothing.
        EXPECT_FALSE(ReleaseMutex(m));
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 50); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(m);
    // Names that are not file names are fine and stay distinct.
    HANDLE x = CreateMutex(nullptr, FALSE, "../a\\b/c");
    // %2F is the usual escape for a slash. If slashes were escaped but the percent sign were not,
    // both names would end up as the same text.
    HANDLE y = CreateMutex(nullptr, FALSE, "..%2Fa\\b/c");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // This is the error left by creating y; ERROR_ALREADY_EXISTS here would mean that it had met
    // x.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    for (auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(e.path().parent_path(), fs::path(m_dir));
    CloseHandle(x);
    CloseHandle(y);
}

TEST_F(NamedMutexTest, TwoProcessesContend)
{
    Pipe held, letGo;
    pid_t pid = Child([&] {
        HANDLE m = CreateMutex(nullptr, TRUE, "Monitor");
        if (!m || GetLastError() != ERROR_SUCCESS)
            return 1;
        // Sent only once the mutex is owned, so the parent's calls below are certain to meet a
        // held one.
        held.Send();
        letGo.Receive();
        return ReleaseMutex(m) ? 0 : 2;
    });
    ASSERT_TRUE(held.Receive());

    // Asking for ownership has no effect on a mutex that already exists, which is why the waits
    // below time out.
    HANDLE m = CreateMutex(nullptr, TRUE, "Monitor");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_TIMEOUT);
    {
        // The time-out runs on the platform clock: a minute passes in about 60 ms here.
        platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(1000));
        EXPECT_EQ(WaitForSingleObject(m, 60000), WAIT_TIMEOUT);
    }
    letGo.Send();
    EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(pid), 0);

    // Now this process holds it: another process sees it exists and times out. The handle the
    // child inherited by the fork is dead there, and closing it leaves the parent's hold alone.
    pid = Child([m] {
        if (WaitForSingleObject(m, 0) != WAIT_FAILED)
            return 3;
        CloseHandle(m);
        HANDLE h = CreateMutex(nullptr, FALSE, "Monitor");
        if (!h || GetLastError() != ERROR_ALREADY_EXISTS)
            return 1;
        // Codes 1, 2 and 3 say which step failed; 0 means that the parent's hold was respected.
        return WaitForSingleObject(h, 100) == WAIT_TIMEOUT ? 0 : 2;
    });
    EXPECT_EQ(ExitCode(pid), 0);
    // Succeeds only if the hold survived the child closing its inherited copy of the handle.
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(NamedMutexTest, DeadHolderReleasesAsAbandoned)
{
    Pipe held;
    pid_t pid = Child([&] {
        HANDLE m = CreateMutex(nullptr, FALSE, "SetupMainState");
        if (!m || WaitForSingleObject(m, 0) != WAIT_OBJECT_0)
            return 1;
        held.Send();
        return 0; // ends without releasing
    });
    ASSERT_TRUE(held.Receive());
    // Waiting for the child's end comes first: until the process is gone, the mutex still has a
    // living holder.
    EXPECT_EQ(ExitCode(pid), 0);

    HANDLE m = CreateMutex(nullptr, FALSE, "SetupMainState");
    ASSERT_NE(m, nullptr);
    // WAIT_ABANDONED grants ownership as well as reporting the dead holder, so a release must
    // follow.
    EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_OBJECT_0); // a clean release is not abandoned
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(NamedMutexTest, UnsafeRuntimeFolderIsRefused)
{
    // mkdtemp makes the folder for its owner alone; adding write access for others is the only
    // change that leads to the refusal.
    fs::permissions(m_dir, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "X"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

} // namespace
