// The exec command table of the router simulator (user and privileged mode): patterns ->
// handlers. The configuration modes are in RouterSimConfigCommands.cpp.
#include "Testing/RouterSimImpl.h"

#include <cctype>

namespace routersim {

namespace {

// The second member of a Place names a sub-mode; the exec modes have none, so it stays empty.
const std::vector<Place> kExec = {{Mode::User, {}}, {Mode::Privileged, {}}};
const std::vector<Place> kPriv = {{Mode::Privileged, {}}};

// Arguments after the n-th word, as typed.
std::string Rest(const std::vector<std::string>& w, size_t n) { return Join(w, n); }

// False when the word is missing, so handlers can test optional words without checking the count
// first. It serves for words that a LINE pattern takes in, which the pattern itself does not
// check.
bool Is(const std::vector<std::string>& w, size_t i, const char* keyword)
{
    return i < w.size() && WordMatches(w[i], keyword);
}

// Prints an answer that may be the router's invalid-input marker for the word-th word.
void PrintOrInvalid(Context& c, const std::string& text, size_t word)
{
    // The Show methods return their refusal as text, but only the context can place the marker
    // under the typed line, so such text is replaced by Invalid. Words count from 0: in "show ip
    // interface X", 3 points at X.
    if (text.rfind("% Invalid input", 0) == 0) c.Invalid(word);
    else c.Print(text);
}

// Enter alone or anything that starts with "y" confirms; any other answer drops the reload without
// a word. The empty test has to come first, because it guards the look at the first character.
void AskProceed(Context& c)
{
    c.Ask("Proceed with reload? [confirm]", [](Context& cc, const std::string& a) {
        if (!a.empty() && Lower(a)[0] != 'y') return;
        cc.Print("\n%SYS-5-RELOAD: Reload requested\n");
        cc.Reload();
    });
}

// An empty answer asks again; the router takes only yes or no here.
void AskSave(Simulator::Impl* self, Context& c)
{
    // The answer arrives with a later input line, after this function has returned. The handler
    // therefore keeps self by value and talks to cc, the context it is handed, not to c.
    c.Ask("\nSystem configuration has been modified. Save? [yes/no]: ", [self](Context& cc, const std::string& a) {
        std::string l = Lower(a);
        // Only the whole words count here, unlike the confirmations that look at the first letter:
        // "yeah" is asked again.
        if (l == "y" || l == "yes") {
            cc.Print("Building configuration...\n");
            // Saved before the reload is confirmed, so "yes" followed by "n" leaves the
            // configuration stored and the router running.
            self->Save();
            cc.Print("[OK]\n");
            AskProceed(cc);
        } else if (l == "n" || l == "no") {
            AskProceed(cc);
        } else {
            // No line end here: the question asked again begins with one.
            cc.Print("% Please answer 'yes' or 'no'.");
            AskSave(self, cc);
        }
    });
}

} // namespace

// Fills the command table, with the configuration and service commands added at the end. The
// handlers keep a plain pointer to this Impl and run long after this function has returned, so
// they must not outlive it, and they must not capture its local variables by reference.
void Simulator::Impl::BuildCommands()
{
    BuildInterfaceCommands();
    auto add = [this](const std::vector<Place>& places, const std::string& pattern, Handler h) {
        Add(places, pattern, std::move(h));
    };
    Impl* self = this;
    BuildIsdnCommands();

    // ---- exec: both levels ----
    add(kExec, "enable LINE", [self](Context& c, const std::vector<std::string>&) {
        if (c.GetMode() == Mode::Privileged) return;
        bool set, fresh;
        std::string pw;
        {
            // Both values are copied under one lock so that they belong to the same moment, and
            // the lock is gone before the context is used. EnableSet runs with mu held and so must
            // not lock it itself.
            std::lock_guard<std::mutex> g(self->mu);
            set = self->EnableSet();
            fresh = self->fresh;
        }
        // Without a password, only a vty on a router that is still fresh is turned away. The
        // console, and a vty once the router is no longer fresh, become privileged at once.
        if (!set) {
            // a router without an enable password lets the console in, never a vty
            if (fresh && !c.IsConsole()) {
                c.Print("% No password set\n");
                return;
            }
            c.SetMode(Mode::Privileged);
            return;
        }
        // The mode change is all that is needed to ask: this mode's prompt is "Password: ", and
        // the next line is taken as the password.
        c.SetMode(Mode::EnablePassword);
    });
    add(kPriv, "disable", [](Context& c, const std::vector<std::string>&) { c.SetMode(Mode::User); });
    // These close the session from the privileged level too; only "disable" steps back to user
    // level.
    for (const char* bye : {"exit", "logout", "quit"})
        add(kExec, bye, [](Context& c, const std::vector<std::string>&) { c.Drop(); });
    // Other terminal settings are accepted without an answer and change nothing. Switching off is
    // written "terminal no monitor", so "no" is the second word here.
    add(kExec, "terminal LINE", [](Context& c, const std::vector<std::string>& w) {
        if (Is(w, 1, "monitor")) c.SetMonitor(true);
        else if (Is(w, 1, "no") && Is(w, 2, "monitor")) c.SetMonitor(false);
    });
    add(kExec, "ping LINE", [self](Context& c, const std::vector<std::string>& w) {
        // LINE also matches nothing at all, so a bare "ping" reaches this handler and w[1] must
        // not be read before this check.
        if (w.size() < 2) {
            c.Print("% Incomplete command.\n");
            return;
        }
        // True means the ISDN side has dealt with this ping, answer included; printing the
        // ordinary result as well would answer it twice.
        if (self->IsdnPing(c, w[1])) return;
        bool ok;
        {
            std::lock_guard<std::mutex> g(self->mu);
            ok = self->profile.pingSucceeds;
        }
        c.Print("Type escape sequence to abort.\nSending 5, 100-byte ICMP Echos to " + w[1] +
                ", timeout is 2 seconds:\n" + (ok ? "!!!!!\nSuccess rate is 100 percent (5/5), round-trip min/avg/max = 1/2/4 ms\n"
                                                  : ".....\nSuccess rate is 0 percent (0/5)\n"));
    });

    // ---- show ----
    using Show = std::string (Impl::*)() const;
    // Registers a command whose whole answer is one const method's text, called without mu held.
    // The helper may capture by reference because it is used only within this function; the
    // handler it registers outlives it and copies self and f.
    auto show = [&](const std::string& pattern, Show f, bool userToo) {
        add(userToo ? kExec : kPriv, pattern,
            [self, f](Context& c, const std::vector<std::string>&) { c.Print((self->*f)()); });
    };
    show("show version", &Impl::ShowVersion, true);
    show("show running-config", &Impl::ShowRunning, false);
    add(kPriv, "write terminal", [self](Context& c, const std::vector<std::string>&) { c.Print(self->ShowRunning()); });
    add(kPriv, "show startup-config", [self](Context& c, const std::vector<std::string>&) {
        std::string t;
        {
            std::lock_guard<std::mutex> g(self->mu);
            // Whether a configuration is stored is told by hasStartup, not by an empty list of
            // lines.
            if (!self->hasStartup) {
                c.Print("% Non-volatile configuration memory is not present\n");
                return;
            }
            for (const auto& l : self->startup) t += l + "\n";
        }
        // The size counts each stored line with its line end, but not the "!" and "end" printed
        // around them: "hostname R1" and "ip routing" make 12 + 11 = 23 bytes.
        c.Print("Using " + std::to_string(t.size()) + " out of 7506 bytes\n!\n" + t + "end\n");
    });
    add(kExec, "show interfaces LINE", [self](Context& c, const std::vector<std::string>& w) {
        PrintOrInvalid(c, self->ShowInterfaces(Rest(w, 2)), 2);
    });
    show("show protocols", &Impl::ShowProtocols, true);
    show("show ip arp", &Impl::ShowIpArp, true);
    add(kExec, "show ip route LINE", [self](Context& c, const std::vector<std::string>&) { c.Print(self->ShowIpRoute()); });
    add(kExec, "show ip interface LINE", [self](Context& c, const std::vector<std::string>& w) {
        // Without "brief" the answer is that of "show interfaces", with the name starting one word
        // later.
        if (Is(w, 3, "brief")) c.Print(self->ShowIpInterfaceBrief());
        else PrintOrInvalid(c, self->ShowInterfaces(Rest(w, 3)), 3);
    });
    // The words after "isdn" are not looked at. A refusal marks word 1, "isdn" itself, since it is
    // then the whole command that the router does not know.
    add(kExec, "show isdn LINE", [self](Context& c, const std::vector<std::string>&) { PrintOrInvalid(c, self->ShowIsdn(), 1); });
    add(kExec, "show dialer LINE", [self](Context& c, const std::vector<std::string>& w) {
        // The keyword is optional: "show dialer interface BRI0" and "show dialer BRI0" both pass
        // on "BRI0".
        size_t from = Is(w, 2, "interface") ? 3 : 2;
        c.Print(self->ShowDialer(Rest(w, from)));
    });
    show("show logging", &Impl::ShowLogging, true);
    show("show processes cpu", &Impl::ShowCpu, true);
    show("show processes memory", &Impl::ShowMem, true);
    show("show nbx neighbors LINE", &Impl::ShowNeighbors, true);
    add(kPriv, "show tech-support", [self](Context& c, const std::vector<std::string>&) {
        c.Print("------------------ show version ------------------\n\n" + self->ShowVersion() +
                "\n------------------ show running-config ------------------\n\n" + self->ShowRunning() +
                "\n------------------ show interfaces ------------------\n\n" + self->ShowInterfaces("") +
                "\n------------------ show process cpu ------------------\n\n" + self->ShowCpu());
    });
    // A fixed text: the time does not advance between readings, and "clock" does not change it.
    add(kExec, "show clock", [](Context& c, const std::vector<std::string>&) { c.Print("*10:12:01.123 UTC Mon Mar 1 1993\n"); });
    // show commands whose answer the profile gives (show=...); without one they print nothing
    for (const char* quiet : {"show controllers LINE", "show dhcp LINE", "show frame-relay LINE", "show ip redirects",
                              "show ip nat LINE", "show ipx LINE", "show users", "show history"})
        add(kExec, quiet, [](Context&, const std::vector<std::string>&) {});

    // ---- privileged exec ----
    add(kPriv, "configure LINE", [](Context& c, const std::vector<std::string>& w) {
        // Shared by the direct form and by the answer to the question. It takes the context as a
        // parameter because the answer comes with its own.
        auto enter = [](Context& cc) {
            cc.Print("Enter configuration commands, one per line.  End with CNTL/Z.\n");
            cc.SetMode(Mode::Config);
        };
        if (w.size() == 1) {
            c.Ask("Configuring from terminal, memory, or network [terminal]? ", [enter](Context& cc, const std::string& a) {
                // An empty answer takes the offered default. "memory" and "network" are accepted
                // and leave the session in exec mode, here as well as when typed on the command
                // line.
                if (a.empty() || WordMatches(a, "terminal")) enter(cc);
                else if (!WordMatches(a, "memory") && !WordMatches(a, "network")) cc.Print("?Must be \"terminal\", \"memory\" or \"network\"\n");
            });
            return;
        }
        if (Is(w, 1, "terminal")) enter(c);
        else if (Is(w, 1, "memory") || Is(w, 1, "network") || Is(w, 1, "overwrite-network")) return;
        else c.Invalid(1);
    });
    // Captures self by value and is itself copied into the handlers below, so it stays usable
    // after this function ends.
    auto save = [self](Context& c) {
        c.Print("Building configuration...\n");
        self->Save();
        c.Print("[OK]\n");
    };
    add(kPriv, "copy LINE", [save](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 3) {
            c.Print("% Incomplete command.\n\n");
            return;
        }
        if (Is(w, 1, "running-config") && (Is(w, 2, "startup-config") || Is(w, 2, "nvram:startup-config"))) {
            c.Ask("Destination filename [startup-config]? ", [save](Context& cc, const std::string& a) {
                // Only the offered name, typed or taken with Enter, saves; any other name is
                // refused and the stored configuration stays as it was.
                if (a.empty() || a == "startup-config") save(cc);
                else cc.Print("%Error opening nvram:" + a + " (Permission denied)\n");
            });
            return;
        }
        if (Is(w, 1, "startup-config") && Is(w, 2, "running-config")) {
            c.Ask("Destination filename [running-config]? ", [](Context& cc, const std::string& a) {
                if (!a.empty() && a != "running-config") return;
                Simulator& s = cc.Sim();
                std::string text = s.StartupConfig();
                std::vector<std::string> lines;
                size_t start = 0;
                // Splits at line ends. A final line without one is kept, and a final line end adds
                // no empty line: for "a\nb\n" start goes 0, 2, 4 and stops at the size, giving "a"
                // and "b".
                while (start < text.size()) {
                    size_t e = text.find('\n', start);
                    lines.push_back(text.substr(start, e == std::string::npos ? std::string::npos : e - start));
                    if (e == std::string::npos) break;
                    start = e + 1;
                }
                // Parsing groups the flat lines under their block headers, so that each line is
                // applied to the block it belongs to. Nothing is cleared first: the stored lines
                // are laid over the running configuration, as a merge.
                Config cfg = Config::Parse(lines);
                for (const auto& sec : cfg.sections)
                    for (const auto& l : sec.lines) s.ConfigLine(sec.header, l);
                cc.Print(std::to_string(text.size()) + " bytes copied in 0.1 secs\n");
            });
            return;
        }
        // With a known source the fault lies in the destination, word 2; otherwise the source
        // itself is marked. "copy running-config tftp" and "copy tftp running-config" both get the
        // marker under "tftp".
        c.Invalid(Is(w, 1, "running-config") || Is(w, 1, "startup-config") ? 2 : 1);
    });
    // A bare "write" saves just as "write memory" does, without a question. "write terminal" has a
    // pattern of its own above and is not among the words known here.
    add(kPriv, "write LINE", [save, self](Context& c, const std::vector<std::string>& w) {
        if (w.size() == 1 || Is(w, 1, "memory")) save(c);
        else if (Is(w, 1, "erase")) {
            c.Ask("Erasing the nvram filesystem will remove all files! Continue? [confirm]", [self](Context& cc, const std::string& a) {
                if (!a.empty() && Lower(a)[0] != 'y') return;
                self->Erase();
                cc.Print("[OK]\nErase of nvram: complete\n");
            });
        } else c.Invalid(1);
    });
    add(kPriv, "erase LINE", [self](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 2) {
            c.Print("% Incomplete command.\n\n");
            return;
        }
        // The target is checked before the question, so a mistyped one is marked at once and never
        // gets as far as a confirmation.
        if (!Is(w, 1, "startup-config") && !Is(w, 1, "nvram:")) {
            c.Invalid(1);
            return;
        }
        c.Ask("Erasing the nvram filesystem will remove all files! Continue? [confirm]", [self](Context& cc, const std::string& a) {
            if (!a.empty() && Lower(a)[0] != 'y') return;
            self->Erase();
            cc.Print("[OK]\nErase of nvram: complete\n");
        });
    });
    // Arguments are ignored, so "reload in 5" behaves as "reload". An unmodified configuration
    // skips the save question and goes straight to the confirmation.
    add(kPriv, "reload LINE", [self](Context& c, const std::vector<std::string>&) {
        bool modified;
        {
            std::lock_guard<std::mutex> g(self->mu);
            modified = self->modified;
        }
        if (!modified) {
            AskProceed(c);
            return;
        }
        AskSave(self, c);
    });
    add(kPriv, "clear LINE", [self](Context& c, const std::vector<std::string>& w) {
        if (Is(w, 1, "logging")) {
            c.Ask("Clear logging buffer [confirm]", [self](Context&, const std::string& a) {
                if (!a.empty() && Lower(a)[0] != 'y') return;
                // Locked in the answer handler, because the log is cleared only when the
                // confirmation arrives, not when the command is typed.
                std::lock_guard<std::mutex> g(self->mu);
                self->log.clear();
            });
        } else if (Is(w, 1, "counters")) {
            c.Ask("Clear \"show interface\" counters on all interfaces [confirm]", [](Context&, const std::string&) {});
        }
    });
    add(kPriv, "debug LINE", [](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 2) {
            c.Print("% Incomplete command.\n\n");
            return;
        }
        // Starts as the words typed and is replaced for the four known pairs: "debug ip rip"
        // prints "ip rip debugging is on", "debug isdn q931" prints "ISDN Q931 packets debugging
        // is on".
        std::string what = Rest(w, 1);
        if (Is(w, 1, "isdn") && Is(w, 2, "events")) what = "ISDN events";
        else if (Is(w, 1, "isdn") && Is(w, 2, "q931")) what = "ISDN Q931 packets";
        else if (Is(w, 1, "ppp") && Is(w, 2, "authentication")) what = "PPP authentication";
        else if (Is(w, 1, "ppp") && Is(w, 2, "negotiation")) what = "PPP protocol negotiation";
        c.Print(what + " debugging is on\n");
    });
    // "debug" only prints and records nothing, so this and "no debug" answer the same whether or
    // not anything was switched on.
    add(kPriv, "undebug LINE", [](Context& c, const std::vector<std::string>&) {
        c.Print("All possible debugging has been turned off\n");
    });
    add(kPriv, "no debug LINE", [](Context& c, const std::vector<std::string>&) {
        c.Print("All possible debugging has been turned off\n");
    });
    add(kPriv, "clock LINE", [](Context&, const std::vector<std::string>&) {});

    BuildConfigCommands();
    BuildServiceCommands();
}

} // namespace routersim
