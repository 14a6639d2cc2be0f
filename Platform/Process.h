// Starting programs: by absolute path with an argument vector, never through a shell. Waits are
// bounded; a program still running at the limit is killed with its process group.
#pragma once

#include "Platform/WinTypes.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;   // the program could be started at all
    bool timedOut = false;  // killed at the time limit
    int exitCode = -1;      // exit status when it ended normally
    int signal = 0;         // signal that ended it, 0 when it exited
    std::string out;        // captured standard output
    std::string err;        // captured standard error
    std::string error;      // why it could not be started or waited for

    // Started, ended by itself, not by a signal, with status 0.
    bool Succeeded() const { return started && !timedOut && signal == 0 && exitCode == 0; }
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Runs path with args (args exclude argv[0], which is path), feeds input on standard input,
    // captures both outputs and waits at most timeoutMs (INFINITE for no limit).
    virtual ProcessResult Run(const std::string& path, const std::vector<std::string>& args,
                              DWORD timeoutMs, const std::string& input = {}) = 0;
    // Starts path with args and does not wait (outputs go nowhere); answers whether it started.
    virtual bool Start(const std::string& path, const std::vector<std::string>& args,
                       std::string* error = nullptr) = 0;
};

// The real launcher (posix_spawn, pipes, process group killed at the limit).
class SystemLauncher : public Launcher {
public:
    ProcessResult Run(const std::string& path, const std::vector<std::string>& args, DWORD timeoutMs,
                      const std::string& input = {}) override;
    bool Start(const std::string& path, const std::vector<std::string>& args,
               std::string* error = nullptr) override;

    // Largest output kept per stream; the rest is read and dropped.
    static constexpr size_t kMaxCapture = 16u << 20;
};

// A launcher for tests: records every call and answers scripted results, starting nothing.
class RecordingLauncher : public Launcher {
public:
    struct Call {
        std::string path;
        std::vector<std::string> args;
        std::string input;
        DWORD timeoutMs = 0;
        bool waited = true;  // Run (true) or Start (false)
    };

    // Results for the next calls of a program, in order; program is its absolute path or its
    // file name. Without a script for it, a call answers the default result.
    void Script(const std::string& program, const ProcessResult& result);
    void SetDefault(const ProcessResult& result);
    // Start answers this (true by default).
    void SetStartResult(bool ok);

    std::vector<Call> Calls() const;
    void Clear();

    ProcessResult Run(const std::string& path, const std::vector<std::string>& args, DWORD timeoutMs,
                      const std::string& input = {}) override;
    bool Start(const std::string& path, const std::vector<std::string>& args,
               std::string* error = nullptr) override;

private:
    ProcessResult Next(const std::string& path);

    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
    std::vector<std::pair<std::string, std::deque<ProcessResult>>> m_scripts;
    ProcessResult m_default = [] {
        ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        return r;
    }();
    bool m_startOk = true;
};

// The launcher in use (the real one unless a test set another).
Launcher& GetLauncher();
// Installs a launcher (not owned; nullptr restores the real one); answers the previous one.
Launcher* SetLauncher(Launcher* launcher);

// Shorthands over GetLauncher(). Relative paths are refused before anything is started.
ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         DWORD timeoutMs, const std::string& input = {});
bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                  std::string* error = nullptr);

// Sets a launcher for the lifetime of a scope.
class ScopedLauncher {
public:
    explicit ScopedLauncher(Launcher* launcher) : m_previous(SetLauncher(launcher)) {}
    ~ScopedLauncher() { SetLauncher(m_previous); }
    ScopedLauncher(const ScopedLauncher&) = delete;
    ScopedLauncher& operator=(const ScopedLauncher&) = delete;

private:
    Launcher* m_previous;
};

}  // namespace platform
