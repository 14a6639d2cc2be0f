// One dialogue with the simulated router: telnet connection or the console.
#pragma once

#include "Testing/RouterSimImpl.h"

namespace routersim {

class Session : public Context {
public:
    Session(Simulator::Impl& impl, int fd, bool telnet, int vty);
    ~Session() override;

    void Run();                        // thread body: until dropped, closed or stopped
    void Signal(int event);            // 1 drop (console: back to idle), 2 reboot (console)

    std::thread thread;
    std::atomic<bool> done{false};
    std::string local;                 // telnet: the router's address the session reached
    // The router gave that address up: the session hears and says nothing any more (its far end
    // is unreachable) until the client closes it.
    std::atomic<bool> stranded{false};

    // Context
    Simulator& Sim() override;
    Mode GetMode() const override { return mode_; }
    bool IsConsole() const override { return vty_ < 0; }
    void SetMode(Mode m, const std::string& sub = {}, const std::string& section = {}) override;
    std::string Section() const override { return section_; }
    void Print(const std::string& text) override;
    void Invalid(size_t word) override;
    void Pause(int ms) override;
    void Ask(const std::string& question, std::function<void(Context&, const std::string&)> answer) override;
    void Drop() override;
    void Reload() override;

    void SetMonitor(bool on) override { monitor_ = on; }
    bool Monitor() const { return monitor_; }

    // test hook: feed bytes as if received (used by Run)
    void Feed(const unsigned char* p, size_t n);

    // Log messages for this session's line, when it shows them now; with wake the session's
    // thread prints them at once, else after the prompt it prints next. Caller holds no lock.
    void ShowLogs(const std::vector<std::string>& messages, bool wake);

private:
    void Begin();                      // first output of a dialogue
    void StartLogin();
    void AskInitial();
    void Idle(bool fresh);             // console: wait for RETURN (or the initial dialogue)
    void Byte(unsigned char c);
    void Telnet(unsigned char c);
    void EndOfLine();
    void LineDone(const std::string& l);
    void Execute(const std::string& l);
    // Records a received line; true when a fault armed for it took the line (nothing more is
    // done with it).
    bool Heard(const std::string& l);
    void Help();
    void Erase(size_t n);
    void PrintPrompt();
    std::string Host() const;
    void Flush();
    void Send(const std::string& bytes);   // at the profile's line speed
    bool Wait(int ms);                     // false when the simulator stops meanwhile
    void SendRaw(const std::string& bytes);
    bool Echoing() const;
    // The log messages waiting, printed as the router prints them on a line (RouterSimLog.cpp).
    void PrintLogs();
    // What was raised meanwhile goes to every line that shows it, and is printed here now.
    void ShowRaisedLogs();
    std::string LogBurst(const std::vector<std::string>& messages) const;
    // The test hooks: a message inside the echo of the line being typed, or in the output of the
    // line just run (from outputFrom in out_).
    void LogWhileTyping();
    void LogInOutput(const std::string& line, size_t outputFrom);

    Simulator::Impl& impl_;
    int fd_;
    bool telnet_;
    int vty_;
    int eventFd_ = -1;
    std::atomic<int> event_{0};

    Mode mode_ = Mode::User;
    std::string sub_, section_;
    std::string line_;
    std::string running_;              // the line being run, as typed
    std::string runPrompt_;            // the prompt it was typed behind
    bool afterCR_ = false;
    bool promptDone_ = false;          // the dialogue printed its own prompt
    bool loginLine_ = false;           // a line typed at a login prompt waits to be answered
    std::function<void(Context&, const std::string&)> ask_;
    std::function<void()> askCancel_;
    bool askSecret_ = false;
    std::string out_;
    std::vector<std::pair<size_t, int>> pauses_;   // offset in out_, ms
    unsigned baud_ = 0;
    bool dropAfter_ = false, reloadAfter_ = false;
    std::string pendingUser_;
    bool linePassword_ = false;        // the vty asks for its line password
    bool loginLocal_ = false;          // the vty asks for a local user of the configuration
    int loginTries_ = 0, enableTries_ = 0;

    // telnet input state
    enum class T { Data, Iac, Opt, Sb, SbIac } ts_ = T::Data;
    unsigned char tcmd_ = 0;
    bool doSga_ = false;               // we asked the client to suppress go-ahead
    bool willEcho_ = true, willSga_ = true;

    // log messages
    std::atomic<bool> monitor_{false};   // a vty shows them ("terminal monitor")
    std::mutex logMu_;
    std::vector<std::string> logQueue_;  // under logMu_
    std::atomic<bool> logsWaiting_{false};
};

} // namespace routersim
