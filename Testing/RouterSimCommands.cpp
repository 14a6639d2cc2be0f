// The command table of the router simulator: patterns -> handlers.
#include "Testing/RouterSimImpl.h"

#include <cctype>

namespace routersim {

namespace {

const std::vector<Mode> kExec = {Mode::User, Mode::Privileged};
const std::vector<Mode> kPriv = {Mode::Privileged};
const std::vector<Mode> kConfigAll = {Mode::Config, Mode::ConfigIf, Mode::ConfigRouter, Mode::ConfigLine,
                                      Mode::ConfigOther};

bool WordMatches(const std::string& typed, const std::string& keyword)
{
    if (typed.empty()) return false;
    std::string t = Lower(typed), k = Lower(keyword);
    return k.compare(0, t.size(), t) == 0 && t.size() <= k.size();
}

// Arguments after the n-th word, as typed.
std::string Rest(const std::vector<std::string>& w, size_t n) { return Join(w, n); }

bool Is(const std::vector<std::string>& w, size_t i, const char* keyword)
{
    return i < w.size() && WordMatches(w[i], keyword);
}

void Invalid(Context& c) { c.Print("% Invalid input detected at '^' marker.\n\n"); }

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
    c.Ask("\nSystem configuration has been modified. Save? [yes/no]: ", [self](Context& cc, const std::string& a) {
        std::string l = Lower(a);
        if (l == "y" || l == "yes") {
            cc.Print("Building configuration...\n");
            self->Save();
            cc.Print("[OK]\n");
            AskProceed(cc);
        } else if (l == "n" || l == "no") {
            AskProceed(cc);
        } else {
            cc.Print("% Please answer 'yes' or 'no'.");
            AskSave(self, cc);
        }
    });
}

} // namespace

void Simulator::AddCommand(const std::vector<Mode>& modes, const std::string& pattern, Handler h)
{
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->added.push_back({modes, Split(pattern), std::move(h)});
}

bool Simulator::Impl::Match(Mode m, const std::vector<std::string>& words, Command* out) const
{
    std::lock_guard<std::mutex> g(mu);
    for (const auto* table : {&added, &builtin}) {
        for (const auto& c : *table) {
            bool modeOk = false;
            for (Mode x : c.modes) modeOk = modeOk || x == m;
            if (!modeOk) continue;
            bool ok = true, rest = false;
            size_t i = 0;
            for (; i < c.words.size() && ok; ++i) {
                const std::string& k = c.words[i];
                if (k == "LINE") {
                    rest = true;
                    break;
                }
                if (i >= words.size()) ok = false;
                else if (k != "WORD") ok = WordMatches(words[i], k);
            }
            if (!ok) continue;
            if (!rest && words.size() != c.words.size()) continue;
            *out = c;
            return true;
        }
    }
    return false;
}

std::vector<std::string> Simulator::Impl::HelpWords(Mode m, const std::vector<std::string>& done,
                                                     const std::string& partial) const
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(mu);
    for (const auto* table : {&added, &builtin}) {
        for (const auto& c : *table) {
            bool modeOk = false;
            for (Mode x : c.modes) modeOk = modeOk || x == m;
            if (!modeOk || c.words.size() <= done.size()) continue;
            bool ok = true;
            for (size_t i = 0; i < done.size() && ok; ++i) {
                const std::string& k = c.words[i];
                if (k == "LINE") ok = false;
                else if (k != "WORD") ok = WordMatches(done[i], k);
            }
            if (!ok) continue;
            const std::string& next = c.words[done.size()];
            if (next == "LINE" || next == "WORD") continue;
            if (!partial.empty() && !WordMatches(partial, next)) continue;
            bool seen = false;
            for (const auto& x : out) seen = seen || x == next;
            if (!seen) out.push_back(next);
        }
    }
    return out;
}

bool Simulator::Impl::Unsupported(const std::vector<std::string>& words) const
{
    std::lock_guard<std::mutex> g(mu);
    for (const auto& u : profile.unsupported) {
        std::vector<std::string> uw = Split(u);
        if (uw.empty() || words.size() < uw.size()) continue;
        bool ok = true;
        for (size_t i = 0; i < uw.size() && ok; ++i) {
            std::string t = Lower(words[i]), k = Lower(uw[i]);
            // the last typed word may be abbreviated
            ok = t == k || (i + 1 == words.size() && WordMatches(t, k));
        }
        if (ok) return true;
    }
    return false;
}

void Simulator::Impl::BuildCommands()
{
    auto add = [this](std::vector<Mode> modes, const std::string& pattern, Handler h) {
        builtin.push_back({std::move(modes), Split(pattern), std::move(h)});
    };
    Impl* self = this;

    // ---- exec: both levels ----
    add(kExec, "enable LINE", [self](Context& c, const std::vector<std::string>&) {
        if (c.GetMode() == Mode::Privileged) return;
        bool set, fresh;
        std::string pw;
        {
            std::lock_guard<std::mutex> g(self->mu);
            set = self->EnableSet();
            fresh = self->fresh;
        }
        if (!set) {
            // a router without an enable password lets the console in, never a vty
            if (fresh && !c.IsConsole()) {
                c.Print("% No password set\n");
                return;
            }
            c.SetMode(Mode::Privileged);
            return;
        }
        c.SetMode(Mode::EnablePassword);
    });
    add(kPriv, "disable", [](Context& c, const std::vector<std::string>&) { c.SetMode(Mode::User); });
    for (const char* bye : {"exit", "logout", "quit"})
        add(kExec, bye, [](Context& c, const std::vector<std::string>&) { c.Drop(); });
    add(kExec, "terminal LINE", [](Context&, const std::vector<std::string>&) {});
    add(kExec, "ping LINE", [self](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 2) {
            c.Print("% Incomplete command.\n");
            return;
        }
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
            if (!self->hasStartup) {
                c.Print("%% Non-volatile configuration memory is not present\n");
                return;
            }
            for (const auto& l : self->startup) t += l + "\n";
        }
        c.Print("Using " + std::to_string(t.size()) + " out of 7506 bytes\n!\n" + t + "end\n");
    });
    add(kExec, "show interfaces LINE", [self](Context& c, const std::vector<std::string>& w) {
        c.Print(self->ShowInterfaces(Rest(w, 2)));
    });
    show("show protocols", &Impl::ShowProtocols, true);
    show("show ip arp", &Impl::ShowIpArp, true);
    add(kExec, "show ip route LINE", [self](Context& c, const std::vector<std::string>&) { c.Print(self->ShowIpRoute()); });
    add(kExec, "show ip interface LINE", [self](Context& c, const std::vector<std::string>& w) {
        if (Is(w, 3, "brief")) c.Print(self->ShowIpInterfaceBrief());
        else c.Print(self->ShowInterfaces(Rest(w, 3)));
    });
    add(kExec, "show isdn LINE", [self](Context& c, const std::vector<std::string>&) { c.Print(self->ShowIsdn()); });
    add(kExec, "show dialer LINE", [self](Context& c, const std::vector<std::string>& w) {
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
    add(kExec, "show clock", [](Context& c, const std::vector<std::string>&) { c.Print("*10:12:01.123 UTC Mon Mar 1 1993\n"); });
    // other show commands print nothing (the parsers then find nothing), a bare "show" is incomplete
    add(kExec, "show LINE", [](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 2) c.Print("% Incomplete command.\n\n");
    });

    // ---- privileged exec ----
    add(kPriv, "configure LINE", [](Context& c, const std::vector<std::string>& w) {
        auto enter = [](Context& cc) {
            cc.Print("Enter configuration commands, one per line.  End with CNTL/Z.\n");
            cc.SetMode(Mode::Config);
        };
        if (w.size() == 1) {
            c.Ask("Configuring from terminal, memory, or network [terminal]? ", [enter](Context& cc, const std::string& a) {
                if (a.empty() || WordMatches(a, "terminal")) enter(cc);
                else if (!WordMatches(a, "memory") && !WordMatches(a, "network")) cc.Print("?Must be \"terminal\", \"memory\" or \"network\"\n");
            });
            return;
        }
        if (Is(w, 1, "terminal")) enter(c);
        else if (Is(w, 1, "memory") || Is(w, 1, "network") || Is(w, 1, "overwrite-network")) return;
        else Invalid(c);
    });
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
                while (start < text.size()) {
                    size_t e = text.find('\n', start);
                    lines.push_back(text.substr(start, e == std::string::npos ? std::string::npos : e - start));
                    if (e == std::string::npos) break;
                    start = e + 1;
                }
                Config cfg = Config::Parse(lines);
                for (const auto& sec : cfg.sections)
                    for (const auto& l : sec.lines) s.ConfigLine(sec.header, l);
                cc.Print(std::to_string(text.size()) + " bytes copied in 0.1 secs\n");
            });
            return;
        }
        Invalid(c);
    });
    add(kPriv, "write LINE", [save, self](Context& c, const std::vector<std::string>& w) {
        if (w.size() == 1 || Is(w, 1, "memory")) save(c);
        else if (Is(w, 1, "erase")) {
            c.Ask("Erasing the nvram filesystem will remove all files! Continue? [confirm]", [self](Context& cc, const std::string& a) {
                if (!a.empty() && Lower(a)[0] != 'y') return;
                self->Erase();
                cc.Print("[OK]\nErase of nvram: complete\n");
            });
        } else Invalid(c);
    });
    add(kPriv, "erase LINE", [self](Context& c, const std::vector<std::string>& w) {
        if (w.size() < 2) {
            c.Print("% Incomplete command.\n\n");
            return;
        }
        if (!Is(w, 1, "startup-config") && !Is(w, 1, "nvram:")) {
            Invalid(c);
            return;
        }
        c.Ask("Erasing the nvram filesystem will remove all files! Continue? [confirm]", [self](Context& cc, const std::string& a) {
            if (!a.empty() && Lower(a)[0] != 'y') return;
            self->Erase();
            cc.Print("[OK]\nErase of nvram: complete\n");
        });
    });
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
        std::string what = Rest(w, 1);
        if (Is(w, 1, "isdn") && Is(w, 2, "events")) what = "ISDN events";
        else if (Is(w, 1, "isdn") && Is(w, 2, "q931")) what = "ISDN Q931 packets";
        else if (Is(w, 1, "ppp") && Is(w, 2, "authentication")) what = "PPP authentication";
        else if (Is(w, 1, "ppp") && Is(w, 2, "negotiation")) what = "PPP protocol negotiation";
        c.Print(what + " debugging is on\n");
    });
    add(kPriv, "undebug LINE", [](Context& c, const std::vector<std::string>&) {
        c.Print("All possible debugging has been turned off\n");
    });
    add(kPriv, "no debug LINE", [](Context& c, const std::vector<std::string>&) {
        c.Print("All possible debugging has been turned off\n");
    });
    add(kPriv, "clock LINE", [](Context&, const std::vector<std::string>&) {});

    // ---- configuration ----
    add(kConfigAll, "exit", [](Context& c, const std::vector<std::string>&) {
        if (c.GetMode() == Mode::Config) c.SetMode(Mode::Privileged);
        else c.SetMode(Mode::Config);
    });
    add(kConfigAll, "end", [](Context& c, const std::vector<std::string>&) { c.SetMode(Mode::Privileged); });
    add({Mode::ConfigIf, Mode::ConfigOther}, "shutdown", [self](Context& c, const std::vector<std::string>&) {
        self->ApplyConfig(c.Section(), "shutdown");
        std::string name = c.Section().size() > 10 ? Split(c.Section())[1] : std::string();
        if (!name.empty()) {
            std::lock_guard<std::mutex> g(self->mu);
            self->log.push_back("%LINK-5-CHANGED: Interface " + name + ", changed state to administratively down");
        }
    });
    add({Mode::ConfigIf, Mode::ConfigOther}, "no shutdown", [self](Context& c, const std::vector<std::string>&) {
        self->ApplyConfig(c.Section(), "no shutdown");
        std::string name = c.Section().size() > 10 ? Split(c.Section())[1] : std::string();
        if (!name.empty()) {
            std::lock_guard<std::mutex> g(self->mu);
            self->log.push_back("%LINK-3-UPDOWN: Interface " + name + ", changed state to up");
        }
    });
}

} // namespace routersim
