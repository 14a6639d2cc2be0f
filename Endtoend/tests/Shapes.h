// The kinds of setup the runs walk: for each, the router model and options chosen, the user's
// answers from the WAN connection to the LAN addressing, and commands the model must derive.
#pragma once

#include "Endtoend/tests/WizardRun.h"
#include "Testing/RouterSim.h"

#include <ostream>
#include <string>
#include <vector>

namespace endtoend {

struct Shape {
    std::string name;
    std::string router;             // the name given on the security page
    std::vector<Action> model;      // on the model query page (file runs)
    std::vector<Step> wan;          // from the first WAN page to the security page (excluded)
    std::vector<Step> lan;          // from the LAN address page on, up to the end of the setup pages
    std::vector<std::string> commands;  // lines the command stream holds
    // The router's own side, for the runs against the simulator.
    std::string routerModel;
    std::vector<routersim::InterfaceInfo> routerInterfaces;
    bool phonePorts = false;            // the router has analog phone ports
    std::vector<std::string> running;   // lines its running configuration holds afterwards
};

std::vector<Shape> AllShapes();
// A router with a firewall, its provider's addresses translated, and a web server on the LAN
// published at an address of the provider's range: each address page of the wizard on its way.
Shape FirewallWithServers();
// A test's parameter shows as its name.
inline void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// A file run: welcome, "Create File", the setup type, the model query, the shape's pages, the
// security page, then a command-format copy at copyPath and the last page.
std::vector<Step> FileSteps(const Shape& shape, const std::string& copyPath);

// The shapes that run against the simulator.
std::vector<Shape> RouterShapes();
// A run against a new router: welcome, "Add a New" router, how the PC reaches it (the network or
// the console cable), its search and connection, the setup type, the shape's pages, the security
// page, then applying and testing, and the last pages.
std::vector<Step> RouterSteps(const Shape& shape, bool console);

}  // namespace endtoend
