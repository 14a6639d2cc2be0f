/*
 * Plays a modem with a router console behind it, on a pseudo-terminal whose slave side the client
 * opens like a serial port. One thread reads the client's bytes and passes them to OnByte, which
 * treats them as modem commands, as console text or as a break in dialling, depending on the mode.
 * A test sets the dial result and the console beforehand and reads back what was recorded. These
 * settings and records are shared under one mutex, which is released before anything is sent.
 */
#include "Testing/FakeModem.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace testpeers {

namespace {

std::string Upper(std::string s)
{
    // The cast matters because toupper is undefined for negative values, and a plain char may be
    // negative.
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

FakeModem::FakeModem()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("FakeModem: no pseudo-terminal");
    char name[256];
    if (ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("FakeModem: ptsname");
    m_slavePath = name;
    // Held open so the master never sees a hang-up between the client's sessions.
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        throw std::runtime_error("FakeModem: slave");
    termios t{};
    tcgetattr(m_slave, &t);
    // Without raw mode the terminal layer would echo the modem's answers back as input and could
    // turn carriage returns into newlines, while OnByte waits for '\r' to end a line.
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("FakeModem: pipe");
    // The thread starts last because Run uses the master and the wake pipe at once.
    m_thread = std::thread([this] { Run(); });
}

FakeModem::~FakeModem()
{
    char c = 'x';
    if (write(m_wake[1], &c, 1) < 0) {
    }
    // The byte in the pipe ends the thread's endless poll. The descriptors may be closed only
    // after the join, since the thread could still be using them.
    if (m_thread.joinable())
        m_thread.join();
    close(m_slave);
    close(m_master);
    close(m_wake[0]);
    close(m_wake[1]);
}

void FakeModem::SetDialResult(DialResult result)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Command copies the result when a number is dialled, so a change affects the next call and
    // not one that is already connected.
    m_result = result;
}

void FakeModem::SetConsole(Console console, const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // The console settings are read again for every line, so a change takes effect during a call,
    // but the login stage reached so far is kept.
    m_console = console;
    m_user = user;
    m_password = password;
}

void FakeModem::SetConsoleManner(const std::string& banner, bool echoUser)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_banner = banner;
    m_echoUser = echoUser;
}

std::vector<std::string> FakeModem::Commands()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_commands;
}

std::vector<std::string> FakeModem::Dialled()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_dialled;
}

std::string FakeModem::ConsoleInput()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_consoleInput;
}

int FakeModem::Hangups()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_hangups;
}

bool FakeModem::OffHook()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_offHook;
}

bool FakeModem::WaitForHangups(int count, int seconds)
{
    std::unique_lock<std::mutex> lk(m_mutex);
    // The count runs from construction, not from this call. If one hang-up has already happened,
    // waiting for 1 returns true at once. False means that the time ran out.
    return m_cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return m_hangups >= count; });
}

bool FakeModem::Busy()
{
    // Input first: the thread marks itself busy before it takes bytes. A poll, unlike a byte
    // count, also waits for bytes the terminal layer has not handed on yet.
    pollfd p{m_master, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        return true;
    return m_busy;
}

void FakeModem::Send(const std::string& text)
{
    size_t off = 0;
    // A write may take only part of the text, so the loop goes on from the offset. An interrupted
    // write is repeated; on any other error the rest is dropped.
    while (off < text.size()) {
        ssize_t n = write(m_master, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        off += static_cast<size_t>(n);
    }
}

void FakeModem::Run()
{
    for (;;) {
        pollfd p[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked first, so input that is still waiting cannot delay the end of
        // the thread.
        if (p[1].revents & POLLIN)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        m_busy = true;
        char buf[512];
        ssize_t n = read(m_master, buf, sizeof buf);
        // A failed read gives -1, and the loop then handles no bytes.
        for (ssize_t i = 0; i < n; ++i)
            OnByte(buf[i]);
        m_busy = false;
    }
}

void FakeModem::OnByte(char c)
{
    // This mode is entered only by the Silent dial result. The character that breaks it off is
    // used up and does not start the next command.
    if (m_mode == Mode::Dialling) {
        // Any character aborts the dialling.
        m_mode = Mode::Command;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_offHook = false;
        }
        Send("\r\nNO CARRIER\r\n");
        return;
    }
    if (m_mode == Mode::Data) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_consoleInput += c;
        }
        // Only three plus signs in a row leave data mode: "++a+" ends with a count of 1. No pause
        // around them is required. The line stays off hook until an H command.
        m_plus = c == '+' ? m_plus + 1 : 0;
        if (m_plus == 3) {
            m_plus = 0;
            m_mode = Mode::Command;
            m_line.clear();
            Send("\r\nOK\r\n");
            return;
        }
        if (c == '\r') {
            ConsoleLine(m_line);
            m_line.clear();
        } else if (c != '\n') {
            // Newlines are left out, so "\r\n" ends one line and not two.
            m_line += c;
        }
        return;
    }
    // The echo is sent before the character is handled, so the client sees its whole command
    // before the answer.
    if (m_echo)
        Send(std::string(1, c));
    if (c == '\r') {
        std::string line = m_line;
        m_line.clear();
        Command(line);
    } else if (c != '\n') {
        m_line += c;
    }
}

void FakeModem::Command(const std::string& line)
{
    // The upper-case copy is used only for comparing. The record and the dialled number keep the
    // client's own spelling.
    std::string up = Upper(line);
    if (up.empty())
        return;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_commands.push_back(line);
    }
    if (up.rfind("AT", 0) != 0) {
        Send("\r\nERROR\r\n");
        return;
    }
    std::string cmd = up.substr(2);
    if (cmd.rfind("D", 0) == 0) {
        // For "ATDT5551" this leaves "T5551", and dropping the T or P for tone or pulse gives
        // "5551". The D is known to be there, so position 3 is within the line or just at its end.
        std::string number = line.substr(3);
        if (!number.empty() && (toupper(number[0]) == 'T' || toupper(number[0]) == 'P'))
            number.erase(0, 1);
        DialResult result;
        Console console;
        std::string banner;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_dialled.push_back(number);
            m_offHook = true;
            result = m_result;
            console = m_console;
            banner = m_banner;
        }
        // The line is put on hook before the answer goes out, so a client that has read BUSY
        // already finds OffHook false.
        auto onHook = [&] {
            std::lock_guard<std::mutex> g(m_mutex);
            m_offHook = false;
        };
        switch (result) {
        case DialResult::Connect:
            m_mode = Mode::Data;
            m_stage = Stage::User;
            m_plus = 0;
            Send("\r\nCONNECT 33600\r\n");
            // The Quiet and Mute consoles send nothing after CONNECT. Quiet gives its prompt once
            // an empty line arrives, and Mute never does.
            if (console == Console::Login || console == Console::NoPassword)
                Send(banner + "\r\nUser Access Verification\r\n\r\nUsername: ");
            else if (console == Console::PromptFirst)
                Send("\r\nRouter>");
            return;
        case DialResult::Busy: onHook(); Send("\r\nBUSY\r\n"); return;
        case DialResult::NoCarrier: onHook(); Send("\r\nNO CARRIER\r\n"); return;
        case DialResult::NoAnswer: onHook(); Send("\r\nNO ANSWER\r\n"); return;
        case DialResult::NoDialtone: onHook(); Send("\r\nNO DIALTONE\r\n"); return;
        case DialResult::Error: onHook(); Send("\r\nERROR\r\n"); return;
        case DialResult::Silent: m_mode = Mode::Dialling; return;
        }
        return;
    }
    // ATH0 counts as well as ATH, and so does a hang-up with no call in progress.
    if (cmd.rfind("H", 0) == 0) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            ++m_hangups;
            m_offHook = false;
        }
        m_cv.notify_all();
        Send("\r\nOK\r\n");
        return;
    }
    // These must match exactly. Any other AT command is answered with OK and changes nothing.
    if (cmd == "E0")
        m_echo = false;
    else if (cmd == "E1" || cmd == "Z")
        m_echo = true;
    Send("\r\nOK\r\n");
}

void FakeModem::ConsoleLine(const std::string& line)
{
    Console console;
    std::string user, password;
    bool echoUser;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        console = m_console;
        user = m_user;
        password = m_password;
        echoUser = m_echoUser;
    }
    switch (console) {
    case Console::Mute:
        return;
    case Console::PromptFirst:
        Send("\r\nRouter>");
        return;
    case Console::Quiet:
        if (line.empty())
            Send("\r\nRouter>");
        return;
    case Console::NoPassword:
        Send("\r\n% Access denied\r\n");
        return;
    case Console::Login:
        break;
    }
    // A wrong user name is not refused at once. It is kept until the password arrives, and both
    // are compared together; a mismatch goes back to the user name.
    switch (m_stage) {
    case Stage::User:
        m_stage = Stage::Password;
        m_pendingUser = line;
        // Data mode does not echo by itself, so the user name comes back only when the test asks
        // for it, and the password is not sent back.
        if (echoUser)
            Send(line + "\r\n");
        Send("Password: ");
        return;
    case Stage::Password:
        if (m_pendingUser == user && line == password) {
            m_stage = Stage::LoggedIn;
            Send("\r\nRouter>");
        } else {
            m_stage = Stage::User;
            Send("\r\n% Login invalid\r\n\r\nUsername: ");
        }
        return;
    case Stage::LoggedIn:
        Send("\r\nRouter>");
        return;
    }
}

}  // namespace testpeers
