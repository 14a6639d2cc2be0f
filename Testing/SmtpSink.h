// A small SMTP server on loopback for tests: it speaks the server side of the dialogue, stores
// every mail it accepted and can be told to refuse at any step.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testpeers {

struct SmtpMail {
    std::string helo;                 // argument of HELO/EHLO
    std::string from;                 // MAIL FROM text between the brackets
    std::vector<std::string> to;      // RCPT TO texts between the brackets
    std::string wire;                 // DATA lines as received, each ending "\r\n", without the final "."
    std::string data;                 // the same with dot-stuffing undone
};

class SmtpSink {
public:
    // Step at which the sink can refuse.
    enum class Step { None, Greeting, Helo, MailFrom, RcptTo, Data, EndOfData };

    // Listens on 127.0.0.1 at a free port.
    SmtpSink();
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    uint16_t Port() const { return m_port; }

    // The step answered with code (a 5xx or 4xx) from now on.
    void RefuseAt(Step step, int code = 554);

    // Mails accepted so far.
    std::vector<SmtpMail> Mails();
    // Every command line received (DATA contents excluded), in order, over all sessions.
    std::vector<std::string> Commands();
    // Commands that came before the greeting had been sent, and other protocol faults.
    std::vector<std::string> Faults();
    // Waits until count sessions have ended (up to seconds); false on time-out.
    bool WaitForSessions(size_t count, int seconds = 10);

private:
    void Serve();
    void Session(int fd);
    void Ended();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Step m_refuse = Step::None;
    int m_refuseCode = 554;
    std::vector<SmtpMail> m_mails;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_faults;
    size_t m_sessions = 0;
};

}  // namespace testpeers
