// The real "trellan --headless" on pipes, as a person at a terminal runs it: lines typed one at a
// time, the output read as it comes, on a temporary registry store, key file and data folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace console_test {

class ConsoleProgram {
public:
    ConsoleProgram() = default;
    ~ConsoleProgram()
    {
        CloseInput();
        if (m_output >= 0)
            ::close(m_output);
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    ConsoleProgram(const ConsoleProgram&) = delete;
    ConsoleProgram& operator=(const ConsoleProgram&) = delete;

    // Starts program with args; root holds the registry store, key file and runtime folder, data is
    // the data folder (TRELLAN_DATA_DIR; none when empty). env: "NAME=value" in place of the
    // environment's own.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& root,
               const std::string& data, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> vars;
        const auto replaced = [&env](const std::string& v) {
            for (const std::string& own : env)
                if (v.rfind(own.substr(0, own.find('=') + 1), 0) == 0)
                    return true;
            return false;
        };
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("TRELLAN_", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && !replaced(v))
                vars.push_back(v);
        }
        vars.insert(vars.end(), env.begin(), env.end());
        vars.push_back("TRELLAN_REGISTRY=" + root + "/registry.db");
        vars.push_back("TRELLAN_KEYFILE=" + root + "/user.key");
        vars.push_back("TRELLAN_RUNTIME_DIR=" + root + "/run");
        if (!data.empty())
            vars.push_back("TRELLAN_DATA_DIR=" + data);
        std::vector<char*> envp;
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        m_child = ::fork();
        if (m_child == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        m_output = out[0];
        return m_child > 0;
    }

    // Types a line.
    void Type(const std::string& line)
    {
        const std::string bytes = line + "\n";
        ASSERT_GE(m_input, 0) << "the input is closed";
        ASSERT_EQ(::write(m_input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The end of the input (Ctrl-D).
    void CloseInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }

    // Reads the output until text appears after what earlier waits took; answers the output read
    // up to and including it. Fails the test when the program ends or a minute (or seconds) passes
    // first (a bound for a stuck program, not a pace).
    std::string WaitFor(const std::string& text, int seconds = 60)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const size_t at = m_all.find(text, m_taken);
            if (at != std::string::npos) {
                std::string seen = m_all.substr(m_taken, at + text.size() - m_taken);
                m_taken = at + text.size();
                return seen;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                ADD_FAILURE() << "no \"" << text << "\" in the output:\n" << m_all.substr(m_taken);
                return m_all.substr(m_taken);
            }
        }
    }

    // Closes the input, reads the rest of the output and waits for the end; the exit status
    // (-1 when killed by a signal).
    int Finish(std::string* rest = nullptr)
    {
        CloseInput();
        while (ReadSome(60000)) {
        }
        if (rest)
            *rest = m_all.substr(m_taken);
        m_taken = m_all.size();
        int status = 0;
        if (::waitpid(m_child, &status, 0) != m_child)
            return -1;
        m_child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& All() const { return m_all; }

private:
    // Reads what the program wrote; false at its end or when nothing came in ms.
    bool ReadSome(int ms)
    {
        pollfd p{m_output, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(m_output, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_all.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t m_child = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_all;
    size_t m_taken = 0;
};

}  // namespace console_test
