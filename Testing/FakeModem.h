// A Hayes-compatible modem on a pseudo-terminal for tests. It answers AT commands in verbose form
// (echo on until "ATE0"), dials with a chosen result and, once connected, plays a router console:
// "Username:", "Password:" and the ">" prompt. "+++" returns to command mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testpeers {

class FakeModem {
public:
    enum class DialResult { Connect, Busy, NoCarrier, NoAnswer, NoDialtone, Error, Silent };
    enum class Console {
        Login,          // "Username:", "Password:", then ">" for the right pair
        PromptFirst,    // shows ">" at once
        NoPassword,     // answers the user name without asking for a password
        Quiet,          // shows nothing until an empty line, then ">"
        Mute,           // never answers
    };

    FakeModem();
    ~FakeModem();
    FakeModem(const FakeModem&) = delete;
    FakeModem& operator=(const FakeModem&) = delete;

    // The serial device a client opens.
    const std::string& DevicePath() const { return m_slavePath; }

    void SetDialResult(DialResult result);
    void SetConsole(Console console, const std::string& user = "admin", const std::string& password = "secret");
    // How a real console writes: a banner before the login text, and the user name echoed back
    // as typed with the password prompt in a write of its own after it.
    void SetConsoleManner(const std::string& banner, bool echoUser);

    // AT command lines received (without the "\r").
    std::vector<std::string> Commands();
    // Numbers dialled (text after "ATD", without a leading T or P).
    std::vector<std::string> Dialled();
    // Bytes received while connected.
    std::string ConsoleInput();
    int Hangups();
    bool OffHook();
    // Waits until at least count hang-ups were received (up to seconds); false on time-out.
    bool WaitForHangups(int count, int seconds = 10);
    // True while bytes the client wrote are not yet read and answered; test clocks stand still
    // then. An answer is on its way once this turns false: a read or poll of the client's side
    // waits for it.
    bool Busy();

private:
    void Run();
    void OnByte(char c);
    void Command(const std::string& line);
    void ConsoleLine(const std::string& line);
    void Send(const std::string& text);

    enum class Mode { Command, Dialling, Data };
    enum class Stage { User, Password, LoggedIn };

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::string m_slavePath;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;

    DialResult m_result = DialResult::Connect;
    Console m_console = Console::Login;
    std::string m_user = "admin", m_password = "secret";
    std::string m_banner;
    bool m_echoUser = false;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_dialled;
    std::string m_consoleInput;
    int m_hangups = 0;
    bool m_offHook = false;
    bool m_echo = true;

    // Thread-only state.
    Mode m_mode = Mode::Command;
    Stage m_stage = Stage::User;
    std::string m_line;
    std::string m_pendingUser;
    int m_plus = 0;
    std::atomic<bool> m_busy{false};
};

}  // namespace testpeers
