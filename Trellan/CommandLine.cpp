/*
 * Turns the program's arguments into a HOST_OPTIONS and holds the usage text. The parser walks the
 * arguments once from left to right, and options that take values move the index past them. The
 * first argument it cannot accept ends the walk with HostCommand::Error and a reason.
 */
#include "Trellan/CommandLine.h"

#include "Platform/Shell.h"

#include <strings.h>

HOST_OPTIONS ParseHostCommandLine(const std::vector<std::string>& args)
{
    HOST_OPTIONS options;
    auto refuse = [&options](const std::string& why) {
        options.command = HostCommand::Error;
        options.error = why;
        return options;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-s" || arg == "/s") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return refuse("-s needs a state name");
            // Taking the name advances i, so the loop does not read it as an option. "MONITOR"
            // becomes "Monitor"; other names keep their case. A later -s replaces an earlier one.
            const std::string& name = args[++i];
            if (::strcasecmp(name.c_str(), "monitor") == 0)
                options.rootState = kMonitorRootState;
            else if (::strcasecmp(name.c_str(), "setup") == 0)
                options.rootState = kSetupRootState;
            else
                options.rootState = name;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--register" || arg == "--unregister") {
            // Repeating the same option is refused too, since command has already left Run.
            if (options.command != HostCommand::Run)
                return refuse("only one of --register and --unregister");
            options.command = arg == "--register" ? HostCommand::Register : HostCommand::Unregister;
            // Files run up to the next dash: "--register a b --headless" gives a and b, then sets
            // headless. A slash does not stop them, as a path may begin with one.
            while (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                options.plugins.push_back(args[++i]);
        } else if (arg == "--help" || arg == "-h" || arg == "/?") {
            // Help replaces a command given before it and leaves later arguments unread.
            options.command = HostCommand::Help;
            return options;
        } else {
            return refuse("unknown argument \"" + arg + "\"");
        }
    }
    return options;
}

const char* HostUsage()
{
    return "usage: trellan [--headless] [-s monitor | -s STATE]\n"
           "       trellan --register [PLUGIN...]\n"
           "       trellan --unregister [PLUGIN...]\n"
           "The wizard (or with -s monitor the monitor) shows its windows; without a display it says so\n"
           "and ends (status 4): --headless runs it on the console alone, QT_QPA_PLATFORM=offscreen\n"
           "draws its windows off screen. Commands on the input: next, back, jump NAME, exit, where, tree.\n"
           "Without PLUGIN, the plug-ins listed in trellan.plugins beside the program.\n";
}

std::string HostCommandLine(const std::vector<std::string>& args)
{
    return platform::JoinArguments(args);
}
