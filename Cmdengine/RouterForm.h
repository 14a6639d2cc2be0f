// A configuration line in the form the router lists it once it took it: what the lines this
// program writes meet of the router's own rewriting. An access list's entry names a well-known tcp
// or udp port by its name (each protocol with its own table; a port typed by name or number alike),
// a single address as "host A" (a bare address in a standard list), a whole range as "any", and a
// standard list's address without the bits its wildcard leaves out; a classful routing process
// (RIP, IGRP, or EIGRP without a wildcard) names a network by its major network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmdengine {

// The words of a line (lower case, without a leading "no") in section (a form's section: "" for a
// global line, "router rip" for a routing process's line) as the router lists them. Words of
// another shape come back as they are.
std::vector<std::string> RouterWords(std::string_view section, std::vector<std::string> words);

// A form ("section|words", SetupLines.h) with its words in the router's form; the same form again
// for one already in it.
std::string RouterForm(std::string_view form);

}  // namespace cmdengine
