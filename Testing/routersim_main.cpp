// routersim: the router simulator as a program a person can telnet into.
#include "Testing/RouterSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

// The caller picks the stream: --help prints to stdout and ends with 0, while an unknown option
// prints to stderr and ends with 2, so a script reading stdout never takes the help for output.
void Usage(FILE* to)
{
    std::fprintf(to,
                 "usage: routersim [--port N] [--address A] [--console] [--profile FILE]\n"
                 "                 [--http PORT] [--dns PORT] [--baud N] [--help]\n"
                 "  --port N        telnet port (default 2323; 0 picks a free one)\n"
                 "  --address A     loopback address to listen on, the router's address in its\n"
                 "                  DNS answer (default 127.0.0.1)\n"
                 "  --console       also answer on a pseudo-terminal and print its path\n"
                 "  --profile FILE  key=value profile (model, version, interfaces, faults ...)\n"
                 "  --http PORT     HTTP set-up server of a factory-fresh router\n"
                 "  --dns PORT      DNS answer of a factory-fresh router (UDP)\n"
                 "  --baud N        pace the output at N bits per second (a console line)\n"
                 "Runs until Ctrl-C.\n");
}

// Takes a whole decimal number from 0 to 65535 and leaves *out untouched otherwise. For "80x"
// strtol stops at the x, so *end is not the terminator and the text is refused.
bool Port(const char* text, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > 65535) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // For http and dns, -1 means the option was not given and the server is not started; 0 cannot
    // serve as that mark because it is a valid port argument.
    int port = 2323, http = -1, dns = -1;
    // -1 keeps the profile's own speed; a given 0 still replaces it.
    long baud = -1;
    std::string address = "127.0.0.1", profileFile;
    bool console = false, addressGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it and the value is
        // not read as an option.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "routersim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--port") {
            if (!Port(value("--port"), &port)) { std::fprintf(stderr, "routersim: bad port\n"); return 2; }
        } else if (a == "--http") {
            if (!Port(value("--http"), &http)) { std::fprintf(stderr, "routersim: bad port\n"); return 2; }
        } else if (a == "--dns") {
            if (!Port(value("--dns"), &dns)) { std::fprintf(stderr, "routersim: bad port\n"); return 2; }
        } else if (a == "--baud") {
            char* end = nullptr;
            baud = std::strtol(value("--baud"), &end, 10);
            if (!end || *end || baud < 0 || baud > 10000000) {
                std::fprintf(stderr, "routersim: bad line speed\n");
                return 2;
            }
        } else if (a == "--address") {
            address = value("--address");
            addressGiven = true;
        } else if (a == "--profile") {
            profileFile = value("--profile");
        } else if (a == "--console") {
            console = true;
        } else {
            std::fprintf(stderr, "routersim: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // Both signals are blocked before the simulator exists. Otherwise Ctrl-C would end the process
    // by default, and Stop would not run.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);   // threads inherit the mask; main waits for them
    try {
        // The file is loaded first and the command line laid over it, so --baud and --address win
        // over the profile whatever their order.
        routersim::Profile profile = profileFile.empty() ? routersim::Profile() : routersim::LoadProfile(profileFile);
        if (baud >= 0) profile.baud = static_cast<unsigned>(baud);
        if (addressGiven) profile.routerAddress = address;   // its DNS answer names its sender
        routersim::Simulator sim(profile);
        // Prints the port that was returned, not the one asked for: with --port 0 only the
        // returned number tells where to connect.
        uint16_t t = sim.StartTelnet(address, static_cast<uint16_t>(port));
        std::printf("telnet %s %u\n", address.c_str(), t);
        if (console) std::printf("console %s\n", sim.StartConsole().c_str());
        if (http >= 0) std::printf("http %s %u\n", address.c_str(), sim.StartHttp(address, static_cast<uint16_t>(http)));
        if (dns >= 0) std::printf("dns %s %u\n", address.c_str(), sim.StartDns(address, static_cast<uint16_t>(dns)));
        // Main sleeps in sigwait next, and a piped stdout is fully buffered, so without the flush
        // a calling program would wait in vain for the ports.
        std::fflush(stdout);
        int sig = 0;
        sigwait(&set, &sig);
        std::printf("stopping\n");
        sim.Stop();
    } catch (const std::exception& e) {
        // Start-up failures end with 1, a bad command line with 2.
        std::fprintf(stderr, "routersim: %s\n", e.what());
        return 1;
    }
    return 0;
}
