// A network of a test's own: a new network namespace whose only interface is loopback, up, with
// a whole private range local on it. The simulator may then take any address of that range (a
// router's factory address, the address a setup moves it to), and nothing outside can reach it.
#pragma once

#include <string>

namespace routersim {

// Moves the calling thread, and every thread it starts from then on, into a new network
// namespace with loopback up and the range of address/prefix local ("10.0.0.1", 8: all of
// 10.0.0.0/8). As root a network namespace alone; otherwise inside a user namespace of its own,
// which needs the process to have no other thread yet. Empty when done, else why it could not.
std::string EnterPrivateNetwork(const std::string& address, int prefix);

} // namespace routersim
